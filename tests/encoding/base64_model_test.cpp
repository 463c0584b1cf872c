// The codec against a plain model that takes the text one character (and
// the data one group) at a time, exactly as the steps are written: same
// result, same bytes in the whole buffer, on long inputs whose runs of whole
// groups the codec takes in blocks, with whitespace, bad characters, pads and
// tight capacities placed across the block boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "encoding/base64.h"

namespace {

constexpr unsigned char kUntouched = 0xA5;

// The range from tab to carriage return also takes in newline, vertical tab and form feed.
bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A scan from the front, so the first match wins. It returns -1 for a character outside the
// alphabet.
int Value(unsigned char c)
{
    for (int v = 0; v < 64; ++v) {
        if (static_cast<unsigned char>(qiv::kBase64Alphabet[v]) == c) return v;
    }
    return -1;
}

// Returns the text length without the terminator, or -1. The capacity is only the limit the model
// obeys; the vector itself must be at least that large, because the writes are not checked against
// its size.
int32_t ModelEncode(const std::vector<unsigned char>& data, std::vector<unsigned char>& buffer, uint32_t capacity)
{
    const char* a = qiv::kBase64Alphabet;
    // 64 bits wide, so out + 4 can't wrap round when it is compared with a capacity near the
    // 32-bit limit.
    uint64_t out = 0;
    size_t in = 0;
    for (; data.size() - in >= 3; in += 3) {
        // Checked before the first character of a group is written, so a failure leaves earlier
        // groups complete and this one untouched.
        if (out + 4 > capacity) return -1;
        const unsigned b0 = data[in], b1 = data[in + 1], b2 = data[in + 2];
        buffer[out] = a[b0 >> 2];
        buffer[out + 1] = a[((b0 & 3) << 4) | (b1 >> 4)];
        buffer[out + 2] = a[((b1 & 15) << 2) | (b2 >> 6)];
        buffer[out + 3] = a[b2 & 63];
        out += 4;
    }
    if (in < data.size()) {
        if (out + 4 > capacity) return -1;
        // A missing second byte counts as 0. For 0x61 alone the first two characters are "Y" and
        // "Q", and two pads follow.
        const unsigned b0 = data[in], b1 = data.size() - in == 2 ? data[in + 1] : 0;
        buffer[out] = a[b0 >> 2];
        buffer[out + 1] = a[((b0 & 3) << 4) | (b1 >> 4)];
        buffer[out + 2] = data.size() - in == 2 ? a[(b1 & 15) << 2] : '=';
        buffer[out + 3] = '=';
        out += 4;
    }
    // The terminator needs a place of its own. Three bytes with capacity 4 fail here, after "YWJj"
    // has been written.
    if (out >= capacity) return -1;
    buffer[out] = 0;
    return static_cast<int32_t>(out);
}

// state is the number of characters taken from the current group, and index is the byte being
// filled, which is also the number of finished bytes. Each character completes bits of
// buffer[index] and may start the next byte.
int32_t ModelDecode(const std::string& text, std::vector<unsigned char>& buffer, uint32_t capacity)
{
    uint64_t index = 0;
    int state = 0;
    size_t i = 0;
    for (;; ++i) {
        // At text.size() a std::string yields the zero character, which ends the loop without a
        // length check.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0) return state == 0 ? static_cast<int32_t>(index) : -1;
        if (IsSpace(c)) continue;
        if (c == '=') break;
        const int v = Value(c);
        if (v < 0) return -1;
        switch (state) {
        case 0:
            if (index >= capacity) return -1;
            buffer[index] = static_cast<unsigned char>(v << 2);
            state = 1;
            break;
        case 1:
            // The low four bits go into the next byte, so that must fit too. For "YQ==" with
            // capacity 1, "Y" stores 0x60 and "Q" fails here before it changes anything.
            if (index + 1 >= capacity) return -1;
            buffer[index] |= static_cast<unsigned char>(v >> 4);
            buffer[index + 1] = static_cast<unsigned char>((v & 15) << 4);
            ++index;
            state = 2;
            break;
        case 2:
            if (index + 1 >= capacity) return -1;
            buffer[index] |= static_cast<unsigned char>(v >> 2);
            buffer[index + 1] = static_cast<unsigned char>((v & 3) << 6);
            ++index;
            state = 3;
            break;
        default:
            // The fourth character completes a byte and starts none, so a whole group needs
            // exactly 3 bytes.
            if (index >= capacity) return -1;
            buffer[index] |= static_cast<unsigned char>(v);
            ++index;
            state = 0;
            break;
        }
    }
    // A pad is valid only after two or three characters of a group; fewer don't make up one byte.
    if (state < 2) return -1;
    ++i;
    // After two characters a second pad must follow, with whitespace allowed between the two.
    // After three characters the one pad is enough.
    if (state == 2) {
        while (IsSpace(static_cast<unsigned char>(text[i]))) ++i;
        if (text[i] != '=') return -1;
        ++i;
    }
    for (; text[i] != 0; ++i) {
        if (!IsSpace(static_cast<unsigned char>(text[i]))) return -1;
    }
    // buffer[index] holds the bits left over from the last character, and they must be zero.
    // "YR==" leaves 0x10 there and fails. The index is in range because the step that stored those
    // bits checked index + 1.
    if (buffer[index] != 0) return -1;
    return static_cast<int32_t>(index);
}

std::vector<unsigned char> RandomBytes(std::mt19937& random, size_t length)
{
    std::vector<unsigned char> bytes(length);
    for (auto& b : bytes) b = static_cast<unsigned char>(random());
    return bytes;
}

std::string Encoded(const std::vector<unsigned char>& data)
{
    // Exactly the room needed, terminator included, so the model can't return -1 and length is
    // usable as an offset below.
    std::vector<unsigned char> buffer(4 * ((data.size() + 2) / 3) + 1);
    const int32_t length = ModelEncode(data, buffer, static_cast<uint32_t>(buffer.size()));
    return std::string(buffer.begin(), buffer.begin() + length);
}

// One change to a valid text, somewhere in it.
std::string Damaged(std::string text, std::mt19937& random)
{
    // A mix of kinds: whitespace that must be skipped, a pad in a wrong place, characters outside
    // the alphabet, and valid ones that shift the groups behind them. As a plain array it has no
    // terminator, so sizeof is the number of choices.
    static const char kInserts[] = {' ', '\n', '\t', '=', '+', '*', '\x80', 'A', '-'};
    std::uniform_int_distribution<size_t> at(0, text.size());
    const size_t position = at(random);
    switch (random() % 4) {
    case 0: return text;
    case 1: return text.insert(position, 1, kInserts[random() % sizeof kInserts]);
    case 2:
        // The position may equal the size, which is fine for an insertion but leaves no character
        // to replace; the text then stays valid.
        if (position < text.size()) text[position] = kInserts[random() % sizeof kInserts];
        return text;
    default: return text.substr(0, position);
    }
}

TEST(Base64Model, EncodingMatchesGroupByGroupStepsAtEveryCapacity)
{
    // A fixed seed gives the same inputs on each run, so a reported length and capacity can be
    // reproduced.
    std::mt19937 random(71);
    for (size_t length = 0; length <= 200; length += 1 + random() % 7) {
        const std::vector<unsigned char> data = RandomBytes(random, length);
        const uint32_t needed = static_cast<uint32_t>(4 * ((length + 2) / 3) + 1);
        // Goes through every point at which room can run out, up to one byte more than needed.
        for (uint32_t capacity = 0; capacity <= needed + 1; ++capacity) {
            std::vector<unsigned char> expected(needed + 8, kUntouched);
            std::vector<unsigned char> actual(needed + 8, kUntouched);
            const int32_t want = ModelEncode(data, expected, capacity);
            const int32_t got = qiv::Base64Encode(data.data(), static_cast<uint32_t>(length),
                                                  reinterpret_cast<char*>(actual.data()), capacity);
            ASSERT_EQ(got, want) << "length " << length << ", capacity " << capacity;
            // Compares the whole buffer after failures too: the codec must leave the same partial
            // output as the model and touch nothing beyond the capacity.
            ASSERT_EQ(actual, expected) << "length " << length << ", capacity " << capacity;
        }
    }
}

TEST(Base64Model, DecodingMatchesCharacterByCharacterStepsOnDamagedTexts)
{
    std::mt19937 random(72);
    for (int round = 0; round < 3000; ++round) {
        const std::vector<unsigned char> data = RandomBytes(random, random() % 120);
        const std::string text = Damaged(Encoded(data), random);
        // Room for every outcome, and capacities around the decoded length.
        const uint32_t room = static_cast<uint32_t>(std::max(text.size(), data.size()) + 2);
        // The decoded length is enough for whole groups, and one more is enough for a padded one.
        // The last capacity is drawn from 0 to one above the length, so it often runs out inside
        // the text.
        const uint32_t capacities[] = {room, static_cast<uint32_t>(data.size()), static_cast<uint32_t>(data.size() + 1),
                                       static_cast<uint32_t>(random() % (data.size() + 2))};
        for (uint32_t capacity : capacities) {
            // Zero-filled beyond the capacity's start, as the string getter's buffer is.
            std::vector<unsigned char> expected(room + 8, kUntouched);
            std::fill(expected.begin(), expected.begin() + capacity, 0);
            std::vector<unsigned char> actual = expected;
            const int32_t want = ModelDecode(text, expected, capacity);
            const int32_t got = qiv::Base64Decode(text.c_str(), actual.data(), capacity);
            ASSERT_EQ(got, want) << "\"" << text << "\", capacity " << capacity;
            ASSERT_EQ(actual, expected) << "\"" << text << "\", capacity " << capacity;
        }
        // Counting only: the same answer as with room for everything.
        std::vector<unsigned char> counted(room + 8, 0);
        const int32_t withRoom = ModelDecode(text, counted, room);
        const int32_t alone = qiv::Base64Decode(text.c_str(), nullptr, 0);
        // Compared only on success, because the two may differ on failure: non-zero leftover bits
        // fail with a buffer but not when counting, as with "YR==".
        if (withRoom >= 0) {
            EXPECT_EQ(alone, withRoom) << "\"" << text << "\"";
        }
    }
}

}  // namespace
