// Loading text: encodings, the whitespace rules, what is kept, what is
// refused, and that a failed load leaves the tree as it was.
#include <gtest/gtest.h>

#include "runtime/src/xml/xml_statuses.h"
#include "support/code_page.h"
#include "xml_test_support.h"

namespace qiv::test::xml {
namespace {

using namespace std::string_literals;

// UTF-16 bytes of ASCII text, little- or big-endian.
std::string Utf16(std::string_view ascii, bool bigEndian)
{
    std::string bytes;
    for (char c : ascii) {
        bytes += bigEndian ? '\0' : c;
        bytes += bigEndian ? c : '\0';
    }
    return bytes;
}

// With neither a mark nor an encoding name, XML's own default, UTF-8, when
// the bytes are UTF-8; otherwise the ANSI code page, in which the documents
// that the helper object saved before hold their text: every such text with
// a byte above 0x7F is ill-formed UTF-8.
TEST(XmlLoad, EncodingComesFromTheMarkThenTheDeclarationThenUtf8OrTheAnsiCodePage)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"no declaration, ANSI bytes: ANSI", "<D>\xE9\x80</D>", u"\u00E9\u20AC"},
        {"declaration without encoding, ANSI bytes: ANSI", "<?xml version = \"1.0\"?><D>\xE9\x80</D>", u"\u00E9\u20AC"},
        {"no declaration, UTF-8 bytes: UTF-8", "<D>caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80</D>",
         u"caf\u00E9 \u20AC \U0001F600"},
        {"declaration without encoding, UTF-8 bytes: UTF-8", "<?xml version=\"1.0\"?><D a=\"\xC3\xA9\">\xC3\xA9</D>",
         u"\u00E9"},
        {"UTF-8 then an ANSI byte: ANSI", "<D>\xC3\xA9\xE9</D>", u"\u00C3\u00A9\u00E9"},
        {"an overlong form: ANSI", "<D>\xC0\xAF</D>", u"\u00C0\u00AF"},
        {"a cut sequence: ANSI", "<D>\xE2\x82</D>", u"\u00E2\u201A"},
        {"an encoded surrogate: ANSI", "<D>\xED\xA0\x80</D>", u"\u00ED\u00A0\u20AC"},
        {"beyond U+10FFFF: ANSI", "<D>\xF4\x90\x80\x80</D>", u"\u00F4\u0090\u20AC\u20AC"},
        {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><D>\xC3\xA9\xE2\x82\xAC</D>", u"\u00E9\u20AC"},
        {"utf-8 in lower case", "<?xml version='1.0' encoding='utf-8'?><D>\xC3\xA9</D>", u"\u00E9"},
        {"ISO-8859-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><D>\xE9\x80</D>", u"\u00E9\u0080"},
        {"windows-1252 declared", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><D>\xE9\x80</D>", u"\u00E9\u20AC"},
        {"US-ASCII declared", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><D>&#233;</D>", u"\u00E9"},
        {"UTF-8 mark", "\xEF\xBB\xBF<D>\xC3\xA9</D>", u"\u00E9"},
        {"UTF-8 mark over a declared windows-1252",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1252\"?><D>\xC3\xA9</D>", u"\u00E9"},
        {"UTF-16LE mark", "\xFF\xFE"s + Utf16("<D>x</D>", false), u"x"},
        {"UTF-16BE mark", "\xFE\xFF"s + Utf16("<D>x</D>", true), u"x"},
        {"UTF-16 declared without a mark", Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><D>x</D>", false), u"x"},
    };
    for (const Case& c : cases) {
        ComPtr<IXMLDocument> document = NewDocument();
        ASSERT_EQ(LoadText(document.Get(), c.bytes), S_OK)
            << c.what << ": " << Narrow(LastError(document.Get()).reason);
        EXPECT_EQ(Text(Root(document.Get()).Get()), c.text) << c.what;
    }
}

TEST(XmlLoad, UnknownEncodingIsRefusedWithItsName)
{
    ComPtr<IXMLDocument> document = NewDocument();
    EXPECT_EQ(LoadText(document.Get(), "<?xml version=\"1.0\" encoding=\"x-klingon\"?><D/>"),
              standin::xml::kStatusUnknownEncoding);
    EXPECT_NE(LastError(document.Get()).reason.find(u"x-klingon"), std::u16string::npos);
}

TEST(XmlLoad, VersionComesFromTheDeclaration)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<?xml version = \"1.0\" ?><DOCUMENT></DOCUMENT>");
    Bstr version;
    EXPECT_EQ(document->get_version(version.Put()), S_OK);
    EXPECT_EQ(FromBstr(version.Get()), u"1.0");
}

TEST(XmlLoad, LayoutWhitespaceIsDroppedAndWhitespaceContentIsKept)
{
    ComPtr<IXMLDocument> document =
        DocumentFrom("<DOCUMENT>\r\n  <A>  </A>\n\t<B>\n</B>\n  <C> x </C>\n  <E/>\n  <M>a <F/> b</M>\n</DOCUMENT>\n");
    ComPtr<IXMLElement> root = Root(document.Get());
    ASSERT_EQ(ChildCount(root.Get()), 5);
    struct Case {
        LONG index;
        LONG children;
        std::u16string text;
    };
    const Case cases[] = {{0, 1, u"  "}, {1, 1, u"\n"}, {2, 1, u" x "}, {3, 0, u""}, {4, 3, u"a  b"}};
    for (const Case& c : cases) {
        ComPtr<IXMLElement> element = Child(root.Get(), c.index);
        EXPECT_EQ(ChildCount(element.Get()), c.children) << c.index;
        EXPECT_EQ(Text(element.Get()), c.text) << c.index;
    }
}

// The parser hands text over in pieces (line breaks, references and CDATA
// each come alone): whether a text is blank is decided by the whole of it,
// whatever piece holds its first character that is not a blank.
TEST(XmlLoad, TextInPiecesIsBlankOnlyWhenEveryPieceIs)
{
    struct Case {
        const char* content;
        LONG children;
        std::u16string text;
    };
    const Case cases[] = {
        {"\n  x", 1, u"\n  x"},
        {"\r\n\t\t&#120;\n", 1, u"\n\t\tx\n"},
        {"\n&#32;\t", 1, u"\n \t"},
        {"x\n\n", 1, u"x\n\n"},
        {"<F/>\n  y\n", 2, u"\n  y\n"},
        {"\n  y<F/>", 2, u"\n  y"},
        {"a<F/>\n\t", 2, u"a"},
        {"\n<![CDATA[]]>\n", 1, u"\n\n"},
        {"\n<!-- c -->\n", 1, u""},
        {"\n\n\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t", 1, u"\n\n\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t"},
    };
    for (const Case& c : cases) {
        ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT>\n  <A>"s + c.content + "</A>\n</DOCUMENT>");
        ComPtr<IXMLElement> element = Child(Root(document.Get()).Get(), 0);
        EXPECT_EQ(ChildCount(element.Get()), c.children) << c.content;
        EXPECT_EQ(Text(element.Get()), c.text) << c.content;
    }
}

TEST(XmlLoad, CdataBecomesTextAndJoinsTheTextBesideIt)
{
    ComPtr<IXMLDocument> document =
        DocumentFrom("<DOCUMENT><A><![CDATA[<&>]]></A><B>x<![CDATA[ y ]]>z</B><C><![CDATA[ ]]></C></DOCUMENT>");
    ComPtr<IXMLElement> root = Root(document.Get());
    const std::u16string texts[] = {u"<&>", u"x y z", u" "};
    for (LONG i = 0; i < 3; ++i) {
        ComPtr<IXMLElement> element = Child(root.Get(), i);
        EXPECT_EQ(ChildCount(element.Get()), 1) << i;
        EXPECT_EQ(Text(element.Get()), texts[i]) << i;
    }
}

TEST(XmlLoad, CommentsAndInstructionsOutsideTheRootAreDropped)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<!--before--><?p x?><DOCUMENT><!--in--></DOCUMENT><!--after-->");
    ComPtr<IXMLElement> root = Root(document.Get());
    ASSERT_EQ(ChildCount(root.Get()), 1);
    EXPECT_EQ(Type(Child(root.Get(), 0).Get()), XMLELEMTYPE_COMMENT);
}

