// GUIDs to text and back.
#include "support/temporary_registry.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// The eight trailing bytes are printed in order but split after the second: FE DC forms the fourth
// group and BA to 10 the fifth.
const GUID kSample = {0x0123ABCD, 0x4567, 0x89EF, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}};
const char16_t kSampleText[] = u"{0123ABCD-4567-89EF-FEDC-BA9876543210}";

TEST(GuidText, StringFromGuid2WritesTheUpperCaseFormAndCountsItsTerminator)
{
    OLECHAR text[64];
    // 38 characters plus the terminator make 39. A buffer of exactly 39 is therefore enough, while
    // 38 gives 0 instead of a truncated text.
    ASSERT_EQ(StringFromGUID2(kSample, text, 64), 39);
    EXPECT_EQ(std::u16string(text), kSampleText);
    EXPECT_EQ(StringFromGUID2(kSample, text, 39), 39);
    EXPECT_EQ(StringFromGUID2(kSample, text, 38), 0);
    EXPECT_EQ(StringFromGUID2(kSample, nullptr, 64), 0);
}

TEST(GuidText, StringFromClsidHandsOutTaskMemory)
{
    LPOLESTR text = nullptr;
    ASSERT_EQ(StringFromCLSID(kSample, &text), S_OK);
    EXPECT_EQ(std::u16string(text), kSampleText);
    // The caller owns the text and has to give it back to the task allocator.
    CoTaskMemFree(text);
}

TEST(GuidText, TextRoundTripsInEitherCase)
{
    CLSID parsed{};
    ASSERT_EQ(CLSIDFromString(kSampleText, &parsed), S_OK);
    EXPECT_TRUE(IsEqualGUID(parsed, kSample));
    ASSERT_EQ(CLSIDFromString(u"{0123abcd-4567-89ef-fedc-ba9876543210}", &parsed), S_OK);
    EXPECT_TRUE(IsEqualGUID(parsed, kSample));
    IID iid{};
    ASSERT_EQ(IIDFromString(kSampleText, &iid), S_OK);
    EXPECT_TRUE(IsEqualGUID(iid, kSample));
}

TEST(GuidText, NullTextStandsForTheNullGuid)
{
    // Starts as a non-zero GUID so that the comparison proves the output was written.
    CLSID parsed = kSample;
    EXPECT_EQ(CLSIDFromString(nullptr, &parsed), S_OK);
    EXPECT_TRUE(IsEqualGUID(parsed, GUID_NULL));
    IID iid = kSample;
    EXPECT_EQ(IIDFromString(nullptr, &iid), S_OK);
    EXPECT_TRUE(IsEqualGUID(iid, IID_NULL));
}

// Text that is not in braces is also tried as a ProgID, so these tests get a
// registry of their own.
class BadGuidText : public ::testing::TestWithParam<const char16_t*> {
protected:
    qiv::test::TemporaryRegistry m_registry;
};

// The same text gives a different error from each function, so a shared parser must leave the
// choice of code to its caller.
TEST_P(BadGuidText, IsRefusedAsClassAndInterfaceText)
{
    CLSID parsed{};
    EXPECT_EQ(CLSIDFromString(GetParam(), &parsed), CO_E_CLASSSTRING);
    IID iid{};
    EXPECT_EQ(IIDFromString(GetParam(), &iid), CO_E_IIDSTRING);
}

// Each text is the sample with one defect. Several keep the right length of 38, such as the moved
// hyphen, the sign and the letter G, so a length check alone would let them through; the parser
// has to check each position.
INSTANTIATE_TEST_SUITE_P(Cases, BadGuidText,
                         ::testing::Values(u"{0123ABCD-4567-89EF-FEDC-BA987654321}",    // a digit short
                                           u"{0123ABCD-4567-89EF-FEDC-BA98765432100}",  // a digit long
                                           u"{0123ABCD-4567-89EF-FEDC-BA9876543210",    // no closing brace
                                           u"{0123ABCD-4567-89EF-FEDC-BA9876543210}x",  // text after it
                                           u"{0123ABCG-4567-89EF-FEDC-BA9876543210}",   // not a digit
                                           u"{0123ABCD-4567-89EFFEDC-BA9876543210}",    // hyphen missing
                                           u"{0123ABCD-4567-89EF-FE-DCBA9876543210}",   // hyphen moved
                                           u"{+123ABCD-4567-89EF-FEDC-BA9876543210}",   // sign
                                           u"0123ABCD-4567-89EF-FEDC-BA9876543210"));   // no braces

}  // namespace
