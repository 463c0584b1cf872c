// Conversion between UTF-16 and the two narrow encodings the stand-in knows,
// Windows-1252 and UTF-8, one of which is the ANSI code page: the process's
// locale chooses it (kernel/locale_code_page.h). Counts follow the platform: a
// length of -1 means NUL-terminated and counts the NUL; an output size of 0
// asks for the size needed; a short buffer fails with
// ERROR_INSUFFICIENT_BUFFER.
#include "kernel/locale_code_page.h"

#include <standin/kernel_api.h>

#include <climits>
#include <cstring>

namespace {

constexpr UINT kWindows1252 = 1252;
constexpr char16_t kReplacement = 0xFFFD;
constexpr char kDefaultChar = '?';

// Bytes 0x80..0x9F of Windows-1252. The five bytes the code page leaves
// undefined map to the C1 control of the same value, as the platform does,
// so every byte round-trips.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

char16_t AnsiToWide(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
    return byte;
}

// The byte for a UTF-16 unit, or -1 when the code page has none.
int WideToAnsi(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return unit;
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == unit) return 0x80 + i;
    }
    return -1;
}

// Read once, as the platform reads its code page once at start-up: text
// converted early and late in a process converts alike.
UINT AnsiCodePage()
{
    static const UINT codePage = standin::kernel::CodePageOfLocale(standin::kernel::LocaleSettingsOfEnvironment());
    return codePage;
}

// Windows-1252 is "Ansi" below, whichever code page the process has.
enum class Encoding { Ansi, Utf8, Unsupported };

Encoding EncodingOf(UINT codePage)
{
    if (codePage == CP_ACP || codePage == CP_THREAD_ACP) codePage = AnsiCodePage();
    switch (codePage) {
    case kWindows1252: return Encoding::Ansi;
    case CP_UTF8: return Encoding::Utf8;
    default: return Encoding::Unsupported;
    }
}

int Fail(DWORD error)
{
    SetLastError(error);
    return 0;
}

// Counts output units, copying them while the buffer has room.
template <typename Unit>
class Output {
public:
    Output(Unit* buffer, int capacity) : m_buffer(buffer), m_capacity(capacity) {}

    void Put(Unit unit)
    {
        if (m_capacity > 0 && m_count < m_capacity) m_buffer[m_count] = unit;
        ++m_count;
    }
    // True when the units would not fit a caller's buffer.
    bool Overflowed() const { return m_capacity > 0 && m_count > m_capacity; }
    // True when the count itself cannot be answered as an int.
    bool TooLong() const { return m_count > INT_MAX; }
    int Count() const { return static_cast<int>(m_count); }

private:
    Unit* m_buffer;
    long long m_capacity;
    long long m_count = 0;
};

