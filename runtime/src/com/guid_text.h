// The registry form of a GUID: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once

#include <standin/guid.h>

#include <string>

namespace standin::com {

// Characters of the form, without the terminator.
inline constexpr int kGuidTextLength = 38;

// Exactly the form, hexadecimal digits of either case, nothing after it.
bool ParseGuidText(const OLECHAR* text, GUID& guid);

// Upper-case digits, as the platform writes them.
std::string FormatGuidText(REFGUID guid);

}  // namespace standin::com
