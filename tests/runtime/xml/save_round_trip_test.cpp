// Saving and loading again gives back every value: escaping, references,
// whitespace, characters outside the ANSI code page.
#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/src/xml/xml_statuses.h"
#include "xml_test_support.h"

namespace qiv::test::xml {
namespace {

// A document DOCUMENT > V holding one text node, and an attribute a on V.
ComPtr<IXMLDocument> DocumentWithValue(std::u16string_view text, std::u16string_view attribute)
{
    // The value goes in through the element interface and not through markup, so a bare carriage
    // return or a blank text reaches the tree without the parser changing it first.
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT/>");
    ComPtr<IXMLElement> v = NewElement(document.Get(), u"V");
    // EXPECT and not ASSERT, here and below, because ASSERT returns without a value and cannot be
    // used in a function that returns one.
    EXPECT_EQ(v->addChild(NewText(document.Get(), text).Get(), 0, -1), S_OK);
    Bstr name = MakeBstr(u"a");
    Variant value = Variant::FromBstr(MakeBstr(attribute).Detach());
    EXPECT_EQ(v->setAttribute(name.Get(), *value), S_OK);
    EXPECT_EQ(Root(document.Get())->addChild(v.Get(), -1, -1), S_OK);
    return document;
}

TEST(XmlSaveRoundTrip, EveryValueSurvivesSaveAndLoad)
{
    // Several values are lost or altered unless they are escaped: a bare "\r" would load as a line
    // feed, and "]]>" may not stand in text. U+0081 and U+009F are control characters, not what
    // the bytes 0x81 and 0x9F may mean in a code page. U+FFFD is the last character XML allows
    // before the surrogate-coded ones.
    const std::u16string values[] = {
        u"12",
        u"",
        u" ",
        u"\t",
        u"\r\n",
        u"\r",
        u"a\r\nb\rc\nd",
        u"  lead and trail  ",
        u"<&>\"'",
        u"]]>",
        u"caf\u00E9 \u20AC \u0152",
        u"\u0081\u009F",
        u"\u0100\u4E2D\uFFFD",
        u"\U0001F600",
        u"\u00A0",
    };
    for (const std::u16string& value : values) {
        // The same value serves as text and as attribute, since the two are escaped by different
        // rules.
        ComPtr<IXMLDocument> document = DocumentWithValue(value, value);
        std::string text = SaveText(document.Get());
        ComPtr<IXMLDocument> again = DocumentFrom(text);
        ComPtr<IXMLElement> v = Child(Root(again.Get()).Get(), 0);
        ASSERT_TRUE(v) << text;
        EXPECT_EQ(ChildCount(v.Get()), value.empty() ? 0 : 1) << text;
        EXPECT_EQ(Text(v.Get()), value) << text;
        EXPECT_EQ(Attribute(v.Get(), u"a"), value) << text;
        // An empty text node is written as nothing, so it does not come back.
        if (!value.empty()) {
            // For the empty value the second text would differ, because V has lost its text node
            // and with it the separate end tag.
            EXPECT_EQ(SaveText(again.Get()), text) << "saving is stable";
        }
    }
}

TEST(XmlSaveRoundTrip, MarkupAndOutOfPageCharactersAreEscaped)
{
    // In the attribute the double quote, tab and line feed need references: the quote would end
    // the value, and a parser turns the other two into spaces. In text the quote stays as it is.
    // U+0100 is 256 in decimal, hence "&#256;", while the euro sign has the byte 0x80 in
    // Windows-1252.
    ComPtr<IXMLDocument> document = DocumentWithValue(u"<a&b>\"\r\u0100\u20AC", u"<\"&>\t\n\r'\u0100");
    std::string text = SaveText(document.Get());
    EXPECT_NE(
        text.find(AsSaved("<V a=\"&lt;&quot;&amp;&gt;&#9;&#10;&#13;'&#256;\">&lt;a&amp;b&gt;\"&#13;&#256;\x80</V>")),
        std::string::npos)
        << text;
}

TEST(XmlSaveRoundTrip, BlankTextBesideOtherChildrenStaysData)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><M/></DOCUMENT>");
    ComPtr<IXMLElement> m = Child(Root(document.Get()).Get(), 0);
    // Blank text beside an element could pass for indentation on loading, so this checks that it
    // comes back as a node.
    ASSERT_EQ(m->addChild(NewText(document.Get(), u" \r ").Get(), -1, -1), S_OK);
    ASSERT_EQ(m->addChild(NewElement(document.Get(), u"X").Get(), -1, -1), S_OK);
    ASSERT_EQ(m->addChild(NewText(document.Get(), u"y").Get(), -1, -1), S_OK);
    std::string text = SaveText(document.Get());
    ComPtr<IXMLDocument> again = DocumentFrom(text);
    ComPtr<IXMLElement> reloaded = Child(Root(again.Get()).Get(), 0);
    EXPECT_EQ(ChildCount(reloaded.Get()), 3) << text;
    // The text of an element joins that of its text nodes: " \r " and "y", with nothing from X
    // between them.
    EXPECT_EQ(Text(reloaded.Get()), u" \r y") << text;
}

TEST(XmlSaveRoundTrip, EmptyTextNodesDoNotChangeTheLayout)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><V><A/></V><E/></DOCUMENT>");
    ComPtr<IXMLElement> v = Child(Root(document.Get()).Get(), 0);
    ComPtr<IXMLElement> e = Child(Root(document.Get()).Get(), 1);
    ASSERT_EQ(v->addChild(NewText(document.Get(), u"").Get(), -1, -1), S_OK);
    ASSERT_EQ(e->addChild(NewText(document.Get(), u"").Get(), -1, -1), S_OK);
    std::string text = SaveText(document.Get());
    // V is still indented, so an empty text does not count as mixed content. In E it does count as
    // a child, which is why the end tag is written out.
    EXPECT_NE(text.find("\t<V>\r\n\t\t<A/>\r\n\t</V>\r\n\t<E></E>\r\n"), std::string::npos) << text;
    // An empty text node alone reads back as no child: <E></E> becomes <E/>.
    std::string expected = text;
    // The 7 is the length of "<E></E>".
    expected.replace(expected.find("<E></E>"), 7, "<E/>");
    EXPECT_EQ(SaveText(DocumentFrom(text).Get()), expected);
}

