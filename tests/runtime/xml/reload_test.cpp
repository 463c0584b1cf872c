// A load that fails gives the document back its previous tree: the same
// nodes when a client holds part of it, otherwise a tree built again that
// nobody can tell from the old one, down to shapes that saved text cannot
// carry (an empty text node, blank text beside an element).
#include <gtest/gtest.h>

#include "support/live_objects.h"
#include "xml_test_support.h"

namespace qiv::test::xml {
namespace {

// Everything the element interface tells of a tree, in document order.
std::u16string Describe(IXMLElement* element)
{
    std::u16string out = u"(" + std::u16string(1, static_cast<char16_t>(u'0' + Type(element))) + u" " +
                         TagName(element) + u" [" + Text(element) + u"]";
    const LONG count = ChildCount(element);
    for (LONG i = 0; i < count; ++i) out += Describe(Child(element, i).Get());
    return out + u")";
}

ComPtr<IPersistStreamInit> PersistOf(IXMLDocument* document)
{
    ComPtr<IPersistStreamInit> persist;
    EXPECT_EQ(QueryTo(document, persist), S_OK);
    return persist;
}

void Append(IXMLElement* parent, IXMLElement* child) { ASSERT_EQ(parent->addChild(child, -1, -1), S_OK); }

// A loaded tree, then edited through the elements into shapes no load makes.
ComPtr<IXMLDocument> EditedDocument()
{
    ComPtr<IXMLDocument> document = DocumentFrom(
        "<DOCUMENT z=\"1\" a=\"2\"><A>x</A><!--c--><?p some data?><LongElementName q=\"a long "
        "attribute value\">a text longer than eleven</LongElementName><R a=\"1\"/><R a=\"2\" "
        "b=\"3\">y</R><R b=\"4\" a=\"5\"><R/></R></DOCUMENT>");
    ComPtr<IXMLElement> root = Root(document.Get());
    ComPtr<IXMLElement> empty = NewElement(document.Get(), u"EMPTY");
    Append(empty.Get(), NewText(document.Get(), u"").Get());
    Append(root.Get(), empty.Get());
    Append(root.Get(), NewText(document.Get(), u"  ").Get());
    ComPtr<IXMLElement> wide = NewElement(document.Get(), u"W\u00E9");
    Append(wide.Get(), NewText(document.Get(), u"caf\u00E9 \u20AC \U0001F600").Get());
    Append(root.Get(), wide.Get());
    ComPtr<IXMLElement> many = NewElement(document.Get(), u"MANY");
    for (int i = 0; i < 30; ++i) {
        std::u16string name = u"VALUE";
        for (char c : std::to_string(i)) name += static_cast<char16_t>(c);
        Append(many.Get(), NewElement(document.Get(), name).Get());
    }
    Append(root.Get(), many.Get());
    Bstr renamed = MakeBstr(u"Renamed");
    EXPECT_EQ(Child(many.Get(), 7)->put_tagName(renamed.Get()), S_OK);
    return document;
}

TEST(XmlReload, AFailedLoadBuildsBackEveryNodeOfATreeNobodyHolds)
{
    for (bool saved : {false, true}) {
        ComPtr<IXMLDocument> document = EditedDocument();
        ComPtr<IPersistStreamInit> persist = PersistOf(document.Get());
        const std::string text = SaveText(document.Get());
        if (saved) {
            ComPtr<IStream> stream;
            ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), S_OK);
            ASSERT_EQ(persist->Save(stream.Get(), TRUE), S_OK);
        }
        const HRESULT dirty = persist->IsDirty();
        const std::u16string before = Describe(Root(document.Get()).Get());
        const LONG nodes = StandinLiveObjects(STANDIN_OBJECT_XML_NODE);

        EXPECT_NE(LoadText(document.Get(), "<DOCUMENT><A></DOCUMENT>"), S_OK);
        EXPECT_EQ(Describe(Root(document.Get()).Get()), before);
        EXPECT_EQ(SaveText(document.Get()), text);
        EXPECT_EQ(persist->IsDirty(), dirty) << "saved: " << saved;
        EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_XML_NODE), nodes);
        // The tree built back is a whole one: lookups, edits and loads go on.
        ComPtr<IXMLElement> many = Child(Root(document.Get()).Get(), 10);
        EXPECT_EQ(TagName(Child(many.Get(), 7).Get()), u"Renamed");
        EXPECT_EQ(many->removeChild(Child(many.Get(), 0).Get()), S_OK);
        EXPECT_EQ(ChildCount(many.Get()), 29);
        many.Reset();
        EXPECT_EQ(LoadText(document.Get(), "<DOCUMENT><B/></DOCUMENT>"), S_OK);
        EXPECT_EQ(TagName(Child(Root(document.Get()).Get(), 0).Get()), u"B");
    }
}

// More names than the image remembers at once, short and long, coming
// back after others pushed them out, as element and attribute names alike.
std::string ManyNamesText()
{
    std::string text = "<DOCUMENT>";
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 200; ++i) {
            const std::string n = std::to_string((i * 37 + round) % 150);
            const std::string name = i % 3 ? "E" + n : "AnElementNameOfMoreThanElevenUnits" + n;
            text += "<" + name + " k" + n + "=\"" + n + "\" LongAttributeName" + n + "=\"v\">" + n + "</" + name + ">";
        }
    }
    return text + "</DOCUMENT>";
}

TEST(XmlReload, AFailedLoadBuildsBackALoadedTreeOfManyNamesNameForName)
{
    ComPtr<IXMLDocument> document = DocumentFrom(ManyNamesText());
    const std::string text = SaveText(document.Get());
    const std::u16string before = Describe(Root(document.Get()).Get());

    EXPECT_NE(LoadText(document.Get(), "<DOCUMENT><A></DOCUMENT>"), S_OK);
    EXPECT_EQ(Describe(Root(document.Get()).Get()), before);
    EXPECT_EQ(SaveText(document.Get()), text);
}

TEST(XmlReload, ATreeAClientHoldsPartOfIsTheSameTreeAfterAFailedLoad)
{
    ComPtr<IXMLDocument> document = EditedDocument();
    ComPtr<IXMLElement> held = Child(Child(Root(document.Get()).Get(), 10).Get(), 3);
    const std::u16string before = Describe(Root(document.Get()).Get());

    EXPECT_NE(LoadText(document.Get(), "<DOCUMENT><A></DOCUMENT>"), S_OK);
    EXPECT_EQ(Describe(Root(document.Get()).Get()), before);
    ComPtr<IXMLElement> parent, grandparent;
    ASSERT_EQ(held->get_parent(parent.Put()), S_OK);
    ASSERT_EQ(parent->get_parent(grandparent.Put()), S_OK);
    EXPECT_EQ(grandparent.Get(), Root(document.Get()).Get());
}

}  // namespace
}  // namespace qiv::test::xml
