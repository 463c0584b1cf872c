// UTF-8 and UTF-16 conversions of the component's own strings. expat hands
// the component UTF-8; the tree keeps UTF-16.
#pragma once

#include <cstddef>
#include <string>

#include "xml/xml_platform.h"

namespace standin::xml {

// Decodes well-formed UTF-8 (as expat reports it) into out, which has room
// for size units (never more are needed); answers the units written.
size_t DecodeUtf8(const char* utf8, size_t size, OLECHAR* out) noexcept;

// True when the bytes are well-formed UTF-8: no stray continuation byte, no
// cut or overlong sequence, no encoded surrogate, nothing above U+10FFFF.
bool IsWellFormedUtf8(const char* bytes, size_t size) noexcept;

// Appends well-formed UTF-8 to UTF-16 text.
void AppendUtf8(XmlString& out, const char* utf8, size_t size);

// Appends UTF-16 text as UTF-8; a lone surrogate becomes U+FFFD.
void AppendUtf16AsUtf8(std::string& out, const OLECHAR* text, size_t size);

// Appends one code point as UTF-8.
void AppendCodePointAsUtf8(std::string& out, char32_t ch);

inline bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
inline char32_t CombineSurrogates(char32_t high, char32_t low)
{
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

}  // namespace standin::xml
