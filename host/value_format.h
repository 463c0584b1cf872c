// How `qivxml` prints the values that calls hand back.
#pragma once

#include <string>

#include "platform/platform.h"

namespace qivhost {

// Strings quoted with the literal escapes, integers in decimal, floats in the
// shortest form that reads back exactly, arrays as r8[1.5, 2.5] (i4@1[..]
// when the lower bound is not 0), elements as $name when kept under a name,
// else <element>.
std::string FormatValue(const VARIANT& value, const std::string& elementName);

std::string FormatDouble(double value);
std::string FormatFloat(float value);

}  // namespace qivhost
