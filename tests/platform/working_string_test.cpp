// The conversions between the working string and automation strings, with
// the vector paths of the ASCII shortcuts at every length and position
// around their chunks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/working_string.h"
#include "support/code_page.h"

namespace qiv {
namespace {

using test::Ansi;
using test::IsUtf8CodePage;

// Lengths that reach below, across and past two chunks of sixteen units.
constexpr size_t kLongestShort = 40;
// Past the size from which widening streams its stores.
constexpr size_t kStreamingLength = (size_t(1) << 20) + 37;

std::u16string AsciiText(size_t length)
{
    std::u16string text(length, u'\0');
    for (size_t i = 0; i < length; ++i) text[i] = char16_t('a' + i % 26);
    return text;
}

TEST(NarrowAsciiPrefix, StopsAtTheFirstUnitThatIsNotPlainAscii)
{
    const char16_t stoppers[] = {u'\0', 0x80, 0xE9, 0x100, 0xFF41};
    for (size_t length = 0; length <= kLongestShort; ++length) {
        const std::u16string text = AsciiText(length);
        std::string narrow(length, '\0');
        ASSERT_EQ(NarrowAsciiPrefix(text.data(), length, narrow.data()), length);
        EXPECT_EQ(narrow, std::string(text.begin(), text.end()));
        for (size_t at = 0; at < length; ++at) {
            for (char16_t stopper : stoppers) {
                std::u16string stopped = text;
                stopped[at] = stopper;
                std::string out(length, '\0');
                ASSERT_EQ(NarrowAsciiPrefix(stopped.data(), length, out.data()), at)
                    << "length " << length << ", unit " << unsigned(stopper) << " at " << at;
                EXPECT_EQ(out.substr(0, at), narrow.substr(0, at));
            }
        }
    }
}

TEST(WidenIfAscii, TellsAsciiFromAsciiWithNulFromOther)
{
    for (size_t length = 0; length <= kLongestShort; ++length) {
        std::string bytes(length, '\0');
        for (size_t i = 0; i < length; ++i) bytes[i] = char('A' + i % 26);
        std::u16string wide(length, u'\0');
        ASSERT_EQ(WidenIfAscii(bytes.data(), length, wide.data()), NarrowBytes::Ascii);
        EXPECT_EQ(wide, std::u16string(bytes.begin(), bytes.end()));
        for (size_t at = 0; at < length; ++at) {
            std::string withNul = bytes;
            withNul[at] = '\0';
            ASSERT_EQ(WidenIfAscii(withNul.data(), length, wide.data()), NarrowBytes::AsciiWithNul) << at;
            EXPECT_EQ(wide, std::u16string(withNul.begin(), withNul.end()));
            for (char high : {'\x80', '\xE9', '\xFF'}) {
                std::string other = bytes;
                other[at] = high;
                EXPECT_EQ(WidenIfAscii(other.data(), length, wide.data()), NarrowBytes::Other) << at;
                if (length - 1 - at == at) continue;
                other[length - 1 - at] = '\0';  // a NUL as well does not make it ASCII
                EXPECT_EQ(WidenIfAscii(other.data(), length, wide.data()), NarrowBytes::Other) << at;
            }
        }
    }
}

TEST(WidenIfAscii, StreamsLongTextsToAnyAlignment)
{
    std::string bytes(kStreamingLength, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(' ' + i % 95);
    // One unit more than the text, so the target can start off its alignment.
    std::vector<char16_t> buffer(kStreamingLength + 8);
    for (size_t shift = 0; shift < 8; ++shift) {
        char16_t* wide = buffer.data() + shift;
        ASSERT_EQ(WidenIfAscii(bytes.data(), bytes.size(), wide), NarrowBytes::Ascii) << shift;
        EXPECT_EQ(std::u16string(wide, bytes.size()), std::u16string(bytes.begin(), bytes.end())) << shift;
    }
    // Where the first aligned store starts, in the chunks, and in the tail.
    const size_t places[] = {0, 3, 4096, kStreamingLength - 20, kStreamingLength - 1};
    for (size_t at : places) {
        std::string withNul = bytes;
        withNul[at] = '\0';
        EXPECT_EQ(WidenIfAscii(withNul.data(), withNul.size(), buffer.data() + 1), NarrowBytes::AsciiWithNul) << at;
        std::string other = bytes;
        other[at] = '\x85';
        EXPECT_EQ(WidenIfAscii(other.data(), other.size(), buffer.data() + 1), NarrowBytes::Other) << at;
    }
}

TEST(WorkingString, FromAutomationStrings)
{
    struct Case {
        const char16_t* text;
        size_t length;
        std::string expected;
    };
    const Case cases[] = {
        {u"", 0, ""},
        {u"plain", 5, "plain"},
        {u"ends\0here", 9, "ends"},  // at the first NUL
        {u"caf\u00E9 au lait", 12,
         IsUtf8CodePage() ? "caf\xC3\xA9 au lait" : "caf\xE9 au lait"},  // through the code page
        {u"\u00E9t\u00E9\0later", 9, Ansi(u"\u00E9t\u00E9")},
        // Not in Windows-1252: its default character there.
        {u"\u4E2D", 1, IsUtf8CodePage() ? "\xE4\xB8\xAD" : "?"},
    };
    for (const Case& c : cases) {
        Bstr text = Bstr::CopyNoThrow(c.text, UINT(c.length));
        ASSERT_FALSE(text.IsNull());
        EXPECT_EQ(ToWorkingString(text.Get()), c.expected);
    }
    EXPECT_EQ(ToWorkingString(nullptr), "");
}

TEST(WorkingString, ToAutomationStrings)
{
    struct Case {
        std::string text;
        std::u16string expected;
    };
    const Case cases[] = {
        {"", u""},
        {"plain", u"plain"},
        {std::string("nul\0kept", 8), std::u16string(u"nul\0kept", 8)},
        {Ansi(u"caf\u00E9"), u"caf\u00E9"},
        {Ansi(u"\u20AC euro"), u"\u20AC euro"},
        // A byte that is no character in UTF-8.
        {"\xFF", IsUtf8CodePage() ? u"\uFFFD" : u"\u00FF"},
    };
    for (const Case& c : cases) {
        Bstr text = ToBstr(c.text);
        ASSERT_FALSE(text.IsNull());  // even for the empty text
        EXPECT_EQ(std::u16string(text.Get(), text.Length()), c.expected);
    }
}

TEST(WorkingString, ToUtf8)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {Ansi(u"caf\u00E9"), "caf\xC3\xA9"},
        {Ansi(u"\u20AC euro"), "\xE2\x82\xAC euro"},
    };
    for (const Case& c : cases) EXPECT_EQ(WorkingStringToUtf8(c.text), c.expected) << c.text;
}

// Narrow text as the document component saves it, NULs and all: a string
// of one unit a byte, whose text ends where the decoding ended.
TEST(WidenNarrowText, DecodesEveryByteAndTellsWhatTheyWere)
{
    struct Case {
        std::string bytes;
        NarrowBytes kind;
        std::u16string text;
    };
    const Case cases[] = {
        {"plain", NarrowBytes::Ascii, u"plain"},
        {std::string("nul\0kept", 8), NarrowBytes::AsciiWithNul, std::u16string(u"nul\0kept", 8)},
        {Ansi(u"caf\u00E9"), NarrowBytes::Other, u"caf\u00E9"},
        {Ansi(u"\u20AC euro"), NarrowBytes::Other, u"\u20AC euro"},
    };
    for (const Case& c : cases) {
        Bstr wide;
        NarrowBytes kind = NarrowBytes::Ascii;
        ASSERT_EQ(WidenNarrowText(c.bytes.data(), c.bytes.size(), wide, kind), S_OK) << c.bytes;
        EXPECT_EQ(kind, c.kind) << c.bytes;
        EXPECT_EQ(wide.Length(), c.bytes.size()) << c.bytes;
        EXPECT_EQ(std::u16string(wide.Get(), c.text.size()), c.text) << c.bytes;
        EXPECT_EQ(wide.Get()[c.text.size()], u'\0') << c.bytes;
    }
}

TEST(WidenNarrowText, NothingDecodedIsAFailure)
{
    Bstr wide;
    NarrowBytes kind = NarrowBytes::Ascii;
    EXPECT_EQ(WidenNarrowText("", 0, wide, kind), E_FAIL);
    EXPECT_EQ(WidenNarrowText(nullptr, 4, wide, kind), E_FAIL);
    EXPECT_TRUE(wide.IsNull());
    EXPECT_EQ(kind, NarrowBytes::Other);
}

}  // namespace
}  // namespace qiv
