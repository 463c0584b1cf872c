// The document as XML text: reading it out, replacing it, resetting it.
#include <gtest/gtest.h>

#include <standin/diagnostics.h>

#include "paths_tree_outline.h"
#include "platform/variant.h"
#include "support/temp_folder.h"
#include "support/live_objects.h"

namespace qiv::test {
namespace {

using namespace std::string_literals;

const std::string kRootEnd = "</DOCUMENT>";
const std::string kCutEnd = "</DOCUMENT>  ";

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(GetXml, NewObjectHoldsTheEmptyRootCutAfterItsEndTag)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    std::string xml = XmlOf(object.Get());
    EXPECT_TRUE(EndsWith(xml, kCutEnd)) << xml;
    EXPECT_EQ(Occurrences(xml, "<DOCUMENT"), 1u) << xml;
    // No child: nothing but blanks between the root's tags.
    size_t open = xml.find("<DOCUMENT>");
    ASSERT_NE(open, std::string::npos) << xml;
    std::string inside = xml.substr(open + 10, xml.rfind(kRootEnd) - open - 10);
    EXPECT_EQ(inside.find_first_not_of(" \t\r\n"), std::string::npos) << xml;
}

TEST(GetXml, ResetGivesTheNewObjectsTextAgain)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    std::string initial = XmlOf(object.Get());
    ASSERT_EQ(object->LoadXml(MakeBstr("<DOCUMENT><A>1</A></DOCUMENT>").Get()), S_OK);
    ASSERT_NE(XmlOf(object.Get()), initial);
    EXPECT_EQ(object->Reset(), S_OK);
    EXPECT_EQ(XmlOf(object.Get()), initial);
}

TEST(GetXml, NullResultPointerIsRefused)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetXml(nullptr), E_POINTER);
}

struct CutCase {
    const char* name;
    const char* loaded;
    const char* mustContain;  // survives the cut
    bool endsWithCut;
};

// Shown by name in test listings.
void PrintTo(const CutCase& c, std::ostream* out) { *out << c.name; }

class GetXmlCutTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(GetXmlCutTest, CutsOnlyAfterTheRootsOwnEndTag)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    const CutCase& c = GetParam();
    ASSERT_EQ(object->LoadXml(MakeBstr(std::string(c.loaded)).Get()), S_OK);
    std::string xml = XmlOf(object.Get());
    EXPECT_NE(xml.find(c.mustContain), std::string::npos) << xml;
    EXPECT_EQ(EndsWith(xml, kCutEnd), c.endsWithCut) << xml;
    if (c.endsWithCut) {
        EXPECT_EQ(Occurrences(xml, kCutEnd), 1u) << xml;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, GetXmlCutTest,
    ::testing::Values(CutCase{"Values", "<DOCUMENT><A><B>12</B></A></DOCUMENT>", "<B>12</B>", true},
                      // A child that is itself named DOCUMENT ends first; what follows it stays.
                      CutCase{"ChildNamedDocument",
                              "<DOCUMENT><DOCUMENT>inner</DOCUMENT><AFTER>kept</AFTER></DOCUMENT>",
                              "<AFTER>kept</AFTER>", true},
                      CutCase{"NestedDocuments",
                              "<DOCUMENT><X><DOCUMENT><DOCUMENT/></DOCUMENT></X><Z>last</Z></DOCUMENT>", "<Z>last</Z>",
                              true},
                      // Another root: no end tag to cut at, so the text stays as saved.
                      CutCase{"OtherRoot", "<ROOT><A>1</A></ROOT>", "<A>1</A>", false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(GetXml, OtherRootIsAnsweredExactlyAsSaved)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    ASSERT_EQ(object->LoadXml(MakeBstr("<ROOT><A>1</A></ROOT>").Get()), S_OK);
    std::string xml = XmlOf(object.Get());
    EXPECT_EQ(xml.find(kRootEnd), std::string::npos);
    EXPECT_FALSE(EndsWith(xml, "  ")) << xml;
}

TEST(GetXml, TextFromGetXmlLoadsBackToTheSameTree)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    ASSERT_EQ(
        object->LoadXml(MakeBstr("<DOCUMENT><A>x &amp; y</A><P COUNT=\"1\"><VALUE0>2</VALUE0></P></DOCUMENT>").Get()),
        S_OK);
    std::string first = XmlOf(object.Get());
    ASSERT_EQ(object->LoadXml(MakeBstr(first).Get()), S_OK);
    EXPECT_EQ(XmlOf(object.Get()), first);
}

TEST(LoadXml, NullAndEmptyTextAreTheComponentsParseFailure)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    Bstr empty = MakeBstr(std::u16string());
    EXPECT_TRUE(FAILED(object->LoadXml(nullptr)));
    EXPECT_TRUE(FAILED(object->LoadXml(empty.Get())));
    EXPECT_TRUE(FAILED(object->LoadXml(MakeBstr("<DOCUMENT><A></DOCUMENT>").Get())));
}