void PutUtf16(Output<WCHAR>& out, char32_t code)
{
    if (code < 0x10000) {
        out.Put(static_cast<char16_t>(code));
    } else {
        code -= 0x10000;
        out.Put(static_cast<char16_t>(0xD800 + (code >> 10)));
        out.Put(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    }
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes UTF-8; each maximal ill-formed subsequence becomes one U+FFFD.
// Returns false on the first ill-formed sequence when strict.
bool DecodeUtf8(const unsigned char* in, int length, bool strict, Output<WCHAR>& out)
{
    int i = 0;
    while (i < length) {
        unsigned char lead = in[i];
        if (lead < 0x80) {
            out.Put(lead);
            ++i;
            continue;
        }
        int need;
        char32_t code;
        unsigned char low = 0x80, high = 0xBF;  // range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            need = 2;
            code = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;   // no overlong forms
            if (lead == 0xED) high = 0x9F;  // no encoded surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need = 3;
            code = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
        } else {
            if (strict) return false;
            out.Put(kReplacement);
            ++i;
            continue;
        }
        int j = 1;
        bool ok = true;
        for (; j <= need; ++j) {
            if (i + j >= length) {
                ok = false;
                break;
            }
            unsigned char next = in[i + j];
            bool inRange = j == 1 ? (next >= low && next <= high) : IsContinuation(next);
            if (!inRange) {
                ok = false;
                break;
            }
            code = (code << 6) | (next & 0x3F);
        }
        if (!ok) {
            if (strict) return false;
            out.Put(kReplacement);
            i += j;  // the lead and the continuation bytes that were valid
            continue;
        }
        PutUtf16(out, code);
        i += need + 1;
    }
    return true;
}

void PutUtf8(Output<CHAR>& out, char32_t code)
{
    if (code < 0x80) {
        out.Put(static_cast<CHAR>(code));
    } else if (code < 0x800) {
        out.Put(static_cast<CHAR>(0xC0 | (code >> 6)));
        out.Put(static_cast<CHAR>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.Put(static_cast<CHAR>(0xE0 | (code >> 12)));
        out.Put(static_cast<CHAR>(0x80 | ((code >> 6) & 0x3F)));
        out.Put(static_cast<CHAR>(0x80 | (code & 0x3F)));
    } else {
        out.Put(static_cast<CHAR>(0xF0 | (code >> 18)));
        out.Put(static_cast<CHAR>(0x80 | ((code >> 12) & 0x3F)));
        out.Put(static_cast<CHAR>(0x80 | ((code >> 6) & 0x3F)));
        out.Put(static_cast<CHAR>(0x80 | (code & 0x3F)));
    }
}

// Encodes UTF-16 as UTF-8; a lone surrogate becomes U+FFFD, or ends the
// conversion with false when strict.
bool EncodeUtf8(const char16_t* in, int length, bool strict, Output<CHAR>& out)
{
    for (int i = 0; i < length; ++i) {
        char32_t unit = in[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            PutUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (in[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            if (strict) return false;
            PutUtf8(out, kReplacement);
        } else {
            PutUtf8(out, unit);
        }
    }
    return true;
}

int LengthOf(const CHAR* text) { return static_cast<int>(std::strlen(text)) + 1; }

int LengthOf(const WCHAR* text)
{
    int n = 0;
    while (text[n]) ++n;
    return n + 1;
}

}  // namespace

extern "C" {

UINT GetACP() { return AnsiCodePage(); }

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar)
{
    // Flags other than MB_ERR_INVALID_CHARS change nothing for these two
    // encodings.
    Encoding encoding = EncodingOf(CodePage);
    if (encoding == Encoding::Unsupported) return Fail(ERROR_INVALID_PARAMETER);
    if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && !lpWideCharStr)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    int length = cbMultiByte == -1 ? LengthOf(lpMultiByteStr) : cbMultiByte;
    auto* in = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
    Output<WCHAR> out(lpWideCharStr, cchWideChar);
    if (encoding == Encoding::Ansi) {
        for (int i = 0; i < length; ++i) out.Put(AnsiToWide(in[i]));
    } else if (!DecodeUtf8(in, length, (dwFlags & MB_ERR_INVALID_CHARS) != 0, out)) {
        return Fail(ERROR_NO_UNICODE_TRANSLATION);
    }
    if (out.TooLong()) return Fail(ERROR_INVALID_PARAMETER);
    if (out.Overflowed()) return Fail(ERROR_INSUFFICIENT_BUFFER);
    return out.Count();
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                        int cbMultiByte, LPCSTR lpDefaultChar, BOOL* lpUsedDefaultChar)
{
    // There is no best-fit mapping, so WC_NO_BEST_FIT_CHARS always holds;
    // only WC_ERR_INVALID_CHARS changes anything.
    Encoding encoding = EncodingOf(CodePage);
    if (encoding == Encoding::Unsupported) return Fail(ERROR_INVALID_PARAMETER);
    // UTF-8 holds every character: a default character makes no sense there.
    if (encoding == Encoding::Utf8 && (lpDefaultChar || lpUsedDefaultChar)) return Fail(ERROR_INVALID_PARAMETER);
    if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && !lpMultiByteStr)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    int length = cchWideChar == -1 ? LengthOf(lpWideCharStr) : cchWideChar;
    Output<CHAR> out(lpMultiByteStr, cbMultiByte);
    if (encoding == Encoding::Ansi) {
        char defaultChar = lpDefaultChar ? *lpDefaultChar : kDefaultChar;
        bool usedDefault = false;
        for (int i = 0; i < length; ++i) {
            int byte = WideToAnsi(lpWideCharStr[i]);
            if (byte < 0) {
                usedDefault = true;
                out.Put(defaultChar);
                // A surrogate pair is one character and takes one default.
                if (lpWideCharStr[i] >= 0xD800 && lpWideCharStr[i] <= 0xDBFF && i + 1 < length &&
                    lpWideCharStr[i + 1] >= 0xDC00 && lpWideCharStr[i + 1] <= 0xDFFF) {
                    ++i;
                }
            } else {
                out.Put(static_cast<CHAR>(byte));
            }
        }
        if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    } else if (!EncodeUtf8(lpWideCharStr, length, (dwFlags & WC_ERR_INVALID_CHARS) != 0, out)) {
        return Fail(ERROR_NO_UNICODE_TRANSLATION);
    }
    if (out.TooLong()) return Fail(ERROR_INVALID_PARAMETER);
    if (out.Overflowed()) return Fail(ERROR_INSUFFICIENT_BUFFER);
    return out.Count();
}

}  // extern "C"
