/*
 * Checks the memory layout and the ownership rules of automation strings: a byte count just before
 * the text, a zero terminator after it, and a null pointer that reads as an empty string. Strings
 * come from the SysAllocString family, may be replaced in place by the SysReAllocString calls, and
 * go back through SysFreeString. The last two tests use the runtime's diagnostics to count live
 * strings and to make allocations fail.
 */
#include <gtest/gtest.h>

#include <oleauto.h>
#include <standin/diagnostics.h>

#include <cstdint>
#include <cstring>
#include <string>
#include "support/live_objects.h"

namespace {

// Takes the length from the string's prefix, so embedded NULs are part of the result.
std::u16string Text(BSTR s) { return std::u16string(s, SysStringLen(s)); }

TEST(Bstr, LengthPrefixTextAndTerminator)
{
    BSTR s = SysAllocString(u"abc");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(SysStringByteLen(s), 6u);
    // The prefix counts bytes and leaves out the terminator: three units of two bytes give 6.
    UINT prefix;
    std::memcpy(&prefix, reinterpret_cast<char*>(s) - 4, sizeof prefix);
    EXPECT_EQ(prefix, 6u);
    EXPECT_EQ(s[3], u'\0');
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s) % 8, 0u);
    SysFreeString(s);
}

TEST(Bstr, EmbeddedNulsAreKept)
{
    const OLECHAR text[] = {u'a', u'\0', u'b', u'\0'};
    // Three of the four units are taken, so the NUL checked at index 3 is the terminator and not
    // part of the text.
    BSTR s = SysAllocStringLen(text, 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Text(s), std::u16string(u"a\0b", 3));
    EXPECT_EQ(s[3], u'\0');
    SysFreeString(s);
}

// The room is the caller's to fill; only the terminator is set.
TEST(Bstr, NullSourceGivesRoomWithATerminator)
{
    BSTR s = SysAllocStringLen(nullptr, 4);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 4u);
    EXPECT_EQ(s[4], u'\0');
    SysFreeString(s);
}

// A document's text: blocks this large are mapped in one go before they
// are written. Copied or left for the caller, the whole of it is the
// string's, its text as given and its terminator and padding zero.
TEST(Bstr, LargeStringsHoldTheirWholeText)
{
    constexpr size_t kMegabyte = size_t(1) << 20;
    struct Case {
        size_t byteLength;
        bool copied;
    };
    const Case cases[] = {
        {32 * kMegabyte - 16, true},  // a block of exactly 32 MB
        {32 * kMegabyte - 18, false},
        {32 * kMegabyte + 1, true},  // odd: a whole terminator after the last byte
        {48 * kMegabyte + 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byteLength);
        std::string source(c.byteLength, '\0');
        // The pattern repeats every 23 bytes, which does not divide a page: 4096 leaves a
        // remainder of 2, so a page copied to the wrong place would show.
        for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>('a' + i % 23);
        BSTR s = SysAllocStringByteLen(c.copied ? source.data() : nullptr, static_cast<UINT>(c.byteLength));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s) % 8, 0u);
        ASSERT_EQ(SysStringByteLen(s), c.byteLength);
        char* bytes = reinterpret_cast<char*>(s);
        if (!c.copied) std::memcpy(bytes, source.data(), source.size());
        EXPECT_EQ(std::memcmp(bytes, source.data(), source.size()), 0);
        // Rounds an odd length up to a whole unit. For 33554433 bytes the terminator starts at
        // 33554434, and the loop checks three zeros: one byte of padding and two of terminator.
        const size_t terminatorAt = (c.byteLength + 1) / 2 * 2;
        for (size_t i = c.byteLength; i < terminatorAt + 2; ++i) EXPECT_EQ(bytes[i], 0) << "byte " << i;
        SysFreeString(s);
    }
}

TEST(Bstr, EmptyAndNull)
{
    // A null source gives null, while an empty text gives a real string that must be freed; both
    // have length 0.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);
    BSTR empty = SysAllocString(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);
}

TEST(Bstr, ByteLengthMayBeOdd)
{
    BSTR s = SysAllocStringByteLen("abc", 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringByteLen(s), 3u);
    // The length in units rounds down: 3 / 2 is 1, and the odd byte is seen only through the byte
    // length.
    EXPECT_EQ(SysStringLen(s), 1u);
    const char* bytes = reinterpret_cast<const char*>(s);
    EXPECT_EQ(std::string(bytes, 3), "abc");
    EXPECT_EQ(bytes[3], '\0');
    EXPECT_EQ(bytes[4], '\0');
    SysFreeString(s);
}

TEST(Bstr, ReAllocReplacesAndMayReadFromTheOldText)
{
    BSTR s = SysAllocString(u"hello world");
    // The source lies inside the string being replaced, so its text has to be read before the old
    // block is given up.
    ASSERT_TRUE(SysReAllocString(&s, s + 6));
    EXPECT_EQ(Text(s), u"world");
    ASSERT_TRUE(SysReAllocStringLen(&s, s, 3));
    EXPECT_EQ(Text(s), u"wor");
    // With no source the old text stays, and here the added units read as zero.
    ASSERT_TRUE(SysReAllocStringLen(&s, nullptr, 5));
    EXPECT_EQ(Text(s), std::u16string(u"wor\0\0", 5));
    // A null source frees the old string, leaves null in its place and still counts as success.
    ASSERT_TRUE(SysReAllocString(&s, nullptr));
    EXPECT_EQ(s, nullptr);
}

TEST(Bstr, LiveCountFollowsAllocations)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    // Compared as a difference, so strings that are already alive do not matter. The zero-length
    // one counts as well.
    LONG before = StandinLiveObjects(STANDIN_OBJECT_BSTR);
    BSTR a = SysAllocString(u"x");
    BSTR b = SysAllocStringLen(nullptr, 0);
    EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_BSTR), before + 2);
    SysFreeString(a);
    SysFreeString(b);
    EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_BSTR), before);
}

TEST(Bstr, AllocationFaultGivesNullAndKeepsTheOldString)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    // With FALSE the fault strikes once, so the next allocation succeeds; with TRUE below it goes
    // on and fails two calls in a row.
    StandinArmFault(STANDIN_FAULT_ALLOCATION, 1, FALSE);
    EXPECT_EQ(SysAllocString(u"x"), nullptr);
    EXPECT_EQ(StandinFaultsInjected(STANDIN_FAULT_ALLOCATION), 1);

    BSTR s = SysAllocString(u"keep");
    StandinArmFault(STANDIN_FAULT_ALLOCATION, 1, TRUE);
    // The caller's pointer still holds the old string after the failure, which is why it can be
    // read and freed below.
    EXPECT_FALSE(SysReAllocString(&s, u"other"));
    EXPECT_EQ(SysAllocStringByteLen("ab", 2), nullptr);
    StandinDisarmAllFaults();
    EXPECT_EQ(Text(s), u"keep");
    SysFreeString(s);
}

}  // namespace
