// Plain ASCII: the characters that saved text carries as they stand, in
// text, attribute values and markup alike (printable, and none that a
// reference must replace). The writer narrows runs of them from UTF-16 to
// single bytes eight units at a time with SSE2, which every x86-64
// processor has; elsewhere a unit at a time.
#pragma once

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "xml/xml_platform.h"

namespace standin::xml {

constexpr bool IsPlainAsciiChar(unsigned ch) noexcept
{
    return ch >= 0x20 && ch < 0x7F && ch != '&' && ch != '<' && ch != '>' && ch != '"';
}

namespace plain_ascii_detail {

struct PlainTable {
    bool plain[128];
};

constexpr PlainTable MakePlainTable() noexcept
{
    PlainTable table{};
    for (unsigned ch = 0; ch < 128; ++ch) table.plain[ch] = IsPlainAsciiChar(ch);
    return table;
}

inline constexpr PlainTable kPlain = MakePlainTable();

#if defined(__SSE2__)
// Two mask bits for each of the eight units that is not plain.
inline unsigned NotPlainMask(__m128i units) noexcept
{
    // Signed compares: a unit from 0x8000 up reads as negative and fails
    // the first one.
    const __m128i printable =
        _mm_and_si128(_mm_cmpgt_epi16(units, _mm_set1_epi16(0x1F)), _mm_cmplt_epi16(units, _mm_set1_epi16(0x7F)));
    const __m128i markup = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('&')), _mm_cmpeq_epi16(units, _mm_set1_epi16('<'))),
        _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('>')), _mm_cmpeq_epi16(units, _mm_set1_epi16('"'))));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(markup, printable))) ^ 0xFFFFu;
}

inline size_t FirstNotPlain(unsigned mask) noexcept { return static_cast<size_t>(__builtin_ctz(mask)) / 2; }
#endif

}  // namespace plain_ascii_detail

inline bool IsPlainAscii(OLECHAR ch) noexcept { return ch < 128 && plain_ascii_detail::kPlain.plain[ch]; }

// Narrows the leading run of plain units of text[0, count) into out, which
// has room for count bytes, and answers the run's length.
inline size_t NarrowPlainPrefix(const OLECHAR* text, size_t count, char* out) noexcept
{
    size_t i = 0;
#if defined(__SSE2__)
    using namespace plain_ascii_detail;
    if (count >= 8) {
        for (; count - i >= 8; i += 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(units, units));
            if (unsigned mask = NotPlainMask(units)) return i + FirstNotPlain(mask);
        }
        if (i == count) return count;
        // The last units, in eight that overlap the ones already done: those
        // were plain, so what is not plain here lies beyond them.
        const size_t last = count - 8;
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + last));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + last), _mm_packus_epi16(units, units));
        const unsigned mask = NotPlainMask(units);
        return mask ? last + FirstNotPlain(mask) : count;
    }
#endif
    for (; i < count && IsPlainAscii(text[i]); ++i) out[i] = static_cast<char>(text[i]);
    return i;
}

// The same for a text of count units, at most 11, whose storage holds 12
// readable units: all of them are taken at once. out has room for 16 bytes.
// With copy, the sixteen bytes written to out go there too: a text written
// twice (an end tag repeats its start tag's name) is then stored again from
// there. Reading them back from out instead would wait on the stores that
// wrote past the text since.
inline size_t NarrowPlainPrefixOfTwelve(const OLECHAR* units, size_t count, char* out, char* copy = nullptr) noexcept
{
#if defined(__SSE2__)
    using namespace plain_ascii_detail;
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
    const __m128i rest = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(units + 8));
    const __m128i narrowed = _mm_packus_epi16(first, rest);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), narrowed);
    if (copy) _mm_storeu_si128(reinterpret_cast<__m128i*>(copy), narrowed);
    const unsigned mask = (NotPlainMask(first) | (NotPlainMask(rest) << 16) | (1u << (2 * count))) & 0xFFFFFFu;
    return FirstNotPlain(mask);
#else
    const size_t plain = NarrowPlainPrefix(units, count, out);
    if (copy) std::memcpy(copy, out, 16);
    return plain;
#endif
}

}  // namespace standin::xml
