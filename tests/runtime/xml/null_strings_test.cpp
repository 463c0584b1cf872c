// A null BSTR is the empty text wherever the component takes a text: node
// texts and attribute values are stored empty, without touching the null.
#include <gtest/gtest.h>

#include "xml_test_support.h"

namespace qiv::test::xml {
namespace {

TEST(NullStrings, TextOfATextNodeIsStoredEmpty)
{
    ComPtr<IXMLDocument> document = NewDocument();
    ComPtr<IXMLElement> text = NewText(document.Get(), u"before");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->put_text(nullptr), S_OK);
    EXPECT_EQ(Text(text.Get()), u"");
}

TEST(NullStrings, AttributeValueIsStoredEmpty)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT a=\"before\"/>");
    ComPtr<IXMLElement> root = Root(document.Get());
    ASSERT_TRUE(root);
    Bstr name = MakeBstr(u"a");
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = nullptr;
    EXPECT_EQ(root->setAttribute(name.Get(), value), S_OK);
    EXPECT_EQ(Attribute(root.Get(), u"a"), u"");
}

}  // namespace
}  // namespace qiv::test::xml
