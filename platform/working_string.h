// The working string: narrow text in the process's ANSI code page. These
// are the only conversions between it and automation strings.
#pragma once

#include <string>
#include <string_view>

#include "platform/bstr.h"

namespace qiv {

// A null BSTR gives the empty string; the text ends at its first NUL.
// Characters the code page cannot hold become its default character.
// Throws std::bad_alloc when memory runs out.
std::string ToWorkingString(BSTR text);

// The whole text (a null BSTR is empty) as a working string that converts
// back to exactly the same characters; false when there is none: a NUL in
// the text, or a character that the code page cannot hold or holds only as
// a look-alike. For names, which must not turn into other names. Throws
// std::bad_alloc when memory runs out.
bool ToWorkingStringExactly(BSTR text, std::string& narrow);

// Throws std::bad_alloc when memory runs out; never returns a null string.
Bstr ToBstr(std::string_view text);

// The characters of a working string in UTF-8. Throws std::bad_alloc when
// memory runs out.
std::string WorkingStringToUtf8(std::string_view text);

// Narrows the leading run of text[0, count) that is ASCII other than NUL
// unit for unit into narrow, which has room for count bytes, as every ANSI
// code page encodes ASCII, and answers its length.
size_t NarrowAsciiPrefix(const OLECHAR* text, size_t count, char* narrow) noexcept;

// What narrow bytes held, as far as widening them unit for unit goes.
enum class NarrowBytes { Ascii, AsciiWithNul, Other };

// Widens count bytes unit for unit into wide, which has room for count
// units, as every ANSI code page decodes ASCII, and tells whether they were
// ASCII and whether a NUL was among them. With Other, what wide holds is
// not the text.
NarrowBytes WidenIfAscii(const char* bytes, size_t count, OLECHAR* wide) noexcept;

// The count bytes of narrow text at bytes (NULs among them kept, null bytes
// holding nothing) as a new automation string of count units, its text
// ending where the decoding ended; kind tells whether they were ASCII.
// E_OUTOFMEMORY when the string cannot be had, E_FAIL when the decoding
// produces nothing.
HRESULT WidenNarrowText(const char* bytes, size_t count, Bstr& wide, NarrowBytes& kind) noexcept;

}  // namespace qiv
