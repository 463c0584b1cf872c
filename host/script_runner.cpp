#include "host/script_runner.h"

#include <limits>
#include <utility>
#include <vector>

#include "host/late_binding.h"
#include "host/status_names.h"
#include "host/value_format.h"
#include "platform/safe_array.h"
#include "platform/variant.h"

namespace qivhost {

ScriptRunner::ScriptRunner(IDispatch* object, std::ostream& out, std::ostream& err)
    : m_object(object), m_out(out), m_err(err)
{}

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
    CallArguments arguments;
    arguments.reserve(call.arguments.size());
    for (const ScriptValue& value : call.arguments) {
        qiv::Variant argument;
        if (!MakeArgument(value, *argument, error)) return false;
        arguments.push_back(std::move(argument));
    }

    qiv::Variant result;
    HRESULT status = InvokeByName(m_object.Get(), call.method, arguments, &result);
    m_out << call.method << ": " << StatusName(status);
    if (result->vt != VT_EMPTY) m_out << " = " << FormatValue(*result, call.resultName);
    m_out << "\n";
    if (!call.resultName.empty()) {
        if (result->vt == VT_DISPATCH && result->pdispVal)
            m_elements[call.resultName] = qiv::ComPtr<IDispatch>(result->pdispVal);
        else m_elements.erase(call.resultName);
    }
    return true;
}

bool ScriptRunner::MakeArgument(const ScriptValue& value, VARIANT& argument, std::string& error)
{
    switch (value.kind) {
    case ScriptValue::Kind::Text:
        argument.vt = VT_BSTR;
        argument.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(value.text.data()),
                                             static_cast<UINT>(value.text.size()));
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
    qiv::SafeArray array(
        SafeArrayCreateVector(literal.elementType, literal.lowerBound, static_cast<ULONG>(literal.items.size())));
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
                status = SafeArrayPutElement(array.Get(), &index, &v);
            }
            break;
        case VT_I4:
            if (item.kind == ScriptValue::Kind::Integer) {
                LONG v = item.integer;
                status = SafeArrayPutElement(array.Get(), &index, &v);
            }
            break;
        case VT_R4:
            if (number) {
                FLOAT v = static_cast<FLOAT>(asReal);
                status = SafeArrayPutElement(array.Get(), &index, &v);
            }
            break;
        case VT_R8:
            if (number) {
                DOUBLE v = asReal;
                status = SafeArrayPutElement(array.Get(), &index, &v);
            }
            break;
        case VT_BSTR:
            if (item.kind == ScriptValue::Kind::Text) {
                qiv::Variant text;
                std::string ignored;
                if (MakeArgument(item, *text, ignored))
                    status = SafeArrayPutElement(array.Get(), &index, text->bstrVal);
            }
            break;
        case VT_VARIANT: {
            qiv::Variant v;
            if (MakeArgument(item, *v, error)) status = SafeArrayPutElement(array.Get(), &index, v.Get());
            break;
        }
        default: break;
        }
        if (FAILED(status)) {
            if (error.empty()) error = "array item " + std::to_string(i) + " does not fit the array's type";
            return false;
        }
    }
    argument.vt = static_cast<VARTYPE>(VT_ARRAY | literal.elementType);
    argument.parray = array.Detach();
    return true;
}

}  // namespace qivhost
