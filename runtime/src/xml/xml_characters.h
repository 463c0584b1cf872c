// What XML 1.0 lets the component store: characters of text and attribute
// values, and names of elements and attributes. The component refuses what
// it could not write and read back, so every tree it holds can be saved.
#pragma once

#include <cstddef>

#include "xml/xml_platform.h"

namespace standin::xml {

inline bool IsXmlWhitespace(char32_t ch) { return ch == 0x20 || ch == 0x09 || ch == 0x0A || ch == 0x0D; }

// A character XML 1.0 can carry (directly or as a reference).
inline bool IsXmlChar(char32_t ch)
{
    return ch == 0x09 || ch == 0x0A || ch == 0x0D || (ch >= 0x20 && ch <= 0xD7FF) || (ch >= 0xE000 && ch <= 0xFFFD) ||
           (ch >= 0x10000 && ch <= 0x10FFFF);
}

// UTF-16 text whose every character XML 1.0 can carry: no control other
// than tab, line feed and carriage return, no U+FFFE or U+FFFF, and every
// surrogate in a pair.
bool IsXmlText(const OLECHAR* text, size_t size) noexcept;

// Text made only of blanks, tabs and line breaks (empty text included).
bool IsWhitespaceOnly(const OLECHAR* text, size_t size) noexcept;

// A name the component can write in a tag and read back: an XML name, as
// the parser judges names, made of characters the ANSI code page holds.
bool IsStorableName(const OLECHAR* name, size_t size);

}  // namespace standin::xml
