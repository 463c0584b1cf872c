// VARIANT copies. The copy is made in a temporary first, so a failed copy
// leaves the destination as it was and copying onto the source is harmless.
#include <comkit/early_return.h>
#include <standin/automation_api.h>

#include <cstring>

#include "automation/typed_values.h"
#include "automation/variant_types.h"

namespace {

// Deep copy of the value that src holds (not a reference) into out, which
// is uninitialised.
HRESULT CopyValue(const VARIANT& src, VARIANT& out)
{
    out = src;
    VARTYPE vt = src.vt;
    if (vt & VT_BYREF) return S_OK;  // references are copied as references
    if (vt & VT_ARRAY) return SafeArrayCopy(src.parray, &out.parray);
    if (vt == VT_RECORD) return DISP_E_BADVARTYPE;  // records are not supported by the stand-in
    if (vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH) {
        return standin::CopyTypedValue(vt, &src.bstrVal, &out.bstrVal);
    }
    return S_OK;
}

// Moves a finished copy into dest, releasing what dest held.
HRESULT Assign(VARIANT* dest, VARIANT& copy)
{
    HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    *dest = copy;
    return S_OK;
}

}  // namespace

extern "C" {

HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc)
{
    if (!pvargDest || !pvargSrc) return E_INVALIDARG;
    RETURN_IF_FAILED(standin::ValidateVariantType(pvargSrc->vt));
    if (pvargDest == pvargSrc) return S_OK;
    VARIANT copy;
    RETURN_IF_FAILED(CopyValue(*pvargSrc, copy));
    return Assign(pvargDest, copy);
}

HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc)
{
    if (!pvarDest || !pvargSrc) return E_INVALIDARG;
    RETURN_IF_FAILED(standin::ValidateVariantType(pvargSrc->vt));
    if (!(pvargSrc->vt & VT_BYREF)) return VariantCopy(pvarDest, pvargSrc);
    if (!pvargSrc->byref) return E_INVALIDARG;

    VARTYPE vt = pvargSrc->vt & ~VT_BYREF;
    VARIANT value;
    VariantInit(&value);
    if (vt == VT_VARIANT) {
        const VARIANT* inner = pvargSrc->pvarVal;
        // One level of indirection only, as on the platform.
        if (inner->vt & VT_BYREF) return E_INVALIDARG;
        value = *inner;
    } else if (vt & VT_ARRAY) {
        value.vt = vt;
        value.parray = *pvargSrc->pparray;
    } else if (vt == VT_DECIMAL) {
        value.decVal = *pvargSrc->pdecVal;
        value.vt = VT_DECIMAL;
    } else {
        ULONG size = standin::ElementSize(vt);
        if (size == 0) return DISP_E_BADVARTYPE;
        value.vt = vt;
        std::memcpy(&value.llVal, pvargSrc->byref, size);
    }
    VARIANT copy;
    RETURN_IF_FAILED(CopyValue(value, copy));
    return Assign(pvarDest, copy);
}

}  // extern "C"
