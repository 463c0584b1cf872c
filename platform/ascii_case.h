// Letter case of ASCII only, as the C locale sees it: other letters of the
// code page keep their case and match only themselves, whatever locale the
// host sets.
#pragma once

#include <cstddef>
#include <string_view>

namespace qiv {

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

}  // namespace qiv
