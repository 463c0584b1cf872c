// Letter case of ASCII only, as the C locale sees it, whatever locale the
// host sets: the names the platform compares without case (registry keys,
// ProgIDs, module names, type-library members, encoding names) fold 'A' to
// 'Z' and nothing else. Other letters keep their case and match only
// themselves.
#pragma once

#include <cstddef>
#include <string_view>
#include <type_traits>

namespace comkit {

// 'A' to 'Z' become 'a' to 'z'; every other unit stays as it is. For narrow
// bytes and UTF-16 units alike.
template <class Char>
constexpr Char FoldAsciiCase(Char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c - 'A' + 'a') : c;
}

inline bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAsciiCase(a[i]) != FoldAsciiCase(b[i])) return false;
    }
    return true;
}

// Texts of two unit types, compared unit by unit as unsigned values: a
// narrow byte matches the UTF-16 unit of the same number.
template <class CharA, class CharB>
bool EqualIgnoringAsciiCase(std::basic_string_view<CharA> a, std::basic_string_view<CharB> b) noexcept
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<std::make_unsigned_t<CharA>>(FoldAsciiCase(a[i]));
        const auto y = static_cast<std::make_unsigned_t<CharB>>(FoldAsciiCase(b[i]));
        if (static_cast<char32_t>(x) != static_cast<char32_t>(y)) return false;
    }
    return true;
}

}  // namespace comkit
