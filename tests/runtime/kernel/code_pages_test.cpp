/*
 * Checks the conversions between code pages and UTF-16, and how the process's ANSI code page is
 * chosen. ToWide and ToNarrow wrap the two Windows conversion calls for whole strings, and the
 * mapping and round-trip tests go through them. Tests about lengths, buffers and refused arguments
 * call the functions directly, because the raw return value and last error are what they check.
 * The tests that name Windows-1252 or UTF-8 give the same result under either ANSI code page, and
 * those that pass CP_ACP use plain ASCII or compare with what GetACP names.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "kernel/locale_code_page.h"
#include "support/code_page.h"

using qiv::test::kWindows1252;

namespace {

// Asks for the length first, then converts into a string of just that size. The length is passed
// explicitly, so no terminator ends up in the result. Empty input and a refused call both give 0
// and so an empty string.
std::u16string ToWide(UINT codePage, const std::string& in)
{
    int n = MultiByteToWideChar(codePage, 0, in.data(), static_cast<int>(in.size()), nullptr, 0);
    std::u16string out(n, u'\0');
    if (n) {
        EXPECT_EQ(MultiByteToWideChar(codePage, 0, in.data(), static_cast<int>(in.size()), out.data(), n), n);
    }
    return out;
}

// Works in the same two steps as ToWide. usedDefault must stay null for CP_UTF8, where the call
// refuses it, as InvalidArguments checks.
std::string ToNarrow(UINT codePage, const std::u16string& in, BOOL* usedDefault = nullptr)
{
    int n = WideCharToMultiByte(codePage, 0, in.data(), static_cast<int>(in.size()), nullptr, 0, nullptr, usedDefault);
    std::string out(n, '\0');
    if (n) {
        EXPECT_EQ(WideCharToMultiByte(codePage, 0, in.data(), static_cast<int>(in.size()), out.data(), n, nullptr,
                                      usedDefault),
                  n);
    }
    return out;
}

TEST(CodePages, Windows1252MapsItsHighBytes)
{
    // 0x80 and 0x9F are where Windows-1252 departs from Latin-1; 0xE9 and 0xFF keep their value as
    // the code point.
    EXPECT_EQ(ToWide(kWindows1252, "A\x80\x9F\xE9\xFF"), std::u16string(u"A\u20AC\u0178\u00E9\u00FF"));
}

// The ANSI code page is the one the locale names, as the C library reads the
// locale's variables: the first one set wins, and only its character set
// counts. The override wins over all of them.
TEST(CodePages, TheLocaleChoosesTheAnsiCodePage)
{
    using standin::kernel::LocaleSettings;
    // The settings are given in order of precedence: the override, LC_ALL, LC_CTYPE, LANG. A null
    // entry is a variable that is not set.
    struct Case {
        const char* name;
        LocaleSettings settings;
        UINT expected;
    };
    // The character set is what stands between the dot and any @ modifier, and it must match as a
    // whole. So sr_RS.UTF-8@latin gives UTF-8, while en_US.UTF-80 and en_US@UTF-8 fall back to
    // Windows-1252.
    const Case cases[] = {
        {"nothing set", {}, kWindows1252},
        {"the C locale", {nullptr, "C", nullptr, nullptr}, kWindows1252},
        {"POSIX", {nullptr, nullptr, nullptr, "POSIX"}, kWindows1252},
        {"LANG in UTF-8", {nullptr, nullptr, nullptr, "en_US.UTF-8"}, CP_UTF8},
        {"utf8 spelled short", {nullptr, nullptr, nullptr, "de_DE.utf8"}, CP_UTF8},
        {"with a modifier", {nullptr, nullptr, nullptr, "sr_RS.UTF-8@latin"}, CP_UTF8},
        {"C.UTF-8", {nullptr, nullptr, "C.UTF-8", nullptr}, CP_UTF8},
        {"a single-byte character set", {nullptr, nullptr, nullptr, "de_DE.ISO-8859-1"}, kWindows1252},
        {"no character set named", {nullptr, nullptr, nullptr, "en_US"}, kWindows1252},
        {"a longer name that starts alike", {nullptr, nullptr, nullptr, "en_US.UTF-80"}, kWindows1252},
        {"UTF-8 only as the modifier", {nullptr, nullptr, nullptr, "en_US@UTF-8"}, kWindows1252},
        {"LC_ALL over LANG", {nullptr, "C", nullptr, "en_US.UTF-8"}, kWindows1252},
        {"LC_ALL over LC_CTYPE", {nullptr, "en_US.UTF-8", "C", nullptr}, CP_UTF8},
        {"LC_CTYPE over LANG", {nullptr, nullptr, "C", "en_US.UTF-8"}, kWindows1252},
        {"an empty LC_ALL is not set", {nullptr, "", nullptr, "en_US.UTF-8"}, CP_UTF8},
        {"the override to UTF-8", {"65001", "C", nullptr, nullptr}, CP_UTF8},
        {"the override to Windows-1252", {"1252", nullptr, nullptr, "en_US.UTF-8"}, kWindows1252},
        {"an override of another code page is ignored", {"437", nullptr, nullptr, "en_US.UTF-8"}, CP_UTF8},
        {"an override that is no number is ignored", {"utf8", nullptr, nullptr, nullptr}, kWindows1252},
    };
    for (const Case& c : cases) EXPECT_EQ(standin::kernel::CodePageOfLocale(c.settings), c.expected) << c.name;
}

// CP_ACP converts as the code page GetACP names does, in the process's
// code page whichever it is.
TEST(CodePages, AnsiConvertsAsTheCodePageGetAcpNames)
{
    const UINT acp = GetACP();
    ASSERT_TRUE(acp == kWindows1252 || acp == CP_UTF8) << acp;
    EXPECT_EQ(acp, standin::kernel::CodePageOfLocale(standin::kernel::LocaleSettingsOfEnvironment()));
    // Chosen to come out differently in the two code pages. Windows-1252 makes seven characters of
    // the seven bytes; UTF-8 makes four, the lone 0x80 becoming U+FFFD.
    const std::string bytes = "a\xC3\xA9\x80\xE4\xB8\x80";
    EXPECT_EQ(ToWide(CP_ACP, bytes), ToWide(acp, bytes));
    EXPECT_EQ(ToWide(CP_THREAD_ACP, bytes), ToWide(acp, bytes));
    // Again the code pages differ: Windows-1252 gives four bytes, the last a question mark, and
    // UTF-8 gives nine.
    const std::u16string wide = u"a\u00E9\u20AC\u4E00";
    EXPECT_EQ(ToNarrow(CP_ACP, wide), ToNarrow(acp, wide));
}

TEST(CodePages, EveryAnsiByteRoundTrips)
{
    std::string all;
    // Zero is left out; the other 255 byte values are covered, the five undefined ones included.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    std::u16string wide = ToWide(kWindows1252, all);
    ASSERT_EQ(wide.size(), all.size());
    // Starts as TRUE so that the call has to clear it.
    BOOL usedDefault = TRUE;
    EXPECT_EQ(ToNarrow(kWindows1252, wide, &usedDefault), all);
    EXPECT_FALSE(usedDefault);
}

TEST(CodePages, UndefinedAnsiBytesMapToC1Controls)
{
    // Windows-1252 assigns no character to these five bytes. Mapping each to the control of the
    // same value keeps the round trip above lossless.
    EXPECT_EQ(ToWide(kWindows1252, "\x81\x8D\x8F\x90\x9D"), std::u16string(u"\u0081\u008D\u008F\u0090\u009D"));
}

TEST(CodePages, UnmappableCharactersTakeTheDefaultCharacter)
{
    BOOL usedDefault = FALSE;
    // U+0100 is not replaced by a plain A, and U+0080 has no byte because 0x80 already stands for
    // the euro sign.
    EXPECT_EQ(ToNarrow(kWindows1252, u"a\u0100b\u0080", &usedDefault), "a?b?");
    EXPECT_TRUE(usedDefault);
    // A surrogate pair is one character.
    EXPECT_EQ(ToNarrow(kWindows1252, u"\U0001F600"), "?");

    const char16_t text[] = u"x\u4E00";
    char out[8] = {};
    // Length -1 includes the terminator, so the result is 3: x, the caller's own default character
    // and the null.
    EXPECT_EQ(WideCharToMultiByte(kWindows1252, 0, text, -1, out, sizeof out, "*", &usedDefault), 3);
    EXPECT_STREQ(out, "x*");
}

TEST(CodePages, Utf8RoundTripsAllPlanes)
{
    // One character each of one, two, three and four UTF-8 bytes, ten in all. The last is a
    // surrogate pair in UTF-16.
    std::u16string wide = u"a\u00E9\u20AC\U0001F600";
    std::string utf8 = ToNarrow(CP_UTF8, wide);
    EXPECT_EQ(utf8, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(ToWide(CP_UTF8, utf8), wide);
}

TEST(CodePages, IllFormedUtf8)
{
    // Lone continuation, truncated sequence, encoded surrogate, overlong form.
    EXPECT_EQ(ToWide(CP_UTF8,
                     "a\x80"
                     "b"),
              std::u16string(u"a\uFFFDb"));
    // A sequence that is cut short but valid so far becomes a single replacement character.
    EXPECT_EQ(ToWide(CP_UTF8, "\xE2\x82"), std::u16string(u"\uFFFD"));
    // 0xED may not be followed by 0xA0, so no two of these bytes belong together and each is
    // replaced by itself. The same goes for 0xC0, which can never start a sequence.
    EXPECT_EQ(ToWide(CP_UTF8, "\xED\xA0\x80"), std::u16string(u"\uFFFD\uFFFD\uFFFD"));
    EXPECT_EQ(ToWide(CP_UTF8, "\xC0\xAF"), std::u16string(u"\uFFFD\uFFFD"));

    // With MB_ERR_INVALID_CHARS the same kind of input fails instead of being replaced. Clearing
    // the error first shows that this call set it.
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\x80", 1, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(CodePages, MinusOneLengthCountsTheTerminator)
{
    // Three letters and the null make 4; below, two bytes for U+00E9 and the null make 3.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00E9", -1, nullptr, 0, nullptr, nullptr), 3);
    WCHAR out[4];
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, out, 4), 4);
    EXPECT_EQ(std::u16string(out), u"abc");
}

TEST(CodePages, ShortBufferFailsWithInsufficientBuffer)
{
    WCHAR wide[2];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, wide, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    // The euro sign needs three bytes and the call is told of two. The answer is 0, not the size
    // of a partial conversion.
    char narrow[3];
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u20AC", 1, narrow, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(CodePages, InvalidArguments)
{
    struct Case {
        const char* name;
        int result;
    };
    WCHAR wide[4];
    char narrow[4];
    BOOL used;
    // The calls run while the table is being built and just their results are kept, so the loop
    // below merely compares each with 0.
    const Case cases[] = {
        {"null input", MultiByteToWideChar(CP_ACP, 0, nullptr, 3, wide, 4)},
        {"zero length", MultiByteToWideChar(CP_ACP, 0, "a", 0, wide, 4)},
        {"null output with size", MultiByteToWideChar(CP_ACP, 0, "a", 1, nullptr, 4)},
        {"unknown code page", MultiByteToWideChar(437, 0, "a", 1, wide, 4)},
        {"default char with UTF-8", WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, 4, nullptr, &used)},
        {"negative length", WideCharToMultiByte(CP_ACP, 0, u"a", -2, narrow, 4, nullptr, nullptr)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, 0) << c.name;
}

}  // namespace
