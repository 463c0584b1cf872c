#include <gtest/gtest.h>

#include <comkit/ascii_case.h>

#include <string>
#include <string_view>

namespace comkit::test {
namespace {

TEST(AsciiCase, FoldsTheTwentySixLettersOnly)
{
    for (int c = 0; c < 256; ++c) {
        const char expected = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : static_cast<char>(c);
        EXPECT_EQ(FoldAsciiCase(static_cast<char>(c)), expected) << c;
        EXPECT_EQ(FoldAsciiCase(static_cast<char16_t>(c)), static_cast<char16_t>(static_cast<unsigned char>(expected)))
            << c;
    }
    // A UTF-16 unit whose low byte is a capital letter is no letter.
    EXPECT_EQ(FoldAsciiCase(char16_t{0x0141}), char16_t{0x0141});
}

TEST(AsciiCase, CompareTextsIgnoringOnlyAsciiCase)
{
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } const cases[] = {
        {"InprocServer32", "inprocserver32", true},
        {"CLSID", "clsid", true},
        {"", "", true},
        {"abc", "abcd", false},
        {"abcd", "abc", false},
        // The neighbours of the letter ranges are not letters.
        {"@[`{", "`{@[", false},
        {"A@", "a`", false},
        // Letters beyond ASCII keep their case: É is not é.
        {"\xC9t\xE9", "\xE9t\xE9", false},
        {"\xC9T\xE9", "\xC9t\xE9", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EqualIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(EqualIgnoringAsciiCase(std::string(c.b), c.a), c.equal) << c.b << " / " << c.a;
    }
}

TEST(AsciiCase, CompareWideTextWithNarrowUnitByUnit)
{
    EXPECT_TRUE(EqualIgnoringAsciiCase(std::u16string_view(u"FILE:"), std::string_view("file:")));
    EXPECT_TRUE(EqualIgnoringAsciiCase(std::u16string_view(u"Inf"), std::string_view("INF")));
    EXPECT_FALSE(EqualIgnoringAsciiCase(std::u16string_view(u"Infinity"), std::string_view("INF")));
    // The narrow byte 0xE9 is the unit 0x00E9, not the sign-extended 0xFFE9.
    EXPECT_TRUE(EqualIgnoringAsciiCase(std::u16string_view(u"\u00E9"), std::string_view("\xE9")));
    EXPECT_FALSE(EqualIgnoringAsciiCase(std::u16string_view(u"\uFFE9"), std::string_view("\xE9")));
    EXPECT_FALSE(EqualIgnoringAsciiCase(std::u16string_view(u"\u0141"), std::string_view("A")));
}

}  // namespace
}  // namespace comkit::test