TEST(XmlSaveRoundTrip, MixedContentIsWrittenOnOneLine)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><P>a <B>b</B> c<Q><R/></Q></P></DOCUMENT>");
    // The text in P rules the whole content below it: Q holds only an element, yet a line break
    // there would still add white space inside P. P itself stands on an indented line as usual.
    EXPECT_NE(SaveText(document.Get()).find("\t<P>a <B>b</B> c<Q><R/></Q></P>\r\n"), std::string::npos);
}

TEST(XmlSaveRoundTrip, TextEndsWithALineBreakAfterTheRootEndTag)
{
    // The inner element has the root's name, so finding the end tag somewhere in the text would
    // prove nothing.
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><DOCUMENT>inner</DOCUMENT><A/></DOCUMENT>");
    std::string text = SaveText(document.Get());
    const std::string tail = "</DOCUMENT>\r\n";
    // Guards the unsigned subtraction below, which would wrap around for a text shorter than the
    // tail.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(text.rfind("</DOCUMENT>"), text.size() - tail.size()) << "the root's end tag is the last one";
}

TEST(XmlPersistence, SaveOfADocumentWithoutRootFails)
{
    ComPtr<IXMLDocument> document = NewDocument();
    ComPtr<IPersistStreamInit> persist;
    ASSERT_EQ(QueryTo(document.Get(), persist), S_OK);
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), S_OK);
    // There is no tree to write, so the save reports a status of its own and not an empty text.
    EXPECT_EQ(persist->Save(stream.Get(), TRUE), standin::xml::kStatusNoRoot);
    // The document still has no root, so this also settles which error wins: the null stream.
    EXPECT_EQ(persist->Save(nullptr, TRUE), E_POINTER);
}

TEST(XmlPersistence, DirtyAfterAChangeCleanAfterLoadAndSave)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT/>");
    ComPtr<IPersistStreamInit> persist;
    ASSERT_EQ(QueryTo(document.Get(), persist), S_OK);
    // IsDirty answers S_OK for changed and S_FALSE for unchanged, so a plain success check would
    // not tell them apart.
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    ASSERT_EQ(Root(document.Get())->addChild(NewElement(document.Get(), u"A").Get(), -1, -1), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_OK);
    SaveText(document.Get());  // with the clear-dirty flag
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
}

