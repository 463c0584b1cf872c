// SAFEARRAY locking, bounds and element access.
#include <comkit/early_return.h>
#include <standin/automation_api.h>

#include <cstring>

#include "automation/safearray_layout.h"
#include "automation/typed_values.h"

namespace {

// The lock count is 16 bits wide on the platform.
constexpr ULONG kMaxLocks = 0xFFFF;

// Index vectors list the leftmost dimension first, and it varies fastest in
// memory; indexes are checked against the bounds.
HRESULT ElementAddress(SAFEARRAY* psa, const LONG* rgIndices, void** address)
{
    size_t offset = 0;
    size_t stride = 1;
    for (UINT i = 0; i < psa->cDims; ++i) {
        const SAFEARRAYBOUND& bound = standin::BoundOf(psa, i + 1);
        long long index = static_cast<long long>(rgIndices[i]) - bound.lLbound;
        if (index < 0 || index >= static_cast<long long>(bound.cElements)) return DISP_E_BADINDEX;
        offset += static_cast<size_t>(index) * stride;
        stride *= bound.cElements;
    }
    *address = static_cast<char*>(psa->pvData) + offset * psa->cbElements;
    return S_OK;
}

// Keeps the array locked while an element is read or written.
class ScopedLock {
public:
    explicit ScopedLock(SAFEARRAY* psa) : m_psa(psa), m_hr(SafeArrayLock(psa)) {}
    ~ScopedLock()
    {
        if (SUCCEEDED(m_hr)) SafeArrayUnlock(m_psa);
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;
    HRESULT Status() const { return m_hr; }

private:
    SAFEARRAY* m_psa;
    HRESULT m_hr;
};

}  // namespace

extern "C" {

HRESULT SafeArrayLock(SAFEARRAY* psa)
{
    if (!psa) return E_INVALIDARG;
    if (psa->cLocks >= kMaxLocks) return E_UNEXPECTED;
    __atomic_add_fetch(&psa->cLocks, 1, __ATOMIC_SEQ_CST);
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa)
{
    if (!psa) return E_INVALIDARG;
    if (psa->cLocks == 0) return E_UNEXPECTED;
    __atomic_sub_fetch(&psa->cLocks, 1, __ATOMIC_SEQ_CST);
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData)
{
    if (!psa || !ppvData) return E_INVALIDARG;
    HRESULT hr = SafeArrayLock(psa);
    *ppvData = SUCCEEDED(hr) ? psa->pvData : nullptr;
    return hr;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }

UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound)
{
    if (!psa || !plLbound) return E_INVALIDARG;
    if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
    *plLbound = standin::BoundOf(psa, nDim).lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound)
{
    if (!psa || !plUbound) return E_INVALIDARG;
    if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
    const SAFEARRAYBOUND& bound = standin::BoundOf(psa, nDim);
    // An empty dimension has an upper bound one below its lower bound.
    *plUbound = static_cast<LONG>(static_cast<long long>(bound.lLbound) + bound.cElements - 1);
    return S_OK;
}

HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* rgIndices, void** ppvData)
{
    if (!psa || !rgIndices || !ppvData) return E_INVALIDARG;
    return ElementAddress(psa, rgIndices, ppvData);
}

HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv)
{
    if (!psa || !rgIndices || !pv) return E_INVALIDARG;
    ScopedLock lock(psa);
    RETURN_IF_FAILED(lock.Status());
    void* element;
    RETURN_IF_FAILED(ElementAddress(psa, rgIndices, &element));
    return standin::CopyTypedValue(standin::ElementTypeOf(psa), element, pv);
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv)
{
    if (!psa || !rgIndices) return E_INVALIDARG;
    VARTYPE vt = standin::ElementTypeOf(psa);
    // Strings and interfaces are passed as the value itself, everything
    // else by address.
    bool byValue = vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH;
    if (!pv && !byValue) return E_INVALIDARG;
    ScopedLock lock(psa);
    RETURN_IF_FAILED(lock.Status());
    void* element;
    RETURN_IF_FAILED(ElementAddress(psa, rgIndices, &element));
    const void* source = byValue ? static_cast<const void*>(&pv) : pv;
    // The new value is made before the old one goes, so a failed copy keeps
    // the element as it was.
    alignas(VARIANT) unsigned char fresh[sizeof(VARIANT)];
    RETURN_IF_FAILED(standin::CopyTypedValue(vt, source, fresh));
    standin::ClearTypedValue(vt, element);
    std::memcpy(element, fresh, psa->cbElements);
    return S_OK;
}

}  // extern "C"
