// How the stand-in lays out the SAFEARRAYs it creates. Like the platform, the
// descriptor is preceded by a hidden prefix: the element VARTYPE sits in the
// 4 bytes right before it (FADF_HAVEVARTYPE) or the interface identifier in
// the 16 bytes before it (FADF_HAVEIID). In front of that a tag tells the
// stand-in's own descriptors from ones a caller built itself.
#pragma once

#include <standin/automation_types.h>

#include <cstdint>

namespace standin {

constexpr uint64_t kSafeArrayTag = 0x5941525241464153ull;  // "SAFEARRY"

struct SafeArrayPrefix {
    uint64_t tag;
    union {
        IID iid;
        struct {
            DWORD unused[3];
            DWORD vartype;
        } vt;
    };
};
static_assert(sizeof(SafeArrayPrefix) == 24, "SAFEARRAY prefix layout");

inline SafeArrayPrefix* PrefixOf(SAFEARRAY* psa)
{
    return reinterpret_cast<SafeArrayPrefix*>(reinterpret_cast<char*>(psa) - sizeof(SafeArrayPrefix));
}

inline bool IsOwnDescriptor(SAFEARRAY* psa) { return PrefixOf(psa)->tag == kSafeArrayTag; }

// The element type recorded in the descriptor, or VT_EMPTY when it has none.
VARTYPE ElementTypeOf(SAFEARRAY* psa);

// Number of elements over all dimensions.
size_t ElementCount(const SAFEARRAY* psa);

// The bound of dimension dim (1 = leftmost, as callers count them). The
// descriptor keeps the bounds in reverse order.
inline SAFEARRAYBOUND& BoundOf(SAFEARRAY* psa, UINT dim) { return psa->rgsabound[psa->cDims - dim]; }

}  // namespace standin
