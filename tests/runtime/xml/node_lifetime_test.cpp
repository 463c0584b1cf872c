// Nodes live while the tree or any client holds them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/element_value.h"
#include "support/live_objects.h"
#include "xml_test_support.h"

namespace qiv::test::xml {
namespace {

// Each test builds a small tree through the COM interfaces, keeps references to some of its nodes,
// then removes them, reloads the document or lets it go, and checks that what is held can still be
// read and, in several tests, edited. Tests that look for leaks take the node count before the
// first document exists and compare it again once the last reference is released. The comparison
// is with that earlier count, not with zero, so nodes alive elsewhere do not disturb it. Any smart
// pointer still holding a node at the second count would make it differ, which is why resets and
// clears come first.
LONG LiveNodes() { return StandinLiveObjects(STANDIN_OBJECT_XML_NODE); }

TEST(XmlNodeLifetime, HeldElementOutlivesRemoval)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><A><B>1</B></A></DOCUMENT>");
    ComPtr<IXMLElement> a = Child(Root(document.Get()).Get(), 0);
    // From here the tree no longer holds A; the reference in a alone keeps it, and through it B
    // and the text.
    ASSERT_EQ(Root(document.Get())->removeChild(a.Get()), S_OK);
    EXPECT_EQ(Text(a.Get()), u"1");
    EXPECT_EQ(TagName(Child(a.Get(), 0).Get()), u"B");
}

TEST(XmlNodeLifetime, HeldElementsOutliveAReloadAndTheDocument)
{
    LONG before = LiveNodes();
    // Held at three depths: the root, its grandchild B and the text under B. A, between them, is
    // reached only through the tree.
    ComPtr<IXMLElement> root, b, text;
    {
        ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><A><B>1</B></A></DOCUMENT>");
        root = Root(document.Get());
        b = Child(Child(root.Get(), 0).Get(), 0);
        ASSERT_EQ(LoadText(document.Get(), "<DOCUMENT><C/></DOCUMENT>"), S_OK);
        // Comparing addresses is sound because root still holds the old element, so the new one
        // cannot have been given its memory.
        EXPECT_NE(Root(document.Get()).Get(), root.Get());
        EXPECT_EQ(TagName(Child(Root(document.Get()).Get(), 0).Get()), u"C");
        // Fetched after the reload, so walking down from a held node must work in a tree that its
        // document has already replaced.
        text = Child(b.Get(), 0);
    }
    // The old tree is whole, and usable after its document is gone.
    EXPECT_EQ(TagName(root.Get()), u"DOCUMENT");
    EXPECT_EQ(Text(root.Get()), u"1");
    Bstr changed = MakeBstr(u"2");
    EXPECT_EQ(text->put_text(changed.Get()), S_OK);
    // The edit made through text shows from the root: the held pointers refer to nodes of one
    // tree, not to copies.
    EXPECT_EQ(Text(root.Get()), u"2");
    ComPtr<IXMLElement> parent;
    EXPECT_EQ(b->get_parent(parent.Put()), S_OK);
    EXPECT_EQ(TagName(parent.Get()), u"A");

    // Released in any order, everything goes.
    root.Reset();
    EXPECT_EQ(Text(b.Get()), u"2");
    // A child does not keep its parent alive. The variable parent was given A above, so S_FALSE
    // also depends on Put() releasing that reference before get_parent runs.
    EXPECT_EQ(b->get_parent(parent.Put()), S_FALSE) << "A went with the root; B is on its own";
    b.Reset();
    text.Reset();
    EXPECT_EQ(LiveNodes(), before);
}

// Long names, texts, attributes and child lists that a load reads share
// memory with the rest of its tree; a held part keeps what it uses.
TEST(XmlNodeLifetime, HeldElementKeepsItsLongStringsAndChildren)
{
    LONG before = LiveNodes();
    ComPtr<IXMLElement> held;
    {
        ComPtr<IXMLDocument> document = DocumentFrom(
            "<DOCUMENT><OTHER_LONG_NAME>another long text to share a page</OTHER_LONG_NAME>"
            "<A_RATHER_LONG_NAME first_long_attribute=\"a long attribute value\" b=\"2\">"
            "<FIRST>a text longer than eleven</FIRST><SECOND/><!--a comment long enough--></A_RATHER_LONG_NAME>"
            "</DOCUMENT>");
        // Index 1 is the element with the long attribute. Its sibling OTHER_LONG_NAME is not held,
        // so it may go while the strings checked below must stay.
        held = Child(Root(document.Get()).Get(), 1);
        ASSERT_EQ(LoadText(document.Get(), "<DOCUMENT/>"), S_OK);
    }
    EXPECT_EQ(TagName(held.Get()), u"A_RATHER_LONG_NAME");
    EXPECT_EQ(Attribute(held.Get(), u"first_long_attribute"), u"a long attribute value");
    EXPECT_EQ(Text(Child(held.Get(), 0).Get()), u"a text longer than eleven");
    EXPECT_EQ(Text(Child(held.Get(), 2).Get()), u"a comment long enough");

    // Edits replace what the load made: more attributes, children and texts.
    ComPtr<IXMLDocument> other = NewDocument();
    ComPtr<IXMLElement> added = NewElement(other.Get(), u"THIRD_AND_LONGER");
    // Index 0 puts the new element in front, so FIRST moves from 0 to 1 and the three loaded
    // children become four. The lookups below use the shifted places.
    ASSERT_EQ(held->addChild(added.Get(), 0, -1), S_OK);
    Variant value = Variant::FromBstr(MakeBstr(u"c").Detach());
    ASSERT_EQ(held->setAttribute(MakeBstr(u"c").Get(), *value), S_OK);
    Bstr changed = MakeBstr(u"another text longer than eleven");
    ASSERT_EQ(Child(Child(held.Get(), 1).Get(), 0)->put_text(changed.Get()), S_OK);
    EXPECT_EQ(ChildCount(held.Get()), 4);
    EXPECT_EQ(TagName(Child(held.Get(), 0).Get()), u"THIRD_AND_LONGER");
    EXPECT_EQ(Text(Child(held.Get(), 1).Get()), u"another text longer than eleven");
    EXPECT_EQ(Attribute(held.Get(), u"first_long_attribute"), u"a long attribute value");
    EXPECT_EQ(Attribute(held.Get(), u"c"), u"c");
    added.Reset();
    held.Reset();
    // The document other is still alive here but has no root, so it adds nothing to the count.
    EXPECT_EQ(LiveNodes(), before);
}

TEST(XmlNodeLifetime, AFormerRootCanJoinAnotherTree)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<OLD><X/></OLD>");
    ComPtr<IXMLElement> old = Root(document.Get());
    ASSERT_EQ(LoadText(document.Get(), "<DOCUMENT/>"), S_OK);
    ASSERT_EQ(Root(document.Get())->addChild(old.Get(), -1, -1), S_OK);
    EXPECT_NE(SaveText(document.Get()).find("<OLD>"), std::string::npos);
}

