// Numbers as text, independent of the process locale: "." is always the
// decimal point. Used by the VARIANT conversions to and from VT_BSTR.
#pragma once

#include <standin/base_types.h>

#include <string>
#include <string_view>

namespace standin {

// A decimal number read from text: value = digits x 10^exponent, digits
// without leading zeros (empty for zero).
struct DecimalNumber {
    bool negative = false;
    std::string digits;
    long long exponent = 0;
};

// Reads "[blanks][sign]digits[.digits][(e|E)[sign]digits][blanks]" (at least
// one mantissa digit); the text ends at its first NUL. False when the text
// is anything else.
bool ParseDecimal(std::u16string_view text, DecimalNumber& out);

enum class ConversionStatus { Ok, Overflow };

// The integer nearest the number, halves to even. Overflow when its
// magnitude does not fit in 64 bits (so callers can range-check in 128 bits).
ConversionStatus RoundToInteger(const DecimalNumber& number, __int128& out);

// The nearest double or float; Overflow past the type's finite range, zero
// on underflow.
ConversionStatus ToDouble(const DecimalNumber& number, double& out);
ConversionStatus ToFloat(const DecimalNumber& number, float& out);

// Real number text in the platform's style: significantDigits significant
// digits, no trailing zeros, exponent form ("1E+20", "1E-05") when the
// exponent is below -4 or not below significantDigits.
std::string FormatReal(double value, int significantDigits);

// Decimal text of an integer.
std::string FormatInteger(__int128 value);

}  // namespace standin
