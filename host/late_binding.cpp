#include "host/late_binding.h"

#include "host/script_syntax.h"
#include "host/text_output.h"
#include "platform/bstr.h"
#include "platform/error_boundary.h"

namespace qivhost {

qiv::Variant TextArgument(const std::string& utf8)
{
    return qiv::Variant::FromBstr(BstrOf(Utf8ToUtf16(utf8)).Detach());
}

HRESULT InvokeByName(IDispatch* object, const std::string& method, const CallArguments& arguments, qiv::Variant* result)
{
    std::u16string name(method.begin(), method.end());
    LPOLESTR names[] = {reinterpret_cast<LPOLESTR>(&name[0])};
    DISPID id = DISPID_UNKNOWN;
    RETURN_IF_FAILED(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id));

    // DISPPARAMS holds the arguments last to first, borrowed from the caller.
    std::vector<VARIANT> reversed;
    reversed.reserve(arguments.size());
    for (auto argument = arguments.rbegin(); argument != arguments.rend(); ++argument) reversed.push_back(**argument);
    DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    EXCEPINFO exception = {};
    UINT argumentError = 0;
    HRESULT status = object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result ? result->Put() : nullptr,
                                    &exception, &argumentError);
    // A failed call hands back no value: the platform's dispatch may leave
    // the method's [out, retval] in the result even then.
    if (FAILED(status) && result) result->Reset();
    if (status == DISP_E_EXCEPTION) {
        if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
        if (exception.scode != 0) status = exception.scode;
    }
    // The exception's texts are not shown; they go with these.
    const qiv::Bstr source = qiv::Bstr::Attach(exception.bstrSource);
    const qiv::Bstr description = qiv::Bstr::Attach(exception.bstrDescription);
    const qiv::Bstr helpFile = qiv::Bstr::Attach(exception.bstrHelpFile);
    return status;
}

}  // namespace qivhost
