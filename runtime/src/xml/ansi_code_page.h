// The process's ANSI code page, in which the component reads text that
// declares no encoding and writes the text it saves: the helper object
// hands it narrow ANSI text and reads the saved text back as ANSI.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "xml/xml_platform.h"

namespace standin::xml {

class AnsiCodePage {
public:
    // The process's code page. The stand-in's is Windows-1252; on Windows a
    // single-byte ANSI code page is read from the platform, and a multi-byte
    // one falls back to Windows-1252 (the component writes every other
    // character as a reference, so its output stays readable).
    static const AnsiCodePage& Process();
    // Windows-1252 itself, which the component reads wherever it is named.
    static const AnsiCodePage& Windows1252();

    // The name that the saved declaration carries, "windows-1252".
    const std::string& EncodingName() const noexcept { return m_name; }
    // True when an encoding name read from a declaration names this code
    // page (ASCII letters compared without regard to case).
    bool IsNamedBy(const char* name) const noexcept;

    // The character each byte stands for.
    OLECHAR ToChar(unsigned char byte) const noexcept { return m_toChar[byte]; }
    // The byte that holds a character, or -1 when the code page has none.
    // Characters the code page only reaches through an undefined byte (the
    // C1 controls of Windows-1252) have none: the writer refers to them.
    int ToByte(char32_t ch) const noexcept;
    // True when every character of the text has a byte.
    bool Holds(const OLECHAR* text, size_t size) const noexcept;

    explicit AnsiCodePage(UINT codePage);

private:
    std::string m_name;
    std::string m_alias;  // "cp1252"
    OLECHAR m_toChar[256];
    std::vector<std::pair<char32_t, unsigned char>> m_high;  // sorted by character, bytes 0x80 up
};

}  // namespace standin::xml
