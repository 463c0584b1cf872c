// VARIANT initialisation and release.
#include <comkit/early_return.h>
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
    RETURN_IF_FAILED(standin::ValidateVariantType(pvarg->vt));
    VARTYPE vt = pvarg->vt;
    // A reference names storage the VARIANT does not own.
    if (!(vt & VT_BYREF)) {
        if (vt & VT_ARRAY) {
            RETURN_IF_FAILED(SafeArrayDestroy(pvarg->parray));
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
