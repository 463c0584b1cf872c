// The statuses of the element interface as the helper object relies on them.
#include <gtest/gtest.h>

#include "xml_test_support.h"

namespace qiv::test::xml {
namespace {

TEST(XmlElement, ChildrenOfAnElementWithoutChildrenIsSFalseAndNull)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT/>");
    ComPtr<IXMLElementCollection> children;
    // S_FALSE passes SUCCEEDED(), so a caller has to test the pointer too before it uses the
    // collection.
    EXPECT_EQ(Root(document.Get())->get_children(children.Put()), S_FALSE);
    EXPECT_FALSE(children);
}

TEST(XmlElement, MissingAttributeIsSFalseWithAnEmptyVariant)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT COUNT=\"3\"/>");
    ComPtr<IXMLElement> root = Root(document.Get());
    Bstr name = MakeBstr(u"ENCODED");
    VARIANT value;
    // Only the type is set and the rest stays uninitialised, as in a caller that skipped
    // VariantInit. getAttribute must overwrite the variant without reading it; clearing it first
    // could free a pointer that was never valid.
    value.vt = VT_I4;  // whatever the caller left in it
    EXPECT_EQ(root->getAttribute(name.Get(), &value), S_FALSE);
    EXPECT_EQ(value.vt, VT_EMPTY);
    EXPECT_EQ(Attribute(root.Get(), u"COUNT"), u"3");
}

TEST(XmlElement, AttributeNamesMatchCaseSensitively)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT COUNT=\"3\"/>");
    // The helper renders a missing attribute as <absent>, which keeps it apart from one that is
    // present with an empty value.
    EXPECT_EQ(Attribute(Root(document.Get()).Get(), u"count"), u"<absent>");
}

TEST(XmlElement, SetAttributeOverwritesInPlaceAndKeepsOrder)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT/>");
    ComPtr<IXMLElement> root = Root(document.Get());
    for (const char16_t* name : {u"A", u"B", u"C"}) {
        Bstr key = MakeBstr(name);
        // Detach stops the temporary Bstr from freeing the string that the Variant goes on using.
        Variant value = Variant::FromBstr(MakeBstr(name).Detach());
        ASSERT_EQ(root->setAttribute(key.Get(), *value), S_OK);
    }
    Bstr key = MakeBstr(u"A");
    // A is set a second time after B and C exist. Keeping its first place in the saved text shows
    // that the value was replaced, not removed and added at the end.
    ASSERT_EQ(root->setAttribute(key.Get(), LongVariant(7)), S_OK);  // converted to text
    EXPECT_EQ(Attribute(root.Get(), u"A"), u"7");
    // An element without children is saved with a start and an end tag, although it was loaded as
    // <DOCUMENT/>.
    EXPECT_NE(SaveText(document.Get()).find("<DOCUMENT A=\"7\" B=\"B\" C=\"C\"></DOCUMENT>"), std::string::npos);

    Bstr b = MakeBstr(u"B");
    EXPECT_EQ(root->removeAttribute(b.Get()), S_OK);
    // Removing what is no longer there is not an error: the second call answers S_FALSE, and the
    // order of the remaining attributes is unaffected.
    EXPECT_EQ(root->removeAttribute(b.Get()), S_FALSE);
    EXPECT_EQ(Attribute(root.Get(), u"B"), u"<absent>");
    EXPECT_NE(SaveText(document.Get()).find("<DOCUMENT A=\"7\" C=\"C\"></DOCUMENT>"), std::string::npos);
}

TEST(XmlElement, TypesOfTheFourNodeKinds)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><A/>text<!--c--><?p d?></DOCUMENT>");
    ComPtr<IXMLElement> root = Root(document.Get());
    // The children count in document order and include every kind of node: A is 0, the text 1, the
    // comment 2 and the processing instruction 3.
    ASSERT_EQ(ChildCount(root.Get()), 4);
    EXPECT_EQ(Type(Child(root.Get(), 0).Get()), XMLELEMTYPE_ELEMENT);
    EXPECT_EQ(Type(Child(root.Get(), 1).Get()), XMLELEMTYPE_TEXT);
    EXPECT_EQ(Type(Child(root.Get(), 2).Get()), XMLELEMTYPE_COMMENT);
    EXPECT_EQ(Type(Child(root.Get(), 3).Get()), XMLELEMTYPE_PI);
    EXPECT_EQ(Text(Child(root.Get(), 2).Get()), u"c");
    // The text of a processing instruction is its data alone, so <?p d?> gives d and not p d.
    EXPECT_EQ(Text(Child(root.Get(), 3).Get()), u"d");
}

