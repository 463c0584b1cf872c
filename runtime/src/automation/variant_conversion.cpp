// VariantChangeType: conversions between the empty and null values, the
// integer types, VT_R4, VT_R8, VT_BOOL, VT_BSTR, VT_ERROR and the two
// interface types. Text is read and written with "." as the decimal point
// whatever the locale. The result is built apart and only then replaces the
// destination, so a failed conversion leaves the destination (and, in place,
// the source) as it was.
#include <comkit/ascii_case.h>
#include <comkit/early_return.h>
#include <comkit/error_boundary.h>
#include <comkit/variant.h>
#include <standin/automation_api.h>

#include <cfloat>
#include <cmath>
#include <new>
#include <string>
#include <string_view>

#include "automation/number_text.h"
#include "automation/text_to_variant.h"
#include "automation/variant_types.h"

namespace {

using standin::ConversionStatus;

// Significant digits of real numbers as text, as the platform writes them.
constexpr int kDoubleTextDigits = 15;
constexpr int kSingleTextDigits = 7;

// A numeric source value, widened.
struct Numeric {
    // Tells which of the fields below holds the value. VT_EMPTY and VT_ERROR also arrive as
    // Integer, so code that must tell them apart needs the source type as well.
    enum Kind { Integer, Real, Boolean } kind = Integer;
    __int128 integer = 0;  // Integer, and Boolean as 0 or -1
    double real = 0;       // Real
    bool single = false;   // Real that came from a VT_R4
};

struct IntegerRange {
    __int128 min;
    __int128 max;
    bool isUnsigned;
};

// VT_BOOL and VT_ERROR answer false, because FromNumeric applies separate rules to them.
bool IsIntegerType(VARTYPE vt)
{
    switch (vt) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT: return true;
    default: return false;
    }
}

// Types the stand-in does not convert (the platform does).
bool IsUnsupported(VARTYPE vt) { return vt == VT_CY || vt == VT_DATE || vt == VT_DECIMAL || vt == VT_RECORD; }

IntegerRange RangeOf(VARTYPE vt)
{
    switch (vt) {
    case VT_I1: return {INT8_MIN, INT8_MAX, false};
    case VT_UI1: return {0, UINT8_MAX, true};
    case VT_I2: return {INT16_MIN, INT16_MAX, false};
    case VT_UI2: return {0, UINT16_MAX, true};
    case VT_I4:
    case VT_INT: return {INT32_MIN, INT32_MAX, false};
    case VT_UI4:
    case VT_UINT: return {0, UINT32_MAX, true};
    case VT_I8: return {INT64_MIN, INT64_MAX, false};
    case VT_UI8: return {0, UINT64_MAX, true};
    // A status code may be given as a signed or an unsigned 32-bit number.
    case VT_ERROR: return {INT32_MIN, UINT32_MAX, false};
    default: return {0, 0, false};
    }
}

// The range check comes before the narrowing casts, which would otherwise drop high bits silently:
// 300 for VT_UI1 is refused with DISP_E_OVERFLOW instead of becoming 44. A value that does not fit
// leaves out unchanged.
HRESULT StoreInteger(__int128 value, VARTYPE vt, VARIANT& out)
{
    IntegerRange range = RangeOf(vt);
    if (value < range.min || value > range.max) return DISP_E_OVERFLOW;
    out.vt = vt;
    switch (vt) {
    case VT_I1: out.cVal = static_cast<CHAR>(value); break;
    case VT_UI1: out.bVal = static_cast<BYTE>(value); break;
    case VT_I2: out.iVal = static_cast<SHORT>(value); break;
    case VT_UI2: out.uiVal = static_cast<USHORT>(value); break;
    case VT_I4:
    case VT_INT: out.lVal = static_cast<LONG>(value); break;
    case VT_UI4:
    case VT_UINT: out.ulVal = static_cast<ULONG>(value); break;
    case VT_I8: out.llVal = static_cast<LONGLONG>(value); break;
    case VT_UI8: out.ullVal = static_cast<ULONGLONG>(value); break;
    // Goes through uint32_t so that both spellings of a code give the same bits: 2147500037 and
    // -2147467259 both store 0x80004005.
    case VT_ERROR: out.scode = static_cast<SCODE>(static_cast<uint32_t>(value)); break;
    default: return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

// Nearest integer, halves to even.
double RoundHalfEven(double x)
{
    // Flooring keeps the fraction from going negative. 2.5 has the even floor 2 and stays there;
    // 3.5 has floor 3 and becomes 4; -2.5 has floor -3 and becomes -2. Infinity gives a NaN
    // fraction, fails both tests and comes back unchanged.
    double floor = std::floor(x);
    double fraction = x - floor;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0)) floor += 1;
    return floor;
}