TEST(XmlLoad, EntitiesAndReferencesAreResolved)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<D a=\"&quot;&#9;&#x41;\">&lt;&amp;&gt;&apos;&#x1F600;</D>");
    ComPtr<IXMLElement> root = Root(document.Get());
    EXPECT_EQ(Text(root.Get()), u"<&>'\U0001F600");
    EXPECT_EQ(Attribute(root.Get(), u"a"), u"\"\tA");
}

// A memory stream's bytes are parsed where they lie; the position still
// ends at the end, as reading them would leave it.
TEST(XmlLoad, LoadReadsFromTheStreamsCurrentPositionToItsEnd)
{
    ComPtr<IXMLDocument> document = NewDocument();
    ComPtr<IPersistStreamInit> persist;
    ASSERT_EQ(QueryTo(document.Get(), persist), S_OK);
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), S_OK);
    const std::string bytes = "garbage<DOCUMENT/>";
    ASSERT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr), S_OK);
    LARGE_INTEGER offset{};
    offset.QuadPart = 7;
    ASSERT_EQ(stream->Seek(offset, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(persist->Load(stream.Get()), S_OK);
    EXPECT_EQ(TagName(Root(document.Get()).Get()), u"DOCUMENT");
    ULARGE_INTEGER position{};
    ASSERT_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &position), S_OK);
    EXPECT_EQ(position.QuadPart, bytes.size());
}