TEST(XmlPersistence, SizeMaxIsTheSavedSize)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><A>1</A></DOCUMENT>");
    ComPtr<IPersistStreamInit> persist;
    ASSERT_EQ(QueryTo(document.Get(), persist), S_OK);
    ULARGE_INTEGER size{};
    // The interface permits a mere upper bound here; this document promises the exact size.
    ASSERT_EQ(persist->GetSizeMax(&size), S_OK);
    EXPECT_EQ(size.QuadPart, SaveText(document.Get()).size());
}

// A save may reserve room in its stream ahead of writing; the stream must
// still end exactly as the writes alone leave it, whether it was empty, held
// text before the position, or held more text after it, and whether the
// document shrank since it was loaded.
TEST(XmlPersistence, SavingLeavesTheStreamAsItsWritesAlone)
{
    // The long text makes the saved size large enough for reserved room to show in the stream's
    // size.
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><A>" + std::string(5000, 'x') + "</A></DOCUMENT>");
    ComPtr<IPersistStreamInit> persist;
    ASSERT_EQ(QueryTo(document.Get(), persist), S_OK);
    const std::string saved = SaveText(document.Get());

    struct Case {
        const char* what;
        std::string before;  // the stream's text before the save
        LONGLONG position;   // where the save starts
    };
    // The save starts at the end of "head" and appends. In the last case it starts at 10 and
    // overwrites some 5000 of the 9000 characters, so the rest must survive and the size must stay
    // 9000.
    const Case cases[] = {{"an empty stream", "", 0},
                          {"text before the position", "head", 4},
                          {"text after the position", std::string(9000, '#'), 10}};
    for (const Case& c : cases) {
        ComPtr<IStream> stream;
        ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), S_OK);
        ASSERT_EQ(stream->Write(c.before.data(), static_cast<ULONG>(c.before.size()), nullptr), S_OK);
        LARGE_INTEGER at{};
        at.QuadPart = c.position;
        ASSERT_EQ(stream->Seek(at, STREAM_SEEK_SET, nullptr), S_OK);
        ASSERT_EQ(persist->Save(stream.Get(), FALSE), S_OK) << c.what;

        std::string expected = c.before;
        // Models plain writes: they replace what lies after the position, as far as there is any,
        // and extend the text beyond that. At position 4 of "head" nothing is replaced and the
        // whole text is added.
        expected.replace(static_cast<size_t>(c.position), std::min(saved.size(), expected.size() - c.position), saved);
        STATSTG stat{};
        ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
        EXPECT_EQ(stat.cbSize.QuadPart, expected.size()) << c.what;
        ULARGE_INTEGER end{};
        ASSERT_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &end), S_OK);
        // The position must be right behind the saved text, even when older text follows it, so
        // that a caller can go on writing there.
        EXPECT_EQ(end.QuadPart, c.position + saved.size()) << c.what;
    }

    // Shrunk after the load: the room reserved for the old size goes again.
    ComPtr<IXMLElement> root = Root(document.Get());
    ASSERT_EQ(root->removeChild(Child(root.Get(), 0).Get()), S_OK);
    // Makes sure that the text did shrink by more than the 5000 characters removed; otherwise the
    // size check below could pass without any room to give back.
    ASSERT_LT(SaveText(document.Get()).size(), saved.size() - 5000);
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), S_OK);
    ASSERT_EQ(persist->Save(stream.Get(), FALSE), S_OK);
    STATSTG stat{};
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    // A size above this would mean that reserved room was left behind the text.
    EXPECT_EQ(stat.cbSize.QuadPart, SaveText(document.Get()).size());
}

TEST(XmlPersistence, InitNewEmptiesTheDocument)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT/>");
    ComPtr<IPersistStreamInit> persist;
    ASSERT_EQ(QueryTo(document.Get(), persist), S_OK);
    // InitNew is called on a document that already holds a tree, and must drop it.
    ASSERT_EQ(persist->InitNew(), S_OK);
    ComPtr<IXMLElement> root;
    // A missing root is S_FALSE with a null pointer, which SUCCEEDED would take for success, so
    // callers have to look at the pointer.
    EXPECT_EQ(document->get_root(root.Put()), S_FALSE);
    EXPECT_FALSE(root);
    CLSID clsid{};
    EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_XMLDocument);
}

}  // namespace
}  // namespace qiv::test::xml
