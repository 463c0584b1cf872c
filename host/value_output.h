// How `get`, `list` and `show` print values: raw text, the escaped form
// that `run` prints, or JSON.
#pragma once

#include <string>

#include "platform/platform.h"

namespace qivhost {

enum class ValueStyle { Raw, Escaped, Json };

// One scalar value (a string or a number) in the style.
std::string RenderValue(const VARIANT& value, ValueStyle style);

}  // namespace qivhost