TEST(XmlNodeLifetime, CollectionKeepsItsElementAlive)
{
    ComPtr<IXMLElementCollection> children;
    {
        ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><A/></DOCUMENT>");
        ASSERT_EQ(Root(document.Get())->get_children(children.Put()), S_OK);
    }
    // Only the collection is left: the document and the temporary pointer to its root are gone,
    // yet the child A must still be counted.
    LONG length = 0;
    EXPECT_EQ(children->get_length(&length), S_OK);
    EXPECT_EQ(length, 1);
}

// Elements and texts that the element value calls make share memory with
// each other; the ones held stay whole after a reload and after their
// document is gone, and the rest go.
class XmlMadeNodes : public ::testing::Test {
protected:
    static constexpr int kMade = 300;  // several pages' worth

    // Makes P0..P{kMade-1} under the root, each with its text, through the
    // element value calls; holds every 97th.
    void Build(IXMLDocument* document)
    {
        ComPtr<IQivElementValue> values;
        ASSERT_EQ(ComPtr<IXMLDocument>(document).As(values), S_OK);
        ComPtr<IXMLElement> root = Root(document);
        for (int i = 0; i < kMade; ++i) {
            const std::string name = "P" + std::to_string(i);
            const std::string text = "v" + std::to_string(i);
            ComPtr<IXMLElement> made;
            // Starts as a failure, so an append that returns S_OK without setting the answer is
            // caught.
            HRESULT answer = E_FAIL;
            ASSERT_EQ(values->AppendNamedElement(root.Get(), name.data(), static_cast<UINT>(name.size()), made.Put(),
                                                 &answer),
                      S_OK);
            ASSERT_EQ(answer, S_OK);
            ASSERT_EQ(values->WriteSingleText(made.Get(), text.data(), static_cast<UINT>(text.size()), &answer), S_OK);
            ASSERT_EQ(answer, S_OK);
            // Takes i = 0, 97, 194 and 291, four elements spread over the run. Build adds to held
            // without emptying it, so a second call needs a clear first.
            if (i % 97 == 0) held.push_back(made);
        }
    }

