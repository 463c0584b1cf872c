// VARIANT initialisation and release.
#include <standin/automation_api.h>

#include "automation/variant_types.h"

extern "C" {

void VariantInit(VARIANTARG* pvarg)
{
    if (!pvarg) return;
    pvarg->vt = VT_EMPTY;
    pvarg->wReserved1 = pvarg->wReserved2 = pvarg->wReserved3 = 0;
}

HRESULT VariantClear(VARIANTARG* pvarg)
{
    if (!pvarg) return E_INVALIDARG;
    HRESULT hr = standin::ValidateVariantType(pvarg->vt);
    if (FAILED(hr)) return hr;
    VARTYPE vt = pvarg->vt;
    // A reference names storage the VARIANT does not own.
    if (!(vt & VT_BYREF)) {
        if (vt & VT_ARRAY) {
            hr = SafeArrayDestroy(pvarg->parray);
            if (FAILED(hr)) return hr;
        } else if (vt == VT_BSTR) {
            SysFreeString(pvarg->bstrVal);
        } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
            if (pvarg->punkVal) pvarg->punkVal->Release();
        } else if (vt == VT_RECORD) {
            return DISP_E_BADVARTYPE;  // records are not supported by the stand-in
        }
    }
    pvarg->vt = VT_EMPTY;
    return S_OK;
}

}  // extern "C"