HRESULT StoreBstr(const std::string& ascii, VARIANT& out)
{
    // A null source asks only for a terminated buffer of this length, which the loop fills. out is
    // written once the allocation has succeeded, and its owner must then free the string.
    BSTR text = SysAllocStringLen(nullptr, static_cast<UINT>(ascii.size()));
    if (!text) return E_OUTOFMEMORY;
    for (size_t i = 0; i < ascii.size(); ++i) text[i] = static_cast<unsigned char>(ascii[i]);
    out.vt = VT_BSTR;
    out.bstrVal = text;
    return S_OK;
}

void StoreBool(bool value, VARIANT& out)
{
    out.vt = VT_BOOL;
    out.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

bool ReadNumeric(const VARIANT& v, Numeric& n)
{
    n = Numeric{};
    switch (v.vt) {
    case VT_EMPTY: n.integer = 0; return true;
    case VT_I1: n.integer = v.cVal; return true;
    case VT_UI1: n.integer = v.bVal; return true;
    case VT_I2: n.integer = v.iVal; return true;
    case VT_UI2: n.integer = v.uiVal; return true;
    case VT_I4: n.integer = v.lVal; return true;
    case VT_UI4: n.integer = v.ulVal; return true;
    case VT_I8: n.integer = v.llVal; return true;
    case VT_UI8: n.integer = v.ullVal; return true;
    case VT_INT: n.integer = v.intVal; return true;
    case VT_UINT: n.integer = v.uintVal; return true;
    case VT_ERROR: n.integer = v.scode; return true;
    case VT_R4:
        n.kind = Numeric::Real;
        n.real = v.fltVal;
        n.single = true;
        return true;
    case VT_R8:
        n.kind = Numeric::Real;
        n.real = v.dblVal;
        return true;
    case VT_BOOL:
        n.kind = Numeric::Boolean;
        n.integer = v.boolVal ? -1 : 0;
        return true;
    default: return false;
    }
}

HRESULT NumericToInteger(const Numeric& n, VARTYPE vt, VARIANT& out)
{
    if (n.kind == Numeric::Real) {
        // NaN must be caught first: it compares false with the limit below and would reach the
        // cast to __int128, which is undefined for it.
        if (std::isnan(n.real)) return DISP_E_OVERFLOW;
        double rounded = RoundHalfEven(n.real);
        // Beyond every target's range, and beyond what __int128 holds.
        if (std::fabs(rounded) >= 0x1p65) return DISP_E_OVERFLOW;
        return StoreInteger(static_cast<__int128>(rounded), vt, out);
    }
    // For VT_UI1 True becomes 255, while for VT_I2 it stays -1. Without the substitution, -1 would
    // fail the range check of every unsigned type.
    __int128 value = n.integer;
    // True converts to an unsigned type as its bits do: all ones.
    if (n.kind == Numeric::Boolean && value != 0 && RangeOf(vt).isUnsigned) value = RangeOf(vt).max;
    return StoreInteger(value, vt, out);
}

HRESULT NumericToText(const Numeric& n, USHORT flags, VARIANT& out)
{
    switch (n.kind) {
    case Numeric::Integer: return StoreBstr(standin::FormatInteger(n.integer), out);
    case Numeric::Real:
        return StoreBstr(standin::FormatReal(n.real, n.single ? kSingleTextDigits : kDoubleTextDigits), out);
    case Numeric::Boolean:
        if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL)) return StoreBstr(n.integer ? "True" : "False", out);
        return StoreBstr(n.integer ? "-1" : "0", out);
    }
    return DISP_E_TYPEMISMATCH;
}

