/*
 * Maps a type name to the object's method names and the matching VARTYPE through one constant
 * table.
 */
#include "host/value_types.h"

namespace qivhost {
namespace {

const ValueType kValueTypes[] = {
    {"string", "GetString", "SetString", "GetStringArray", "SetStringArray", VT_BSTR},
    {"short", "GetShort", "SetShort", "GetShortArray", "SetShortArray", VT_I2},
    {"long", "GetLong", "SetLong", "GetLongArray", "SetLongArray", VT_I4},
    {"float", "GetFloat", "SetFloat", "GetFloatArray", "SetFloatArray", VT_R4},
    {"double", "GetDouble", "SetDouble", "GetDoubleArray", "SetDoubleArray", VT_R8},
};

}  // namespace

// The match is exact, including case. The result points into the static table, so the caller must
// not free it.
const ValueType* FindValueType(const std::string& name)
{
    for (const ValueType& type : kValueTypes)
        if (name == type.name) return &type;
    return nullptr;
}

// Relies on the string row staying first.
const ValueType& StringType() { return kValueTypes[0]; }

std::string ValueTypeNames() { return "string, short, long, float or double"; }

}  // namespace qivhost
