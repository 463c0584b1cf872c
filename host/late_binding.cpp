#include "host/late_binding.h"

#include <algorithm>

namespace qivhost {

HRESULT InvokeByName(IDispatch* object, const std::string& method, std::vector<VARIANT>& arguments, VARIANT* result)
{
    std::u16string name(method.begin(), method.end());
    LPOLESTR names[] = {reinterpret_cast<LPOLESTR>(&name[0])};
    DISPID id = DISPID_UNKNOWN;
    HRESULT status = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (FAILED(status)) return status;

    // DISPPARAMS holds the arguments last to first.
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    EXCEPINFO exception = {};
    UINT argumentError = 0;
    status = object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result, &exception, &argumentError);
    // A failed call hands back no value: the platform's dispatch may leave
    // the method's [out, retval] in the result even then.
    if (FAILED(status) && result) VariantClear(result);
    if (status == DISP_E_EXCEPTION) {
        if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
        if (exception.scode != 0) status = exception.scode;
    }
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    return status;
}

}  // namespace qivhost
