// The parser widens short ASCII names and texts straight into the layout of
// a string's inline storage, whose every unit the tree's readers take at
// once (the reload's image compares and narrows it whole). Whatever a longer
// string left in the parser's scratch before, a short one must hold its
// text and then zeros; one too long or beyond ASCII goes the general way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xml/node.h"
#include "xml/tree_parser.h"

namespace qiv::test::xml {
namespace {

using standin::xml::CompactString;
using standin::xml::Node;
using standin::xml::NodeType;
using standin::xml::ParseDocument;
using standin::xml::ParsedTree;
using standin::xml::ParseFailure;

// What each element of the document holds: its name, one attribute and its
// text, each of length units (the attribute's name one unit longer, so that
// it is never empty).
struct Shape {
    std::string name;
    std::string attributeName;
    std::string attributeValue;
    std::string text;
};

std::u16string Widened(const std::string& utf8)
{
    std::u16string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (utf8.compare(i, 2, "\xC3\xA9") == 0) {
            out += u'\u00E9';
            ++i;
        } else {
            out += static_cast<char16_t>(static_cast<unsigned char>(utf8[i]));
        }
    }
    return out;
}

void ExpectStored(const CompactString& stored, const std::string& expected, const std::string& where)
{
    const std::u16string wide = Widened(expected);
    EXPECT_EQ(std::u16string(stored.View()), wide) << where;
    const char16_t* units = stored.InlineUnits();
    if (!units) return;
    for (size_t i = wide.size(); i < CompactString::kInlineCapacity; ++i) {
        EXPECT_EQ(units[i], 0) << where << ": unit " << i;
    }
}

TEST(XmlParsedStrings, ShortNamesAndTextsHoldZerosBehindThem)
{
    std::vector<Shape> shapes;
    for (size_t length = 1; length <= CompactString::kInlineCapacity + 6; ++length) {
        // After a string that filled the scratch past every short length.
        shapes.push_back({std::string(30, 'Z'), std::string(30, 'Y'), std::string(30, 'x'), std::string(30, 'w')});
        shapes.push_back({std::string(length, 'n'), std::string(length + 1, 'a'), std::string(length - 1, 'v'),
                          std::string(length, 't')});
        // Beyond ASCII at the end, after a plain one of the same length.
        shapes.push_back({std::string(length, 'm') + "\xC3\xA9", std::string(length, 'b') + "\xC3\xA9",
                          std::string(length, 'u') + "\xC3\xA9", std::string(length, 's') + "\xC3\xA9"});
    }
    std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><D>";
    for (const Shape& shape : shapes) {
        document += "<" + shape.name + " " + shape.attributeName + "=\"" + shape.attributeValue + "\">" + shape.text +
                    "</" + shape.name + ">";
    }
    document += "</D>";

    ParsedTree tree;
    ParseFailure failure;
    ASSERT_EQ(ParseDocument(document.data(), document.size(), tree, failure), S_OK) << failure.reason;
    const Node& root = *tree.root;
    ASSERT_EQ(root.Children().Size(), shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i) {
        const Shape& shape = shapes[i];
        const Node& element = *root.Children()[i];
        const std::string where = "element " + std::to_string(i);
        ExpectStored(element.Value(), shape.name, where + " name");
        ASSERT_EQ(element.Attributes().size(), 1u) << where;
        ExpectStored(element.Attributes().begin()->name, shape.attributeName, where + " attribute name");
        ExpectStored(element.Attributes().begin()->value, shape.attributeValue, where + " attribute value");
        ASSERT_EQ(element.Children().Size(), 1u) << where;
        const Node& text = *element.Children()[0];
        ASSERT_EQ(text.Type(), NodeType::Text) << where;
        ExpectStored(text.Value(), shape.text, where + " text");
        EXPECT_TRUE(element.HasTextChild()) << where;
        EXPECT_EQ(text.Parent(), &element) << where;
    }
}

}  // namespace
}  // namespace qiv::test::xml