// from is needed beside n because ReadNumeric reads VT_ERROR and VT_EMPTY as plain integers.
// Convert has already handled equal types, so VT_ERROR to VT_ERROR does not reach the refusals
// below.
HRESULT FromNumeric(VARTYPE from, const Numeric& n, VARTYPE vt, USHORT flags, VARIANT& out)
{
    // A status code converts to and from the integer types only.
    if (vt == VT_ERROR && !IsIntegerType(from)) return DISP_E_TYPEMISMATCH;
    if (from == VT_ERROR && !IsIntegerType(vt)) return DISP_E_TYPEMISMATCH;
    if (IsIntegerType(vt) || vt == VT_ERROR) return NumericToInteger(n, vt, out);
    switch (vt) {
    case VT_R8:
        out.vt = VT_R8;
        // Large 64-bit integers can lose low digits without an error: 9007199254740993 becomes
        // 9007199254740992. True gives -1.0.
        out.dblVal = n.kind == Numeric::Real ? n.real : static_cast<double>(n.integer);
        return S_OK;
    case VT_R4:
        if (n.kind == Numeric::Real) {
            // Checked before the cast, because a finite double outside float's range has no
            // defined conversion. Infinity is refused too, while NaN compares false twice and
            // passes through.
            if (n.real < -FLT_MAX || n.real > FLT_MAX) return DISP_E_OVERFLOW;
            out.fltVal = static_cast<float>(n.real);
        } else {
            out.fltVal = static_cast<float>(n.integer);
        }
        out.vt = VT_R4;
        return S_OK;
    // No rounding takes place, so 0.3 is True; NaN is True as well because it differs from 0.
    case VT_BOOL: StoreBool(n.kind == Numeric::Real ? n.real != 0 : n.integer != 0, out); return S_OK;
    case VT_BSTR: return NumericToText(n, flags, out);
    default: return DISP_E_TYPEMISMATCH;
    }
}

bool EqualsIgnoringCase(std::u16string_view text, const char* keyword)
{
    return comkit::EqualIgnoringAsciiCase(text, std::string_view(keyword));
}

std::u16string_view Trimmed(std::u16string_view view)
{
    // The cut at the first NUL comes before the trimming, so blanks just ahead of the NUL go too.
    // "True", a space, a NUL and further characters still match the keyword.
    size_t nul = view.find(u'\0');
    if (nul != std::u16string_view::npos) view = view.substr(0, nul);
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    while (!view.empty() && blank(view.front())) view.remove_prefix(1);
    while (!view.empty() && blank(view.back())) view.remove_suffix(1);
    return view;
}

}  // namespace

HRESULT standin::TextToVariant(std::u16string_view text, VARTYPE vt, VARIANT& out)
{
    if (vt == VT_BOOL) {
        std::u16string_view word = Trimmed(text);
        if (EqualsIgnoringCase(word, "True") || EqualsIgnoringCase(word, "#TRUE#")) {
            StoreBool(true, out);
            return S_OK;
        }
        if (EqualsIgnoringCase(word, "False") || EqualsIgnoringCase(word, "#FALSE#")) {
            StoreBool(false, out);
            return S_OK;
        }
    }
    // VT_BOOL text that is no keyword goes on to be read as a number. VT_ERROR is refused here,
    // before any parsing.
    if (!(IsIntegerType(vt) || vt == VT_R4 || vt == VT_R8 || vt == VT_BOOL)) return DISP_E_TYPEMISMATCH;

    standin::DecimalNumber number;
    if (!standin::ParseDecimal(text, number)) return DISP_E_TYPEMISMATCH;
    switch (vt) {
    // Depends on ParseDecimal leaving digits empty for zero. Testing the digits rather than a
    // double keeps a tiny nonzero number from underflowing to False.
    case VT_BOOL: StoreBool(!number.digits.empty(), out); return S_OK;
    case VT_R8:
        if (standin::ToDouble(number, out.dblVal) == ConversionStatus::Overflow) return DISP_E_OVERFLOW;
        out.vt = VT_R8;
        return S_OK;
    case VT_R4:
        if (standin::ToFloat(number, out.fltVal) == ConversionStatus::Overflow) return DISP_E_OVERFLOW;
        out.vt = VT_R4;
        return S_OK;
    default: {
        __int128 value;
        if (standin::RoundToInteger(number, value) == ConversionStatus::Overflow) return DISP_E_OVERFLOW;
        return StoreInteger(value, vt, out);
    }
    }
}

namespace {

HRESULT FromText(BSTR text, VARTYPE vt, VARIANT& out)
{
    return standin::TextToVariant(std::u16string_view(text ? text : u"", text ? SysStringLen(text) : 0), vt, out);
}

HRESULT QueryTo(IUnknown* unknown, VARTYPE vt, VARIANT& out)
{
    IUnknown* result = nullptr;
    // A null object converts successfully to a null pointer of the requested type.
    if (unknown) {
        HRESULT hr = unknown->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown,
                                             reinterpret_cast<void**>(&result));
        if (hr == E_NOINTERFACE) return DISP_E_TYPEMISMATCH;
        RETURN_IF_FAILED(hr);
    }
    out.vt = vt;
    // punkVal and pdispVal share storage, so this serves both targets. The reference
    // QueryInterface added passes to out, with no further AddRef.
    out.punkVal = result;
    return S_OK;
}

