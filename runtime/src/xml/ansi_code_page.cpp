/*
 * Converts between characters and the bytes of one code page, through tables that the constructor
 * fills once. Reading uses m_toChar, indexed by byte; writing in a single-byte code page uses
 * m_high, the reverse table, searched by character. UTF-8 has no use for the reverse table, so
 * Encode computes its bytes and Holds only looks for unpaired surrogates. The shared instances are
 * built on first use and then stay constant.
 */
#include "xml/ansi_code_page.h"

#include <comkit/ascii_case.h>

#include <algorithm>

#include "xml/utf_conversion.h"

namespace standin::xml {
namespace {

constexpr UINT kWindows1252 = 1252;
constexpr OLECHAR kNoCharacter = 0xFFFD;

// Bytes 0x80..0x9F of Windows-1252; its five undefined bytes stand for the
// C1 control of the same value, as on the platform.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

bool IsC1Control(char32_t ch) { return ch >= 0x80 && ch <= 0x9F; }
bool IsSurrogate(char32_t ch) { return IsHighSurrogate(ch) || IsLowSurrogate(ch); }

bool EqualAsciiNoCase(const char* a, const char* b) { return comkit::EqualIgnoringAsciiCase(a, b); }

UINT ProcessCodePage()
{
    const UINT acp = GetACP();
    if (acp == CP_UTF8) return acp;
#ifdef _WIN32
    CPINFO info;
    // Windows-1252 skips the query because its table is built in. Other code pages are kept only
    // when each character takes one byte, since m_toChar and m_high cannot describe longer
    // sequences.
    if (acp != kWindows1252 && GetCPInfo(acp, &info) && info.MaxCharSize == 1) return acp;
#endif
    return kWindows1252;
}

}  // namespace

// m_utf8 has to be initialized before m_name and m_alias, which read it. 1252 gives "windows-1252"
// and "cp1252"; for UTF-8 both names are the same.
AnsiCodePage::AnsiCodePage(UINT codePage)
    : m_utf8(codePage == CP_UTF8),
      m_name(m_utf8 ? "UTF-8" : "windows-" + std::to_string(codePage)),
      m_alias(m_utf8 ? m_name : "cp" + std::to_string(codePage))
{
    for (int byte = 0; byte < 0x80; ++byte) m_toChar[byte] = static_cast<OLECHAR>(byte);
    if (m_utf8) {
        for (int byte = 0x80; byte < 0x100; ++byte) m_toChar[byte] = kNoCharacter;
        return;
    }
    if (codePage == kWindows1252) {
        for (int byte = 0x80; byte < 0xA0; ++byte) m_toChar[byte] = static_cast<OLECHAR>(kWindows1252High[byte - 0x80]);
        for (int byte = 0xA0; byte < 0x100; ++byte) m_toChar[byte] = static_cast<OLECHAR>(byte);
    } else {
        for (int byte = 0x80; byte < 0x100; ++byte) {
            OLECHAR wide = kNoCharacter;
#ifdef _WIN32
            char narrow = static_cast<char>(byte);
            if (MultiByteToWideChar(codePage, 0, &narrow, 1, &wide, 1) != 1) wide = kNoCharacter;
#endif
            m_toChar[byte] = wide;
        }
    }
    for (int byte = 0x80; byte < 0x100; ++byte) {
        char32_t ch = m_toChar[byte];
        // Leaves out bytes without a character and those that map to a C1 control. In
        // Windows-1252, byte 0x81 thus reads as U+0081, but ToByte(0x81) answers -1.
        if (ch != kNoCharacter && !IsC1Control(ch)) m_high.emplace_back(ch, static_cast<unsigned char>(byte));
    }
    // ToByte's binary search depends on this order.
    std::sort(m_high.begin(), m_high.end());
}

const AnsiCodePage& AnsiCodePage::Process()
{
    static const AnsiCodePage codePage(ProcessCodePage());
    return codePage;
}

const AnsiCodePage& AnsiCodePage::Windows1252()
{
    static const AnsiCodePage codePage(kWindows1252);
    return codePage;
}

const AnsiCodePage& AnsiCodePage::Undeclared() { return Process().IsUtf8() ? Windows1252() : Process(); }

bool AnsiCodePage::IsNamedBy(const char* name) const noexcept
{
    if (!name) return false;
    return EqualAsciiNoCase(name, m_name.c_str()) || EqualAsciiNoCase(name, m_alias.c_str());
}

int AnsiCodePage::ToByte(char32_t ch) const noexcept
{
    if (ch < 0x80) return static_cast<int>(ch);
    if (m_utf8) return -1;
    // Byte 0 sorts before every stored byte, so the search lands on the first entry for ch, the
    // lowest byte if several map to it. In Windows-1252, U+20AC finds 0x80.
    auto it = std::lower_bound(m_high.begin(), m_high.end(), std::make_pair(ch, static_cast<unsigned char>(0)));
    if (it != m_high.end() && it->first == ch) return it->second;
    return -1;
}

size_t AnsiCodePage::Encode(char32_t ch, char* out) const noexcept
{
    if (!m_utf8) {
        const int byte = ToByte(ch);
        if (byte < 0) return 0;
        out[0] = static_cast<char>(byte);
        return 1;
    }
    // Surrogates and values past U+10FFFF have no UTF-8 form.
    if (IsSurrogate(ch) || ch > 0x10FFFF) return 0;
    if (ch < 0x80) {
        out[0] = static_cast<char>(ch);
        return 1;
    }
    if (ch < 0x800) {
        out[0] = static_cast<char>(0xC0 | (ch >> 6));
        out[1] = static_cast<char>(0x80 | (ch & 0x3F));
        return 2;
    }
    // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
    if (ch < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (ch >> 12));
        out[1] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (ch & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (ch >> 18));
    out[1] = static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (ch & 0x3F));
    return 4;
}

bool AnsiCodePage::Holds(const OLECHAR* text, size_t size) const noexcept
{
    for (size_t i = 0; i < size; ++i) {
        const char32_t unit = text[i];
        if (unit < 0x80) continue;
        if (!m_utf8) {
            // Units are looked up one by one here, so a surrogate pair fails in Windows-1252,
            // whose table has no surrogates.
            if (ToByte(unit) < 0) return false;
        } else if (IsHighSurrogate(unit) && i + 1 < size && IsLowSurrogate(text[i + 1])) {
            // Steps over the low half, which would otherwise be taken for a lone surrogate on the
            // next turn.
            ++i;
        } else if (IsSurrogate(unit)) {
            // Reached by a low half with no high half before it, and by a high half that ends the
            // text or lacks its low half.
            return false;
        }
    }
    return true;
}

}  // namespace standin::xml
