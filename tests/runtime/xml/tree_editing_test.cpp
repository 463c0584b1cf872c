// Positional insertion, moving and removal of children.
#include <gtest/gtest.h>

#include "xml_test_support.h"

namespace qiv::test::xml {
namespace {

// Lists an element's children in order, each entry followed by a space, so a tree's shape can be
// compared as one string: children A and B give "A B ", a lone text t gives "#t ", no children
// give "". The type is read first because only elements have a tag name; other nodes appear as #
// and their text, which keeps them apart from an element of that name.
std::u16string ChildTags(IXMLElement* element)
{
    std::u16string tags;
    for (LONG i = 0; i < ChildCount(element); ++i) {
        ComPtr<IXMLElement> child = Child(element, i);
        tags += Type(child.Get()) == XMLELEMTYPE_ELEMENT ? TagName(child.Get()) : u"#" + Text(child.Get());
        tags += u' ';
    }
    return tags;
}

TEST(XmlTreeEditing, AddChildInsertsAtTheGivenPosition)
{
    struct Case {
        LONG index;
        const char16_t* tags;
    };
    // An index below the child count puts X before the child that held it: 1 gives A X B C. The
    // count itself (3), anything beyond it and any negative number append, so -5 and 99 are not
    // errors.
    const Case cases[] = {
        {-1, u"A B C X "}, {0, u"X A B C "},  {1, u"A X B C "},  {3, u"A B C X "},
        {4, u"A B C X "},  {99, u"A B C X "}, {-5, u"A B C X "},
    };
    for (const Case& c : cases) {
        ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><A/><B/><C/></DOCUMENT>");
        ComPtr<IXMLElement> root = Root(document.Get());
        // The new element's only holder here is a temporary that ends with this statement, so the
        // tags read next also show that the tree keeps its own reference to the node.
        EXPECT_EQ(root->addChild(NewElement(document.Get(), u"X").Get(), c.index, -1), S_OK) << c.index;
        EXPECT_EQ(ChildTags(root.Get()), c.tags) << c.index;
    }
}

TEST(XmlTreeEditing, AddChildOfANodeAttachedElsewhereMovesIt)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><A><X/></A><B/></DOCUMENT>");
    ComPtr<IXMLElement> root = Root(document.Get());
    ComPtr<IXMLElement> a = Child(root.Get(), 0);
    ComPtr<IXMLElement> b = Child(root.Get(), 1);
    ComPtr<IXMLElement> x = Child(a.Get(), 0);
    // X is still attached under A, and no removeChild comes first: addChild itself has to take the
    // node out of its old parent, which the empty A below confirms.
    ASSERT_EQ(b->addChild(x.Get(), -1, -1), S_OK);
    EXPECT_EQ(ChildCount(a.Get()), 0);
    EXPECT_EQ(ChildTags(b.Get()), u"X ");
    ComPtr<IXMLElement> parent;
    EXPECT_EQ(x->get_parent(parent.Put()), S_OK);
    // Compares interface pointers, so it relies on the parent being handed out as the same object
    // that b already holds.
    EXPECT_EQ(parent.Get(), b.Get());

    // Within one parent a move is a reordering.
    ASSERT_EQ(root->addChild(a.Get(), -1, -1), S_OK);
    // A starts at position 0 and is appended after B. The list still has two entries, so the move
    // neither duplicates A nor loses B.
    EXPECT_EQ(ChildTags(root.Get()), u"B A ");
}

TEST(XmlTreeEditing, AddingAnAncestorIntoItsDescendantIsRefused)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><A><B/></A></DOCUMENT>");
    ComPtr<IXMLElement> a = Child(Root(document.Get()).Get(), 0);
    ComPtr<IXMLElement> b = Child(a.Get(), 0);
    // Each of these three calls would close a loop in the tree: A under its own child, A under
    // itself, and the root under a node two levels below it. The last check shows that the
    // refusals left A's children as they were.
    EXPECT_EQ(b->addChild(a.Get(), -1, -1), E_INVALIDARG);
    EXPECT_EQ(a->addChild(a.Get(), -1, -1), E_INVALIDARG);
    EXPECT_EQ(b->addChild(Root(document.Get()).Get(), -1, -1), E_INVALIDARG);
    EXPECT_EQ(ChildTags(a.Get()), u"B ");
}