HRESULT Convert(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT& out);

// An object converts to a plain value through its value property.
HRESULT FromValueProperty(IDispatch* object, USHORT flags, VARTYPE vt, VARIANT& out)
{
    // The flag ends the recursion as well as serving callers: Convert runs with it set below, so
    // an object whose value is another object gives DISP_E_TYPEMISMATCH after one Invoke.
    if (!object || (flags & VARIANT_NOVALUEPROP)) return DISP_E_TYPEMISMATCH;
    DISPPARAMS noArguments = {nullptr, nullptr, 0, 0};
    comkit::Variant value;
    RETURN_IF_FAILED(
        object->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET, &noArguments, value.Get(), nullptr, nullptr));
    // The value is not asked for its own value property again.
    return Convert(*value, flags | VARIANT_NOVALUEPROP, vt, out);
}

// Converts a value that is not a reference; out is written only on success.
HRESULT Convert(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT& out)
{
    VARTYPE from = src.vt;
    if (from & VT_BYREF) {
        comkit::Variant value;
        RETURN_IF_FAILED(VariantCopyInd(value.Get(), &src));
        return Convert(*value, flags, vt, out);
    }
    // Comes before the refusals below, so equal types copy even where conversion is missing:
    // VT_DATE to VT_DATE is a plain copy, and so are arrays of the same element type. VariantInit
    // is needed because VariantCopy clears its destination first.
    if (from == vt) {
        VariantInit(&out);
        return VariantCopy(&out, &src);
    }
    if ((from & VT_ARRAY) || (vt & VT_ARRAY)) return DISP_E_TYPEMISMATCH;
    // Placed ahead of the unsupported and null tests, so VT_DATE and VT_NULL both become empty.
    if (vt == VT_EMPTY) {
        out.vt = VT_EMPTY;
        return S_OK;
    }
    if (IsUnsupported(from) || IsUnsupported(vt)) return E_NOTIMPL;
    if (vt == VT_NULL) {
        if (from != VT_EMPTY) return DISP_E_TYPEMISMATCH;
        out.vt = VT_NULL;
        return S_OK;
    }
    if (from == VT_NULL) return DISP_E_TYPEMISMATCH;

    // Interface targets are settled first, so the value property is read only for plain targets.
    if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
        if (from != VT_DISPATCH && from != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
        return QueryTo(src.punkVal, vt, out);
    }
    if (from == VT_DISPATCH) return FromValueProperty(src.pdispVal, flags, vt, out);
    if (from == VT_UNKNOWN) return DISP_E_TYPEMISMATCH;

    if (from == VT_BSTR) return FromText(src.bstrVal, vt, out);
    // Without this case ReadNumeric would read empty as 0 and the text would be "0" rather than
    // empty.
    if (from == VT_EMPTY && vt == VT_BSTR) return StoreBstr(std::string(), out);
    Numeric n;
    if (!ReadNumeric(src, n)) return DISP_E_TYPEMISMATCH;
    return FromNumeric(from, n, vt, flags, out);
}

}  // namespace

extern "C" {

HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID /*lcid*/, USHORT wFlags, VARTYPE vt)
{
    if (!pvargDest || !pvarSrc) return E_INVALIDARG;
    RETURN_IF_FAILED(standin::ValidateVariantType(pvarSrc->vt));
    RETURN_IF_FAILED(standin::ValidateVariantType(vt));
    // A reference is accepted as a source, which Convert follows, but not as a target.
    if (vt & VT_BYREF) return DISP_E_BADVARTYPE;

    comkit::Variant result;
    // Convert builds std::string objects and may throw; CallNoThrow keeps exceptions from crossing
    // this C interface. VariantClear below can fail too, as for a locked array, and the
    // destination is then not overwritten.
    RETURN_IF_FAILED(comkit::CallNoThrow([&] { return Convert(*pvarSrc, wFlags, vt, *result); }));
    // In place, clearing the destination releases the source's old value.
    RETURN_IF_FAILED(VariantClear(pvargDest));
    *pvargDest = result.Detach();
    return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt)
{
    return VariantChangeTypeEx(pvargDest, pvarSrc, 0, wFlags, vt);
}

}  // extern "C"
