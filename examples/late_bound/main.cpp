// A minimal late-bound client: creates the helper object by its ProgID and
// calls it only through IDispatch, by method name, as script hosts do:
// stores and reads a value, saves the document, and handles a failed call.
// Usage: late_bound FILE
#include <cstdio>
#include <string>

#include "example_support.h"

namespace {

// Calls a method by name. Arguments go in reverse order, as IDispatch
// takes them. The result, when asked for, belongs to the caller.
HRESULT Call(IDispatch* object, const OLECHAR* name, VARIANT* arguments, UINT count, VARIANT* result)
{
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT status = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (FAILED(status)) return status;
    DISPPARAMS parameters = {arguments, nullptr, count, 0};
    EXCEPINFO exception = {};
    UINT argumentError = 0;
    status = object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &parameters, result, &exception, &argumentError);
    // A failure the method raised comes back as DISP_E_EXCEPTION with its
    // own status inside.
    if (status == DISP_E_EXCEPTION && FAILED(exception.scode)) status = exception.scode;
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    return status;
}

VARIANT Text(const OLECHAR* text)
{
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(text);
    return value;
}

VARIANT Number(LONG number)
{
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = number;
    return value;
}

int Run(IDispatch* xml, const std::u16string& file)
{
    // Arguments in reverse: SetLong(path, value) takes {value, path}.
    VARIANT setArguments[] = {Number(12), Text(u"A.B")};
    VARIANT getArguments[] = {Text(u"A.B")};
    VARIANT saveArguments[] = {Text(file.c_str())};
    VARIANT missingArguments[] = {Text(u"A.Missing")};
    VARIANT result;
    VariantInit(&result);
    int exitCode = 1;

    HRESULT status = Call(xml, u"SetLong", setArguments, 2, nullptr);
    if (SUCCEEDED(status)) status = Call(xml, u"GetLong", getArguments, 1, &result);
    if (SUCCEEDED(status)) status = Call(xml, u"SaveToFile", saveArguments, 1, nullptr);
    if (FAILED(status)) {
        Report("a call failed", status);
    } else if (result.vt != VT_I4) {
        std::printf("GetLong gave a VARIANT of type %u\n", static_cast<unsigned>(result.vt));
    } else {
        std::printf("A.B = %ld\nsaved\n", static_cast<long>(result.lVal));
        // A method name the object does not have, and a path never written.
        const HRESULT unknown = Call(xml, u"SetLnog", setArguments, 2, nullptr);
        Report("SetLnog", unknown);
        VariantClear(&result);
        const HRESULT absent = Call(xml, u"GetLong", missingArguments, 1, &result);
        Report("GetLong of A.Missing", absent);
        exitCode = unknown == DISP_E_UNKNOWNNAME && absent == E_FAIL ? 0 : 1;
    }
    VariantClear(&result);
    for (VARIANT& argument : setArguments) VariantClear(&argument);
    VariantClear(&getArguments[0]);
    VariantClear(&saveArguments[0]);
    VariantClear(&missingArguments[0]);
    return exitCode;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: late_bound FILE\n");
        return 2;
    }
    return WithHelperObject<IDispatch>(IID_IDispatch, [&](IDispatch* xml) { return Run(xml, FromUtf8(argv[1])); });
}