// Long runs of ASCII are decoded in blocks; characters of two, three and
// four bytes at any place among them must come out whole.
TEST(XmlLoad, TextsDecodeWhereverCharactersOutsideAsciiStand)
{
    const std::pair<std::string, std::u16string> others[] = {
        {"\xC3\xA9", u"\u00E9"}, {"\xE2\x82\xAC", u"\u20AC"}, {"\xF0\x9F\x98\x80", u"\U0001F600"}};
    for (const auto& [utf8, utf16] : others) {
        for (size_t length : {15, 16, 17, 31, 40}) {
            for (size_t at = 0; at <= length; at += 3) {
                std::string text(length, 'a');
                std::u16string expected(length, u'a');
                text.insert(at, utf8);
                expected.insert(at, utf16);
                ComPtr<IXMLDocument> document =
                    DocumentFrom("<?xml version=\"1.0\" encoding=\"UTF-8\"?><D a=\"" + text + "\">" + text + "</D>");
                ComPtr<IXMLElement> root = Root(document.Get());
                ASSERT_TRUE(root) << length << " " << at;
                EXPECT_EQ(Text(root.Get()), expected) << length << " " << at;
                EXPECT_EQ(Attribute(root.Get(), u"a"), expected) << length << " " << at;
            }
        }
    }
}

// Short texts take a quicker way than long ones; a character of several
// bytes at any place in them, up to their last byte, must still come out
// whole, after a text that left other bytes behind it.
TEST(XmlLoad, ShortTextsDecodeWhereverCharactersOutsideAsciiStand)
{
    const std::pair<std::string, std::u16string> others[] = {
        {"\xC3\xA9", u"\u00E9"}, {"\xE2\x82\xAC", u"\u20AC"}, {"\xF0\x9F\x98\x80", u"\U0001F600"}};
    const std::string before(24, 'b');
    for (const auto& [utf8, utf16] : others) {
        for (size_t bytes = utf8.size(); bytes <= 17; ++bytes) {
            const size_t ascii = bytes - utf8.size();
            for (size_t at = 0; at <= ascii; ++at) {
                std::string text(ascii, 'a');
                std::u16string expected(ascii, u'a');
                text.insert(at, utf8);
                expected.insert(at, utf16);
                ComPtr<IXMLDocument> document =
                    DocumentFrom("<?xml version=\"1.0\" encoding=\"UTF-8\"?><D><B>" + before + "</B><S>" + text +
                                 "</S><A>" + std::string(ascii, 'z') + "</A></D>");
                ComPtr<IXMLElement> root = Root(document.Get());
                ASSERT_TRUE(root) << bytes << " " << at;
                EXPECT_EQ(Text(Child(root.Get(), 1).Get()), expected) << bytes << " " << at;
                EXPECT_EQ(Text(Child(root.Get(), 2).Get()), std::u16string(ascii, u'z')) << bytes << " " << at;
            }
        }
    }
}

