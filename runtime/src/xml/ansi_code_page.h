// The process's ANSI code page, in which the component writes the text it
// saves and checks what it can hold: the helper object hands it narrow ANSI
// text and reads the saved text back as ANSI.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "xml/xml_platform.h"

namespace standin::xml {

class AnsiCodePage {
public:
    // The process's code page, as the platform's GetACP answers it (on
    // Linux the stand-in's, which follows the locale): UTF-8, or a
    // single-byte code page. A multi-byte code page other than UTF-8 falls
    // back to Windows-1252 (the component writes every other character as a
    // reference, so its output stays readable).
    static const AnsiCodePage& Process();
    // Windows-1252 itself, which the component reads wherever it is named.
    static const AnsiCodePage& Windows1252();
    // The single-byte code page of the text that documents saved before
    // carry with no declaration: the process's own, or Windows-1252 when
    // the process's is UTF-8 (such text is read as UTF-8 when it is that).
    static const AnsiCodePage& Undeclared();

    bool IsUtf8() const noexcept { return m_utf8; }
    // The name that the saved declaration carries: "windows-1252", "UTF-8".
    const std::string& EncodingName() const noexcept { return m_name; }
    // True when an encoding name read from a declaration names this code
    // page (ASCII letters compared without regard to case).
    bool IsNamedBy(const char* name) const noexcept;

    // The character each byte stands for. In UTF-8 no byte above 0x7F is a
    // character on its own: those answer U+FFFD.
    OLECHAR ToChar(unsigned char byte) const noexcept { return m_toChar[byte]; }
    // The single byte that holds a character, or -1 when the code page has
    // none. Characters the code page only reaches through an undefined byte
    // (the C1 controls of Windows-1252) have none: the writer refers to them.
    int ToByte(char32_t ch) const noexcept;
    // The bytes that hold a character, written to out (room for
    // kMostBytesPerChar); 0 when the code page has none.
    static constexpr size_t kMostBytesPerChar = 4;
    size_t Encode(char32_t ch, char* out) const noexcept;
    // True when every character of the text has bytes (in UTF-8, all but
    // a lone surrogate).
    bool Holds(const OLECHAR* text, size_t size) const noexcept;

    explicit AnsiCodePage(UINT codePage);

private:
    bool m_utf8 = false;
    std::string m_name;
    std::string m_alias;  // "cp1252"
    OLECHAR m_toChar[256];
    std::vector<std::pair<char32_t, unsigned char>> m_high;  // sorted by character, bytes 0x80 up
};

}  // namespace standin::xml
