/*
 * Turns one script line into a ScriptCall, and converts text between UTF-8, UTF-16 and the escaped
 * form used in literals. ParseScriptLine drives a LineReader, a cursor over the line whose methods
 * consume what they recognize and leave the position where the next one goes on. The parsing
 * methods report trouble through Fail, so a caller needs only to pass false upward. Value picks
 * the kind of literal by its first character, and Array calls it again for its items. EscapeText
 * writes escapes that Text can read back.
 */
#include "host/script_syntax.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <limits>

namespace qivhost {
namespace {

// The cast keeps bytes of 0x80 and above from reaching isalpha as negative values, for which its
// behaviour is undefined.
bool IsIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// Dots count as part of a name after its first character, so "a.b" is read as one name.
bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Holds a view of the line and a reference to the caller's error, so both must outlive it. Column,
// AtEnd, Peek, Accept and Identifier skip blanks first; Text and Number start exactly at the
// current position.
class LineReader {
public:
    LineReader(std::string_view text, ScriptError& error) : m_text(text), m_error(error) {}

    int Column()
    {
        SkipBlanks();
        return static_cast<int>(m_pos) + 1;
    }

    // A "#" ends the line only where a call or an argument could start: Text consumes one inside
    // quotes, and between array brackets it is an unexpected character.
    bool AtEnd()
    {
        SkipBlanks();
        return m_pos >= m_text.size() || m_text[m_pos] == '#';
    }

    // '\0' stands for the end of the line; Value turns it into "expected a value", as for "i4[1,".
    char Peek()
    {
        SkipBlanks();
        return m_pos < m_text.size() ? m_text[m_pos] : '\0';
    }

    bool Accept(char c)
    {
        if (Peek() != c) return false;
        ++m_pos;
        return true;
    }

    bool Identifier(std::string& out)
    {
        SkipBlanks();
        size_t start = m_pos;
        if (m_pos >= m_text.size() || !IsIdentifierStart(m_text[m_pos])) return Fail("expected a name");
        while (m_pos < m_text.size() && IsIdentifierChar(m_text[m_pos])) ++m_pos;
        out.assign(m_text.substr(start, m_pos - start));
        return true;
    }

    // insideArray shuts out the array words, which keeps arrays one-dimensional: i4[i4[1]] fails
    // with an unknown word, while variant[1, "a", nothing] is read.
    bool Value(ScriptValue& value, bool insideArray)
    {
        char c = Peek();
        // Peek has already skipped the blanks, so this is the column of the value's first
        // character, a quote or "$" included.
        value.column = static_cast<int>(m_pos) + 1;
        if (c == '"') return Text(value);
        if (c == '$') {
            ++m_pos;
            value.kind = ScriptValue::Kind::Element;
            return Identifier(value.name);
        }
        if (c == '-' || c == '+' || c == '.' || std::isdigit(static_cast<unsigned char>(c))) return Number(value);
        if (IsIdentifierStart(c)) {
            size_t start = m_pos;
            std::string word;
            if (!Identifier(word)) return false;
            if (word == "nothing") {
                value.kind = ScriptValue::Kind::Nothing;
                return true;
            }
            if (!insideArray) {
                VARTYPE type = ArrayType(word);
                if (type != VT_EMPTY) return Array(type, value);
            }
            // Identifier has moved past the word; going back makes Fail report the column where
            // the word starts.
            m_pos = start;
            return Fail("unknown word '" + word + "'");
        }
        if (c == '\0') return Fail("expected a value");
        return Fail(std::string("unexpected '") + c + "'");
    }

    // Keeps only the first message and its position, so that a general message from a caller, such
    // as "bad lower bound" after Number has failed, does not replace the precise one.
    bool Fail(const std::string& message)
    {
        if (m_error.message.empty()) {
            m_error.message = message;
            m_error.column = static_cast<int>(m_pos) + 1;
        }
        return false;
    }

private:
    static VARTYPE ArrayType(const std::string& word)
    {
        if (word == "i2") return VT_I2;
        if (word == "i4") return VT_I4;
        if (word == "r4") return VT_R4;
        if (word == "r8") return VT_R8;
        if (word == "bstr") return VT_BSTR;
        if (word == "variant") return VT_VARIANT;
        return VT_EMPTY;
    }

    void SkipBlanks()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\r'))
            ++m_pos;
    }

    bool Text(ScriptValue& value)
    {
        ++m_pos;  // opening quote
        std::string raw;
        std::u16string text;
        // Plain bytes are gathered and decoded together, because one UTF-8 character can span
        // several of them. They must be flushed before an escape's unit is added, or the text
        // would come out in the wrong order.
        auto flushRaw = [&] {
            text += Utf8ToUtf16(raw);
            raw.clear();
        };
        while (true) {
            if (m_pos >= m_text.size()) return Fail("unterminated string");
            char c = m_text[m_pos++];
            if (c == '"') break;
            if (c != '\\') {
                raw += c;
                continue;
            }
            if (m_pos >= m_text.size()) return Fail("unterminated string");
            char e = m_text[m_pos++];
            char16_t unit = 0;
            switch (e) {
            case '\\': unit = u'\\'; break;
            case '"': unit = u'"'; break;
            case 't': unit = u'\t'; break;
            case 'n': unit = u'\n'; break;
            case 'r': unit = u'\r'; break;
            case 'x':
            case 'u': {
                size_t digits = e == 'x' ? 2 : 4;
                unsigned code = 0;
                for (size_t i = 0; i < digits; ++i) {
                    int h = m_pos < m_text.size() ? HexValue(m_text[m_pos]) : -1;
                    if (h < 0) return Fail(std::string("bad \\") + e + " escape");
                    code = code * 16 + static_cast<unsigned>(h);
                    ++m_pos;
                }
                unit = static_cast<char16_t>(code);
                break;
            }
            default: return Fail(std::string("unknown escape \\") + e);
            }
            flushRaw();
            text += unit;
        }
        flushRaw();
        value.kind = ScriptValue::Kind::Text;
        value.text = std::move(text);
        return true;
    }

