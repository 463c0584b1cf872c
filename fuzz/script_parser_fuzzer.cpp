// The line parser of `qivxml run` on any line: it answers a call, nothing
// (blank or comment), or an error message with a column on the line (or
// just past its end), and never reads past the line
// (the input is parsed in place, in libFuzzer's exact-size buffer). Every
// text it reads, escaped the way the host prints texts, parses back to the
// same characters.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "host/script_syntax.h"

namespace {

void CheckTextRoundTrip(const std::u16string& text)
{
    const std::string line = "Echo \"" + qivhost::EscapeText(text.data(), text.size()) + "\"";
    std::optional<qivhost::ScriptCall> call;
    qivhost::ScriptError error;
    qivfuzz::Check(qivhost::ParseScriptLine(line, 1, call, error), "an escaped text does not parse");
    qivfuzz::Check(call && call->arguments.size() == 1, "an escaped text is not one argument");
    qivfuzz::Check(call->arguments[0].kind == qivhost::ScriptValue::Kind::Text, "an escaped text is no text");
    qivfuzz::Check(call->arguments[0].text == text, "an escaped text parses to other characters");
}

// Columns count from 1; one past the line's end is where a cut line fails.
bool OnLine(int column, size_t size) { return column >= 1 && static_cast<size_t>(column) <= size + 1; }

void CheckValues(const std::vector<qivhost::ScriptValue>& values, int depth, size_t size)
{
    for (const qivhost::ScriptValue& value : values) {
        qivfuzz::Check(OnLine(value.column, size), "a value's column is off the line");
        switch (value.kind) {
        case qivhost::ScriptValue::Kind::Text: CheckTextRoundTrip(value.text); break;
        case qivhost::ScriptValue::Kind::Array:
            qivfuzz::Check(value.array != nullptr, "an array value without its literal");
            qivfuzz::Check(depth == 0, "an array literal inside an array");
            CheckValues(value.array->items, depth + 1, size);
            break;
        case qivhost::ScriptValue::Kind::Element:
            qivfuzz::Check(!value.name.empty(), "an element reference without a name");
            break;
        default: break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    std::optional<qivhost::ScriptCall> call;
    qivhost::ScriptError error;
    const bool parsed = qivhost::ParseScriptLine(line, 7, call, error);
    if (!parsed) {
        qivfuzz::Check(!call, "a refused line still gave a call");
        qivfuzz::Check(!error.message.empty(), "a refused line gave no message");
        qivfuzz::Check(OnLine(error.column, size), "a refused line's column is off the line");
        return 0;
    }
    qivfuzz::Check(error.message.empty(), "an accepted line gave a message");
    if (!call) return 0;
    qivfuzz::Check(call->line == 7, "the call lost its line number");
    qivfuzz::Check(!call->method.empty(), "a call without a method name");
    qivfuzz::Check(OnLine(call->methodColumn, size), "the method's column is off the line");
    CheckValues(call->arguments, 0, size);
    return 0;
}
