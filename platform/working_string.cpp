#include "platform/working_string.h"

#include <climits>
#include <new>

namespace qiv {
namespace {

constexpr char16_t kFirstNonAscii = 0x80;

// Every ANSI code page maps the ASCII characters to the same single bytes and
// back, so ASCII text converts unit for unit without asking the platform.
// Answers false, with `out` unspecified, at the first other character.
bool NarrowAscii(const OLECHAR* text, int length, std::string& out)
{
    out.resize(static_cast<size_t>(length));
    char* narrow = &out[0];
    for (int i = 0; i < length; ++i) {
        const char16_t unit = text[i];
        if (unit >= kFirstNonAscii) return false;
        narrow[i] = static_cast<char>(unit);
    }
    return true;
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
    int length = 0;
    UINT total = SysStringLen(text);
    while (static_cast<UINT>(length) < total && text[length] != 0) ++length;
    if (length == 0) return std::string();
    std::string result;
    if (NarrowAscii(text, length, result)) return result;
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
