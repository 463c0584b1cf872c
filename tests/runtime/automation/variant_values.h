// Plain descriptions of VARIANT values for tables of conversion cases:
// made into real VARIANTs inside a test (so strings are counted there) and
// compared with results by type and exact value.
#pragma once

#include <oleauto.h>

#include <cstring>
#include <ostream>
#include <string>

namespace qiv::test {

// The tag vt decides which one field counts: unsignedInteger for VT_UI8, real for VT_R4 and VT_R8,
// text for VT_BSTR, and integer for the other types that carry a value. Make and Matches must
// agree on this choice, so a new type needs a case in both.
struct VariantValue {
    VARTYPE vt = VT_EMPTY;
    long long integer = 0;
    unsigned long long unsignedInteger = 0;
    double real = 0;
    std::u16string text;
};

inline VariantValue Value(VARTYPE vt)
{
    VariantValue value;
    value.vt = vt;
    return value;
}
// The caller picks the tag; the number is narrowed to the variant's field only later, in Make.
inline VariantValue Int(VARTYPE vt, long long v)
{
    VariantValue value = Value(vt);
    value.integer = v;
    return value;
}
inline VariantValue Empty() { return Value(VT_EMPTY); }
inline VariantValue Null() { return Value(VT_NULL); }
inline VariantValue I1(long long v) { return Int(VT_I1, v); }
inline VariantValue UI1(long long v) { return Int(VT_UI1, v); }
inline VariantValue I2(long long v) { return Int(VT_I2, v); }
inline VariantValue UI2(long long v) { return Int(VT_UI2, v); }
inline VariantValue I4(long long v) { return Int(VT_I4, v); }
inline VariantValue UI4(long long v) { return Int(VT_UI4, v); }
inline VariantValue I8(long long v) { return Int(VT_I8, v); }
// Has its own field because values such as 18446744073709551615 do not fit in a long long.
inline VariantValue UI8(unsigned long long v)
{
    VariantValue value = Value(VT_UI8);
    value.unsignedInteger = v;
    return value;
}
inline VariantValue Error(long long v) { return Int(VT_ERROR, v); }
// VARIANT_TRUE is -1, not 1, so the stored number equals what boolVal holds.
inline VariantValue Bool(bool v) { return Int(VT_BOOL, v ? VARIANT_TRUE : VARIANT_FALSE); }
inline VariantValue Real(VARTYPE vt, double v)
{
    VariantValue value = Value(vt);
    value.real = v;
    return value;
}
// Widening a float to double is exact, so the cast back in Make and Matches returns the same
// float.
inline VariantValue R4(float v) { return Real(VT_R4, v); }
inline VariantValue R8(double v) { return Real(VT_R8, v); }
inline VariantValue Str(std::u16string v)
{
    VariantValue value = Value(VT_BSTR);
    value.text = std::move(v);
    return value;
}

// The VARIANT owns a new BSTR for a text value.
inline VARIANT Make(const VariantValue& value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = value.vt;
    // Empty and null need nothing beyond the tag and take the default branch.
    switch (value.vt) {
    case VT_I1: v.cVal = static_cast<CHAR>(value.integer); break;
    case VT_UI1: v.bVal = static_cast<BYTE>(value.integer); break;
    case VT_I2: v.iVal = static_cast<SHORT>(value.integer); break;
    case VT_UI2: v.uiVal = static_cast<USHORT>(value.integer); break;
    case VT_I4: v.lVal = static_cast<LONG>(value.integer); break;
    case VT_UI4: v.ulVal = static_cast<ULONG>(value.integer); break;
    case VT_I8: v.llVal = value.integer; break;
    case VT_INT: v.intVal = static_cast<INT>(value.integer); break;
    case VT_UINT: v.uintVal = static_cast<UINT>(value.integer); break;
    case VT_UI8: v.ullVal = value.unsignedInteger; break;
    case VT_ERROR: v.scode = static_cast<SCODE>(value.integer); break;
    case VT_BOOL: v.boolVal = static_cast<VARIANT_BOOL>(value.integer); break;
    case VT_R4: v.fltVal = static_cast<float>(value.real); break;
    case VT_R8: v.dblVal = value.real; break;
    // Passing the length keeps embedded NULs, which a conversion from a NUL-terminated string
    // would cut off.
    case VT_BSTR: v.bstrVal = SysAllocStringLen(value.text.data(), static_cast<UINT>(value.text.size())); break;
    default: break;
    }
    return v;
}

// Compares bits rather than values, so 0.0 and -0.0 differ, and a NaN can equal itself. A result
// expected as R8(0.0) therefore fails if it comes back negative. Floats are widened on both sides
// before they get here.
inline bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline bool Matches(const VARIANT& v, const VariantValue& value)
{
    // Must come first: the switch picks the union member by value.vt, and reading it is valid only
    // if v has the same tag.
    if (v.vt != value.vt) return false;
    switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL: return true;
    case VT_I1: return v.cVal == value.integer;
    case VT_UI1: return v.bVal == value.integer;
    case VT_I2: return v.iVal == value.integer;
    case VT_UI2: return v.uiVal == value.integer;
    case VT_I4: return v.lVal == value.integer;
    case VT_UI4: return v.ulVal == static_cast<ULONG>(value.integer);
    case VT_I8: return v.llVal == value.integer;
    case VT_INT: return v.intVal == value.integer;
    case VT_UINT: return v.uintVal == static_cast<UINT>(value.integer);
    case VT_UI8: return v.ullVal == value.unsignedInteger;
    // The cast makes 0x80004005 given as a positive number and the same code given as a negative
    // SCODE compare alike.
    case VT_ERROR: return v.scode == static_cast<SCODE>(value.integer);
    case VT_BOOL: return v.boolVal == value.integer;
    case VT_R4: return SameBits(v.fltVal, static_cast<float>(value.real));
    case VT_R8: return SameBits(v.dblVal, value.real);
    // Uses the stored length, so text after an embedded NUL is compared too.
    case VT_BSTR: return std::u16string(v.bstrVal, SysStringLen(v.bstrVal)) == value.text;
    // A type without a case here never matches, so a test that expects one fails instead of
    // passing unnoticed.
    default: return false;
    }
}

