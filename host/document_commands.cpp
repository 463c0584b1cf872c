// `qivxml show|get|set`: everyday use on document files.
#include <iostream>

#include "host/commands.h"
#include "host/late_binding.h"
#include "host/object_source.h"
#include "host/script_syntax.h"
#include "host/status_names.h"
#include "host/value_format.h"
#include "platform/bstr.h"
#include "platform/com_ptr.h"
#include "platform/working_string.h"

namespace qivhost {
namespace {

struct ValueType {
    const char* name;
    const char* getter;
    const char* setter;
};

const ValueType kValueTypes[] = {
    {"string", "GetString", "SetString"}, {"short", "GetShort", "SetShort"},   {"long", "GetLong", "SetLong"},
    {"float", "GetFloat", "SetFloat"},    {"double", "GetDouble", "SetDouble"},
};

VARIANT TextArgument(const std::string& text)
{
    std::u16string wide = Utf8ToUtf16(text);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(wide.data()), static_cast<UINT>(wide.size()));
    return v;
}

// Where the component can say why a document did not load (where it did
// not parse, or why the file could not be read), add it.
std::string ParseFailureDetail(IDispatch* object)
{
    std::vector<VARIANT> none;
    VARIANT document;
    VariantInit(&document);
    std::string detail;
    if (SUCCEEDED(InvokeByName(object, "GetDocument", none, &document)) && document.vt == VT_UNKNOWN &&
        document.punkVal) {
        qiv::ComPtr<IXMLError> errorReport;
        XML_ERROR info = {};
        if (SUCCEEDED(qiv::QueryTo(document.punkVal, errorReport)) && SUCCEEDED(errorReport->GetErrorInfo(&info))) {
            const bool found = info._pszFound && SysStringLen(info._pszFound) > 0;
            const std::string said = found ? EscapeText(info._pszFound, SysStringLen(info._pszFound)) : "";
            if (info._nLine > 0) {
                detail = " (line " + std::to_string(info._nLine) + ", column " + std::to_string(info._ich);
                if (found) detail += ": " + said;
                detail += ")";
            } else if (found) {
                detail = " (" + said + ")";
            }
        }
        SysFreeString(info._pchBuf);
        SysFreeString(info._pszFound);
        SysFreeString(info._pszExpected);
    }
    VariantClear(&document);
    return detail;
}

int Fail(const char* command, HRESULT status, const std::string& what, const std::string& detail = std::string())
{
    std::cerr << "qivxml " << command << ": " << StatusName(status) << ": " << what << ": " << StatusSentence(status)
              << detail << "\n";
    return kExitFailure;
}

// Whether FILE is missing, asked under the very name that LoadFromFile will
// read: the object names files in the ANSI code page. A name beyond the code
// page is not known to be missing; LoadFromFile refuses it.
bool KnownMissing(const std::string& file)
{
    std::string name;
    qiv::Bstr wide = qiv::Bstr::Attach(TextArgument(file).bstrVal);
    if (wide.IsNull() || !qiv::ToWorkingStringExactly(wide.Get(), name)) return false;
    return GetFileAttributesA(name.c_str()) == INVALID_FILE_ATTRIBUTES;
}

// Loads FILE into the object; prints the failure.
bool LoadFile(IDispatch* object, const char* command, const std::string& file, bool missingIsNew)
{
    if (missingIsNew && KnownMissing(file)) return true;
    std::vector<VARIANT> args{TextArgument(file)};
    HRESULT status = InvokeByName(object, "LoadFromFile", args, nullptr);
    VariantClear(&args[0]);
    if (FAILED(status)) {
        Fail(command, status, "cannot load " + file, ParseFailureDetail(object));
        return false;
    }
    return true;
}

bool TakeType(Arguments& args, const ValueType*& type, std::string& error)
{
    type = &kValueTypes[0];
    Arguments rest;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--type") {
            rest.push_back(args[i]);
            continue;
        }
        if (i + 1 >= args.size()) {
            error = "--type needs a value";
            return false;
        }
        const std::string& name = args[++i];
        type = nullptr;
        for (const ValueType& candidate : kValueTypes)
            if (name == candidate.name) type = &candidate;
        if (!type) {
            error = "unknown type '" + name + "' (string, short, long, float, double)";
            return false;
        }
    }
    args = std::move(rest);
    return true;
}

const char kTypeHelp[] = "--type string|short|long|float|double (default string)";

}  // namespace

