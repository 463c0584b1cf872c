// The ANSI code page the process runs under, which its locale chooses. The
// test stages run every suite once under Windows-1252 and once under UTF-8:
// a test of what one code page alone does runs under that one and is
// skipped under the other, and every other test runs under both.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <string_view>

namespace qiv::test {

constexpr UINT kWindows1252 = 1252;

inline bool IsUtf8CodePage() { return GetACP() == CP_UTF8; }

// Text in the process's ANSI code page, as the helper object's working
// strings hold it; characters the code page lacks become its default.
inline std::string Ansi(std::u16string_view text)
{
    if (text.empty()) return std::string();
    const auto* units = reinterpret_cast<const WCHAR*>(text.data());
    const int length = static_cast<int>(text.size());
    std::string out(static_cast<size_t>(WideCharToMultiByte(CP_ACP, 0, units, length, nullptr, 0, nullptr, nullptr)),
                    '\0');
    WideCharToMultiByte(CP_ACP, 0, units, length, out.data(), static_cast<int>(out.size()), nullptr, nullptr);
    return out;
}

// The encoding that the document component's saved declaration names.
inline std::string SavedEncodingName() { return IsUtf8CodePage() ? "UTF-8" : "windows-1252"; }

}  // namespace qiv::test

#define QIV_ONLY_UNDER_CODE_PAGE(codePage)       \
    if (GetACP() != static_cast<UINT>(codePage)) \
    GTEST_SKIP() << "a test of code page " << (codePage) << "; this process has " << GetACP()
