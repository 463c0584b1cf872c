// The methods an automation object offers by name, from its type
// information, and the one a misspelt name most likely meant.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace qivhost {

// The names of the object's methods, its base interfaces' included, less
// those hidden from scripts; empty when it offers no type information.
std::vector<std::string> MethodNames(IDispatch* object);

// The name closest to wanted, without regard to ASCII case, within a few
// edits (a swapped pair of letters counts as one); empty when none is.
std::string ClosestName(const std::string& wanted, const std::vector<std::string>& names);

}  // namespace qivhost