// For messages only: characters outside ASCII become '?', so a full-width digit one shows as "?".
inline std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Needs a valid BSTR when the tag is VT_BSTR, and falls back to the bare tag number for types not
// listed. The 8-bit fields print as numbers, not characters, because to_string takes them as
// integers.
inline std::string Describe(const VARIANT& v)
{
    switch (v.vt) {
    case VT_EMPTY: return "VT_EMPTY";
    case VT_NULL: return "VT_NULL";
    case VT_I1: return "VT_I1 " + std::to_string(v.cVal);
    case VT_UI1: return "VT_UI1 " + std::to_string(v.bVal);
    case VT_I2: return "VT_I2 " + std::to_string(v.iVal);
    case VT_UI2: return "VT_UI2 " + std::to_string(v.uiVal);
    case VT_I4: return "VT_I4 " + std::to_string(v.lVal);
    case VT_UI4: return "VT_UI4 " + std::to_string(v.ulVal);
    case VT_I8: return "VT_I8 " + std::to_string(v.llVal);
    case VT_INT: return "VT_INT " + std::to_string(v.intVal);
    case VT_UINT: return "VT_UINT " + std::to_string(v.uintVal);
    case VT_UI8: return "VT_UI8 " + std::to_string(v.ullVal);
    case VT_ERROR: return "VT_ERROR " + std::to_string(v.scode);
    case VT_BOOL: return "VT_BOOL " + std::to_string(v.boolVal);
    case VT_R4: return "VT_R4 " + std::to_string(v.fltVal);
    case VT_R8: return "VT_R8 " + std::to_string(v.dblVal);
    case VT_BSTR: return "VT_BSTR \"" + Narrow(std::u16string(v.bstrVal, SysStringLen(v.bstrVal))) + "\"";
    default: return "vt " + std::to_string(v.vt);
    }
}

// Goes through a temporary VARIANT so that expected and actual values read the same in messages.
// The text is built before VariantClear frees the string it comes from.
inline std::string Describe(const VariantValue& value)
{
    VARIANT v = Make(value);
    std::string text = Describe(v);
    VariantClear(&v);
    return text;
}

}  // namespace qiv::test