TEST(XmlElement, TagNameOfANodeThatIsNotAnElementIsSOkAndNull)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT>text</DOCUMENT>");
    ComPtr<IXMLElement> text = Child(Root(document.Get()).Get(), 0);
    Bstr name = MakeBstr(u"stale");
    // Unlike a missing attribute, a missing tag name is not signalled by the status. A caller
    // walking mixed content has to test the string for null.
    EXPECT_EQ(text->get_tagName(name.Put()), S_OK);
    EXPECT_TRUE(name.IsNull());
}

TEST(XmlElement, TextOfAnElementConcatenatesItsDescendantsText)
{
    // The text is gathered in document order through all levels: a, then b and c from inside B,
    // then d after it. The comment lies between them and adds nothing.
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT>a<B>b<C>c</C><!--no--></B>d</DOCUMENT>");
    EXPECT_EQ(Text(Root(document.Get()).Get()), u"abcd");
}

TEST(XmlElement, PutTextOnAnElementIsNotImplementedAndChangesNothing)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><B>12</B></DOCUMENT>");
    ComPtr<IXMLElement> b = Child(Root(document.Get()).Get(), 0);
    Bstr text = MakeBstr(u"13");
    EXPECT_EQ(b->put_text(text.Get()), E_NOTIMPL);
    EXPECT_EQ(Text(b.Get()), u"12");
    // The one child is the text node 12, so the refused call neither replaced it nor added a
    // second one.
    EXPECT_EQ(ChildCount(b.Get()), 1);
}

TEST(XmlElement, ParentOfAChildAndOfTheRoot)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><A/></DOCUMENT>");
    ComPtr<IXMLElement> root = Root(document.Get());
    ComPtr<IXMLElement> parent;
    EXPECT_EQ(Child(root.Get(), 0)->get_parent(parent.Put()), S_OK);
    EXPECT_EQ(parent.Get(), root.Get());
    // parent still holds the root from the call before, so the null checked next shows that the
    // old pointer is gone. The document itself is not reported as a parent.
    EXPECT_EQ(root->get_parent(parent.Put()), S_FALSE);
    EXPECT_FALSE(parent);
}

TEST(XmlElement, SameNodeIsTheSameObjectEveryTime)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><A/></DOCUMENT>");
    ComPtr<IXMLElement> first = Child(Root(document.Get()).Get(), 0);
    ComPtr<IXMLElement> second = Child(Root(document.Get()).Get(), 0);
    // first is still held while second is fetched, so equal addresses cannot come from memory that
    // was freed and used again.
    EXPECT_EQ(first.Get(), second.Get());
    ComPtr<IUnknown> a, b;
    ASSERT_EQ(first.As(a), S_OK);
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(first.As(dispatch), S_OK);
    // The way through IDispatch must end at the same IUnknown as the direct way.
    ASSERT_EQ(dispatch.As(b), S_OK);
    EXPECT_EQ(a.Get(), b.Get());
}

TEST(XmlCollection, ItemTakesIntegerIndexesAndRefusesOthers)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><A/><B/></DOCUMENT>");
    ComPtr<IXMLElementCollection> children;
    ASSERT_EQ(Root(document.Get())->get_children(children.Put()), S_OK);

    struct Case {
        const char* what;
        VARIANT index;
        HRESULT status;
        // A null tag marks the rows where no item may come back.
        const char16_t* tag;
    };
    VARIANT i2;
    VariantInit(&i2);
    i2.vt = VT_I2;
    i2.iVal = 1;
    VARIANT ui1;
    VariantInit(&ui1);
    ui1.vt = VT_UI1;
    ui1.bVal = 0;
    VARIANT r8;
    VariantInit(&r8);
    r8.vt = VT_R8;
    r8.dblVal = 1.0;
    LONG one = 1;
    VARIANT byReference;
    VariantInit(&byReference);
    byReference.vt = VT_I4 | VT_BYREF;
    // The variant only points at one, so that variable has to live until the loop below has run.
    byReference.plVal = &one;
    VARIANT empty = EmptyVariant();
    // The variants in the table hold numbers, a pointer to a local or nothing at all. They own no
    // memory, so they can be copied into the table and dropped without VariantClear.
    const Case cases[] = {
        {"VT_I4 0", LongVariant(0), S_OK, u"A"},
        {"VT_I4 1", LongVariant(1), S_OK, u"B"},
        {"VT_I2 1", i2, S_OK, u"B"},
        {"VT_UI1 0", ui1, S_OK, u"A"},
        {"VT_R8 1", r8, S_OK, u"B"},
        {"VT_I4 by reference", byReference, S_OK, u"B"},
        {"past the end", LongVariant(2), E_INVALIDARG, nullptr},
        {"negative", LongVariant(-1), E_INVALIDARG, nullptr},
        {"empty", empty, E_INVALIDARG, nullptr},
    };
    for (const Case& c : cases) {
        ComPtr<IDispatch> item;
        EXPECT_EQ(children->item(c.index, EmptyVariant(), item.Put()), c.status) << c.what;
        // A failed call must leave item null; the loop then moves on, because there is no tag to
        // compare.
        if (!c.tag) {
            EXPECT_FALSE(item) << c.what;
            continue;
        }
        ComPtr<IXMLElement> element;
        ASSERT_EQ(item.As(element), S_OK) << c.what;
        EXPECT_EQ(TagName(element.Get()), c.tag) << c.what;
    }

    Variant name = Variant::FromBstr(MakeBstr(u"A").Detach());
    ComPtr<IDispatch> item;
    // A lookup by name is answered as not implemented even though a child A exists, while an
    // unusable index is E_INVALIDARG.
    EXPECT_EQ(children->item(*name, EmptyVariant(), item.Put()), E_NOTIMPL);
}

