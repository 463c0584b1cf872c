#include "xml/xml_characters.h"

#include <expat.h>

#include <string>

#include "xml/ansi_code_page.h"
#include "xml/utf_conversion.h"

namespace standin::xml {
namespace {

constexpr bool IsAsciiNameStart(char32_t ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_' || ch == ':';
}

constexpr bool IsAsciiNameChar(char32_t ch)
{
    return IsAsciiNameStart(ch) || (ch >= '0' && ch <= '9') || ch == '-' || ch == '.';
}

// The same two answers for every ASCII character, looked up: nearly every
// name that edits store is ASCII.
constexpr char32_t kAsciiEnd = 0x80;
struct AsciiNameTable {
    bool starts[kAsciiEnd];
    bool continues[kAsciiEnd];
};

constexpr AsciiNameTable MakeAsciiNameTable()
{
    AsciiNameTable table{};
    for (char32_t ch = 0; ch < kAsciiEnd; ++ch) {
        table.starts[ch] = IsAsciiNameStart(ch);
        table.continues[ch] = IsAsciiNameChar(ch);
    }
    return table;
}

constexpr AsciiNameTable kAsciiNames = MakeAsciiNameTable();

// True when the parser reads the UTF-8 text as a well-formed document.
bool ParserAccepts(const std::string& document)
{
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) return false;
    bool ok = XML_Parse(parser, document.data(), static_cast<int>(document.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

// Which characters above ASCII of the ANSI code page may start or continue
// a name, as the parser itself decides: its tables follow an older edition
// of XML 1.0 than the one a hand-written table would, and a name it would
// refuse must never reach a saved document.
class HighNameCharacters {
public:
    explicit HighNameCharacters(const AnsiCodePage& codePage)
    {
        for (int byte = 0x80; byte < 0x100; ++byte) {
            char32_t ch = codePage.ToChar(static_cast<unsigned char>(byte));
            if (codePage.ToByte(ch) != byte) continue;
            std::string utf8;
            AppendCodePointAsUtf8(utf8, ch);
            m_start[byte] = ParserAccepts("<" + utf8 + "/>");
            m_continue[byte] = ParserAccepts("<a" + utf8 + "/>");
        }
    }
    bool Starts(int byte) const { return m_start[byte]; }
    bool Continues(int byte) const { return m_continue[byte]; }

private:
    bool m_start[256] = {};
    bool m_continue[256] = {};
};

// A name beyond ASCII in UTF-8, which holds every character: as with the
// bytes of a single-byte code page, the parser decides.
bool ParserAcceptsName(const OLECHAR* name, size_t size)
{
    if (!AnsiCodePage::Process().Holds(name, size)) return false;
    std::string utf8 = "<";
    AppendUtf16AsUtf8(utf8, name, size);
    return ParserAccepts(utf8 + "/>");
}

}  // namespace

bool IsXmlText(const OLECHAR* text, size_t size) noexcept
{
    for (size_t i = 0; i < size; ++i) {
        char32_t unit = text[i];
        if (unit >= 0x20 && unit < 0xD800) continue;
        if (IsHighSurrogate(unit)) {
            if (i + 1 < size && IsLowSurrogate(text[i + 1])) {
                ++i;
                continue;
            }
            return false;
        }
        if (!IsXmlChar(unit)) return false;  // controls, lone low surrogates, U+FFFE, U+FFFF
    }
    return true;
}

bool IsWhitespaceOnly(const OLECHAR* text, size_t size) noexcept
{
    for (size_t i = 0; i < size; ++i) {
        if (!IsXmlWhitespace(text[i])) return false;
    }
    return true;
}

bool IsStorableName(const OLECHAR* name, size_t size)
{
    if (size == 0) return false;
    // The ASCII start of the name is the same characters in every code page.
    size_t i = 0;
    if (name[0] < kAsciiEnd) {
        if (!kAsciiNames.starts[name[0]]) return false;
        for (i = 1; i < size && name[i] < kAsciiEnd; ++i) {
            if (!kAsciiNames.continues[name[i]]) return false;
        }
        if (i == size) return true;
    }
    const AnsiCodePage& codePage = AnsiCodePage::Process();
    static const HighNameCharacters high(codePage);
    for (; i < size; ++i) {
        char32_t ch = name[i];
        if (ch < 0x80) {
            if (i == 0 ? !IsAsciiNameStart(ch) : !IsAsciiNameChar(ch)) return false;
            continue;
        }
        if (codePage.IsUtf8()) return ParserAcceptsName(name, size);
        int byte = codePage.ToByte(ch);
        if (byte < 0) return false;
        if (i == 0 ? !high.Starts(byte) : !high.Continues(byte)) return false;
    }
    return true;
}

}  // namespace standin::xml
