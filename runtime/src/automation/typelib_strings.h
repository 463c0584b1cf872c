// Strings of a loaded library handed to clients as BSTRs. Stored names and
// doc strings are single-byte text; each byte becomes one character.
#pragma once

#include <comkit/bstr.h>
#include <standin/automation_api.h>

#include <string_view>

namespace standin::typelib {

// A new BSTR holding text, or null when memory runs out.
BSTR NewBstr(std::string_view text) noexcept;

// Prepares a string for an [out] parameter. With emptyAsNull an empty text
// gives a null BSTR, as the platform answers for a missing doc string or
// help file.
HRESULT StringOut(std::string_view text, bool emptyAsNull, comkit::Bstr& out) noexcept;

// Moves a prepared string into an optional [out] pointer.
inline void Hand(comkit::Bstr& from, BSTR* to) noexcept
{
    if (to) *to = from.Detach();
}

}  // namespace standin::typelib
