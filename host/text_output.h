// Text as the host prints it: values raw in UTF-8, and JSON.
#pragma once

#include <string>

#include "platform/bstr.h"
#include "platform/platform.h"

namespace qivhost {

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8Of(const OLECHAR* text, size_t length);
std::string Utf8Of(BSTR text);

// A new string of the text; null when memory runs out.
qiv::Bstr BstrOf(const std::u16string& text);

// A JSON string literal, quotes included: control characters, quotes and
// back-slashes escaped, everything else in UTF-8.
std::string JsonQuoted(const std::string& utf8);

}  // namespace qivhost
