// The text the document saves: declaration, layout, escaping, references.
#include <gtest/gtest.h>

#include "xml_test_support.h"

namespace qiv::test::xml {
namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n";

TEST(XmlSave, InitialTextSavesWithDeclarationAndEndTag)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<?xml version = \"1.0\"?><DOCUMENT></DOCUMENT>");
    EXPECT_EQ(SaveText(document.Get()), std::string(kDeclaration) + "<DOCUMENT></DOCUMENT>\r\n");
}

TEST(XmlSave, AnEmptyRootKeepsItsEndTag)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT COUNT=\"0\"/>");
    EXPECT_EQ(SaveText(document.Get()), std::string(kDeclaration) + "<DOCUMENT COUNT=\"0\"></DOCUMENT>\r\n");
}

TEST(XmlSave, NestedElementsAreIndentedOneTabPerDepth)
{
    ComPtr<IXMLDocument> document = DocumentFrom(
        "<DOCUMENT><A><B>12</B></A><Points COUNT=\"2\"><VALUE0>1.5</VALUE0><VALUE1>2.5</VALUE1></Points>"
        "<E></E><!--note--><?app run?></DOCUMENT>");
    EXPECT_EQ(SaveText(document.Get()), std::string(kDeclaration) +
                                            "<DOCUMENT>\r\n"
                                            "\t<A>\r\n"
                                            "\t\t<B>12</B>\r\n"
                                            "\t</A>\r\n"
                                            "\t<Points COUNT=\"2\">\r\n"
                                            "\t\t<VALUE0>1.5</VALUE0>\r\n"
                                            "\t\t<VALUE1>2.5</VALUE1>\r\n"
                                            "\t</Points>\r\n"
                                            "\t<E/>\r\n"
                                            "\t<!--note-->\r\n"
                                            "\t<?app run?>\r\n"
                                            "</DOCUMENT>\r\n");
}

}  // namespace
}  // namespace qiv::test::xml
