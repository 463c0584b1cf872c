// SAFEARRAY creation, copy and destruction. Element data is zero-filled;
// strings, interfaces and VARIANTs in it belong to the array.
#include <standin/automation_api.h>
#include <standin/diagnostics.h>

#include <cstdlib>
#include <cstring>

#include "automation/safearray_layout.h"
#include "automation/typed_values.h"

namespace standin {

VARTYPE ElementTypeOf(SAFEARRAY* psa)
{
    if (psa->fFeatures & FADF_HAVEIID) return (psa->fFeatures & FADF_DISPATCH) ? VT_DISPATCH : VT_UNKNOWN;
    if (psa->fFeatures & FADF_HAVEVARTYPE) return static_cast<VARTYPE>(PrefixOf(psa)->vt.vartype);
    if (psa->fFeatures & FADF_BSTR) return VT_BSTR;
    if (psa->fFeatures & FADF_UNKNOWN) return VT_UNKNOWN;
    if (psa->fFeatures & FADF_DISPATCH) return VT_DISPATCH;
    if (psa->fFeatures & FADF_VARIANT) return VT_VARIANT;
    return VT_EMPTY;
}

size_t ElementCount(const SAFEARRAY* psa)
{
    size_t count = 1;
    for (USHORT d = 0; d < psa->cDims; ++d) count *= psa->rgsabound[d].cElements;
    return count;
}

}  // namespace standin

namespace {

using standin::SafeArrayPrefix;

USHORT OwnershipFeature(VARTYPE vt)
{
    switch (vt) {
    case VT_BSTR: return FADF_BSTR;
    case VT_UNKNOWN: return FADF_UNKNOWN;
    case VT_DISPATCH: return FADF_DISPATCH;
    case VT_VARIANT: return FADF_VARIANT;
    default: return 0;
    }
}

// Allocates descriptor and zeroed data in one pass of the fault point, so a
// caller sees one creation fail or succeed. Bounds come in stored order, or
// in the callers' order (leftmost first) when reversed is set.
SAFEARRAY* Allocate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* bounds, bool reversed)
{
    ULONG elementSize = standin::ElementSize(vt);
    if (elementSize == 0 || cDims == 0 || cDims > 0xFFFF) return nullptr;
    size_t bytes = elementSize;
    for (UINT d = 0; d < cDims; ++d) {
        if (__builtin_mul_overflow(bytes, static_cast<size_t>(bounds[d].cElements), &bytes)) return nullptr;
    }
    if (StandinShouldFail(STANDIN_FAULT_ALLOCATION)) return nullptr;

    size_t descriptorBytes = sizeof(SafeArrayPrefix) + sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND);
    auto* block = static_cast<char*>(std::calloc(1, descriptorBytes));
    // At least one byte, so even an empty array has data to point at.
    void* data = std::calloc(1, bytes ? bytes : 1);
    if (!block || !data) {
        std::free(block);
        std::free(data);
        return nullptr;
    }
    auto* prefix = reinterpret_cast<SafeArrayPrefix*>(block);
    auto* psa = reinterpret_cast<SAFEARRAY*>(block + sizeof(SafeArrayPrefix));
    prefix->tag = standin::kSafeArrayTag;
    psa->cDims = static_cast<USHORT>(cDims);
    psa->cbElements = elementSize;
    psa->pvData = data;
    for (UINT d = 0; d < cDims; ++d) psa->rgsabound[d] = bounds[reversed ? cDims - 1 - d : d];
    psa->fFeatures = OwnershipFeature(vt);
    if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
        psa->fFeatures |= FADF_HAVEIID;
        prefix->iid = vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown;
    } else {
        psa->fFeatures |= FADF_HAVEVARTYPE;
        prefix->vt.vartype = vt;
    }
    StandinTrackObject(STANDIN_OBJECT_SAFEARRAY, +1);
    return psa;
}

void ReleaseElements(SAFEARRAY* psa)
{
    VARTYPE vt = standin::ElementTypeOf(psa);
    if (!standin::OwnsResources(vt) || !psa->pvData) return;
    size_t count = standin::ElementCount(psa);
    auto* p = static_cast<char*>(psa->pvData);
    for (size_t i = 0; i < count; ++i) standin::ClearTypedValue(vt, p + i * psa->cbElements);
}

}  // namespace

extern "C" {

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound)
{
    if (!rgsabound) return nullptr;
    // Callers list the leftmost dimension first; the descriptor stores the
    // bounds the other way round.
    return Allocate(vt, cDims, rgsabound, true);
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements)
{
    SAFEARRAYBOUND bound = {cElements, lLbound};
    return Allocate(vt, 1, &bound, false);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa)
{
    if (!psa) return S_OK;
    if (psa->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    ReleaseElements(psa);
    // A descriptor the caller built (on the stack, inside a structure) has
    // storage the stand-in did not allocate: only its elements are released.
    if (!standin::IsOwnDescriptor(psa)) return S_OK;
    std::free(psa->pvData);
    standin::PrefixOf(psa)->tag = 0;
    std::free(standin::PrefixOf(psa));
    StandinTrackObject(STANDIN_OBJECT_SAFEARRAY, -1);
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut)
{
    if (!ppsaOut) return E_INVALIDARG;
    *ppsaOut = nullptr;
    if (!psa) return S_OK;
    VARTYPE vt = standin::ElementTypeOf(psa);
    if (standin::ElementSize(vt) != psa->cbElements) return E_INVALIDARG;
    SAFEARRAY* copy = Allocate(vt, psa->cDims, psa->rgsabound, false);
    if (!copy) return E_OUTOFMEMORY;
    size_t count = standin::ElementCount(psa);
    auto* from = static_cast<const char*>(psa->pvData);
    auto* to = static_cast<char*>(copy->pvData);
    for (size_t i = 0; i < count; ++i) {
        HRESULT hr = standin::CopyTypedValue(vt, from + i * psa->cbElements, to + i * psa->cbElements);
        if (FAILED(hr)) {
            SafeArrayDestroy(copy);
            return hr;
        }
    }
    *ppsaOut = copy;
    return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt)
{
    if (!psa || !pvt) return E_INVALIDARG;
    VARTYPE vt = standin::ElementTypeOf(psa);
    if (vt == VT_EMPTY) return DISP_E_BADVARTYPE;
    *pvt = vt;
    return S_OK;
}

}  // extern "C"
