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
#include "platform/variant.h"
#include "platform/working_string.h"

namespace qivhost {
namespace {

struct ValueType {
    const char* name;
    const char* getter;
    const char* setter;
};

const ValueType kValueTypes[] = {
    {"string", "GetString", "SetString"}, {"short", "GetShort", "SetShort"},    {"long", "GetLong", "SetLong"},
    {"float", "GetFloat", "SetFloat"},    {"double", "GetDouble", "SetDouble"},
};

// A null string when memory runs out.
qiv::Bstr TextString(const std::string& text)
{
    std::u16string wide = Utf8ToUtf16(text);
    return qiv::Bstr::CopyNoThrow(reinterpret_cast<const OLECHAR*>(wide.data()), static_cast<UINT>(wide.size()));
}

qiv::Variant TextArgument(const std::string& text) { return qiv::Variant::FromBstr(TextString(text).Detach()); }

// Where the component can say why a document did not load (where it did
// not parse, or why the file could not be read), add it.
std::string ParseFailureDetail(IDispatch* object)
{
    qiv::Variant document;
    std::string detail;
    if (SUCCEEDED(InvokeByName(object, "GetDocument", CallArguments(), &document)) && document->vt == VT_UNKNOWN &&
        document->punkVal) {
        qiv::ComPtr<IXMLError> errorReport;
        XML_ERROR info = {};
        const bool reported =
            SUCCEEDED(qiv::QueryTo(document->punkVal, errorReport)) && SUCCEEDED(errorReport->GetErrorInfo(&info));
        const qiv::Bstr buffer = qiv::Bstr::Attach(info._pchBuf);
        const qiv::Bstr found = qiv::Bstr::Attach(info._pszFound);
        const qiv::Bstr expected = qiv::Bstr::Attach(info._pszExpected);
        if (reported) {
            const bool said = found.Length() > 0;
            const std::string text = said ? EscapeText(found.Get(), found.Length()) : "";
            if (info._nLine > 0) {
                detail = " (line " + std::to_string(info._nLine) + ", column " + std::to_string(info._ich);
                if (said) detail += ": " + text;
                detail += ")";
            } else if (said) {
                detail = " (" + text + ")";
            }
        }
    }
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
    qiv::Bstr wide = TextString(file);
    if (wide.IsNull() || !qiv::ToWorkingStringExactly(wide.Get(), name)) return false;
    return GetFileAttributesA(name.c_str()) == INVALID_FILE_ATTRIBUTES;
}

// Loads FILE into the object; prints the failure.
bool LoadFile(IDispatch* object, const char* command, const std::string& file, bool missingIsNew)
{
    if (missingIsNew && KnownMissing(file)) return true;
    HRESULT status = InvokeByName(object, "LoadFromFile", ArgumentsOf(TextArgument(file)), nullptr);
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
    qiv::Variant xml;
    HRESULT status = InvokeByName(created.object.Get(), "GetXml", CallArguments(), &xml);
    if (FAILED(status) || xml->vt != VT_BSTR) {
        return Fail("show", FAILED(status) ? status : E_FAIL, "cannot read the document");
    }
    const BSTR saved = xml->bstrVal;
    int length =
        WideCharToMultiByte(CP_UTF8, 0, saved, static_cast<int>(SysStringLen(saved)), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, saved, static_cast<int>(SysStringLen(saved)), &text[0], length, nullptr,
                            nullptr);
    std::cout << text << "\n";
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
    qiv::Variant value;
    HRESULT status = InvokeByName(created.object.Get(), type->getter, ArgumentsOf(TextArgument(args[1])), &value);
    if (FAILED(status)) return Fail("get", status, "cannot read " + args[1] + " as " + type->name);
    if (value->vt == VT_BSTR) {
        std::cout << EscapeText(value->bstrVal, SysStringLen(value->bstrVal)) << "\n";
    } else {
        std::cout << FormatValue(*value, std::string()) << "\n";
    }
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
    HRESULT status = InvokeByName(created.object.Get(), type->setter,
                                  ArgumentsOf(TextArgument(args[1]), TextArgument(args[2])), nullptr);
    if (FAILED(status)) return Fail("set", status, "cannot store " + args[2] + " at " + args[1] + " as " + type->name);
    status = InvokeByName(created.object.Get(), "SaveToFile", ArgumentsOf(TextArgument(args[0])), nullptr);
    if (FAILED(status)) return Fail("set", status, "cannot save " + args[0]);
    std::cout << "set " << args[1] << " = " << args[2] << " in " << args[0] << "\n";
    return kExitOk;
}

}  // namespace qivhost
