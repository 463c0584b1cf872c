#include "host/script_runner.h"

#include <limits>
#include <vector>

#include "host/late_binding.h"
#include "host/status_names.h"
#include "host/value_format.h"

namespace qivhost {
namespace {

// Owns the VARIANTs built for one call.
struct ArgumentList {
    std::vector<VARIANT> values;
    ~ArgumentList()
    {
        for (VARIANT& v : values) VariantClear(&v);
    }
};

}  // namespace

ScriptRunner::ScriptRunner(IDispatch* object, std::ostream& out, std::ostream& err)
    : m_object(object), m_out(out), m_err(err)
{
}

int ScriptRunner::Run(std::istream& script)
{
    std::string line;
    int lineNumber = 0;
    while (std::getline(script, line)) {
        ++lineNumber;
        std::optional<ScriptCall> call;
        std::string error;
        if (!ParseScriptLine(line, lineNumber, call, error) || (call && !RunCall(*call, error))) {
            m_out.flush();
            m_err << "line " << lineNumber << ": " << error << "\n";
            return 2;
        }
    }
    return 0;
}

bool ScriptRunner::RunCall(const ScriptCall& call, std::string& error)
{
    ArgumentList arguments;
    arguments.values.reserve(call.arguments.size());
    for (const ScriptValue& value : call.arguments) {
        VARIANT argument;
        VariantInit(&argument);
        if (!MakeArgument(value, argument, error)) return false;
        arguments.values.push_back(argument);
    }

    VARIANT result;
    VariantInit(&result);
    HRESULT status = InvokeByName(m_object.Get(), call.method, arguments.values, &result);
    m_out << call.method << ": " << StatusName(status);
    if (result.vt != VT_EMPTY) m_out << " = " << FormatValue(result, call.resultName);
    m_out << "\n";
    if (!call.resultName.empty()) {
        if (result.vt == VT_DISPATCH && result.pdispVal)
            m_elements[call.resultName] = qiv::ComPtr<IDispatch>(result.pdispVal);
        else
            m_elements.erase(call.resultName);
    }
    VariantClear(&result);
    return true;
}

bool ScriptRunner::MakeArgument(const ScriptValue& value, VARIANT& argument, std::string& error)
{
    switch (value.kind) {
    case ScriptValue::Kind::Text:
        argument.vt = VT_BSTR;
        argument.bstrVal =
            SysAllocStringLen(reinterpret_cast<const OLECHAR*>(value.text.data()), static_cast<UINT>(value.text.size()));
        if (!argument.bstrVal) {
            argument.vt = VT_EMPTY;
            error = "out of memory";
            return false;
        }
        return true;
    case ScriptValue::Kind::Integer:
        argument.vt = VT_I4;
        argument.lVal = value.integer;
        return true;
    case ScriptValue::Kind::Real:
        argument.vt = VT_R8;
        argument.dblVal = value.real;
        return true;
    case ScriptValue::Kind::Nothing:
        argument.vt = VT_DISPATCH;
        argument.pdispVal = nullptr;
        return true;
    case ScriptValue::Kind::Element: {
        auto found = m_elements.find(value.name);
        if (found == m_elements.end()) {
            error = "no element is kept as $" + value.name;
            return false;
        }
        argument.vt = VT_DISPATCH;
        found->second.CopyTo(&argument.pdispVal);
        return true;
    }
    case ScriptValue::Kind::Array: return MakeArray(*value.array, argument, error);
    }
    error = "unknown value";
    return false;
}

bool ScriptRunner::MakeArray(const ArrayLiteral& literal, VARIANT& argument, std::string& error)
{
    SAFEARRAY* array =
        SafeArrayCreateVector(literal.elementType, literal.lowerBound, static_cast<ULONG>(literal.items.size()));
    if (!array) {
        error = "could not make the array";
        return false;
    }
    for (size_t i = 0; i < literal.items.size(); ++i) {
        const ScriptValue& item = literal.items[i];
        LONG index = literal.lowerBound + static_cast<LONG>(i);
        HRESULT status = E_INVALIDARG;
        bool number = item.kind == ScriptValue::Kind::Integer || item.kind == ScriptValue::Kind::Real;
        double asReal = item.kind == ScriptValue::Kind::Integer ? item.integer : item.real;
        switch (literal.elementType) {
        case VT_I2:
            if (item.kind == ScriptValue::Kind::Integer && item.integer >= std::numeric_limits<SHORT>::min() &&
                item.integer <= std::numeric_limits<SHORT>::max()) {
                SHORT v = static_cast<SHORT>(item.integer);
                status = SafeArrayPutElement(array, &index, &v);
            }
            break;
        case VT_I4:
            if (item.kind == ScriptValue::Kind::Integer) {
                LONG v = item.integer;
                status = SafeArrayPutElement(array, &index, &v);
            }
            break;
        case VT_R4:
            if (number) {
                FLOAT v = static_cast<FLOAT>(asReal);
                status = SafeArrayPutElement(array, &index, &v);
            }
            break;
        case VT_R8:
            if (number) {
                DOUBLE v = asReal;
                status = SafeArrayPutElement(array, &index, &v);
            }
            break;
        case VT_BSTR:
            if (item.kind == ScriptValue::Kind::Text) {
                VARIANT text;
                VariantInit(&text);
                std::string ignored;
                if (MakeArgument(item, text, ignored)) status = SafeArrayPutElement(array, &index, text.bstrVal);
                VariantClear(&text);
            }
            break;
        case VT_VARIANT: {
            VARIANT v;
            VariantInit(&v);
            if (MakeArgument(item, v, error)) status = SafeArrayPutElement(array, &index, &v);
            VariantClear(&v);
            break;
        }
        default: break;
        }
        if (FAILED(status)) {
            SafeArrayDestroy(array);
            if (error.empty()) error = "array item " + std::to_string(i) + " does not fit the array's type";
            return false;
        }
    }
    argument.vt = static_cast<VARTYPE>(VT_ARRAY | literal.elementType);
    argument.parray = array;
    return true;
}

}  // namespace qivhost
