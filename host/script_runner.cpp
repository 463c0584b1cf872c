/*
 * Runs a script of method calls against one automation object. Run first parses every line, then
 * has Check compare the calls with the object's methods and the element names, and only then
 * executes them in order through RunCall. Elements that calls hand back are kept by name in
 * m_elements, which is how one call's result becomes a later call's argument. MakeArgument and
 * MakeArray turn parsed values into variants and call each other for arrays of variants.
 */
#include "host/script_runner.h"

#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "host/late_binding.h"
#include "host/method_names.h"
#include "host/status_names.h"
#include "host/value_format.h"
#include "platform/safe_array.h"
#include "platform/variant.h"

namespace qivhost {

namespace {

// The element references of a value, its array's items included.
void CollectReferences(const ScriptValue& value, std::vector<const ScriptValue*>& references)
{
    // The pointers lead into the parsed calls, so they are good only while those stay unmoved.
    // Arrays are searched to any depth.
    if (value.kind == ScriptValue::Kind::Element) references.push_back(&value);
    if (value.kind == ScriptValue::Kind::Array)
        for (const ScriptValue& item : value.array->items) CollectReferences(item, references);
}

}  // namespace

ScriptRunner::ScriptRunner(IDispatch* object, std::ostream& out, std::ostream& err, RunOptions options)
    : m_object(object), m_out(out), m_err(err), m_options(options)
{}

void ScriptRunner::Report(int line, int column, const std::string& message)
{
    // Results and messages may share a terminal; flushing first keeps a message behind the results
    // that came before it.
    m_out.flush();
    m_err << m_scriptName << ":" << line << ":" << column << ": " << message << "\n";
}

int ScriptRunner::Run(std::istream& script, const std::string& scriptName)
{
    m_scriptName = scriptName;
    std::vector<ScriptCall> calls;
    bool readable = true;
    std::string line;
    for (int lineNumber = 1; std::getline(script, line); ++lineNumber) {
        std::optional<ScriptCall> call;
        ScriptError error;
        // A line can parse well and still hold no call. Parsing goes on after a bad line, so one
        // run reports the errors of the whole script.
        if (!ParseScriptLine(line, lineNumber, call, error)) {
            Report(lineNumber, error.column, error.message);
            readable = false;
        } else if (call) {
            calls.push_back(std::move(*call));
        }
    }
    // Check is skipped when a line did not parse: an element kept by that line would be missing,
    // and later uses of it would be reported wrongly.
    if (!readable || !Check(calls)) return 2;
    for (const ScriptCall& call : calls)
        if (!RunCall(call) && !m_options.keepGoing) return 1;
    // Also the answer when keepGoing carried the run past failed calls.
    return 0;
}

// Every method name exists and every element is kept by an earlier line,
// so that a typing error stops the script before any call changes anything.
bool ScriptRunner::Check(const std::vector<ScriptCall>& calls)
{
    bool good = true;
    std::vector<std::string> methods;
    bool methodsListed = false;
    std::map<std::string, bool> known;  // by method name: whether the object has it
    std::set<std::string> kept;         // element names kept so far
    for (const ScriptCall& call : calls) {
        std::vector<const ScriptValue*> references;
        for (const ScriptValue& value : call.arguments) CollectReferences(value, references);
        for (const ScriptValue* reference : references) {
            if (kept.count(reference->name)) continue;
            Report(call.line, reference->column, "no earlier line keeps an element as $" + reference->name);
            good = false;
        }
        // The object is asked once for each name, but every call that uses an unknown name gets
        // its own message.
        if (!known.count(call.method)) {
            std::u16string name(call.method.begin(), call.method.end());
            LPOLESTR names[] = {reinterpret_cast<LPOLESTR>(&name[0])};
            DISPID id = DISPID_UNKNOWN;
            known[call.method] = SUCCEEDED(m_object->GetIDsOfNames(IID_NULL, names, 1, 0, &id));
        }
        if (!known[call.method]) {
            // The type information is walked only at the first unknown name, and the list then
            // serves all later suggestions.
            if (!methodsListed) {
                methods = MethodNames(m_object.Get());
                methodsListed = true;
            }
            const std::string suggestion = ClosestName(call.method, methods);
            Report(call.line, call.methodColumn,
                   "the helper object has no method " + call.method +
                       (suggestion.empty() ? std::string() : " (did you mean " + suggestion + "?)"));
            good = false;
        }
        // Added even when the method is unknown, so one wrong name does not bring further messages
        // at each later use of its element.
        if (!call.resultName.empty()) kept.insert(call.resultName);
    }
    return good;
}

// Converts the arguments, makes the call, prints its status and stores the element it handed back.
// The answer is whether the call succeeded; an argument that cannot be made counts as a failure,
// and the method is then not called.
bool ScriptRunner::RunCall(const ScriptCall& call)
{
    CallArguments arguments;
    arguments.reserve(call.arguments.size());
    for (const ScriptValue& value : call.arguments) {
        qiv::Variant argument;
        std::string error;
        if (!MakeArgument(value, *argument, error)) {
            Report(call.line, value.column, error);
            return false;
        }
        arguments.push_back(std::move(argument));
    }

    qiv::Variant result;
    HRESULT status = InvokeByName(m_object.Get(), call.method, arguments, &result);
    if (!m_options.quiet) {
        m_out << call.method << ": " << StatusName(status);
        // An empty result, as after a failed call, prints the status alone.
        if (result->vt != VT_EMPTY) m_out << " = " << FormatValue(*result, call.resultName);
        m_out << "\n";
    }
    if (!call.resultName.empty()) {
        // A name always reflects the latest call that was made with it. If a second call keeping
        // $a hands back no object, the earlier element is dropped, and a later $a is an error
        // rather than a stale element.
        if (result->vt == VT_DISPATCH && result->pdispVal)
            m_elements[call.resultName] = qiv::ComPtr<IDispatch>(result->pdispVal);
        else m_elements.erase(call.resultName);
    }
    // With keepGoing a failed call shows only in the status line above, which quiet suppresses.
    if (FAILED(status) && !m_options.keepGoing)
        Report(call.line, call.methodColumn, call.method + " failed: " + FailureText(status));
    return SUCCEEDED(status);
}

// Expects an empty variant and fills it according to the value's kind. On failure the variant is
// empty still or again, and error says why.
bool ScriptRunner::MakeArgument(const ScriptValue& value, VARIANT& argument, std::string& error)
{
    switch (value.kind) {
    case ScriptValue::Kind::Text:
        argument.vt = VT_BSTR;
        // The length is passed along, so a null character inside the text does not cut it short.
        argument.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(value.text.data()),
                                             static_cast<UINT>(value.text.size()));
        if (!argument.bstrVal) {
            // Takes back the string type, so the variant does not claim a string it has not got.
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
        // An object variant with a null pointer, not an empty variant: the method receives "no
        // object" where it expects an object.
        argument.vt = VT_DISPATCH;
        argument.pdispVal = nullptr;
        return true;
    case ScriptValue::Kind::Element: {
        auto found = m_elements.find(value.name);
        // Possible even after Check, which knows that an earlier line names the element but not
        // what its call returned.
        if (found == m_elements.end()) {
            error = "$" + value.name + " holds no element: the call that kept it handed none back";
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
    // The holder owns the array until the end, so the early returns below need no cleanup of their
    // own.
    qiv::SafeArray array(
        SafeArrayCreateVector(literal.elementType, literal.lowerBound, static_cast<ULONG>(literal.items.size())));
    if (!array) {
        error = "could not make the array";
        return false;
    }
    for (size_t i = 0; i < literal.items.size(); ++i) {
        const ScriptValue& item = literal.items[i];
        // Indexes count from the lower bound: with a bound of 1, items 0 to 2 go to indexes 1 to
        // 3.
        LONG index = literal.lowerBound + static_cast<LONG>(i);
        // Starts as a failure, so an item whose kind matches no branch below is refused without a
        // store.
        HRESULT status = E_INVALIDARG;
        bool number = item.kind == ScriptValue::Kind::Integer || item.kind == ScriptValue::Kind::Real;
        // Means something only when number is true, and the branches that use it test that first.
        // Integers may thus fill real arrays, 3 becoming 3.0, while integer arrays take no reals.
        double asReal = item.kind == ScriptValue::Kind::Integer ? item.integer : item.real;
        switch (literal.elementType) {
        case VT_I2:
            // The range is tested before the cast, which would otherwise change the value: 32767
            // is stored, 40000 is refused.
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
            // The one element type that takes values of every kind, nested arrays and kept
            // elements included. Passing error on keeps the reason of the inner failure.
            if (MakeArgument(item, *v, error)) status = SafeArrayPutElement(array.Get(), &index, v.Get());
            break;
        }
        default: break;
        }
        if (FAILED(status)) {
            // A reason already given by a nested value is more exact than this general one and is
            // left standing. The number in the message counts from 0, whatever the lower bound.
            if (error.empty()) error = "array item " + std::to_string(i) + " does not fit the array's type";
            return false;
        }
    }
    // Written only after every item is stored, so a failure leaves the argument untouched. Detach
    // hands the array over to the argument; otherwise the holder would destroy it on return.
    argument.vt = static_cast<VARTYPE>(VT_ARRAY | literal.elementType);
    argument.parray = array.Detach();
    return true;
}

}  // namespace qivhost
