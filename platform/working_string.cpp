#include "platform/working_string.h"

#include <climits>
#include <cstdint>
#include <new>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qiv {
namespace {

constexpr char16_t kFirstNonAscii = 0x80;
// Documents pass through these conversions whole, so sixteen units at a
// time go through SSE2, which every x86-64 processor has.
constexpr size_t kChunk = 16;
constexpr size_t kHalfChunk = kChunk / 2;

// Text of any characters through the ANSI code page, with no ASCII fast
// path. Throws std::bad_alloc.
Bstr WidenThroughCodePage(std::string_view text)
{
    const int length = static_cast<int>(text.size());
    int needed = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    if (needed <= 0) throw std::bad_alloc();
    Bstr result = Bstr::Attach(SysAllocStringLen(nullptr, static_cast<UINT>(needed)));
    if (result.IsNull()) throw std::bad_alloc();
    if (MultiByteToWideChar(CP_ACP, 0, text.data(), length, result.Get(), needed) != needed) throw std::bad_alloc();
    return result;
}

}  // namespace

// Every ANSI code page maps the ASCII characters to the same single bytes and
// back, so ASCII text converts unit for unit without asking the platform.
size_t NarrowAsciiPrefix(const OLECHAR* text, size_t total, char* narrow) noexcept
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    for (; total - i >= kChunk; i += kChunk) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 8));
        const __m128i nonAscii = _mm_and_si128(_mm_or_si128(first, second), high);
        const __m128i nul = _mm_or_si128(_mm_cmpeq_epi16(first, zero), _mm_cmpeq_epi16(second, zero));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(nonAscii, zero)) != 0xFFFF || _mm_movemask_epi8(nul) != 0) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(narrow + i), _mm_packus_epi16(first, second));
    }
#endif
    for (; i < total; ++i) {
        const char16_t unit = text[i];
        if (unit == 0 || unit >= kFirstNonAscii) break;
        narrow[i] = static_cast<char>(unit);
    }
    return i;
}

NarrowBytes WidenIfAscii(const char* bytes, size_t count, OLECHAR* wide) noexcept
{
    size_t i = 0;
    unsigned nul = 0;
    unsigned high = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i nuls = zero;
    // A whole document's text is larger than any cache: written around it
    // (streaming stores, which want their target aligned), it is not read
    // in first only to be written over.
    constexpr size_t kStreamingFrom = size_t(1) << 20;
    const bool streaming = count >= kStreamingFrom;
    if (streaming) {
        for (; (reinterpret_cast<uintptr_t>(wide + i) & 15) != 0; ++i) {
            const unsigned byte = static_cast<unsigned char>(bytes[i]);
            high |= byte;
            nul |= byte == 0;
            wide[i] = static_cast<OLECHAR>(byte);
        }
    }
    for (; count - i >= kChunk; i += kChunk) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        if (_mm_movemask_epi8(chunk) != 0) break;
        nuls = _mm_or_si128(nuls, _mm_cmpeq_epi8(chunk, zero));
        auto* target = reinterpret_cast<__m128i*>(wide + i);
        if (streaming) {
            _mm_stream_si128(target, _mm_unpacklo_epi8(chunk, zero));
            _mm_stream_si128(target + 1, _mm_unpackhi_epi8(chunk, zero));
        } else {
            _mm_storeu_si128(target, _mm_unpacklo_epi8(chunk, zero));
            _mm_storeu_si128(target + 1, _mm_unpackhi_epi8(chunk, zero));
        }
    }
    if (streaming) _mm_sfence();
    if (count - i >= kChunk) return NarrowBytes::Other;
    // Most names and values are shorter than a chunk: eight bytes at once.
    if (count - i >= kHalfChunk) {
        const __m128i half = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + i));
        if (_mm_movemask_epi8(half) != 0) return NarrowBytes::Other;
        nuls = _mm_or_si128(nuls, _mm_cmpeq_epi8(_mm_unpacklo_epi64(half, _mm_set1_epi8(1)), zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(wide + i), _mm_unpacklo_epi8(half, zero));
        i += kHalfChunk;
    }
    nul |= static_cast<unsigned>(_mm_movemask_epi8(nuls));
