/*
 * Checks how string values are stored and read back through one object's SetString and GetString.
 * A value with a byte outside printable ASCII is kept as base64 under an ENCODED="YES" attribute,
 * and other values are kept as they are. The fixture makes a new object for each test; its helpers
 * write and read through the public methods, while others look at the stored text and the
 * attribute directly, so a test can tell what is stored from what is answered. The table covers
 * single values, and the later tests cover markers that outlive, contradict or lack their text.
 */
#include <gtest/gtest.h>

#include <string>

#include "paths_tree_outline.h"

namespace qiv::test {
namespace {

class StringValueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_object = MakeQivXml();
        ASSERT_TRUE(m_object);
    }
    // A nullptr argument picks this overload, because a pointer conversion ranks above building a
    // std::string; that is how the null value is tested.
    HRESULT Set(const std::string& path, BSTR value) { return m_object->SetString(MakeBstr(path).Get(), value); }
    // The temporary string lives until the end of the full expression, so the pointer stays valid
    // for the whole call.
    HRESULT Set(const std::string& path, const std::string& value) { return Set(path, MakeBstr(value).Get()); }
    // GetString's status and text; "<null>" when it hands out no string.
    std::pair<HRESULT, std::string> Get(const std::string& path)
    {
        Bstr value;
        const HRESULT status = m_object->GetString(MakeBstr(path).Get(), value.Put());
        // Null and empty strings are kept apart here, since some tests demand one and forbid the
        // other.
        return {status, value.IsNull() ? std::string("<null>") : ToWorkingString(value.Get())};
    }
    std::string StoredText(const std::string& path)
    {
        // Reads the element's text past GetString, so base64 shows up undecoded.
        std::string text;
        EXPECT_TRUE(SUCCEEDED(Inner(m_object.Get())->ReadElementText(Resolve(m_object.Get(), path).Get(), text)));
        return text;
    }
    std::string Marker(const std::string& path) { return AttributeOf(Resolve(m_object.Get(), path).Get(), "ENCODED"); }
    // Puts a marker on an element without touching its text, which makes pairs that SetString
    // itself would not write.
    void MarkEncoded(const std::string& path, const char* value)
    {
        // Detach gives up the string, so the variant becomes its one owner.
        Variant marker = Variant::FromBstr(ToBstr(value).Detach());
        ASSERT_EQ(Resolve(m_object.Get(), path)->setAttribute(MakeBstr(std::string("ENCODED")).Get(), *marker), S_OK);
    }

    ComPtr<IQivXml2> m_object;
};

struct StringCase {
    const char* name;
    std::string value;  // working string
    const char* stored;
    bool encoded;
};

std::ostream& operator<<(std::ostream& os, const StringCase& c) { return os << c.name; }

// The fixture already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class StringTable : public StringValueTest, public ::testing::WithParamInterface<StringCase> {};

TEST_P(StringTable, StoresTheTextAndMarkerAndReadsTheValueBack)
{
    const StringCase& c = GetParam();
    ASSERT_EQ(Set("Top.S", c.value), S_OK);
    EXPECT_EQ(StoredText("Top.S"), c.stored);
    EXPECT_EQ(Marker("Top.S"), c.encoded ? "YES" : "<absent>");
    // A plain text has no marker, and the missing attribute's S_FALSE is
    // the answer.
    EXPECT_EQ(Get("Top.S"), std::make_pair(c.encoded ? S_OK : S_FALSE, c.value));
}

// Worked example: a, tab, b are the bytes 61 09 62, which give YQli. The bounds row holds 0x20 and
// 0x7E, the outermost bytes still stored plain, and 0x7F is the first one above them to be
// encoded. The control_four literal is split because \x01c would be read as a single escape.
INSTANTIATE_TEST_SUITE_P(
    Values, StringTable,
    ::testing::Values(StringCase{"printable", "hello, world", "hello, world", false},
                      StringCase{"printable_bounds", " ~", " ~", false},
                      StringCase{"markup", "<a href=\"x\">&amp;</a>", "<a href=\"x\">&amp;</a>", false},
                      StringCase{"tab", "a\tb", "YQli", true}, StringCase{"control_one", "\x01", "AQ==", true},
                      StringCase{"control_two", "a\x01", "YQE=", true},
                      StringCase{"control_four",
                                 "ab\x01"
                                 "c",
                                 "YWIBYw==", true},
                      StringCase{"delete", "\x7F", "fw==", true}, StringCase{"line_end", "line\r\n", "bGluZQ0K", true},
                      // Beyond ASCII the stored bytes are the code page's.
                      StringCase{"e_acute", Ansi(u"\u00E9"), IsUtf8CodePage() ? "w6k=" : "6Q==", true},
                      // Windows-1252 has no place for these: its default character is
                      // printable and stored as it is.
                      StringCase{"beyond_windows_1252", Ansi(u"\u65E5\u672C"), IsUtf8CodePage() ? "5pel5pys" : "??",
                                 IsUtf8CodePage()}),
    [](const ::testing::TestParamInfo<StringCase>& param) { return std::string(param.param.name); });

