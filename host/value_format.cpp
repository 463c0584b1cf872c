/*
 * Turns a VARIANT into text by its type tag. FormatValue first follows a reference to the value
 * behind it, then sends arrays to FormatArray and prints scalars itself. FormatArray calls back
 * into FormatValue for its elements, so variants inside an array come out by the same rules. A
 * scalar type without a case of its own still gives its number, such as <vt 14>.
 */
#include "host/value_format.h"

#include <charconv>
#include <cmath>

#include "host/script_syntax.h"
#include "platform/variant.h"

namespace qivhost {
namespace {

template <class Number>
std::string FormatShortest(Number value)
{
    // How to_chars spells a NaN varies between libraries, so the spelling is fixed here.
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    // The template keeps the value's own precision: 0.1f gives 0.1, while widened to double it
    // would give 0.10000000149011612. Nothing terminates the buffer, so the length comes from
    // result.ptr.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string TypePrefix(VARTYPE type)
{
    switch (type) {
    case VT_I2: return "i2";
    case VT_I4: return "i4";
    case VT_R4: return "r4";
    case VT_R8: return "r8";
    case VT_BSTR: return "bstr";
    case VT_VARIANT: return "variant";
    default: return "vt" + std::to_string(type);
    }
}

std::string FormatArray(SAFEARRAY* array, VARTYPE elementType)
{
    if (!array) return TypePrefix(elementType) + "[]";
    std::string out = TypePrefix(elementType);
    if (SafeArrayGetDim(array) != 1) return out + "[<" + std::to_string(SafeArrayGetDim(array)) + " dimensions>]";
    // With these starting values, an array whose bounds cannot be read prints as empty.
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    if (lower != 0) out += "@" + std::to_string(lower);
    out += "[";
    for (LONG index = lower; index <= upper; ++index) {
        if (index != lower) out += ", ";
        qiv::Variant item;
        HRESULT status = S_OK;
        if (elementType == VT_VARIANT) {
            status = SafeArrayGetElement(array, &index, item.Get());
        } else {
            // The union's members share one address, so lVal can receive a double or a string
            // pointer too. The type is set first so that the item owns a fetched string, and reset
            // after a failure so that nothing is released that was never stored.
            item->vt = elementType;
            status = SafeArrayGetElement(array, &index, &item->lVal);
            if (FAILED(status)) item->vt = VT_EMPTY;
        }
        out += SUCCEEDED(status) ? FormatValue(*item, std::string()) : "<unreadable>";
    }
    return out + "]";
}

}  // namespace

std::string FormatDouble(double value) { return FormatShortest(value); }
std::string FormatFloat(float value) { return FormatShortest(value); }

std::string FormatValue(const VARIANT& value, const std::string& elementName)
{
    VARTYPE type = value.vt;
    if (type & VT_BYREF) {
        if (!value.byref) return "<null reference>";
        VARIANT inner;
        VariantInit(&inner);
        if (type == (VT_BYREF | VT_VARIANT)) return FormatValue(*value.pvarVal, elementName);
        inner.vt = static_cast<VARTYPE>(type & ~VT_BYREF);
        // inner.vt keeps its VT_ARRAY bit, so the second pass goes on to FormatArray.
        if (type & VT_ARRAY) {
            inner.parray = *value.pparray;
        } else {
            switch (inner.vt) {
            case VT_I2: inner.iVal = *value.piVal; break;
            case VT_I4: inner.lVal = *value.plVal; break;
            case VT_R4: inner.fltVal = *value.pfltVal; break;
            case VT_R8: inner.dblVal = *value.pdblVal; break;
            case VT_BSTR: inner.bstrVal = *value.pbstrVal; break;
            case VT_BOOL: inner.boolVal = *value.pboolVal; break;
            default: return "<reference>";
            }
        }
        return FormatValue(inner, elementName);  // inner is borrowed: not cleared
    }
    if (type & VT_ARRAY) return FormatArray(value.parray, static_cast<VARTYPE>(type & VT_TYPEMASK));
    switch (type) {
    case VT_EMPTY: return "";
    case VT_NULL: return "null";
    case VT_I2: return std::to_string(value.iVal);
    case VT_I4: return std::to_string(value.lVal);
    case VT_UI1: return std::to_string(value.bVal);
    case VT_I8: return std::to_string(value.llVal);
    case VT_R4: return FormatFloat(value.fltVal);
    case VT_R8: return FormatDouble(value.dblVal);
    case VT_BOOL: return value.boolVal ? "true" : "false";
    case VT_BSTR:
        if (!value.bstrVal) return "\"\"";
        // The length stored with the BSTR keeps text that follows an embedded null.
        return "\"" + EscapeText(value.bstrVal, SysStringLen(value.bstrVal)) + "\"";
    case VT_DISPATCH:
        if (!value.pdispVal) return "nothing";
        return elementName.empty() ? "<element>" : "$" + elementName;
    case VT_UNKNOWN: return value.punkVal ? "<object>" : "nothing";
    // scode is signed: E_FAIL prints as error -2147467259.
    case VT_ERROR: return "error " + std::to_string(value.scode);
    default: return "<vt " + std::to_string(type) + ">";
    }
}

}  // namespace qivhost
