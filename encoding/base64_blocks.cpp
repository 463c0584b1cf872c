// The block kernels use SSSE3 (a byte shuffle does the table lookups of
// sixteen characters at once), chosen at run time, so that the component
// still runs on a processor without it. The lookup tables follow from the
// alphabet: they differ from the common alphabet's only where "-" stands for
// 62 in place of "+".
#include "encoding/base64_blocks.h"

#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define QIV_BASE64_SSSE3 1
#include <tmmintrin.h>
#else
#define QIV_BASE64_SSSE3 0
#endif

namespace qiv {

#if QIV_BASE64_SSSE3

namespace {

bool HasSsse3() noexcept
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

__attribute__((target("ssse3"))) size_t EncodeSsse3(const unsigned char* data, size_t blocks, char* text) noexcept
{
    // Spreads each 3 bytes over a 32-bit lane, then cuts them into four
    // 6-bit values, one per byte.
    const __m128i spread = _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
    const __m128i highMask = _mm_set1_epi32(0x0FC0FC00);
    const __m128i highShift = _mm_set1_epi32(0x04000040);
    const __m128i lowMask = _mm_set1_epi32(0x003F03F0);
    const __m128i lowShift = _mm_set1_epi32(0x01000010);
    // Values to characters: each value's range picks the offset to add.
    const __m128i offsets = _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                          '0' - 52, '0' - 52, '0' - 52, '0' - 52, '-' - 62, '/' - 63, 'A', 0, 0);
    for (size_t block = 0; block < blocks; ++block) {
        __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + block * kBase64BlockBytes));
        in = _mm_shuffle_epi8(in, spread);
        const __m128i high = _mm_mulhi_epu16(_mm_and_si128(in, highMask), highShift);
        const __m128i low = _mm_mullo_epi16(_mm_and_si128(in, lowMask), lowShift);
        const __m128i values = _mm_or_si128(high, low);
        __m128i range = _mm_subs_epu8(values, _mm_set1_epi8(51));
        const __m128i letters = _mm_cmpgt_epi8(_mm_set1_epi8(26), values);
        range = _mm_or_si128(range, _mm_and_si128(letters, _mm_set1_epi8(13)));
        const __m128i chars = _mm_add_epi8(_mm_shuffle_epi8(offsets, range), values);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(text + block * kBase64BlockChars), chars);
    }
    return blocks;
}

__attribute__((target("ssse3"))) size_t DecodeSsse3(const unsigned char* text, size_t blocks,
                                                    unsigned char* bytes) noexcept
{
    // A character is in the alphabet when the classes of its low and high
    // nibbles share no bit: high nibbles 2 to 7 have a class bit each (4
    // and 6, 5 and 7 share), the others 0x10, which every low nibble
    // refuses; the low nibble's entry has the bits of the high nibbles it
    // is not valid with ("-" is 0x2D, "/" 0x2F, digits 0x30 to 0x39, ...).
    const __m128i lowClasses =
        _mm_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1B, 0x1B, 0x1A, 0x1B, 0x1A);
    const __m128i highClasses =
        _mm_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    // What to add to a character for its value, by high nibble; "/" is
    // moved to the row before its own, since it shares the row of "-".
    const __m128i offsets = _mm_setr_epi8(0, 16, 17, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i slash = _mm_set1_epi8('/');
    // Four 6-bit values to three bytes, in their order.
    const __m128i pairUp = _mm_set1_epi32(0x01400140);
    const __m128i quadUp = _mm_set1_epi32(0x00011000);
    const __m128i gather = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);

    size_t block = 0;
    for (; block < blocks; ++block) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + block * kBase64BlockChars));
        const __m128i high = _mm_and_si128(_mm_srli_epi32(in, 4), nibble);
        const __m128i low = _mm_and_si128(in, nibble);
        const __m128i refused = _mm_and_si128(_mm_shuffle_epi8(lowClasses, low), _mm_shuffle_epi8(highClasses, high));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(refused, _mm_setzero_si128())) != 0xFFFF) break;
        const __m128i row = _mm_add_epi8(high, _mm_cmpeq_epi8(in, slash));
        const __m128i values = _mm_add_epi8(in, _mm_shuffle_epi8(offsets, row));
        const __m128i pairs = _mm_maddubs_epi16(values, pairUp);
        const __m128i quads = _mm_madd_epi16(pairs, quadUp);
        const __m128i packed = _mm_shuffle_epi8(quads, gather);
        // Exactly the block's twelve bytes: what follows is not ours to touch.
        unsigned char* out = bytes + block * kBase64BlockBytes;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
        const int last = _mm_cvtsi128_si32(_mm_srli_si128(packed, 8));
        std::memcpy(out + 8, &last, 4);
    }
    return block;
}

}  // namespace

size_t Base64EncodeBlocks(const unsigned char* data, size_t blocks, char* text) noexcept
{
    return HasSsse3() ? EncodeSsse3(data, blocks, text) : 0;
}

size_t Base64DecodeBlocks(const unsigned char* text, size_t blocks, unsigned char* bytes) noexcept
{
    return HasSsse3() ? DecodeSsse3(text, blocks, bytes) : 0;
}

#else

size_t Base64EncodeBlocks(const unsigned char*, size_t, char*) noexcept { return 0; }
size_t Base64DecodeBlocks(const unsigned char*, size_t, unsigned char*) noexcept { return 0; }

#endif

}  // namespace qiv
