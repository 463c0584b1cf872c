// The component runtime's task allocator. Kept with the kernel's memory
// services: it is plain heap memory with the stand-in's allocation fault point.
#include <standin/com_api.h>
#include <standin/diagnostics.h>

#include <cstdlib>

extern "C" {

LPVOID CoTaskMemAlloc(SIZE_T cb)
{
    if (StandinShouldFail(STANDIN_FAULT_ALLOCATION)) return nullptr;
    // A zero-byte request still gets a distinct block, as on the platform.
    return std::malloc(cb ? cb : 1);
}

LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb)
{
    if (!pv) return CoTaskMemAlloc(cb);
    if (cb == 0) {
        std::free(pv);
        return nullptr;
    }
    // On failure the old block stays valid and owned by the caller.
    if (StandinShouldFail(STANDIN_FAULT_ALLOCATION)) return nullptr;
    return std::realloc(pv, cb);
}

void CoTaskMemFree(LPVOID pv) { std::free(pv); }

}  // extern "C"