    void ExpectHeldWhole()
    {
        // Relies on the order in which Build fills held: entry k is element k * 97, so held[2]
        // must be P194 with the text v194.
        for (size_t k = 0; k < held.size(); ++k) {
            const std::string index = std::to_string(k * 97);
            EXPECT_EQ(TagName(held[k].Get()), u"P" + std::u16string(index.begin(), index.end()));
            EXPECT_EQ(Text(held[k].Get()), u"v" + std::u16string(index.begin(), index.end()));
        }
    }

    std::vector<ComPtr<IXMLElement>> held;
};

TEST_F(XmlMadeNodes, HeldOnesOutliveAReloadAndTheDocument)
{
    const LONG before = LiveNodes();
    {
        ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT/>");
        Build(document.Get());
        ASSERT_EQ(LoadText(document.Get(), "<DOCUMENT><C/></DOCUMENT>"), S_OK);
        EXPECT_EQ(TagName(Child(Root(document.Get()).Get(), 0).Get()), u"C");
        ExpectHeldWhole();
    }
    ExpectHeldWhole();
    Bstr changed = MakeBstr(u"changed");
    EXPECT_EQ(Child(held[1].Get(), 0)->put_text(changed.Get()), S_OK);
    EXPECT_EQ(Text(held[1].Get()), u"changed");
    // The vector belongs to the fixture and outlives the block above, so it has to be emptied
    // before the count.
    held.clear();
    EXPECT_EQ(LiveNodes(), before);
}

TEST_F(XmlMadeNodes, ATreeNobodyHoldsIsWrittenDownAndBuiltBackByAFailedLoad)
{
    const LONG before = LiveNodes();
    {
        ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT/>");
        Build(document.Get());
        // Leaves the document as the tree's only holder, the case this test is about.
        held.clear();
        const std::string saved = SaveText(document.Get());
        EXPECT_NE(LoadText(document.Get(), "<DOCUMENT><unclosed></DOCUMENT>"), S_OK);
        EXPECT_EQ(SaveText(document.Get()), saved);
        ASSERT_EQ(LoadText(document.Get(), "<DOCUMENT/>"), S_OK);
        Build(document.Get());
        // The same calls on a fresh root must give the same text, so the failed load left nothing
        // behind that changes later building.
        EXPECT_EQ(SaveText(document.Get()), saved);
        held.clear();
    }
    EXPECT_EQ(LiveNodes(), before);
}

TEST(XmlNodeLifetime, EveryObjectIsCounted)
{
    // This test needs the counts to rise by exact amounts, not merely to return to where they
    // began.
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    LONG documents = StandinLiveObjects(STANDIN_OBJECT_XML_DOCUMENT);
    LONG nodes = LiveNodes();
    LONG collections = StandinLiveObjects(STANDIN_OBJECT_XML_COLLECTION);
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><A>t</A><!--c--></DOCUMENT>");
    ComPtr<IXMLElementCollection> children;
    ASSERT_EQ(Root(document.Get())->get_children(children.Put()), S_OK);
    EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_XML_DOCUMENT), documents + 1);
    // Four nodes: DOCUMENT, A, the text t and the comment. Texts and comments count as nodes,
    // while the document and the collection have counters of their own.
    EXPECT_EQ(LiveNodes(), nodes + 4);
    EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_XML_COLLECTION), collections + 1);
}

}  // namespace
}  // namespace qiv::test::xml
