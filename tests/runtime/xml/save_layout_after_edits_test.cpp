// The saved layout follows the children an element has at the time of the
// save, however they came and went: text added, removed or moved away puts
// the element's content on one line or takes it off again.
#include <gtest/gtest.h>

#include "xml_test_support.h"

namespace qiv::test::xml {
namespace {

const std::string kDeclaration = SavedDeclaration();

std::string Saved(const std::string& body) { return kDeclaration + body; }

TEST(XmlSaveAfterEdits, TextAddedBesideAnElementPutsTheContentOnOneLine)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><P><B/></P></DOCUMENT>");
    ComPtr<IXMLElement> p = Child(Root(document.Get()).Get(), 0);
    EXPECT_EQ(SaveText(document.Get()), Saved("<DOCUMENT>\r\n\t<P>\r\n\t\t<B/>\r\n\t</P>\r\n</DOCUMENT>\r\n"));
    ASSERT_EQ(p->addChild(NewText(document.Get(), u"x").Get(), -1, -1), S_OK);
    EXPECT_EQ(SaveText(document.Get()), Saved("<DOCUMENT>\r\n\t<P><B/>x</P>\r\n</DOCUMENT>\r\n"));
}

TEST(XmlSaveAfterEdits, RemovingOrMovingTheOnlyTextChildRestoresTheIndentedLayout)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><P><B/>x<C/></P><Q/></DOCUMENT>");
    ComPtr<IXMLElement> root = Root(document.Get());
    ComPtr<IXMLElement> p = Child(root.Get(), 0);
    ComPtr<IXMLElement> q = Child(root.Get(), 1);
    ComPtr<IXMLElement> text = Child(p.Get(), 1);
    ASSERT_EQ(Type(text.Get()), XMLELEMTYPE_TEXT);
    EXPECT_EQ(SaveText(document.Get()), Saved("<DOCUMENT>\r\n\t<P><B/>x<C/></P>\r\n\t<Q/>\r\n</DOCUMENT>\r\n"));

    // Moved: the old parent loses it, the new one gains it.
    ASSERT_EQ(q->addChild(text.Get(), -1, -1), S_OK);
    EXPECT_EQ(SaveText(document.Get()),
              Saved("<DOCUMENT>\r\n\t<P>\r\n\t\t<B/>\r\n\t\t<C/>\r\n\t</P>\r\n\t<Q>x</Q>\r\n</DOCUMENT>\r\n"));

    ASSERT_EQ(q->removeChild(text.Get()), S_OK);
    EXPECT_EQ(SaveText(document.Get()),
              Saved("<DOCUMENT>\r\n\t<P>\r\n\t\t<B/>\r\n\t\t<C/>\r\n\t</P>\r\n\t<Q/>\r\n</DOCUMENT>\r\n"));
}

TEST(XmlSaveAfterEdits, ASecondTextChildKeepsTheLayoutWhenOneGoes)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><P>a<B/>b</P></DOCUMENT>");
    ComPtr<IXMLElement> p = Child(Root(document.Get()).Get(), 0);
    ComPtr<IXMLElement> first = Child(p.Get(), 0);
    ASSERT_EQ(p->removeChild(first.Get()), S_OK);
    EXPECT_EQ(SaveText(document.Get()), Saved("<DOCUMENT>\r\n\t<P><B/>b</P>\r\n</DOCUMENT>\r\n"));
}

}  // namespace
}  // namespace qiv::test::xml
