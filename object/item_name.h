// Names of array item elements: "VALUE" and the item number in plain
// decimal, as every array operation spells them.
#pragma once

#include <charconv>
#include <string>

#include "platform/platform.h"

namespace qiv {

// Throws std::bad_alloc when memory runs out.
inline std::string ItemName(LONG number)
{
    char digits[16];
    std::to_chars_result converted = std::to_chars(digits, digits + sizeof digits, number);
    std::string name("VALUE");
    name.append(digits, converted.ptr);
    return name;
}

}  // namespace qiv
