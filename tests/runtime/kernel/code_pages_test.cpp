#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

std::u16string ToWide(UINT codePage, const std::string& in)
{
    int n = MultiByteToWideChar(codePage, 0, in.data(), static_cast<int>(in.size()), nullptr, 0);
    std::u16string out(n, u'\0');
    if (n) {
        EXPECT_EQ(MultiByteToWideChar(codePage, 0, in.data(), static_cast<int>(in.size()), out.data(), n), n);
    }
    return out;
}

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

TEST(CodePages, AnsiIsWindows1252)
{
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(ToWide(CP_ACP, "A\x80\x9F\xE9\xFF"), std::u16string(u"A\u20AC\u0178\u00E9\u00FF"));
}

TEST(CodePages, EveryAnsiByteRoundTrips)
{
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    std::u16string wide = ToWide(CP_ACP, all);
    ASSERT_EQ(wide.size(), all.size());
    BOOL usedDefault = TRUE;
    EXPECT_EQ(ToNarrow(CP_ACP, wide, &usedDefault), all);
    EXPECT_FALSE(usedDefault);
}

TEST(CodePages, UndefinedAnsiBytesMapToC1Controls)
{
    EXPECT_EQ(ToWide(CP_ACP, "\x81\x8D\x8F\x90\x9D"), std::u16string(u"\u0081\u008D\u008F\u0090\u009D"));
}

TEST(CodePages, UnmappableCharactersTakeTheDefaultCharacter)
{
    BOOL usedDefault = FALSE;
    EXPECT_EQ(ToNarrow(CP_ACP, u"a\u0100b\u0080", &usedDefault), "a?b?");
    EXPECT_TRUE(usedDefault);
    // A surrogate pair is one character.
    EXPECT_EQ(ToNarrow(CP_ACP, u"\U0001F600"), "?");

    const char16_t text[] = u"x\u4E00";
    char out[8] = {};
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out, "*", &usedDefault), 3);
    EXPECT_STREQ(out, "x*");
}

TEST(CodePages, Utf8RoundTripsAllPlanes)
{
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
    EXPECT_EQ(ToWide(CP_UTF8, "\xE2\x82"), std::u16string(u"\uFFFD"));
    EXPECT_EQ(ToWide(CP_UTF8, "\xED\xA0\x80"), std::u16string(u"\uFFFD\uFFFD\uFFFD"));
    EXPECT_EQ(ToWide(CP_UTF8, "\xC0\xAF"), std::u16string(u"\uFFFD\uFFFD"));

    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\x80", 1, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(CodePages, MinusOneLengthCountsTheTerminator)
{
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