int ShowCommand(const Arguments& input)
{
    if (WantsHelp(input)) {
        std::cout << "usage: qivxml show [--progid P | --module M] FILE\nPrints the document file as the helper "
                     "object reads it.\n";
        return kExitOk;
    }
    Arguments args = input;
    ObjectSource source;
    std::string error;
    if (!TakeObjectOptions(args, source, error) || args.size() != 1) {
        std::cerr << "qivxml show: " << (error.empty() ? "expected FILE" : error) << " (see --help)\n";
        return kExitUsage;
    }
    ComRuntimeScope runtime;
    CreatedObject created;
    if (!CreateObject(source, "show", created)) return kExitFailure;
    if (!LoadFile(created.object.Get(), "show", args[0], false)) return kExitFailure;
    std::vector<VARIANT> none;
    VARIANT xml;
    VariantInit(&xml);
    HRESULT status = InvokeByName(created.object.Get(), "GetXml", none, &xml);
    if (FAILED(status) || xml.vt != VT_BSTR) {
        VariantClear(&xml);
        return Fail("show", FAILED(status) ? status : E_FAIL, "cannot read the document");
    }
    int length = WideCharToMultiByte(CP_UTF8, 0, xml.bstrVal, static_cast<int>(SysStringLen(xml.bstrVal)), nullptr,
                                     0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, xml.bstrVal, static_cast<int>(SysStringLen(xml.bstrVal)), &text[0], length,
                            nullptr, nullptr);
    std::cout << text << "\n";
    VariantClear(&xml);
    return kExitOk;
}

int GetCommand(const Arguments& input)
{
    if (WantsHelp(input)) {
        std::cout << "usage: qivxml get [--progid P | --module M] FILE PATH [" << kTypeHelp
                  << "]\nPrints the value stored at the property PATH (such as Top.Name or Points[2]).\n";
        return kExitOk;
    }
    Arguments args = input;
    ObjectSource source;
    const ValueType* type = nullptr;
    std::string error;
    if (!TakeObjectOptions(args, source, error) || !TakeType(args, type, error) || args.size() != 2) {
        std::cerr << "qivxml get: " << (error.empty() ? "expected FILE PATH" : error) << " (see --help)\n";
        return kExitUsage;
    }
    ComRuntimeScope runtime;
    CreatedObject created;
    if (!CreateObject(source, "get", created)) return kExitFailure;
    if (!LoadFile(created.object.Get(), "get", args[0], false)) return kExitFailure;
    std::vector<VARIANT> callArgs{TextArgument(args[1])};
    VARIANT value;
    VariantInit(&value);
    HRESULT status = InvokeByName(created.object.Get(), type->getter, callArgs, &value);
    VariantClear(&callArgs[0]);
    if (FAILED(status)) {
        VariantClear(&value);
        return Fail("get", status, "cannot read " + args[1] + " as " + type->name);
    }
    if (value.vt == VT_BSTR) {
        std::cout << EscapeText(value.bstrVal, SysStringLen(value.bstrVal)) << "\n";
    } else {
        std::cout << FormatValue(value, std::string()) << "\n";
    }
    VariantClear(&value);
    return kExitOk;
}

int SetCommand(const Arguments& input)
{
    if (WantsHelp(input)) {
        std::cout << "usage: qivxml set [--progid P | --module M] FILE PATH VALUE [" << kTypeHelp
                  << "]\nStores VALUE at the property PATH and saves FILE (made new when it does not exist).\n";
        return kExitOk;
    }
    Arguments args = input;
    ObjectSource source;
    const ValueType* type = nullptr;
    std::string error;
    if (!TakeObjectOptions(args, source, error) || !TakeType(args, type, error) || args.size() != 3) {
        std::cerr << "qivxml set: " << (error.empty() ? "expected FILE PATH VALUE" : error) << " (see --help)\n";
        return kExitUsage;
    }
    ComRuntimeScope runtime;
    CreatedObject created;
    if (!CreateObject(source, "set", created)) return kExitFailure;
    if (!LoadFile(created.object.Get(), "set", args[0], true)) return kExitFailure;
    // The value travels as text; late binding converts it to the setter's type.
    std::vector<VARIANT> callArgs{TextArgument(args[1]), TextArgument(args[2])};
    HRESULT status = InvokeByName(created.object.Get(), type->setter, callArgs, nullptr);
    for (VARIANT& v : callArgs) VariantClear(&v);
    if (FAILED(status)) return Fail("set", status, "cannot store " + args[2] + " at " + args[1] + " as " + type->name);
    std::vector<VARIANT> saveArgs{TextArgument(args[0])};
    status = InvokeByName(created.object.Get(), "SaveToFile", saveArgs, nullptr);
    VariantClear(&saveArgs[0]);
    if (FAILED(status)) return Fail("set", status, "cannot save " + args[0]);
    std::cout << "set " << args[1] << " = " << args[2] << " in " << args[0] << "\n";
    return kExitOk;
}

}  // namespace qivhost