// Texts gather from expat's reports (a run of characters, a line break, a
// reference each come apart) and are decoded once they are known to be kept:
// characters of several bytes, references and CR LF among them come out
// whole, in items of every length and in markup and text of megabytes.
TEST(XmlLoad, LongAndShortTextsWithCharactersOfSeveralBytesComeOutWhole)
{
    const std::string longValue(3 << 20, 'v');
    const std::string longComment(2 << 20, 'c');
    std::string longText;
    for (size_t i = 0; i < (1 << 20); ++i) longText += i % 7 == 0 ? "\xE2\x82\xAC" : "t";
    std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DOCUMENT a=\"" + longValue + "\">\r\n";
    constexpr int kItems = 40000;
    for (int i = 0; i < kItems; ++i) {
        const std::string padding(static_cast<size_t>(i % 23), 'p');
        document += "\t<I" + std::to_string(i) + " x=\"" + padding + "\xC3\xA9\">" + padding +
                    "\xF0\x9F\x98\x80&amp;\xE2\x82\xAC</I" + std::to_string(i) + ">\r\n";
        if (i == kItems / 2) document += "<!--" + longComment + "--><T>" + longText + "</T>\r\n";
    }
    document += "</DOCUMENT>\r\n";

    ComPtr<IXMLDocument> loaded = DocumentFrom(document);
    ComPtr<IXMLElement> root = Root(loaded.Get());
    ASSERT_TRUE(root);
    EXPECT_EQ(Attribute(root.Get(), u"a"), std::u16string(longValue.begin(), longValue.end()));
    ASSERT_EQ(ChildCount(root.Get()), kItems + 2);
    for (int i = 0; i < kItems; ++i) {
        const LONG at = i <= kItems / 2 ? i : i + 2;
        ComPtr<IXMLElement> item = Child(root.Get(), at);
        const std::u16string padding(static_cast<size_t>(i % 23), u'p');
        const std::string number = std::to_string(i);
        ASSERT_EQ(TagName(item.Get()), u"I" + std::u16string(number.begin(), number.end()));
        ASSERT_EQ(Attribute(item.Get(), u"x"), padding + u"\u00E9") << i;
        ASSERT_EQ(Text(item.Get()), padding + u"\U0001F600&\u20AC") << i;
    }
    ComPtr<IXMLElement> comment = Child(root.Get(), kItems / 2 + 1);
    EXPECT_EQ(Type(comment.Get()), XMLELEMTYPE_COMMENT);
    EXPECT_EQ(Text(comment.Get()), std::u16string(longComment.begin(), longComment.end()));
    std::u16string expectedText;
    for (size_t i = 0; i < (1 << 20); ++i) expectedText += i % 7 == 0 ? u'\u20AC' : u't';
    EXPECT_EQ(Text(Child(root.Get(), kItems / 2 + 2).Get()), expectedText);

    // A failure far into the document still tells its line and column: the
    // last item's line, at the end tag's name (characters counted, each of
    // several bytes as one).
    document.replace(document.rfind("</I"), 3, "</J");
    ComPtr<IXMLDocument> refused = NewDocument();
    EXPECT_EQ(LoadText(refused.Get(), document), standin::xml::kStatusMalformed);
    const LoadError error = LastError(refused.Get());
    EXPECT_EQ(error.line, static_cast<UINT>(kItems + 3)) << Narrow(error.reason);
    EXPECT_EQ(error.column, 29u) << Narrow(error.reason);
}

// Names longer than the quick way takes are read whole all the same.
TEST(XmlLoad, LongNamesAreReadWhole)
{
    const std::string name(100, 'N');
    ComPtr<IXMLDocument> document = DocumentFrom("<" + name + " " + name + "=\"1\"/>");
    ComPtr<IXMLElement> root = Root(document.Get());
    ASSERT_TRUE(root);
    EXPECT_EQ(TagName(root.Get()), std::u16string(100, u'N'));
    EXPECT_EQ(Attribute(root.Get(), std::u16string(100, u'N')), u"1");
}

struct RefusedCase {
    const char* what;
    std::string text;
    HRESULT status;
    UINT onlyUnderCodePage = 0;  // refused for what that code page cannot hold
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.what; }

class XmlLoadRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(XmlLoadRefused, FailsAndLeavesThePreviousTreeExactlyAsItWas)
{
    const RefusedCase& c = GetParam();
    if (c.onlyUnderCodePage) QIV_ONLY_UNDER_CODE_PAGE(c.onlyUnderCodePage);
    const std::string before = "<DOCUMENT a=\"1\"><A><B>12</B></A><!--c--></DOCUMENT>";
    ComPtr<IXMLDocument> document = DocumentFrom(before);
    ComPtr<IXMLElement> root = Root(document.Get());
    const std::string saved = SaveText(document.Get());

    EXPECT_EQ(LoadText(document.Get(), c.text), c.status);
    EXPECT_EQ(Root(document.Get()).Get(), root.Get());
    EXPECT_EQ(SaveText(document.Get()), saved);
    LoadError error = LastError(document.Get());
    EXPECT_EQ(error.status, S_OK);
    EXPECT_FALSE(error.reason.empty());
}