// The text is the working string: it ends at its first NUL, and characters
// outside ASCII pass through the ANSI code page.
TEST(LoadXml, TextEndsAtItsFirstNulAndOtherCharactersPassThroughTheCodePage)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    const std::u16string withNul = u"<DOCUMENT><A>1</A></DOCUMENT>"s + u'\0' + u"<junk";
    ASSERT_EQ(object->LoadXml(MakeBstr(withNul).Get()), S_OK);
    EXPECT_NE(XmlOf(object.Get()).find("<A>1</A>"), std::string::npos);

    ASSERT_EQ(object->LoadXml(MakeBstr(u"<DOCUMENT><A>caf\u00E9</A></DOCUMENT>").Get()), S_OK);
    EXPECT_NE(XmlOf(object.Get()).find("<A>" + Ansi(u"caf\u00E9") + "</A>"), std::string::npos);
    ASSERT_EQ(object->LoadXml(MakeBstr(u"\u00E9<DOCUMENT/>").Get()), static_cast<HRESULT>(0xC00CE501))
        << "the text before the root is not well-formed";
}

// A string is characters already: whatever encoding its declaration names,
// LoadXml takes them as they are. Characters that the ANSI code page cannot
// hold become its default character, as every working string has them.
struct DeclaredEncodingCase {
    const char* name;
    std::u16string declaration;
    std::u16string value;
    std::u16string readBack;
};

std::ostream& operator<<(std::ostream& os, const DeclaredEncodingCase& c) { return os << c.name; }

class DeclaredEncodingTest : public ::testing::TestWithParam<DeclaredEncodingCase> {};

TEST_P(DeclaredEncodingTest, LoadXmlTakesTheCharactersAsTheyAre)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    const DeclaredEncodingCase& c = GetParam();
    const std::u16string xml =
        c.declaration + u"<DOCUMENT><A>" + c.value + u"</A><B a=\"" + c.value + u"\"/></DOCUMENT>";
    ASSERT_EQ(object->LoadXml(MakeBstr(xml).Get()), S_OK);
    Bstr value;
    ASSERT_TRUE(SUCCEEDED(object->GetString(MakeBstr("A").Get(), value.Put())));
    EXPECT_EQ(std::u16string(value.Get(), value.Length()), c.readBack);

    ComPtr<IXMLElement> b;
    ASSERT_EQ(Inner(object.Get())->ResolvePath("B", b.Put(), false), S_OK);
    Variant attribute;
    ASSERT_EQ(b->getAttribute(MakeBstr("a").Get(), attribute.Put()), S_OK);
    ASSERT_EQ(attribute.Type(), VT_BSTR);
    EXPECT_EQ(std::u16string(attribute->bstrVal, SysStringLen(attribute->bstrVal)), c.readBack);

    // And the saved text loads back to the same values.
    Bstr saved;
    ASSERT_EQ(object->GetXml(saved.Put()), S_OK);
    ASSERT_EQ(object->LoadXml(saved.Get()), S_OK);
    ASSERT_TRUE(SUCCEEDED(object->GetString(MakeBstr("A").Get(), value.Put())));
    EXPECT_EQ(std::u16string(value.Get(), value.Length()), c.readBack);
}

