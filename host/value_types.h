// The value types that `get` and `set` take with --type, and the object's
// methods for each.
#pragma once

#include <string>

#include "platform/platform.h"

namespace qivhost {

struct ValueType {
    const char* name;
    const char* getter;
    const char* setter;
    const char* arrayGetter;
    const char* arraySetter;
    VARTYPE variantType;
};

// Null for a name that is not a type.
const ValueType* FindValueType(const std::string& name);

const ValueType& StringType();

// "string, short, long, float or double".
std::string ValueTypeNames();

}  // namespace qivhost
