/*
 * These tests check the text that the Base64 encoder writes, the length it returns and how it
 * behaves when the buffer is too small. A table runs each input at the smallest capacity that
 * works and at one below. Further tests look at what a failed call leaves in the buffer, at empty
 * input and null pointers, and at the alphabet, both the default one and one passed in.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "encoding/base64.h"

namespace {

using qiv::Base64Encode;
using qiv::Base64EncodeWithAlphabet;

std::vector<unsigned char> Bytes(std::initializer_list<int> values)
{
    std::vector<unsigned char> bytes;
    for (int v : values) bytes.push_back(static_cast<unsigned char>(v));
    return bytes;
}

struct EncodeCase {
    std::vector<unsigned char> input;
    const char* text;
    // Counts the terminator as well: 4 characters for every started group of 3 bytes, plus 1. Four
    // bytes make two groups, so 4 * 2 + 1 = 9.
    uint32_t capacityNeeded;
};

class EncodeTable : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTable, WritesTextAtTheExactCapacityAndFailsOneBelow)
{
    const EncodeCase& c = GetParam();
    const auto length = static_cast<uint32_t>(c.input.size());
    // "#" is neither in the alphabet nor the pad, so one that remains marks a place the encoder
    // did not write.
    std::vector<char> buffer(c.capacityNeeded + 4, '#');

    ASSERT_EQ(Base64Encode(c.input.data(), length, buffer.data(), c.capacityNeeded),
              static_cast<int32_t>(std::strlen(c.text)));
    EXPECT_STREQ(buffer.data(), c.text);
    EXPECT_EQ(buffer[c.capacityNeeded], '#') << "wrote past the capacity";

    std::vector<char> small(c.capacityNeeded + 4, '#');
    // One below the need, the characters all fit and just the terminator does not. That must still
    // fail, since the caller would get text without an end.
    EXPECT_EQ(Base64Encode(c.input.data(), length, small.data(), c.capacityNeeded - 1), -1);
    EXPECT_EQ(small[c.capacityNeeded - 1], '#') << "wrote at the capacity";
}

// 0xFB 0xFF splits into 111110, 111111 and 1111 filled up with two zero bits, so 62, 63 and 60,
// which is "-/8" and one pad.
INSTANTIATE_TEST_SUITE_P(
    Examples, EncodeTable,
    ::testing::Values(EncodeCase{Bytes({0x61, 0x62, 0x63}), "YWJj", 5}, EncodeCase{Bytes({0x61}), "YQ==", 5},
                      EncodeCase{Bytes({0x61, 0x62}), "YWI=", 5},
                      EncodeCase{Bytes({0x61, 0x62, 0x63, 0x64}), "YWJjZA==", 9},
                      EncodeCase{Bytes({0xFB, 0xFF}), "-/8=", 5}, EncodeCase{Bytes({0xFF, 0xFE, 0xFD}), "//79", 5},
                      EncodeCase{Bytes({0xFB, 0xEF, 0xBE}), "----", 5},
                      EncodeCase{Bytes({0x00, 0x00, 0x00, 0x00}), "AAAAAA==", 9}, EncodeCase{Bytes({}), "", 1}));

TEST(Base64Encode, ThreeBytesIntoFourLeavesTheGroupButNoTerminator)
{
    const unsigned char data[] = {0x61, 0x62, 0x63};
    char buffer[8] = "#######";
    EXPECT_EQ(Base64Encode(data, 3, buffer, 4), -1);
    // Built with an explicit length because the failed call left no terminator behind the group.
    EXPECT_EQ(std::string(buffer, 5), "YWJj#");
}

TEST(Base64Encode, FourBytesIntoEightLeavesBothGroups)
{
    const unsigned char data[] = {0x61, 0x62, 0x63, 0x64};
    char buffer[12] = "###########";
    // The padded group is written like a whole one before the missing room for the terminator is
    // noticed.
    EXPECT_EQ(Base64Encode(data, 4, buffer, 8), -1);
    EXPECT_EQ(std::string(buffer, 9), "YWJjZA==#");
}

TEST(Base64Encode, SixBytesIntoSixStopsAfterTheFirstGroup)
{
    const unsigned char data[] = {0x61, 0x62, 0x63, 0x61, 0x62, 0x63};
    char buffer[12] = "###########";
    // After the first group 2 characters of room are left, too few for a group of 4. Groups are
    // written whole or not at all, so both places stay as they were.
    EXPECT_EQ(Base64Encode(data, 6, buffer, 6), -1);
    EXPECT_EQ(std::string(buffer, 6), "YWJj##");
}

TEST(Base64Encode, EmptyInputNeedsRoomForTheTerminator)
{
    char buffer[2] = {'#', '#'};
    // Null data is accepted with length 0, so these two calls differ in nothing but the room for
    // the terminator.
    EXPECT_EQ(Base64Encode(nullptr, 0, buffer, 0), -1);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(Base64Encode(nullptr, 0, buffer, 1), 0);
    EXPECT_EQ(buffer[0], '\0');
}

TEST(Base64Encode, NullPointersWithWorkToDoFail)
{
    const unsigned char data[] = {0x61};
    char buffer[8];
    EXPECT_EQ(Base64Encode(nullptr, 1, buffer, sizeof buffer), -1);
    // Unlike the decoder, the encoder has no counting mode: a null buffer is a failure here even
    // with a capacity given.
    EXPECT_EQ(Base64Encode(data, 1, nullptr, 8), -1);
    EXPECT_EQ(Base64EncodeWithAlphabet(data, 1, buffer, sizeof buffer, nullptr), -1);
}

TEST(Base64Encode, EveryByteValueUsesItsAlphabetCharacter)
{
    // 0x00 0x10 0x83 ... packs the 6-bit values 0, 1, 2, ... 63 in order.
    std::vector<unsigned char> data;
    // Each turn packs v to v + 3 into three bytes, and the casts drop the bits that belong to the
    // byte before. For v = 4 the bytes are 0x10 0x51 0x87.
    for (unsigned v = 0; v < 64; v += 4) {
        data.push_back(static_cast<unsigned char>((v << 2) | ((v + 1) >> 4)));
        data.push_back(static_cast<unsigned char>(((v + 1) << 4) | ((v + 2) >> 2)));
        data.push_back(static_cast<unsigned char>(((v + 2) << 6) | (v + 3)));
    }
    // The system's alphabet from its definition, not from the codec: the
    // capitals, the small letters, the digits, then "-" for 62 and "/" for 63.
    std::string alphabet;
    for (char c = 'A'; c <= 'Z'; ++c) alphabet += c;
    for (char c = 'a'; c <= 'z'; ++c) alphabet += c;
    for (char c = '0'; c <= '9'; ++c) alphabet += c;
    alphabet += "-/";
    // 48 bytes give 64 characters, and the last place is for the terminator.
    char buffer[65];
    ASSERT_EQ(Base64Encode(data.data(), static_cast<uint32_t>(data.size()), buffer, sizeof buffer), 64);
    EXPECT_EQ(std::string(buffer), alphabet);
}

TEST(Base64EncodeWithAlphabet, UsesTheGivenAlphabet)
{
    const char common[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const unsigned char data[] = {0xFB, 0xEF, 0xBE};
    char buffer[5];
    ASSERT_EQ(Base64EncodeWithAlphabet(data, 3, buffer, sizeof buffer, common), 4);
    EXPECT_STREQ(buffer, "++++");
}

}  // namespace
