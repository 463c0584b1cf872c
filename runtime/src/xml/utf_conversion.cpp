/*
 * Converts text between UTF-8 and UTF-16 and tests UTF-8 for well-formedness. DecodeUtf8 checks
 * bounds but not the sequences themselves, so its input must already be well-formed, which is what
 * IsWellFormedUtf8 decides. AppendUtf8 puts a growing string around the decoder. The opposite
 * direction joins surrogate pairs first and then encodes one code point at a time. The functions
 * share no state beyond their arguments.
 */
#include "xml/utf_conversion.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace standin::xml {

size_t DecodeUtf8(const char* utf8, size_t size, OLECHAR* out) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    const unsigned char* end = p + size;
    OLECHAR* dst = out;
    while (p < end) {
#if defined(__SSE2__)
        // Runs of ASCII, most of a document, sixteen bytes at a time with
        // SSE2, which every x86-64 processor has. Never more units than
        // bytes are written, so out has room for the sixteen units of each
        // store wherever sixteen bytes are left.
        const __m128i zero = _mm_setzero_si128();
        while (end - p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // Interleaving with zero widens each byte to a 16-bit unit, 0x41 to 0x0041. The store
            // comes before the ASCII test; units made from the first non-ASCII byte onwards are
            // not counted in dst, so later output replaces them or they lie past the answered
            // length.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8), _mm_unpackhi_epi8(bytes, zero));
            const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
            if (high != 0) {
                // Bit i of the mask is set when byte i is 0x80 or above, so the trailing zeros
                // count the leading ASCII bytes: "abc" followed by 0xC3 gives 3.
                const unsigned ascii = static_cast<unsigned>(__builtin_ctz(high));
                p += ascii;
                dst += ascii;
                break;
            }
            p += 16;
            dst += 16;
        }
        // Serves a tail of 8 to 15 bytes. After the break above, p stands on a non-ASCII byte and
        // this test fails.
        if (end - p >= 8) {
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
            if ((_mm_movemask_epi8(bytes) & 0xFF) == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi8(bytes, zero));
                p += 8;
                dst += 8;
            }
        }
#endif
        // The ASCII left: the few last bytes, or those before the next
        // character of more than one byte.
        while (p < end && *p < 0x80) *dst++ = *p++;
        if (p == end) break;
        unsigned char lead = *p;
        char32_t ch;
        // C3 A9 gives (0x03 << 6) | 0x29 = U+00E9. A sequence cut short by the end fails its own
        // bounds test and, since the later branches need still more bytes, falls to the last one.
        if (lead < 0xE0 && p + 1 < end) {
            ch = (char32_t(lead & 0x1F) << 6) | (p[1] & 0x3F);
            p += 2;
        } else if (lead < 0xF0 && p + 2 < end) {
            ch = (char32_t(lead & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            p += 3;
        } else if (p + 3 < end) {
            ch = (char32_t(lead & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) |
                 (p[3] & 0x3F);
            p += 4;
        } else {
            ch = 0xFFFD;  // truncated sequence: expat never reports one
            p = end;
        }
        // U+1F600 leaves 0xF600, which splits into D83D and DE00: four bytes become two units.
        if (ch >= 0x10000) {
            ch -= 0x10000;
            *dst++ = static_cast<OLECHAR>(0xD800 + (ch >> 10));
            *dst++ = static_cast<OLECHAR>(0xDC00 + (ch & 0x3FF));
        } else {
            *dst++ = static_cast<OLECHAR>(ch);
        }
    }
    return static_cast<size_t>(dst - out);
}

bool IsWellFormedUtf8(const char* bytes, size_t size) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* end = p + size;
    while (p < end) {
#if defined(__SSE2__)
        // Runs of ASCII sixteen bytes at a time, as in DecodeUtf8.
        while (end - p >= 16) {
            const unsigned high =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
            if (high != 0) {
                p += __builtin_ctz(high);
                break;
            }
            p += 16;
        }
#endif
        while (p < end && *p < 0x80) ++p;
        if (p == end) break;
        const unsigned char lead = *p;
        // The range of the second byte rules out overlong forms, encoded
        // surrogates and code points above U+10FFFF; later bytes are plain
        // continuation bytes.
        size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // C0 and C1 are left out because they could only encode values below 0x80.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // E0 80 80 would be an overlong U+0000, and ED A0 80 the surrogate U+D800.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // F0 80 would begin an overlong form of a value below U+10000, and F4 90 would begin
            // U+110000.
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // The length test comes first, so p[1] and the bytes read below lie before end.
        if (static_cast<size_t>(end - p) < length || p[1] < low || p[1] > high) return false;
        for (size_t i = 2; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
        }
        p += length;
    }
    return true;
}

void AppendUtf8(XmlString& out, const char* utf8, size_t size)
{
    size_t start = out.size();
    // Grows to the upper bound of one unit per byte, then trims to what was written.
    out.resize(start + size);
    out.resize(start + DecodeUtf8(utf8, size, &out[start]));
}

// U+20AC becomes E2 82 AC. Surrogate values are not refused here; AppendUtf16AsUtf8 replaces lone
// ones before calling.
void AppendCodePointAsUtf8(std::string& out, char32_t ch)
{
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

void AppendUtf16AsUtf8(std::string& out, const OLECHAR* text, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        char32_t unit = text[i];
        if (IsHighSurrogate(unit) && i + 1 < size && IsLowSurrogate(text[i + 1])) {
            AppendCodePointAsUtf8(out, CombineSurrogates(unit, text[i + 1]));
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            // Only the lone unit is replaced; the one after it is still handled by itself, so D800
            // 0041 gives U+FFFD and then "A".
            AppendCodePointAsUtf8(out, 0xFFFD);
        } else {
            AppendCodePointAsUtf8(out, unit);
        }
    }
}

}  // namespace standin::xml
