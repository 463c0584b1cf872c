#include "encoding/base64.h"

#include "encoding/base64_blocks.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qiv {

// constexpr, so that the decode table below is built from it at compile
// time by every compiler; the header's extern declaration keeps it exported.
constexpr char kBase64Alphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-/";

namespace {

constexpr char kPad = '=';
constexpr int8_t kNotInAlphabet = -1;
constexpr uint32_t kAlphabetSize = 64;

using DecodeTable = std::array<int8_t, 256>;

// The C locale's isspace, fixed here so that the host's locale cannot change
// what the decoder skips.
constexpr bool IsSpace(unsigned char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Values by character; the first position of a repeated character wins.
// Whitespace, the pad and the terminator are never looked up one by one, so
// their entries say "not in the alphabet", which ends a run of whole groups.
constexpr DecodeTable MakeDecodeTable(const char* alphabet) noexcept
{
    DecodeTable table{};
    for (auto& entry : table) entry = kNotInAlphabet;
    for (uint32_t value = kAlphabetSize; value-- > 0;) {
        table[static_cast<unsigned char>(alphabet[value])] = static_cast<int8_t>(value);
    }
    for (unsigned c = 0; c < table.size(); ++c) {
        if (c == 0 || c == static_cast<unsigned char>(kPad) || IsSpace(static_cast<unsigned char>(c))) {
            table[c] = kNotInAlphabet;
        }
    }
    return table;
}

constexpr DecodeTable kComponentDecodeTable = MakeDecodeTable(kBase64Alphabet);

// Two characters of the component's alphabet for each 12-bit value, in the
// order they are written: the text of three bytes is two of them.
struct CharPair {
    char chars[2];
};
using PairTable = std::array<CharPair, 4096>;

constexpr PairTable MakePairTable(const char* alphabet) noexcept
{
    PairTable table{};
    for (uint32_t value = 0; value < table.size(); ++value) {
        table[value] = CharPair{{alphabet[value >> 6], alphabet[value & 0x3F]}};
    }
    return table;
}

constexpr PairTable kComponentPairs = MakePairTable(kBase64Alphabet);

// A character's value widened with its sign: "not in the alphabet" sets the
// top bit of whatever it is shifted into and OR-ed with.
inline uint32_t Widened(const DecodeTable& table, unsigned char c) noexcept
{
    return static_cast<uint32_t>(static_cast<int32_t>(table[c]));
}

inline uint32_t GroupBits(const DecodeTable& table, const unsigned char* p) noexcept
{
    return (Widened(table, p[0]) << 18) | (Widened(table, p[1]) << 12) | (Widened(table, p[2]) << 6) |
           Widened(table, p[3]);
}

constexpr uint32_t kNotAllInAlphabet = 0x80000000u;
constexpr size_t kBlockChars = 8;
constexpr uint64_t kBlockBytes = 6;

// Decodes pairs of whole groups of alphabet characters from state 0 while
// the text before `end` holds them: they leave the state at 0, and write
// exactly the bytes, and pass exactly the capacity tests, that taking their
// characters one by one would. Stops before the first pair that holds
// anything else, or that would not fit, for the step-by-step decoding to
// take over there.
const unsigned char* DecodeWholeGroups(const unsigned char* p, const unsigned char* end, unsigned char* buffer,
                                       uint32_t capacity, uint64_t& index, const DecodeTable& table) noexcept
{
    if (buffer && &table == &kComponentDecodeTable && index <= capacity) {
        const size_t blocks = std::min(static_cast<size_t>(end - p) / kBase64BlockChars,
                                       static_cast<size_t>((capacity - index) / kBase64BlockBytes));
        const size_t done = Base64DecodeBlocks(p, blocks, buffer + index);
        index += done * kBase64BlockBytes;
        p += done * kBase64BlockChars;
    }
    while (static_cast<size_t>(end - p) >= kBlockChars) {
        const uint32_t first = GroupBits(table, p);
        const uint32_t second = GroupBits(table, p + 4);
        if ((first | second) & kNotAllInAlphabet) break;
        if (index + kBlockBytes > (buffer ? capacity : static_cast<uint64_t>(INT32_MAX))) break;
        if (buffer) {
            const unsigned char bytes[kBlockBytes] = {
                static_cast<unsigned char>(first >> 16), static_cast<unsigned char>(first >> 8),
                static_cast<unsigned char>(first),       static_cast<unsigned char>(second >> 16),
                static_cast<unsigned char>(second >> 8), static_cast<unsigned char>(second)};
            std::memcpy(buffer + index, bytes, kBlockBytes);
        }
        index += kBlockBytes;
        p += kBlockChars;
    }
    return p;
}

int32_t Decode(const char* text, unsigned char* buffer, uint32_t capacity, const DecodeTable& table) noexcept
{
    if (!text) return -1;
    // index + 1 is compared against the capacity, so keep it in 64 bits.
    uint64_t index = 0;
    int state = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* const end = p + std::strlen(text);
    for (;; ++p) {
        if (state == 0) p = DecodeWholeGroups(p, end, buffer, capacity, index, table);
        const unsigned char c = *p;
        if (c == 0) return state == 0 ? static_cast<int32_t>(index) : -1;
        if (IsSpace(c)) continue;
        if (c == kPad) break;
        const int8_t looked = table[c];
        if (looked == kNotInAlphabet) return -1;
        const unsigned v = static_cast<unsigned>(looked);
        switch (state) {
        case 0:
            if (buffer) {
                if (index >= capacity) return -1;
                buffer[index] = static_cast<unsigned char>(v << 2);
            }
            state = 1;
            break;
        case 1:
            if (buffer) {
                if (index + 1 >= capacity) return -1;
                buffer[index] = static_cast<unsigned char>(buffer[index] | (v >> 4));
                buffer[index + 1] = static_cast<unsigned char>((v & 0x0F) << 4);
            }
            ++index;
            state = 2;
            break;
        case 2:
            if (buffer) {
                if (index + 1 >= capacity) return -1;
                buffer[index] = static_cast<unsigned char>(buffer[index] | (v >> 2));
                buffer[index + 1] = static_cast<unsigned char>((v & 0x03) << 6);
            }
            ++index;
            state = 3;
            break;
        default:
            if (buffer) {
                if (index >= capacity) return -1;
                buffer[index] = static_cast<unsigned char>(buffer[index] | v);
            }
            ++index;
            state = 0;
            break;
        }
        // Only a counting pass over a huge text gets here; the result must
        // stay representable.
        if (index > static_cast<uint64_t>(INT32_MAX)) return -1;
    }

    // p is at the first pad character.
    if (state == 0 || state == 1) return -1;
    ++p;
    if (state == 2) {
        while (IsSpace(*p)) ++p;
        if (*p != kPad) return -1;
        ++p;
    }
    for (; *p != 0; ++p) {
        if (!IsSpace(*p)) return -1;
    }
    // The byte after the data holds the low bits of the group's last
    // character, which belong to no byte: a canonical text has them zero.
    if (buffer && buffer[index] != 0) return -1;
    return static_cast<int32_t>(index);
}

}  // namespace

int32_t Base64EncodeWithAlphabet(const unsigned char* data, uint32_t length, char* buffer, uint32_t capacity,
                                 const char* alphabet) noexcept
{
    if (!alphabet || (length > 0 && !data) || (capacity > 0 && !buffer)) return -1;
    // The count of characters must fit the signed result.
    const uint64_t textLength = 4 * ((static_cast<uint64_t>(length) + 2) / 3);
    if (textLength > static_cast<uint64_t>(INT32_MAX)) return -1;

    uint32_t out = 0;
    uint32_t in = 0;
    // The groups that pass every capacity test go out without one; the
    // loop below then meets the first test that fails exactly where the
    // group-by-group encoding would.
    const uint32_t fittingGroups = std::min(length / 3, capacity / 4);
    if (alphabet == kBase64Alphabet) {
        // A block reads four bytes beyond its twelve, which must be data.
        const size_t readableBlocks = length >= 16 ? (length - 16) / kBase64BlockBytes + 1 : 0;
        const size_t blocks = Base64EncodeBlocks(data, std::min<size_t>(fittingGroups / 4, readableBlocks), buffer);
        uint32_t group = static_cast<uint32_t>(blocks * 4);
        in = static_cast<uint32_t>(blocks * kBase64BlockBytes);
        out = static_cast<uint32_t>(blocks * kBase64BlockChars);
        for (; group < fittingGroups; ++group, in += 3, out += 4) {
            const uint32_t bits = (uint32_t{data[in]} << 16) | (uint32_t{data[in + 1]} << 8) | data[in + 2];
            std::memcpy(buffer + out, kComponentPairs[bits >> 12].chars, 2);
            std::memcpy(buffer + out + 2, kComponentPairs[bits & 0xFFF].chars, 2);
        }
    }
    for (; length - in >= 3; in += 3) {
        if (static_cast<uint64_t>(out) + 4 > capacity) return -1;
        const unsigned b0 = data[in], b1 = data[in + 1], b2 = data[in + 2];
        buffer[out] = alphabet[b0 >> 2];
        buffer[out + 1] = alphabet[((b0 & 0x03) << 4) | (b1 >> 4)];
        buffer[out + 2] = alphabet[((b1 & 0x0F) << 2) | (b2 >> 6)];
        buffer[out + 3] = alphabet[b2 & 0x3F];
        out += 4;
    }
    const uint32_t rest = length - in;
    if (rest > 0) {
        if (static_cast<uint64_t>(out) + 4 > capacity) return -1;
        const unsigned b0 = data[in];
        const unsigned b1 = rest == 2 ? data[in + 1] : 0;
        buffer[out] = alphabet[b0 >> 2];
        buffer[out + 1] = alphabet[((b0 & 0x03) << 4) | (b1 >> 4)];
        buffer[out + 2] = rest == 2 ? alphabet[(b1 & 0x0F) << 2] : kPad;
        buffer[out + 3] = kPad;
        out += 4;
    }
    if (out >= capacity) return -1;
    buffer[out] = '\0';
    return static_cast<int32_t>(out);
}

int32_t Base64DecodeWithAlphabet(const char* text, unsigned char* buffer, uint32_t capacity,
                                 const char* alphabet) noexcept
{
    if (!alphabet) return -1;
    return Decode(text, buffer, capacity, MakeDecodeTable(alphabet));
}

int32_t Base64Encode(const unsigned char* data, uint32_t length, char* buffer, uint32_t capacity) noexcept
{
    return Base64EncodeWithAlphabet(data, length, buffer, capacity, kBase64Alphabet);
}

int32_t Base64Decode(const char* text, unsigned char* buffer, uint32_t capacity) noexcept
{
    return Decode(text, buffer, capacity, kComponentDecodeTable);
}

}  // namespace qiv