TEST_F(StringValueTest, EAcuteFromUtf16IsItsCodePageByte)
{
    ASSERT_EQ(Set("S", MakeBstr(std::u16string(u"\u00E9")).Get()), S_OK);
    EXPECT_EQ(StoredText("S"), IsUtf8CodePage() ? "w6k=" : "6Q==");
    Bstr value;
    ASSERT_EQ(m_object->GetString(MakeBstr(std::string("S")).Get(), value.Put()), S_OK);
    // The length is passed along, so an extra character after the first would show as well.
    EXPECT_EQ(std::u16string(value.Get(), value.Length()), u"\u00E9");
}

TEST_F(StringValueTest, EmptyAndNullValuesStoreEmptyTextAndReadAsAnEmptyString)
{
    ASSERT_EQ(Set("E", std::string()), S_OK);
    ASSERT_EQ(Set("N", nullptr), S_OK);
    // Both elements exist with empty text, so a null value still creates its path.
    EXPECT_EQ(OutlineOf(m_object.Get()), "DOCUMENT(E('') N(''))");
    for (const char* path : {"E", "N"}) {
        EXPECT_EQ(Marker(path), "<absent>");
        const auto [status, text] = Get(path);
        EXPECT_TRUE(SUCCEEDED(status)) << path;
        EXPECT_EQ(text, "") << path;  // an empty string, not "<null>"
    }
}

TEST_F(StringValueTest, ValueEndsAtItsFirstNul)
{
    // The explicit length of 5 keeps the NUL and the cd behind it in the argument; without it the
    // literal would already end at ab.
    ASSERT_EQ(Set("S", MakeBstr(std::u16string(u"ab\0cd", 5)).Get()), S_OK);
    EXPECT_EQ(StoredText("S"), "ab");
}

TEST_F(StringValueTest, OnlyAnUpperCaseYesMarkerDecodes)
{
    ASSERT_EQ(Load(m_object.Get(),
                   "<DOCUMENT><L ENCODED=\"yes\">YQli</L><N ENCODED=\"NO\">YQli</N>"
                   "<Y ENCODED=\"YES\">YQli</Y></DOCUMENT>"),
              S_OK);
    // The marker is there but does not ask for decoding: the text comes back as stored, yet with
    // S_OK, as S_FALSE stands for a missing attribute.
    EXPECT_EQ(Get("L"), std::make_pair(S_OK, std::string("YQli")));
    EXPECT_EQ(Get("N"), std::make_pair(S_OK, std::string("YQli")));
    EXPECT_EQ(Get("Y"), std::make_pair(S_OK, std::string("a\tb")));
}

TEST_F(StringValueTest, MarkedTextThatIsNotBase64AnswersOutOfMemoryWithNoString)
{
    // Base64 comes in groups of four characters, so a lone Y can't be decoded.
    ASSERT_EQ(Set("S", std::string("Y")), S_OK);
    MarkEncoded("S", "YES");
    EXPECT_EQ(Get("S"), std::make_pair(E_OUTOFMEMORY, std::string("<null>")));
}

TEST_F(StringValueTest, MarkedEmptyOrBlankTextReadsEmpty)
{
    ASSERT_EQ(Set("E", std::string()), S_OK);
    MarkEncoded("E", "YES");
    EXPECT_EQ(Get("E").second, "");
    // Only success is asked for here, not which success code, while the blank text below must give
    // exactly S_OK.
    EXPECT_TRUE(SUCCEEDED(Get("E").first));

    ASSERT_EQ(Set("B", std::string("  ")), S_OK);
    MarkEncoded("B", "YES");
    EXPECT_EQ(Get("B"), std::make_pair(S_OK, std::string()));
}

TEST_F(StringValueTest, DecodedValueEndsAtItsFirstZeroByte)
{
    ASSERT_EQ(Set("S", std::string("YQBi")), S_OK);  // 61 00 62
    MarkEncoded("S", "YES");
    EXPECT_EQ(Get("S"), std::make_pair(S_OK, std::string("a")));
}

TEST_F(StringValueTest, PlainWriteRemovesTheMarkerOfAnEarlierEncodedWrite)
{
    ASSERT_EQ(Set("S", std::string("a\tb")), S_OK);
    ASSERT_EQ(Marker("S"), "YES");
    // The new plain text is itself valid base64, so a marker left behind would turn it into a,
    // tab, b on reading.
    ASSERT_EQ(Set("S", std::string("YQli")), S_OK);
    EXPECT_EQ(Marker("S"), "<absent>");
    EXPECT_EQ(Get("S"), std::make_pair(S_FALSE, std::string("YQli")));

    ASSERT_EQ(Set("S", std::string("a\tb")), S_OK);
    ASSERT_EQ(Set("S", std::string()), S_OK);
    EXPECT_EQ(Marker("S"), "<absent>");
}

