// The text the document saves: declaration, layout, escaping, references.
#include <gtest/gtest.h>

#include "xml_test_support.h"

namespace qiv::test::xml {
namespace {

// The expected texts below start after this declaration, so a change to it needs no edit in them.
const std::string kDeclaration = SavedDeclaration();

TEST(XmlSave, InitialTextSavesWithDeclarationAndEndTag)
{
    // The spaces around the equals sign show that the declaration is written anew and not copied
    // from the input.
    ComPtr<IXMLDocument> document = DocumentFrom("<?xml version = \"1.0\"?><DOCUMENT></DOCUMENT>");
    EXPECT_EQ(SaveText(document.Get()), std::string(kDeclaration) + "<DOCUMENT></DOCUMENT>\r\n");
}

TEST(XmlSave, AnEmptyRootKeepsItsEndTag)
{
    // The root is loaded as an empty-element tag and still saved with a separate end tag. Below
    // the root an element without children is shortened, as <E/> in the next test.
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT COUNT=\"0\"/>");
    EXPECT_EQ(SaveText(document.Get()), std::string(kDeclaration) + "<DOCUMENT COUNT=\"0\"></DOCUMENT>\r\n");
}

TEST(XmlSave, NestedElementsAreIndentedOneTabPerDepth)
{
    // A and Points hold only elements, so their children get lines of their own. B and the VALUE
    // elements hold text and stay on one line, because a break or tab inside them would become
    // part of the value.
    ComPtr<IXMLDocument> document = DocumentFrom(
        "<DOCUMENT><A><B>12</B></A><Points COUNT=\"2\"><VALUE0>1.5</VALUE0><VALUE1>2.5</VALUE1></Points>"
        "<E></E><!--note--><?app run?></DOCUMENT>");
    EXPECT_EQ(SaveText(document.Get()), std::string(kDeclaration) +
                                            "<DOCUMENT>\r\n"
                                            "\t<A>\r\n"
                                            "\t\t<B>12</B>\r\n"
                                            "\t</A>\r\n"
                                            "\t<Points COUNT=\"2\">\r\n"
                                            "\t\t<VALUE0>1.5</VALUE0>\r\n"
                                            "\t\t<VALUE1>2.5</VALUE1>\r\n"
                                            "\t</Points>\r\n"
                                            "\t<E/>\r\n"
                                            "\t<!--note-->\r\n"
                                            "\t<?app run?>\r\n"
                                            "</DOCUMENT>\r\n");
}

// Short names and values take a quicker way out than long ones, plain
// ASCII than the rest; the text must not show which way they took.
struct LayoutCase {
    // Names the case in a failure message; the test compares nothing with it.
    const char* what;
    const char* input;
    const char* saved;  // after the declaration
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// LayoutCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.what; }

class XmlSaveLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(XmlSaveLayout, IsTheSameWhateverTheLengthsAndCharacters)
{
    ComPtr<IXMLDocument> document = DocumentFrom(GetParam().input);
    // AsSaved is applied to the expected body alone, as the declaration already has its saved
    // form.
    EXPECT_EQ(SaveText(document.Get()), kDeclaration + AsSaved(GetParam().saved));
}

// The first case puts names and values on both sides of a limit: ElevenChars and "abcdefghijk"
// have 11 characters, TwelveChars1 and "abcdefghijkl" have 12. The carriage return in the
// reference case must stay "&#13;", since a bare one would load as a line feed, while the tab and
// line feed in the next case can be written as they are. In mixed content the text "t" keeps
// everything in P on one line, even Q, which holds only an element.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlSaveLayout,
    ::testing::Values(
        LayoutCase{"names and values of 11 and 12 characters",
                   "<DOCUMENT><ElevenChars><TwelveChars1>abcdefghijk</TwelveChars1><V>abcdefghijkl</V></ElevenChars>"
                   "</DOCUMENT>",
                   "<DOCUMENT>\r\n\t<ElevenChars>\r\n\t\t<TwelveChars1>abcdefghijk</TwelveChars1>\r\n"
                   "\t\t<V>abcdefghijkl</V>\r\n\t</ElevenChars>\r\n</DOCUMENT>\r\n"},
        LayoutCase{"names outside ASCII",
                   "<?xml version=\"1.0\" encoding=\"windows-1252\"?><DOCUMENT><Caf\xE9><N\xE9>1</N\xE9></Caf\xE9>"
                   "</DOCUMENT>",
                   "<DOCUMENT>\r\n\t<Caf\xE9>\r\n\t\t<N\xE9>1</N\xE9>\r\n\t</Caf\xE9>\r\n</DOCUMENT>\r\n"},
        LayoutCase{"values that need references",
                   "<DOCUMENT><A>a&amp;b</A><B>&lt;</B><C>x&#13;y</C><D>\xE9</D></DOCUMENT>",
                   "<DOCUMENT>\r\n\t<A>a&amp;b</A>\r\n\t<B>&lt;</B>\r\n\t<C>x&#13;y</C>\r\n\t<D>\xE9</D>\r\n"
                   "</DOCUMENT>\r\n"},
        LayoutCase{"a value with a tab and a line feed", "<DOCUMENT><A>a\tb\nc</A></DOCUMENT>",
                   "<DOCUMENT>\r\n\t<A>a\tb\nc</A>\r\n</DOCUMENT>\r\n"},
        LayoutCase{"values and elements inside mixed content", "<DOCUMENT><P>t<V>1</V><Q><R>2</R></Q></P></DOCUMENT>",
                   "<DOCUMENT>\r\n\t<P>t<V>1</V><Q><R>2</R></Q></P>\r\n</DOCUMENT>\r\n"},
        LayoutCase{"a root holding one value", "<DOCUMENT>12</DOCUMENT>", "<DOCUMENT>12</DOCUMENT>\r\n"},
        LayoutCase{"attributes beside short values", "<DOCUMENT><L E=\"YES\">x</L><G C=\"1\"><V>1</V></G></DOCUMENT>",
                   "<DOCUMENT>\r\n\t<L E=\"YES\">x</L>\r\n\t<G C=\"1\">\r\n\t\t<V>1</V>\r\n\t</G>\r\n"
                   "</DOCUMENT>\r\n"}));

}  // namespace
}  // namespace qiv::test::xml
