// Names of array item elements: "VALUE" and the item number in plain
// decimal, as every array operation spells them, and the number a tag
// names when it is one of them.
#pragma once

#include <string>

#include "object/number_text.h"
#include "platform/platform.h"

namespace qiv {

// Throws std::bad_alloc when memory runs out.
inline std::string ItemName(LONG number)
{
    std::string name("VALUE");
    name.append(NumberText::Decimal(number).View());
    return name;
}

// Whether the tag, as the working string it converts to (up to its first
// NUL), is the item name of some number without regard to ASCII case, and
// which: the lookup of ItemName(number) would match the tag. An ASCII tag,
// which every child of an array has, is read in place. Throws
// std::bad_alloc.
bool ParseItemName(BSTR tag, LONG& number);

}  // namespace qiv
