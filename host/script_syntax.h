// The line language of `qivxml run`: one call per line,
//   [$name =] Method arg ...      # comment
// Arguments: "text" (escapes \\ \" \t \n \r \xHH \uHHHH), integers (VT_I4),
// numbers with "." or an exponent (VT_R8), nothing (a null object), $name (an
// element kept from an earlier result), and typed one-dimensional arrays
// i2[..] i4[..] r4[..] r8[..] bstr[..] variant[..], with lower bound 0 or as
// written after "@" (i4@1[1, 2]).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace qivhost {

struct ScriptValue;

struct ArrayLiteral {
    VARTYPE elementType = VT_EMPTY;
    LONG lowerBound = 0;
    std::vector<ScriptValue> items;
};

struct ScriptValue {
    enum class Kind { Text, Integer, Real, Nothing, Element, Array };
    Kind kind = Kind::Nothing;
    int column = 0;       // where it starts on its line, from 1
    std::u16string text;  // Text
    LONG integer = 0;     // Integer
    double real = 0;      // Real
    std::string name;     // Element
    std::shared_ptr<ArrayLiteral> array;
};

struct ScriptCall {
    int line = 0;
    std::string resultName;  // empty when the result is not kept
    std::string method;
    int methodColumn = 0;
    std::vector<ScriptValue> arguments;
};

// Where a line cannot be read, and why.
struct ScriptError {
    int column = 0;  // from 1
    std::string message;
};

// Parses one line. Answers true with no call for a blank or comment line;
// false with the error for a line it cannot read.
bool ParseScriptLine(std::string_view line, int lineNumber, std::optional<ScriptCall>& call, ScriptError& error);

// Escapes text for output the way literals are written: printable ASCII as
// it stands, \\ \" \t \n \r, other characters below 0x100 as \xHH, the rest
// as \uHHHH.
std::string EscapeText(const OLECHAR* text, size_t length);

// Reads UTF-8 into UTF-16 (invalid bytes become U+FFFD).
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace qivhost