    bool Number(ScriptValue& value)
    {
        // A lower bound is read right after its "@", which may end the line.
        if (m_pos >= m_text.size()) return Fail("expected a number");
        size_t start = m_pos;
        if (m_text[m_pos] == '+' || m_text[m_pos] == '-') ++m_pos;
        bool real = false;
        // The scan is loose and leaves the verdict to from_chars: "1.2.3" is taken as one token,
        // from_chars stops at the second dot, and the test against last refuses it. A sign is
        // taken only at the start or right after an exponent letter.
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos];
            if (std::isdigit(static_cast<unsigned char>(c))) {
                ++m_pos;
            } else if (c == '.' || c == 'e' || c == 'E') {
                real = true;
                ++m_pos;
                if ((c == 'e' || c == 'E') && m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-'))
                    ++m_pos;
            } else {
                break;
            }
        }
        std::string token(m_text.substr(start, m_pos - start));
        // from_chars accepts a leading minus but no plus, so "+5" is handed over as "5".
        const char* first = token.c_str() + (token[0] == '+' ? 1 : 0);
        const char* last = token.c_str() + token.size();
        if (real) {
            double number = 0;
            auto result = std::from_chars(first, last, number);
            if (result.ec != std::errc() || result.ptr != last) return Fail("bad number '" + token + "'");
            value.kind = ScriptValue::Kind::Real;
            value.real = number;
            return true;
        }
        // Read wider than LONG so that 2147483648 parses and gets the range message; a number too
        // large even for long long is reported as a bad integer.
        long long number = 0;
        auto result = std::from_chars(first, last, number);
        if (result.ec != std::errc() || result.ptr != last) return Fail("bad integer '" + token + "'");
        if (number < std::numeric_limits<LONG>::min() || number > std::numeric_limits<LONG>::max())
            return Fail("integer out of 32-bit range '" + token + "'");
        value.kind = ScriptValue::Kind::Integer;
        value.integer = static_cast<LONG>(number);
        return true;
    }

    bool Array(VARTYPE type, ScriptValue& value)
    {
        auto array = std::make_shared<ArrayLiteral>();
        array->elementType = type;
        // Blanks may stand before "@" and "[", but Number starts right after the "@", so "i4@
        // 1[2]" fails. The kind is tested because Number also reads "1.5", which cannot be a
        // bound.
        if (Accept('@')) {
            ScriptValue bound;
            if (!Number(bound) || bound.kind != ScriptValue::Kind::Integer) return Fail("bad lower bound");
            array->lowerBound = bound.integer;
        }
        if (!Accept('[')) return Fail("expected '['");
        // "[]" is an empty array. After a comma a value must follow, so "[1,]" fails at the "]".
        if (!Accept(']')) {
            do {
                ScriptValue item;
                if (!Value(item, true)) return false;
                array->items.push_back(std::move(item));
            } while (Accept(','));
            if (!Accept(']')) return Fail("expected ',' or ']'");
        }
        value.kind = ScriptValue::Kind::Array;
        value.array = std::move(array);
        return true;
    }

    std::string_view m_text;
    ScriptError& m_error;
    size_t m_pos = 0;
};

}  // namespace

// The call is built in a local and moved out only when the whole line has been read, so on false
// the caller's call stays empty and error says why.
bool ParseScriptLine(std::string_view line, int lineNumber, std::optional<ScriptCall>& call, ScriptError& error)
{
    call.reset();
    error = ScriptError();
    LineReader reader(line, error);
    if (reader.AtEnd()) return true;
    ScriptCall parsed;
    parsed.line = lineNumber;
    if (reader.Accept('$')) {
        if (!reader.Identifier(parsed.resultName)) return false;
        if (!reader.Accept('=')) return reader.Fail("expected '=' after the result name");
    }
    parsed.methodColumn = reader.Column();
    if (!reader.Identifier(parsed.method)) return false;
    while (!reader.AtEnd()) {
        ScriptValue value;
        if (!reader.Value(value, false)) return false;
        parsed.arguments.push_back(std::move(value));
    }
    call = std::move(parsed);
    return true;
}

std::string EscapeText(const OLECHAR* text, size_t length)
{
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char16_t c = text[i];
        char buffer[8];
        switch (c) {
        case u'\\': out += "\\\\"; break;
        case u'"': out += "\\\""; break;
        case u'\t': out += "\\t"; break;
        case u'\n': out += "\\n"; break;
        case u'\r': out += "\\r"; break;
        default:
            if (c >= 0x20 && c < 0x7F) {
                out += static_cast<char>(c);
            } else if (c < 0x100) {
                std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned>(c));
                out += buffer;
            } else {
                std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
                out += buffer;
            }
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        unsigned code = 0xFFFD;
        size_t extra = 0;
        if (b < 0x80) {
            code = b;
        } else if ((b & 0xE0) == 0xC0) {
            code = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            code = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            code = b & 0x07;
            extra = 3;
        }
        ++i;
        bool valid = b < 0x80 || extra > 0;
        for (size_t k = 0; k < extra && valid; ++k) {
            // The byte that breaks a sequence is not consumed but read again as a start: C3 41
            // gives U+FFFD and then "A".
            if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
            ++i;
        }
        if (!valid || code > 0x10FFFF) code = 0xFFFD;
        // Above U+FFFF a pair is needed: U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D
        // give D83D and lower ten bits 0x200 give DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

}  // namespace qivhost