TEST(XmlTreeEditing, AddChildRefusesWhatCannotBeAChild)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT>t</DOCUMENT>");
    ComPtr<IXMLDocument> other = DocumentFrom("<OTHER/>");
    ComPtr<IXMLElement> root = Root(document.Get());
    ComPtr<IXMLElement> text = Child(root.Get(), 0);
    ComPtr<IXMLElement> unnamed;
    // Created directly instead of through NewElement, which would set a tag name. Creating such an
    // element succeeds; it is refused only when it is added.
    ASSERT_EQ(document->createElement(LongVariant(XMLELEMTYPE_ELEMENT), EmptyVariant(), unnamed.Put()), S_OK);

    EXPECT_EQ(root->addChild(nullptr, -1, -1), E_INVALIDARG);
    EXPECT_EQ(root->addChild(unnamed.Get(), -1, -1), E_INVALIDARG) << "an unnamed element could not be saved";
    EXPECT_EQ(root->addChild(Root(other.Get()).Get(), -1, -1), E_INVALIDARG) << "another document's root";
    EXPECT_EQ(text->addChild(NewElement(document.Get(), u"X").Get(), -1, -1), E_INVALIDARG) << "under text";
    // The text that was there from the start is still the only child, so none of the refused calls
    // changed the root before failing.
    EXPECT_EQ(ChildTags(root.Get()), u"#t ");
}

TEST(XmlTreeEditing, NodesMoveBetweenDocuments)
{
    ComPtr<IXMLDocument> first = DocumentFrom("<DOCUMENT><A>1</A></DOCUMENT>");
    ComPtr<IXMLDocument> second = DocumentFrom("<DOCUMENT/>");
    ComPtr<IXMLElement> a = Child(Root(first.Get()).Get(), 0);
    // Moving across documents needs no separate removal either: the node leaves the first tree and
    // takes its text child along, as the saved form of the second document shows.
    ASSERT_EQ(Root(second.Get())->addChild(a.Get(), 0, -1), S_OK);
    EXPECT_EQ(ChildCount(Root(first.Get()).Get()), 0);
    EXPECT_NE(SaveText(second.Get()).find("<A>1</A>"), std::string::npos);
}

TEST(XmlTreeEditing, RemoveChildDetachesOnlyChildren)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><A><B/></A><C/></DOCUMENT>");
    ComPtr<IXMLElement> root = Root(document.Get());
    ComPtr<IXMLElement> a = Child(root.Get(), 0);
    ComPtr<IXMLElement> b = Child(a.Get(), 0);
    // Three ways of not being a direct child give the same status: too deep, null, and never
    // attached. The tags are then checked to be unchanged.
    EXPECT_EQ(root->removeChild(b.Get()), E_INVALIDARG) << "a grandchild";
    EXPECT_EQ(root->removeChild(nullptr), E_INVALIDARG);
    EXPECT_EQ(root->removeChild(NewElement(document.Get(), u"D").Get()), E_INVALIDARG) << "unattached";
    EXPECT_EQ(ChildTags(root.Get()), u"A C ");

    ASSERT_EQ(root->removeChild(a.Get()), S_OK);
    EXPECT_EQ(ChildTags(root.Get()), u"C ");
    // Removal is not repeatable: once A is detached, a second call finds no such child and fails
    // as it does for a stranger.
    EXPECT_EQ(root->removeChild(a.Get()), E_INVALIDARG) << "no longer a child";
    ComPtr<IXMLElement> parent;
    // S_FALSE stands for no parent. The node itself lives on through the reference in a, so its
    // own children can still be listed afterwards.
    EXPECT_EQ(a->get_parent(parent.Put()), S_FALSE);
    EXPECT_EQ(ChildTags(a.Get()), u"B ") << "a removed subtree stays whole";
}