#endif
    for (; i < count; ++i) {
        const unsigned byte = static_cast<unsigned char>(bytes[i]);
        high |= byte;
        nul |= byte == 0;
        wide[i] = static_cast<OLECHAR>(byte);
    }
    if (high >= kFirstNonAscii) return NarrowBytes::Other;
    return nul ? NarrowBytes::AsciiWithNul : NarrowBytes::Ascii;
}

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

bool ToWorkingStringExactly(BSTR text, std::string& narrow)
{
    narrow.clear();
    const UINT total = text ? SysStringLen(text) : 0;
    if (total == 0) return true;
    if (total > static_cast<UINT>(INT_MAX)) return false;
    narrow.assign(total, '\0');
    if (NarrowAsciiPrefix(text, total, &narrow[0]) == total) return true;
    for (UINT i = 0; i < total; ++i) {
        if (text[i] == 0) return false;
    }
    const int length = static_cast<int>(total);
    const int needed = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return false;
    narrow.assign(static_cast<size_t>(needed), '\0');
    if (WideCharToMultiByte(CP_ACP, 0, text, length, &narrow[0], needed, nullptr, nullptr) != needed) return false;
    // What a character became shows only on the way back: the default
    // character, or a look-alike the code page put in its place.
    std::u16string back(static_cast<size_t>(length), u'\0');
    auto* backText = reinterpret_cast<OLECHAR*>(&back[0]);
    if (MultiByteToWideChar(CP_ACP, 0, narrow.data(), needed, backText, length) != length) return false;
    return std::char_traits<OLECHAR>::compare(backText, text, total) == 0;
}

Bstr ToBstr(std::string_view text)
{
    if (text.size() > static_cast<size_t>(INT_MAX)) throw std::bad_alloc();
    const UINT length = static_cast<UINT>(text.size());
    Bstr ascii = Bstr::Attach(SysAllocStringLen(nullptr, length));
    if (ascii.IsNull()) throw std::bad_alloc();
    if (length == 0 || WidenIfAscii(text.data(), length, ascii.Get()) != NarrowBytes::Other) return ascii;
    ascii.Reset();
    return WidenThroughCodePage(text);
}

std::string WorkingStringToUtf8(std::string_view text)
{
    if (text.empty()) return std::string();
    if (text.size() > static_cast<size_t>(INT_MAX)) throw std::bad_alloc();
    const Bstr wide = WidenThroughCodePage(text);
    const int wideLength = static_cast<int>(wide.Length());
    const int utf8Length = WideCharToMultiByte(CP_UTF8, 0, wide.Get(), wideLength, nullptr, 0, nullptr, nullptr);
    if (utf8Length <= 0) throw std::bad_alloc();
    std::string utf8(static_cast<size_t>(utf8Length), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, wide.Get(), wideLength, &utf8[0], utf8Length, nullptr, nullptr) != utf8Length) {
        throw std::bad_alloc();
    }
    return utf8;
}

HRESULT WidenNarrowText(const char* bytes, size_t count, Bstr& wide, NarrowBytes& kind) noexcept
{
    kind = NarrowBytes::Other;
    // The buffer holds count units and the terminator.
    if (count > static_cast<size_t>(INT_MAX - 1)) return E_OUTOFMEMORY;
    const int byteCount = static_cast<int>(count);
    Bstr buffer = Bstr::Attach(SysAllocStringLen(nullptr, static_cast<UINT>(byteCount)));
    if (buffer.IsNull()) return E_OUTOFMEMORY;

    int produced = 0;
    if (byteCount > 0 && bytes) {
        kind = WidenIfAscii(bytes, count, buffer.Get());
        produced = kind != NarrowBytes::Other
                       ? byteCount
                       : MultiByteToWideChar(CP_ACP, 0, bytes, byteCount, buffer.Get(), byteCount + 1);
    }
    if (produced <= 0) return E_FAIL;
    // Only what the decoding produced is text; the rest of the buffer is not.
    buffer.Get()[produced] = 0;
    wide = std::move(buffer);
    return S_OK;
}

}  // namespace qiv
