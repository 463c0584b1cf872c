// The line parser of `qivxml run` reads only the line it is given, also
// when the line ends inside a literal.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "host/script_syntax.h"

namespace {

struct CutLine {
    const char* name;
    const char* text;     // the line, followed by bytes that are not part of it
    size_t length;        // how much of text is the line
    const char* message;  // the message expected; empty for any
    int column;           // where reading stopped, from 1
};

std::ostream& operator<<(std::ostream& os, const CutLine& line) { return os << line.name; }

class LineEndingInsideALiteral : public ::testing::TestWithParam<CutLine> {};

TEST_P(LineEndingInsideALiteral, IsRefusedAtItsOwnEnd)
{
    const CutLine& line = GetParam();
    std::optional<qivhost::ScriptCall> call;
    qivhost::ScriptError error;
    EXPECT_FALSE(qivhost::ParseScriptLine(std::string_view(line.text, line.length), 1, call, error));
    EXPECT_FALSE(call);
    EXPECT_FALSE(error.message.empty());
    if (*line.message) {
        EXPECT_EQ(error.message, line.message);
    }
    EXPECT_EQ(error.column, line.column) << error.message;
}

// The byte after each line would change the parse if it were read: a sign
// starts a number, a digit or a quote continues a literal.
INSTANTIATE_TEST_SUITE_P(Lines, LineEndingInsideALiteral,
                         ::testing::Values(CutLine{"after_lower_bound_mark", "a i2@-1[1]", 5, "expected a number", 6},
                                           CutLine{"after_lower_bound_mark_and_blank", "a i4@ 7[1]", 6, "", 6},
                                           CutLine{"inside_text", "a \"bc\"", 5, "unterminated string", 6},
                                           CutLine{"inside_escape", "a \"\\x4142\"", 6, "bad \\x escape", 7},
                                           CutLine{"inside_array", "a i4[1, 2]", 7, "expected a value", 8}),
                         [](const ::testing::TestParamInfo<CutLine>& param) { return std::string(param.param.name); });

}  // namespace