// An element's children are kept in different forms as they come and go:
// none, one, or several in a block (carved by the parse, or from the heap
// once edits outgrow it). Order, count and the saved text hold through
// every change, whatever the element started with.
TEST(XmlTreeEditing, ChildrenKeepTheirOrderAsTheyComeAndGo)
{
    struct Case {
        const char* document;  // its first child is the element edited; null for a new element
        const char16_t* tags;
    };
    const Case cases[] = {
        {"<DOCUMENT><E/></DOCUMENT>", u""},
        {"<DOCUMENT><E><A/></E></DOCUMENT>", u"A "},
        {"<DOCUMENT><E><A/><B/></E></DOCUMENT>", u"A B "},
        {nullptr, u""},
    };
    for (const Case& c : cases) {
        const std::string label = c.document ? c.document : "a new element";
        ComPtr<IXMLDocument> document = DocumentFrom(c.document ? c.document : "<DOCUMENT/>");
        ComPtr<IXMLElement> root = Root(document.Get());
        if (!c.document) {
            // The new element is put first under the empty root, so Child(root, 0) below finds the
            // element to edit in both kinds of case.
            ASSERT_EQ(root->addChild(NewElement(document.Get(), u"E").Get(), -1, -1), S_OK);
        }
        ComPtr<IXMLElement> e = Child(root.Get(), 0);
        // The starting tags are spliced into each expected string. With "A B " the three inserts
        // must give "X A B ", "X Y A B " and "X Y A B Z "; with none they give "X ", "X Y " and "X
        // Y Z ".
        const std::u16string before = c.tags;

        ASSERT_EQ(e->addChild(NewElement(document.Get(), u"X").Get(), 0, -1), S_OK) << label;
        EXPECT_EQ(ChildTags(e.Get()), u"X " + before) << label;
        ASSERT_EQ(e->addChild(NewElement(document.Get(), u"Y").Get(), 1, -1), S_OK) << label;
        EXPECT_EQ(ChildTags(e.Get()), u"X Y " + before) << label;
        ASSERT_EQ(e->addChild(NewElement(document.Get(), u"Z").Get(), -1, -1), S_OK) << label;
        EXPECT_EQ(ChildTags(e.Get()), u"X Y " + before + u"Z ") << label;

        // Removed from the middle first, then from the front, down to none.
        ASSERT_EQ(e->removeChild(Child(e.Get(), 1).Get()), S_OK) << label;
        // Index 1 was Y in every case, since X and Y went in ahead of the original children. What
        // remains is X, the original children and Z.
        EXPECT_EQ(ChildTags(e.Get()), u"X " + before + u"Z ") << label;
        while (ChildCount(e.Get()) > 0) ASSERT_EQ(e->removeChild(Child(e.Get(), 0).Get()), S_OK) << label;
        // An element emptied by removals must look like one that never had children: get_children
        // gives S_FALSE, and the save uses the short empty form.
        ComPtr<IXMLElementCollection> children;
        EXPECT_EQ(e->get_children(children.Put()), S_FALSE) << label;
        EXPECT_NE(SaveText(document.Get()).find("\t<E/>\r\n"), std::string::npos) << label;

        // And grown again from none.
        ASSERT_EQ(e->addChild(NewElement(document.Get(), u"W").Get(), -1, -1), S_OK) << label;
        // V is added second but at index 0, so it must come before W both in the list and in the
        // saved text, where each level adds one tab.
        ASSERT_EQ(e->addChild(NewElement(document.Get(), u"V").Get(), 0, -1), S_OK) << label;
        EXPECT_EQ(ChildTags(e.Get()), u"V W ") << label;
        EXPECT_NE(SaveText(document.Get()).find("\t<E>\r\n\t\t<V/>\r\n\t\t<W/>\r\n\t</E>\r\n"), std::string::npos)
            << label;
    }
}

TEST(XmlTreeEditing, TextNodesGoAnywhereInAnElement)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><B/></DOCUMENT>");
    ComPtr<IXMLElement> b = Child(Root(document.Get()).Get(), 0);
    // Index 0 is valid in an element without children. The text then counts as the element's own
    // text and is saved on the same line as its tags, unlike child elements, which get lines of
    // their own.
    ASSERT_EQ(b->addChild(NewText(document.Get(), u"12").Get(), 0, -1), S_OK);
    EXPECT_EQ(Text(b.Get()), u"12");
    EXPECT_NE(SaveText(document.Get()).find("\t<B>12</B>\r\n"), std::string::npos);
}

}  // namespace
}  // namespace qiv::test::xml
