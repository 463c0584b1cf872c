#include "automation/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace standin {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; }

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Exponents beyond this cannot change the outcome of any conversion (every
// result has overflowed or underflowed long before), so larger ones are
// clamped rather than accumulated.
constexpr long long kExponentClamp = 1000000000;

// Significant digits of a uint64 magnitude are at most 20.
constexpr size_t kMaxIntegerDigits = 20;

// Text from_chars can read: "[-]digitsE[-]exponent", exact.
std::string ToScientificText(const DecimalNumber& number)
{
    std::string text;
    if (number.negative) text += '-';
    text += number.digits;
    text += 'e';
    text += std::to_string(number.exponent);
    return text;
}

// The decimal exponent of the number's leading digit plus one: the number
// lies in [10^(m-1), 10^m).
long long Magnitude(const DecimalNumber& number)
{
    return static_cast<long long>(number.digits.size()) + number.exponent;
}

template <typename Real>
ConversionStatus ToReal(const DecimalNumber& number, Real& out)
{
    if (number.digits.empty()) {
        out = number.negative ? -Real(0) : Real(0);
        return ConversionStatus::Ok;
    }
    std::string text = ToScientificText(number);
    Real value{};
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        if (Magnitude(number) > 0) return ConversionStatus::Overflow;
        value = number.negative ? -Real(0) : Real(0);
    } else if (result.ec != std::errc()) {
        return ConversionStatus::Overflow;
    }
    out = value;
    return ConversionStatus::Ok;
}

// Strips trailing zeros of a fraction, and the point when nothing is left.
void TrimFraction(std::string& text)
{
    if (text.find('.') == std::string::npos) return;
    size_t end = text.find_last_not_of('0');
    if (text[end] == '.') --end;
    text.erase(end + 1);
}

}  // namespace

bool ParseDecimal(std::u16string_view text, DecimalNumber& out)
{
    size_t nul = text.find(u'\0');
    if (nul != std::u16string_view::npos) text = text.substr(0, nul);
    size_t i = 0;
    size_t n = text.size();
    while (i < n && IsBlank(text[i])) ++i;
    while (n > i && IsBlank(text[n - 1])) --n;

    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    // The digits after leading zeros gather here, and only a number longer
    // than most goes on in a string.
    constexpr size_t kShortDigits = 32;
    char shortDigits[kShortDigits];
    std::string longDigits;
    size_t kept = 0;
    size_t mantissaDigits = 0;
    long long fractionDigits = 0;
    auto takeDigit = [&](char16_t c) {
        ++mantissaDigits;
        if (c == u'0' && kept == 0) return;  // leading zero
        if (kept < kShortDigits) {
            shortDigits[kept] = static_cast<char>(c);
        } else {
            if (kept == kShortDigits) longDigits.assign(shortDigits, kShortDigits);
            longDigits += static_cast<char>(c);
        }
        ++kept;
    };
    while (i < n && IsDigit(text[i])) takeDigit(text[i++]);
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && IsDigit(text[i])) {
            takeDigit(text[i++]);
            ++fractionDigits;
        }
    }
    if (mantissaDigits == 0) return false;

    long long exponent = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) negativeExponent = text[i++] == u'-';
        if (i >= n || !IsDigit(text[i])) return false;
        while (i < n && IsDigit(text[i])) {
            if (exponent < kExponentClamp) exponent = exponent * 10 + (text[i] - u'0');
            ++i;
        }
        if (negativeExponent) exponent = -exponent;
    }
    if (i != n) return false;

    // Trailing zeros of the digits move into the exponent.
    const char* digits = kept > kShortDigits ? longDigits.data() : shortDigits;
    size_t significant = kept;
    while (significant > 0 && digits[significant - 1] == '0') --significant;
    out.negative = negative;
    out.digits.assign(digits, significant);
    out.exponent = significant == 0 ? 0 : exponent - fractionDigits + static_cast<long long>(kept - significant);
    return true;
}

ConversionStatus RoundToInteger(const DecimalNumber& number, __int128& out)
{
    const std::string& digits = number.digits;
    if (digits.empty()) {
        out = 0;
        return ConversionStatus::Ok;
    }
    unsigned __int128 magnitude = 0;
    long long integerDigits = Magnitude(number);
    if (integerDigits > static_cast<long long>(kMaxIntegerDigits)) {
        return ConversionStatus::Overflow;
    }
    for (long long k = 0; k < integerDigits; ++k) {
        int digit = k < static_cast<long long>(digits.size()) ? digits[k] - '0' : 0;
        magnitude = magnitude * 10 + digit;
    }
    if (integerDigits < static_cast<long long>(digits.size())) {
        // The first dropped digit and whether any digit after it is nonzero
        // decide the rounding; digits never ends in a zero.
        long long first = integerDigits < 0 ? -1 : integerDigits;
        int dropped = first >= 0 ? digits[first] - '0' : 0;
        bool restNonzero = first >= 0 ? first + 1 < static_cast<long long>(digits.size()) : true;
        if (dropped > 5 || (dropped == 5 && (restNonzero || (magnitude & 1)))) ++magnitude;
    }
    out = number.negative ? -static_cast<__int128>(magnitude) : static_cast<__int128>(magnitude);
    return ConversionStatus::Ok;
}

ConversionStatus ToDouble(const DecimalNumber& number, double& out)
{
    // Up to 15 digits and a power of ten up to 10^22 are both exact doubles,
    // and one product or quotient of exact doubles is rounded once: the
    // nearest double, as the general path finds it, without its text.
    constexpr size_t kExactDigits = 15;
    constexpr long long kExactPowers = 22;
    static constexpr double kPowersOfTen[kExactPowers + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const std::string& digits = number.digits;
    if (!digits.empty() && digits.size() <= kExactDigits && number.exponent >= -kExactPowers &&
        number.exponent <= kExactPowers) {
        std::uint64_t mantissa = 0;
        for (char digit : digits) mantissa = mantissa * 10 + static_cast<std::uint64_t>(digit - '0');
        const double whole = static_cast<double>(mantissa);
        const double value =
            number.exponent >= 0 ? whole * kPowersOfTen[number.exponent] : whole / kPowersOfTen[-number.exponent];
        out = number.negative ? -value : value;
        return ConversionStatus::Ok;
    }
    return ToReal(number, out);
}

ConversionStatus ToFloat(const DecimalNumber& number, float& out) { return ToReal(number, out); }

std::string FormatReal(double value, int significantDigits)
{
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    if (value == 0) return "0";

    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, significantDigits - 1);
    std::string scientific(buffer, result.ptr);
    size_t e = scientific.find('e');
    int exponent = std::atoi(scientific.c_str() + e + 1);
    if (exponent < -4 || exponent >= significantDigits) {
        std::string mantissa = scientific.substr(0, e);
        TrimFraction(mantissa);
        int magnitude = std::abs(exponent);
        std::string digits = std::to_string(magnitude);
        if (digits.size() < 2) digits.insert(0, "0");
        return mantissa + "E" + (exponent < 0 ? "-" : "+") + digits;
    }
    result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                           significantDigits - 1 - exponent);
    std::string fixed(buffer, result.ptr);
    TrimFraction(fixed);
    return fixed;
}

std::string FormatInteger(__int128 value)
{
    bool negative = value < 0;
    unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(value) : value;
    std::string text;
    do {
        text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) text.insert(text.begin(), '-');
    return text;
}

}  // namespace standin
