#include "encoding/base64.h"

#include <array>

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
constexpr DecodeTable MakeDecodeTable(const char* alphabet) noexcept
{
    DecodeTable table{};
    for (auto& entry : table) entry = kNotInAlphabet;
    for (uint32_t value = kAlphabetSize; value-- > 0;) {
        table[static_cast<unsigned char>(alphabet[value])] = static_cast<int8_t>(value);
    }
    return table;
}

constexpr DecodeTable kComponentDecodeTable = MakeDecodeTable(kBase64Alphabet);

int32_t Decode(const char* text, unsigned char* buffer, uint32_t capacity, const DecodeTable& table) noexcept
{
    if (!text) return -1;
    // index + 1 is compared against the capacity, so keep it in 64 bits.
    uint64_t index = 0;
    int state = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    for (;; ++p) {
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
