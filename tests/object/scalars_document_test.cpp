/*
 * Writes scalars at dotted paths and checks what reaches the document text. One test looks at the
 * shape of that text with the layout removed; the other loads the text into a second object and
 * reads every value there. Because the reader shares nothing with the writer except the XML
 * string, a value that lived only in the writer would be missed at once.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <string>

#include "paths_tree_outline.h"

namespace qiv::test {
namespace {

// The document text with the component's line breaks and indentation
// between tags taken out.
std::string WithoutLayout(const std::string& xml)
{
    std::string compact;
    size_t i = 0;
    while (i < xml.size()) {
        if (xml[i] == '>') {
            // Blanks are dropped only when the next other character opens a tag: ">\r\n  <B>"
            // becomes "><B>", while "<B> x" keeps its blank. Blanks at the very end find npos and
            // are kept.
            size_t next = xml.find_first_not_of(" \t\r\n", i + 1);
            compact += '>';
            if (next != std::string::npos && xml[next] == '<') {
                i = next;
                continue;
            }
            ++i;
            continue;
        }
        compact += xml[i++];
    }
    return compact;
}

TEST(ScalarDocument, LongAtADottedPathMakesNestedElementsUnderTheRoot)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    ASSERT_EQ(object->SetLong(MakeBstr(std::string("A.B")).Get(), 12), S_OK);
    const std::string xml = WithoutLayout(XmlOf(object.Get()));
    // Searches for the root element instead of comparing the whole text, so anything written
    // before the root does not matter.
    EXPECT_NE(xml.find("<DOCUMENT><A><B>12</B></A></DOCUMENT>"), std::string::npos) << xml;
    LONG value = 0;
    EXPECT_EQ(object->GetLong(MakeBstr(std::string("A.B")).Get(), &value), S_OK);
    EXPECT_EQ(value, 12);
}

TEST(ScalarDocument, EveryScalarSurvivesTheDocumentText)
{
    ComPtr<IQivXml2> writer = MakeQivXml();
    ASSERT_TRUE(writer);
    auto path = [](const char* text) { return MakeBstr(std::string(text)); };
    ASSERT_EQ(writer->SetString(path("S.Plain").Get(), MakeBstr(std::string("x < y & \"z\"")).Get()), S_OK);
    ASSERT_EQ(writer->SetString(path("S.Encoded").Get(), MakeBstr(std::string("a\tb") + Ansi(u"\u00E9")).Get()), S_OK);
    ASSERT_EQ(writer->SetString(path("S.Empty").Get(), nullptr), S_OK);
    ASSERT_EQ(writer->SetShort(path("N.Short").Get(), SHRT_MIN), S_OK);
    ASSERT_EQ(writer->SetLong(path("N.Long").Get(), INT_MAX), S_OK);
    ASSERT_EQ(writer->SetFloat(path("N.Float").Get(), FLT_MAX), S_OK);
    ASSERT_EQ(writer->SetDouble(path("N.Double").Get(), -DBL_MAX), S_OK);
    ASSERT_EQ(writer->SetDouble(path("N.Fraction").Get(), 0.125), S_OK);

    ComPtr<IQivXml2> reader = MakeQivXml();
    ASSERT_TRUE(reader);
    Bstr xml;
    ASSERT_EQ(writer->GetXml(xml.Put()), S_OK);
    ASSERT_EQ(reader->LoadXml(xml.Get()), S_OK);

    // Takes the expected status as well, since GetString has two successful answers: S_FALSE for
    // the plain text and S_OK for the one with a tab and a non-ASCII letter. A caller that accepts
    // S_OK alone would reject plain strings.
    auto text = [&](const char* at, HRESULT expected) {
        Bstr value;
        EXPECT_EQ(reader->GetString(path(at).Get(), value.Put()), expected) << at;
        return value.IsNull() ? std::string("<null>") : ToWorkingString(value.Get());
    };
    EXPECT_EQ(text("S.Plain", S_FALSE), "x < y & \"z\"");
    EXPECT_EQ(text("S.Encoded", S_OK), "a\tb" + Ansi(u"\u00E9"));
    Bstr empty;
    // A null string was stored, but an allocated string of length 0 comes back. Only success is
    // required here, not which of the two codes.
    EXPECT_TRUE(SUCCEEDED(reader->GetString(path("S.Empty").Get(), empty.Put())));
    EXPECT_FALSE(empty.IsNull());
    EXPECT_EQ(empty.Length(), 0u);

    SHORT s = 0;
    LONG l = 0;
    FLOAT f = 0;
    DOUBLE d = 0;
    EXPECT_EQ(reader->GetShort(path("N.Short").Get(), &s), S_OK);
    EXPECT_EQ(s, SHRT_MIN);
    EXPECT_EQ(reader->GetLong(path("N.Long").Get(), &l), S_OK);
    EXPECT_EQ(l, INT_MAX);
    // Exact comparison is right for the reals: the largest values are whole numbers whose digits
    // are written in full, and 0.125 needs only three of the six decimals.
    EXPECT_EQ(reader->GetFloat(path("N.Float").Get(), &f), S_OK);
    EXPECT_EQ(f, FLT_MAX);
    EXPECT_EQ(reader->GetDouble(path("N.Double").Get(), &d), S_OK);
    EXPECT_EQ(d, -DBL_MAX);
    EXPECT_EQ(reader->GetDouble(path("N.Fraction").Get(), &d), S_OK);
    EXPECT_EQ(d, 0.125);
}

}  // namespace
}  // namespace qiv::test
