// Numbers as the text the object stores: printf's "%d", "%f" and "%g" as
// the C locale writes them, formatted without printf so that a locale the
// host sets does not change the stored text. Each text lives in a buffer of
// its own; nothing here allocates.
#pragma once

#include <charconv>
#include <cstddef>
#include <string_view>

#include "platform/platform.h"

namespace qiv {

class NumberText {
public:
    // "%d": optional minus sign and decimal digits.
    static NumberText Decimal(LONG value) noexcept
    {
        NumberText text;
        text.End(std::to_chars(text.m_text, text.m_text + kCapacity, value).ptr);
        return text;
    }

    // "%f": six decimals, "." as the point, no exponent, and "inf", "-inf",
    // "nan" or "-nan" for the special values.
    static NumberText Fixed(double value) noexcept
    {
        NumberText text;
        text.End(
            std::to_chars(text.m_text, text.m_text + kCapacity, value, std::chars_format::fixed, kPrintfPrecision).ptr);
        return text;
    }

    // "%g": six significant digits, the exponent form for large and small
    // magnitudes; to_chars in the general format is "%g" by definition.
    static NumberText General(double value) noexcept
    {
        NumberText text;
        text.End(
            std::to_chars(text.m_text, text.m_text + kCapacity, value, std::chars_format::general, kPrintfPrecision)
                .ptr);
        return text;
    }

    std::string_view View() const noexcept { return std::string_view(m_text, m_size); }

private:
    NumberText() noexcept = default;
    // A length, not a pointer, so that a copy stays whole.
    void End(const char* end) noexcept { m_size = static_cast<size_t>(end - m_text); }

    // printf's precision when none is given.
    static constexpr int kPrintfPrecision = 6;
    // Room for "%f" of the largest double: 309 integer digits, sign, point
    // and six decimals.
    static constexpr size_t kCapacity = 512;

    char m_text[kCapacity];
    size_t m_size = 0;
};

}  // namespace qiv