TEST(XmlCollection, IsLive)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><A/></DOCUMENT>");
    ComPtr<IXMLElement> root = Root(document.Get());
    ComPtr<IXMLElementCollection> children;
    ASSERT_EQ(root->get_children(children.Put()), S_OK);
    // The collection was taken before this change, when it had one child. It must follow the tree
    // to two and back to one, so it cannot be a copy of the child list.
    ASSERT_EQ(root->addChild(NewElement(document.Get(), u"B").Get(), -1, -1), S_OK);
    LONG length = 0;
    EXPECT_EQ(children->get_length(&length), S_OK);
    EXPECT_EQ(length, 2);
    ASSERT_EQ(root->removeChild(Child(root.Get(), 0).Get()), S_OK);
    EXPECT_EQ(children->get_length(&length), S_OK);
    EXPECT_EQ(length, 1);
    ComPtr<IDispatch> item;
    ASSERT_EQ(children->item(LongVariant(0), EmptyVariant(), item.Put()), S_OK);
    ComPtr<IXMLElement> element;
    ASSERT_EQ(item.As(element), S_OK);
    // With A removed, B has moved from index 1 to index 0.
    EXPECT_EQ(TagName(element.Get()), u"B");
}

TEST(XmlDocument, CreateElementMakesUnattachedElementsAndTextNodes)
{
    ComPtr<IXMLDocument> document = NewDocument();
    VARIANT i2;
    VariantInit(&i2);
    i2.vt = VT_I2;
    i2.iVal = XMLELEMTYPE_TEXT;
    struct Case {
        const char* what;
        VARIANT type;
        HRESULT status;
        // Compared only in rows that succeed; the zeros in the failing rows are placeholders.
        LONG nodeType;
    };
    // Kinds that exist but cannot be created answer E_NOTIMPL, while 42 and an empty variant are
    // no kind at all and answer E_INVALIDARG.
    const Case cases[] = {
        {"element", LongVariant(XMLELEMTYPE_ELEMENT), S_OK, XMLELEMTYPE_ELEMENT},
        {"text", LongVariant(XMLELEMTYPE_TEXT), S_OK, XMLELEMTYPE_TEXT},
        {"text as VT_I2", i2, S_OK, XMLELEMTYPE_TEXT},
        {"comment", LongVariant(XMLELEMTYPE_COMMENT), E_NOTIMPL, 0},
        {"processing instruction", LongVariant(XMLELEMTYPE_PI), E_NOTIMPL, 0},
        {"unknown kind", LongVariant(42), E_INVALIDARG, 0},
        {"not a number", EmptyVariant(), E_INVALIDARG, 0},
    };
    for (const Case& c : cases) {
        ComPtr<IXMLElement> node;
        EXPECT_EQ(document->createElement(c.type, EmptyVariant(), node.Put()), c.status) << c.what;
        if (FAILED(c.status)) {
            EXPECT_FALSE(node) << c.what;
            continue;
        }
        EXPECT_EQ(Type(node.Get()), c.nodeType) << c.what;
        ComPtr<IXMLElement> parent;
        // A new node has no parent until addChild places it, although a document made it.
        EXPECT_EQ(node->get_parent(parent.Put()), S_FALSE) << c.what;
        EXPECT_EQ(ChildCount(node.Get()), 0) << c.what;
    }
}

}  // namespace
}  // namespace qiv::test::xml