// UTF-8 holds the names and markup text that Windows-1252 cannot: they load
// and save as they are.
TEST(XmlLoad, Utf8HoldsNamesAndMarkupBeyondWindows1252)
{
    QIV_ONLY_UNDER_CODE_PAGE(CP_UTF8);
    const std::string body = "<D\xC4\x80><!--\xE4\xB8\x80--><?p \xF0\x9F\x98\x80?></D\xC4\x80>";
    ComPtr<IXMLDocument> document = DocumentFrom("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body);
    EXPECT_EQ(TagName(Root(document.Get()).Get()), u"D\u0100");
    EXPECT_EQ(
        SaveText(document.Get()),
        SavedDeclaration() + "<D\xC4\x80>\r\n\t<!--\xE4\xB8\x80-->\r\n\t<?p \xF0\x9F\x98\x80?>\r\n</D\xC4\x80>\r\n");
}

using standin::xml::kStatusAmplificationLimit;
using standin::xml::kStatusDoctypeRefused;
using standin::xml::kStatusMalformed;
using standin::xml::kStatusNoRoot;
using standin::xml::kStatusNotRepresentable;

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlLoadRefused,
    ::testing::Values(
        RefusedCase{"empty", "", kStatusNoRoot}, RefusedCase{"blank", "  \r\n", kStatusNoRoot},
        RefusedCase{"declaration only", "<?xml version=\"1.0\"?>", kStatusNoRoot},
        RefusedCase{"unclosed", "<DOCUMENT><A></DOCUMENT>", kStatusMalformed},
        RefusedCase{"two roots", "<A/><B/>", kStatusMalformed},
        RefusedCase{"truncated", "<DOCUMENT><A>1</A", kStatusMalformed},
        RefusedCase{"undefined entity", "<D>&nbsp;</D>", kStatusMalformed},
        RefusedCase{"reference to a control", "<D>&#1;</D>", kStatusMalformed},
        RefusedCase{"doctype", "<!DOCTYPE D><D/>", kStatusDoctypeRefused},
        RefusedCase{"external entity", "<!DOCTYPE D [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><D>&e;</D>",
                    kStatusDoctypeRefused},
        RefusedCase{"billion laughs",
                    "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
                    "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
                    "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"
                    "<lolz>&lol3;</lolz>",
                    kStatusDoctypeRefused},
        RefusedCase{"name outside the code page", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><D\xC4\x80/>",
                    kStatusNotRepresentable, kWindows1252},
        RefusedCase{"comment outside the code page", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><D><!--\xC4\x80--></D>",
                    kStatusNotRepresentable, kWindows1252},
        RefusedCase{"name the parser refuses", "<D\x80/>", kStatusMalformed},
        RefusedCase{"no UTF-8 in text declared UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><D>\xE9</D>",
                    kStatusMalformed}),
    [](const ::testing::TestParamInfo<RefusedCase>& testCase) {
        std::string name;
        for (const char* p = testCase.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(XmlLoad, ErrorInfoTellsLineColumnAndReason)
{
    ComPtr<IXMLDocument> document = NewDocument();
    EXPECT_EQ(LoadText(document.Get(), "<DOCUMENT>\n  <A>\n  </B>\n</DOCUMENT>"), kStatusMalformed);
    LoadError error = LastError(document.Get());
    EXPECT_EQ(error.status, S_OK);
    EXPECT_EQ(error.line, 3u);
    EXPECT_EQ(error.column, 5u);
    EXPECT_EQ(error.reason, u"mismatched tag");

    // Text declared UTF-8 goes to expat as UTF-8 without a look at its bytes;
    // a byte that is no UTF-8 is still told where it stands.
    EXPECT_EQ(LoadText(document.Get(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<D>a\xE9</D>"), kStatusMalformed);
    error = LastError(document.Get());
    EXPECT_EQ(error.line, 2u);
    EXPECT_EQ(error.column, 5u);

    ASSERT_EQ(LoadText(document.Get(), "<DOCUMENT/>"), S_OK);
    error = LastError(document.Get());
    EXPECT_EQ(error.status, S_FALSE) << "a good load clears the report";
    EXPECT_EQ(error.line, 0u);
    EXPECT_TRUE(error.reason.empty());
}

TEST(XmlLoad, DoctypeRefusalIsReportedInWords)
{
    ComPtr<IXMLDocument> document = NewDocument();
    EXPECT_EQ(LoadText(document.Get(), "<?xml version=\"1.0\"?>\n<!DOCTYPE D>\n<D/>"), kStatusDoctypeRefused);
    LoadError error = LastError(document.Get());
    EXPECT_EQ(error.line, 2u);
    EXPECT_NE(error.reason.find(u"document type declaration"), std::u16string::npos);
}

}  // namespace
}  // namespace qiv::test::xml