INSTANTIATE_TEST_SUITE_P(
    Declarations, DeclaredEncodingTest,
    ::testing::Values(
        DeclaredEncodingCase{"utf16_ascii", u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>", u"plain", u"plain"},
        DeclaredEncodingCase{"utf16_accent", u"<?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n", u"caf\u00E9",
                             u"caf\u00E9"},
        DeclaredEncodingCase{"utf8_accent_and_euro", u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", u"caf\u00E9 \u20AC",
                             u"caf\u00E9 \u20AC"},
        DeclaredEncodingCase{"us_ascii_accent", u"<?xml version=\"1.0\" encoding=\"US-ASCII\"?>", u"\u00E9", u"\u00E9"},
        DeclaredEncodingCase{"latin1_euro", u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", u"\u20AC", u"\u20AC"},
        DeclaredEncodingCase{"windows1252_euro", u"<?xml version=\"1.0\" encoding=\"windows-1252\"?>", u"\u20AC",
                             u"\u20AC"},
        DeclaredEncodingCase{"unknown_name", u"<?xml version=\"1.0\" encoding=\"x-nothing\"?>", u"\u00E9", u"\u00E9"},
        DeclaredEncodingCase{"blanks_quotes_standalone",
                             u"<?xml version = '1.0'\tencoding = 'UTF-16' standalone = \"yes\" ?>", u"\u00E9",
                             u"\u00E9"},
        DeclaredEncodingCase{"no_encoding_name", u"<?xml version=\"1.0\"?>", u"\u00C3\u00A9", u"\u00C3\u00A9"},
        DeclaredEncodingCase{"no_declaration", u"", u"\u00C3\u00A9 \u20AC", u"\u00C3\u00A9 \u20AC"},
        DeclaredEncodingCase{"beyond_the_code_page", u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>", u"\u4E00\u00E9",
                             IsUtf8CodePage() ? u"\u4E00\u00E9" : u"?\u00E9"}),
    [](const ::testing::TestParamInfo<DeclaredEncodingCase>& param) { return std::string(param.param.name); });

TEST(LoadXml, DeclarationsThatAreNoDeclarationsAnswerAsBefore)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    const HRESULT malformed = static_cast<HRESULT>(0xC00CE501);
    // Not at the very start, or not closed: not well-formed, whatever is named.
    EXPECT_EQ(object->LoadXml(MakeBstr(u" <?xml version=\"1.0\" encoding=\"UTF-16\"?><DOCUMENT/>").Get()), malformed);
    EXPECT_EQ(object->LoadXml(MakeBstr(u"<?xml version=\"1.0\" encoding=\"UTF-16\"<DOCUMENT/>").Get()), malformed);
    EXPECT_EQ(object->LoadXml(MakeBstr(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><D\u4E00/>").Get()),
              IsUtf8CodePage() ? S_OK : malformed)
        << "a name beyond Windows-1252";
    // A processing instruction whose target only starts like a declaration.
    ASSERT_EQ(object->LoadXml(MakeBstr(u"<?xmlfoo encoding=\"UTF-16\"?><DOCUMENT><A>\u00E9</A></DOCUMENT>").Get()),
              S_OK);
    Bstr value;
    ASSERT_TRUE(SUCCEEDED(object->GetString(MakeBstr("A").Get(), value.Put())));
    EXPECT_EQ(std::u16string(value.Get(), value.Length()), u"\u00E9");
}

// Every allocation that GetXml makes, failed in turn, for text that is
// ASCII and text that is not: each run answers success or a failure status,
// leaves the result alone on failure and leaks nothing (the live-object
// check). The component's and the stream's exhausted memory is theirs to
// report; memory for the returned text is the method's own, unexpected.
TEST(GetXml, SurvivesEachFailedAllocation)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    for (const std::string& text : {std::string("<DOCUMENT><NAME>cafe</NAME></DOCUMENT>"),
                                    std::string("<DOCUMENT><NAME>caf\xE9</NAME></DOCUMENT>")}) {
        ComPtr<IQivXml2> object = MakeQivXml();
        ASSERT_TRUE(object);
        ASSERT_EQ(object->LoadXml(MakeBstr(text).Get()), S_OK);
        const std::string expected = XmlOf(object.Get());

        constexpr LONG kEnoughAllocations = 200;
        bool getSucceeded = false;
        bool ownFailure = false;
        for (LONG n = 1; n < kEnoughAllocations && !getSucceeded; ++n) {
            BSTR untouched = reinterpret_cast<BSTR>(0x1234);
            BSTR result = untouched;
            StandinArmFault(STANDIN_FAULT_ALLOCATION, n, FALSE);
            HRESULT hr = object->GetXml(&result);
            // A failure that the call gets over still leaves later
            // allocations to try.
            const bool faultInjected = StandinFaultsInjected(STANDIN_FAULT_ALLOCATION) > 0;
            StandinDisarmAllFaults();
            if (SUCCEEDED(hr)) {
                getSucceeded = !faultInjected;
                Bstr xml = Bstr::Attach(result);
                EXPECT_EQ(ToWorkingString(xml.Get()), expected);
            } else {
                EXPECT_EQ(result, untouched) << n;
                EXPECT_TRUE(hr == E_OUTOFMEMORY || hr == E_UNEXPECTED) << n << " " << std::hex << hr;
                ownFailure = ownFailure || hr == E_UNEXPECTED;
            }
        }
        EXPECT_TRUE(getSucceeded) << text;
        // Text beyond ASCII is converted into a string of its own.
        if (text.find('\xE9') != std::string::npos) {
            EXPECT_TRUE(ownFailure);
        }
    }
}

enum class Replacement { LoadXml, Reset, LoadFromFile };

struct ReplacementCase {
    const char* name;
    Replacement call;
};

// Shown by name in test listings.
void PrintTo(const ReplacementCase& c, std::ostream* out) { *out << c.name; }

class ReplacementWithoutMemoryTest : public ::testing::TestWithParam<ReplacementCase> {};

// Every allocation of a call that replaces the document, failed in turn:
// each answers E_OUTOFMEMORY until one has memory enough, which then gives
// the document it was asked for.
TEST_P(ReplacementWithoutMemoryTest, AnswersOutOfMemoryAtEveryAllocation)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    TempFolder folder;
    const std::string text = "<DOCUMENT><NAME>caf\xE9</NAME></DOCUMENT>";
    Bstr source = MakeBstr(text);
    Bstr file = MakeBstr(folder.File("source.xml"));
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    const std::string initial = XmlOf(object.Get());
    ASSERT_EQ(object->LoadXml(source.Get()), S_OK);
    const std::string loaded = XmlOf(object.Get());
    ASSERT_EQ(object->SaveToFile(file.Get()), S_OK);

    const Replacement call = GetParam().call;
    auto replace = [&]() {
        switch (call) {
        case Replacement::LoadXml: return object->LoadXml(source.Get());
        case Replacement::Reset: return object->Reset();
        case Replacement::LoadFromFile: return object->LoadFromFile(file.Get());
        }
        return E_UNEXPECTED;
    };
    // Reset replaces the loaded document, the others the initial one.
    auto prepare = [&]() { return call == Replacement::Reset ? object->LoadXml(source.Get()) : object->Reset(); };

    constexpr LONG kEnoughAllocations = 200;
    LONG n = 1;
    for (; n < kEnoughAllocations; ++n) {
        ASSERT_EQ(prepare(), S_OK) << n;
        StandinArmFault(STANDIN_FAULT_ALLOCATION, n, FALSE);
        HRESULT hr = replace();
        LONG injected = StandinFaultsInjected(STANDIN_FAULT_ALLOCATION);
        StandinDisarmAllFaults();
        if (injected == 0) {
            EXPECT_EQ(hr, S_OK);
            break;
        }
        EXPECT_EQ(hr, E_OUTOFMEMORY) << n;
    }
    EXPECT_GT(n, 1);
    EXPECT_LT(n, kEnoughAllocations);
    EXPECT_EQ(XmlOf(object.Get()), call == Replacement::Reset ? initial : loaded);
}

INSTANTIATE_TEST_SUITE_P(Calls, ReplacementWithoutMemoryTest,
                         ::testing::Values(ReplacementCase{"LoadXml", Replacement::LoadXml},
                                           ReplacementCase{"Reset", Replacement::Reset},
                                           ReplacementCase{"LoadFromFile", Replacement::LoadFromFile}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace qiv::test
