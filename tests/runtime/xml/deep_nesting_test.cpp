// A document a million elements deep loads, saves and goes without
// exhausting the stack.
#include <gtest/gtest.h>

#include "support/live_objects.h"
#include "xml_test_support.h"

namespace qiv::test::xml {
namespace {

constexpr int kDepth = 1000000;

std::string DeepDocument(int depth)
{
    std::string text;
    // A level takes seven characters, three to open and four to close, so depth 1000000 needs
    // 7000001 with the x. The 8000016 reserved cover that without the string growing on the way.
    text.reserve(static_cast<size_t>(depth) * 8 + 16);
    for (int i = 0; i < depth; ++i) text += "<E>";
    text += "x";
    for (int i = 0; i < depth; ++i) text += "</E>";
    return text;
}

TEST(XmlDeepNesting, LoadSaveReloadAndRelease)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    LONG nodes = StandinLiveObjects(STANDIN_OBJECT_XML_NODE);
    ComPtr<IXMLDocument> document = DocumentFrom(DeepDocument(kDepth));
    // One node for each of the million elements, and one for the text x in the innermost.
    EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_XML_NODE), nodes + kDepth + 1);
    EXPECT_EQ(Text(Root(document.Get()).Get()), u"x");
    std::string saved = SaveText(document.Get());
    EXPECT_NE(saved.find("<E>x</E>"), std::string::npos);
    // Loading into the same document replaces a tree that is just as deep, so the first tree is
    // torn down here and the second one by the Reset below.
    ASSERT_EQ(LoadText(document.Get(), saved), S_OK);
    document.Reset();
    EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_XML_NODE), nodes);
}

TEST(XmlDeepNesting, DeepChainBuiltThroughTheInterfaceGoesWhenItsTopIsReleased)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    constexpr int kBuiltDepth = 200000;
    LONG nodes = StandinLiveObjects(STANDIN_OBJECT_XML_NODE);
    ComPtr<IXMLDocument> document = NewDocument();
    ComPtr<IXMLElement> top = NewElement(document.Get(), u"E");
    ComPtr<IXMLElement> bottom = top;
    for (int i = 0; i < kBuiltDepth; ++i) {
        ComPtr<IXMLElement> next = NewElement(document.Get(), u"E");
        ASSERT_EQ(bottom->addChild(next.Get(), -1, -1), S_OK);
        bottom = next;
    }
    // bottom holds its own reference to the last element. It goes first, so that top is the test's
    // only hold on the chain and releasing it has to free all 200001 nodes.
    bottom.Reset();
    EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_XML_NODE), nodes + kBuiltDepth + 1);
    top.Reset();
    EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_XML_NODE), nodes);
}

}  // namespace
}  // namespace qiv::test::xml
