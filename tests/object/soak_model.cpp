/*
 * Predicts from a value's text alone how it is stored and whether it reads as an integer, so that
 * the soak run need not ask the object under test.
 */
#include "soak_model.h"

#include <limits>

namespace qiv::test {

bool StoredEncoded(const std::string& value)
{
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E) return true;
    }
    return false;
}

IntegerText ReadIntegerText(const std::string& text, std::int32_t& value)
{
    if (text.find_first_of("0123456789") == std::string::npos ||
        text.find_first_not_of("0123456789+-.eE \t\n\r\v\f") != std::string::npos)
        return IntegerText::NoNumber;
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = text.substr(negative ? 1 : 0);
    // A sign elsewhere, as in 5-3 or +5, is left to the conversion.
    if (digits.find_first_not_of("0123456789") != std::string::npos) return IntegerText::ConversionDecides;
    // Exact in 64 bits: past ten significant digits no 32-bit value is left.
    const size_t significant = digits.find_first_not_of('0');
    // Leading zeros don't count: 000000000042 has two significant digits.
    if (significant != std::string::npos && digits.size() - significant > 10) return IntegerText::NoNumber;
    std::int64_t magnitude = 0;
    for (char c : digits) magnitude = magnitude * 10 + (c - '0');
    const std::int64_t number = negative ? -magnitude : magnitude;
    // The sign is applied first, so -2147483648 passes and 2147483648 does not.
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
        return IntegerText::NoNumber;
    value = static_cast<std::int32_t>(number);
    return IntegerText::Number;
}

}  // namespace qiv::test