TEST_F(StringValueTest, NumberWriteRemovesTheMarker)
{
    ASSERT_EQ(Set("S", std::string("\x01\x02\x03")), S_OK);  // stored as AQID, which a stale marker would decode
    ASSERT_EQ(m_object->SetLong(MakeBstr(std::string("S")).Get(), 42), S_OK);
    EXPECT_EQ(Marker("S"), "<absent>");
    EXPECT_EQ(Get("S"), std::make_pair(S_FALSE, std::string("42")));
    LONG value = 0;
    EXPECT_EQ(m_object->GetLong(MakeBstr(std::string("S")).Get(), &value), S_OK);
    EXPECT_EQ(value, 42);
}

TEST_F(StringValueTest, LoadedMarkerStaysUntilTheElementIsWritten)
{
    ASSERT_EQ(Load(m_object.Get(), "<DOCUMENT><S ENCODED=\"YES\">YQli</S><T>x</T></DOCUMENT>"), S_OK);
    EXPECT_EQ(Get("S"), std::make_pair(S_OK, std::string("a\tb")));
    // A write to a sibling must not touch the marker of S.
    ASSERT_EQ(Set("T", std::string("y")), S_OK);
    EXPECT_EQ(Marker("S"), "YES");
    ASSERT_EQ(Set("S", std::string("plain")), S_OK);
    EXPECT_EQ(Marker("S"), "<absent>");
}

TEST_F(StringValueTest, FailedEncodedWriteKeepsTheMarkerOverTheOldText)
{
    // M holds both text and a child element, and writing a text to it is refused. It is loaded
    // without a marker and has one after the failed write, while its text is still t.
    ASSERT_EQ(Load(m_object.Get(), "<DOCUMENT><M>t<C/></M></DOCUMENT>"), S_OK);
    EXPECT_EQ(Set("M", std::string("a\tb")), E_FAIL);
    EXPECT_EQ(Marker("M"), "YES");
    EXPECT_EQ(OutlineOf(m_object.Get()), "DOCUMENT(M('t' C))");
}

TEST_F(StringValueTest, RefusedPlainWriteKeepsTheMarkerOverTheOldText)
{
    ASSERT_EQ(Load(m_object.Get(), "<DOCUMENT><M ENCODED=\"YES\">YQli<C/></M></DOCUMENT>"), S_OK);
    // The refused write must leave text and marker as a pair: without the marker, YQli would pass
    // for a plain value. The number write below follows the same rule.
    EXPECT_EQ(Set("M", std::string("plain")), E_FAIL);
    EXPECT_EQ(Marker("M"), "YES");
    EXPECT_EQ(m_object->SetLong(MakeBstr(std::string("M")).Get(), 4), E_FAIL);
    EXPECT_EQ(Marker("M"), "YES");
    EXPECT_EQ(OutlineOf(m_object.Get()), "DOCUMENT(M('YQli' C))");
}

TEST_F(StringValueTest, MissingPathAndNullArguments)
{
    EXPECT_EQ(Get("No.Such"), std::make_pair(E_FAIL, std::string("<null>")));
    // Reading a missing path must not create it.
    EXPECT_EQ(OutlineOf(m_object.Get()), "DOCUMENT");

    EXPECT_EQ(m_object->SetString(nullptr, MakeBstr(std::string("x")).Get()), E_INVALIDARG);
    EXPECT_EQ(m_object->GetString(MakeBstr(std::string("S")).Get(), nullptr), E_INVALIDARG);
    // A null path leaves the caller's string alone.
    BSTR untouched = reinterpret_cast<BSTR>(this);
    // The object's own address serves as a recognisable value; it is only compared, never followed
    // or freed.
    EXPECT_EQ(m_object->GetString(nullptr, &untouched), E_INVALIDARG);
    EXPECT_EQ(untouched, reinterpret_cast<BSTR>(this));
    EXPECT_EQ(OutlineOf(m_object.Get()), "DOCUMENT");
}

TEST_F(StringValueTest, PathThatEndsNowhereIsAFailure)
{
    // An index step to a missing item hands back no element.
    EXPECT_EQ(Set("Q[0]", std::string("x")), E_FAIL);
    // The step to Q is created before the index fails, and it stays in the document.
    EXPECT_EQ(OutlineOf(m_object.Get()), "DOCUMENT(Q)");
}

}  // namespace
}  // namespace qiv::test
