/*
 * These tests pin down how the Base64 decoder turns text into bytes and when it returns -1
 * instead. One table drives the texts that decode and a second one the texts that fail, and each
 * text is tried both with a buffer and with a null buffer, which asks only for the count. Single
 * tests then cover what the tables can't show: leftover bits, the spare byte of a padded group,
 * bytes kept after a failure, and alphabets passed in by the caller.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding/base64.h"

namespace {

using qiv::Base64Decode;
using qiv::Base64DecodeWithAlphabet;

// Buffers are filled with this value first, so a byte that still holds it was not written. No
// expected byte in the table equals it.
constexpr unsigned char kUntouched = 0xAA;

struct DecodeCase {
    const char* name;
    std::string text;
    std::vector<unsigned char> bytes;
    // Smallest capacity that succeeds, which is not always the decoded length. A padded group
    // needs one byte more: "YQ==" gives 1 byte but needs 2, while "YWJj" gives 3 and needs 3.
    uint32_t capacityNeeded;
};

std::ostream& operator<<(std::ostream& os, const DecodeCase& c) { return os << c.name; }

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, DecodesAtTheExactCapacityAndFailsOneBelow)
{
    const DecodeCase& c = GetParam();
    // The two extra bytes keep buffer[capacityNeeded] a valid element to check, even for the empty
    // text with capacity 0.
    std::vector<unsigned char> buffer(c.capacityNeeded + 2, kUntouched);
    ASSERT_EQ(Base64Decode(c.text.c_str(), buffer.data(), c.capacityNeeded), static_cast<int32_t>(c.bytes.size()));
    EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + c.bytes.size()), c.bytes);
    EXPECT_EQ(buffer[c.capacityNeeded], kUntouched) << "wrote at the capacity";

    EXPECT_EQ(Base64Decode(c.text.c_str(), nullptr, 0), static_cast<int32_t>(c.bytes.size())) << "counting pass";
    if (c.capacityNeeded > 0) {
        // The decoder is told of one byte less than needed, so index capacityNeeded - 1 is the
        // first byte outside its range.
        std::vector<unsigned char> small(c.capacityNeeded + 1, kUntouched);
        EXPECT_EQ(Base64Decode(c.text.c_str(), small.data(), c.capacityNeeded - 1), -1);
        EXPECT_EQ(small[c.capacityNeeded - 1], kUntouched) << "wrote at the capacity";
    }
}

// Values 62 and 63 are "-" and "/" here. "----" is 111110 four times, which regroups to 0xFB 0xEF
// 0xBE; "//79" is 63, 63, 59, 61, which gives 0xFF 0xFE 0xFD.
INSTANTIATE_TEST_SUITE_P(
    Examples, DecodeTable,
    ::testing::Values(DecodeCase{"whole_group", "YWJj", {0x61, 0x62, 0x63}, 3},
                      DecodeCase{"two_pads", "YQ==", {0x61}, 2}, DecodeCase{"one_pad", "YWI=", {0x61, 0x62}, 3},
                      DecodeCase{"two_groups", "YWJjZA==", {0x61, 0x62, 0x63, 0x64}, 5},
                      DecodeCase{"whitespace_around_data", " \tY\nW \r\vJ\fj\n ", {0x61, 0x62, 0x63}, 3},
                      DecodeCase{"whitespace_around_pads", "YQ= =\n", {0x61}, 2},
                      DecodeCase{"whitespace_before_pad", "YQ \t==", {0x61}, 2},
                      DecodeCase{"value_62", "----", {0xFB, 0xEF, 0xBE}, 3},
                      DecodeCase{"value_63", "//79", {0xFF, 0xFE, 0xFD}, 3},
                      DecodeCase{"zero_bytes", "AAAA", {0, 0, 0}, 3}, DecodeCase{"empty", "", {}, 0},
                      DecodeCase{"whitespace_only", " \t\r\n\v\f", {}, 0}),
    [](const ::testing::TestParamInfo<DecodeCase>& param) { return std::string(param.param.name); });

struct BadText {
    const char* name;
    std::string text;
};

std::ostream& operator<<(std::ostream& os, const BadText& c) { return os << c.name; }

class DecodeRejects : public ::testing::TestWithParam<BadText> {};

TEST_P(DecodeRejects, WithABufferAndWhenCounting)
{
    // Far more room than any of the texts needs, so a -1 comes from the text and not from the
    // capacity.
    unsigned char buffer[64] = {};
    EXPECT_EQ(Base64Decode(GetParam().text.c_str(), buffer, sizeof buffer), -1);
    EXPECT_EQ(Base64Decode(GetParam().text.c_str(), nullptr, 0), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DecodeRejects,
    ::testing::Values(BadText{"short_group_two", "YQ"}, BadText{"short_group_three", "YWI"},
                      BadText{"short_group_one", "Y"}, BadText{"one_pad_of_two", "YQ="},
                      BadText{"one_pad_of_two_then_space", "YQ= \n"}, BadText{"pad_after_whole_group", "YWJj="},
                      BadText{"pad_alone", "="}, BadText{"pad_after_one_char", "Y==="}, BadText{"three_pads", "YQ==="},
                      BadText{"two_pads_after_three", "YWI=="}, BadText{"data_after_pads", "YQ==YQ=="},
                      BadText{"data_after_one_pad", "YWI=a"}, BadText{"letter_between_pads", "YQ=a="},
                      BadText{"common_plus", "YW+j"}, BadText{"high_byte", "YW\xE9j"},
                      BadText{"high_byte_after_pads", "YQ==\x80"}, BadText{"control_after_pads", "YQ==\x01"},
                      BadText{"control_in_data", "YW\x01Jj"}),
    [](const ::testing::TestParamInfo<BadText>& param) { return std::string(param.param.name); });

TEST(Base64Decode, NonZeroLeftoverBitsFailIntoABufferButCountWithout)
{
    unsigned char buffer[8] = {};
    // "R" is 17, or 010001, and its low four bits belong to no whole byte. With a buffer they are
    // seen as a non-zero spare byte; when counting nothing is stored, so the text still counts as
    // 1 byte. In "YWJ=" it is the low two bits of "J" (9, or 001001).
    EXPECT_EQ(Base64Decode("YR==", buffer, sizeof buffer), -1);
    EXPECT_EQ(Base64Decode("YR==", nullptr, 0), 1);
    EXPECT_EQ(Base64Decode("YWJ=", buffer, sizeof buffer), -1);
    EXPECT_EQ(Base64Decode("YWJ=", nullptr, 0), 2);
}

TEST(Base64Decode, PaddedGroupUsesOneSpareByteAndLeavesItZero)
{
    unsigned char buffer[3] = {kUntouched, kUntouched, kUntouched};
    // The second character completes byte 0 and puts its low four bits in byte 1, so a capacity of
    // 1 fails although the result is a single byte.
    EXPECT_EQ(Base64Decode("YQ==", buffer, 1), -1);
    EXPECT_EQ(Base64Decode("YQ==", buffer, 2), 1);
    EXPECT_EQ(buffer[0], 0x61);
    EXPECT_EQ(buffer[1], 0x00);
    EXPECT_EQ(buffer[2], kUntouched);
}

// A null buffer selects counting whatever the capacity says: 1 would be too small for the 4 bytes.
TEST(Base64Decode, CountingIgnoresTheCapacity) { EXPECT_EQ(Base64Decode("YWJjZA==", nullptr, 1), 4); }

TEST(Base64Decode, NullTextFails)
{
    unsigned char buffer[4];
    EXPECT_EQ(Base64Decode(nullptr, buffer, sizeof buffer), -1);
    EXPECT_EQ(Base64Decode(nullptr, nullptr, 0), -1);
}

TEST(Base64Decode, BytesWrittenBeforeAFailureStay)
{
    unsigned char buffer[8] = {};
    // The first group is stored before "!" is reached, and the failure does not undo it. Callers
    // must go by the result, not by the buffer.
    EXPECT_EQ(Base64Decode("YWJj!", buffer, sizeof buffer), -1);
    EXPECT_EQ(buffer[0], 0x61);
    EXPECT_EQ(buffer[2], 0x63);
}

TEST(Base64DecodeWithAlphabet, FindsValuesInTheGivenAlphabet)
{
    const char common[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    unsigned char buffer[3];
    ASSERT_EQ(Base64DecodeWithAlphabet("++++", buffer, sizeof buffer, common), 3);
    EXPECT_EQ(buffer[0], 0xFB);
    // "-" stands for 62 in the default alphabet but is absent from this one, so the lookup has to
    // use the argument.
    EXPECT_EQ(Base64DecodeWithAlphabet("----", buffer, sizeof buffer, common), -1);
    EXPECT_EQ(Base64DecodeWithAlphabet("YWJj", buffer, sizeof buffer, nullptr), -1);
}

TEST(Base64DecodeWithAlphabet, RepeatedCharacterTakesItsFirstValue)
{
    std::string alphabet = qiv::kBase64Alphabet;
    // This replaces "B". Taking the last match would read each "A" as 1 and give 0x04 0x10 0x41
    // instead of zeros.
    alphabet[1] = 'A';  // "A" at 0 and 1
    unsigned char buffer[3];
    ASSERT_EQ(Base64DecodeWithAlphabet("AAAA", buffer, sizeof buffer, alphabet.c_str()), 3);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 0);
    EXPECT_EQ(buffer[2], 0);
}

}  // namespace
