#include "platform/working_string.h"

#include <climits>
#include <new>

namespace qiv {
namespace {

constexpr char16_t kFirstNonAscii = 0x80;

// Every ANSI code page maps the ASCII characters to the same single bytes and
// back, so ASCII text converts unit for unit without asking the platform.
// Copies the leading run of ASCII units other than NUL into `narrow`, which
// has room for `total` bytes, and answers its length.
constexpr size_t kChunk = 16;

size_t NarrowAsciiPrefix(const OLECHAR* text, size_t total, char* narrow) noexcept
{
    size_t i = 0;
    // Whole chunks first, in a form the compiler turns into vector code.
    for (; total - i >= kChunk; i += kChunk) {
        unsigned high = 0;
        unsigned zero = 0;
        for (size_t k = 0; k < kChunk; ++k) {
            const unsigned unit = text[i + k];
            high |= unit;
            zero |= unit == 0;
        }
        if ((high & ~0x7Fu) != 0 || zero != 0) break;
        for (size_t k = 0; k < kChunk; ++k) narrow[i + k] = static_cast<char>(text[i + k]);
    }
    for (; i < total; ++i) {
        const char16_t unit = text[i];
        if (unit == 0 || unit >= kFirstNonAscii) break;
        narrow[i] = static_cast<char>(unit);
    }
    return i;
}

bool IsAscii(std::string_view text)
{
    unsigned char any = 0;
    for (char c : text) any |= static_cast<unsigned char>(c);
    return any < kFirstNonAscii;
}

}  // namespace

std::string ToWorkingString(BSTR text)
{
    if (!text) return std::string();
    const UINT total = SysStringLen(text);
    std::string result(total, '\0');
    const size_t ascii = NarrowAsciiPrefix(text, total, &result[0]);
    // The working string ends at the first NUL.
    if (ascii == total || text[ascii] == 0) {
        result.resize(ascii);
        return result;
    }
    int length = static_cast<int>(ascii);
    while (static_cast<UINT>(length) < total && text[length] != 0) ++length;
    int needed = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) throw std::bad_alloc();
    result.assign(static_cast<size_t>(needed), '\0');
    int written = WideCharToMultiByte(CP_ACP, 0, text, length, &result[0], needed, nullptr, nullptr);
    if (written != needed) throw std::bad_alloc();
    return result;
}

Bstr ToBstr(std::string_view text)
{
    if (text.size() > static_cast<size_t>(INT_MAX)) throw std::bad_alloc();
    int length = static_cast<int>(text.size());
    if (length == 0) {
        Bstr empty = Bstr::Attach(SysAllocStringLen(nullptr, 0));
        if (empty.IsNull()) throw std::bad_alloc();
        return empty;
    }
    if (IsAscii(text)) {
        Bstr ascii = Bstr::Attach(SysAllocStringLen(nullptr, static_cast<UINT>(length)));
        if (ascii.IsNull()) throw std::bad_alloc();
        OLECHAR* wide = ascii.Get();
        for (int i = 0; i < length; ++i) wide[i] = static_cast<unsigned char>(text[i]);
        return ascii;
    }
    int needed = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    if (needed <= 0) throw std::bad_alloc();
    Bstr result = Bstr::Attach(SysAllocStringLen(nullptr, static_cast<UINT>(needed)));
    if (result.IsNull()) throw std::bad_alloc();
    if (MultiByteToWideChar(CP_ACP, 0, text.data(), length, result.Get(), needed) != needed) throw std::bad_alloc();
    return result;
}

}  // namespace qiv
