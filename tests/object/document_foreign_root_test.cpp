// A document loaded with a root other than DOCUMENT may hold DOCUMENT
// elements below its root: GetXml and SaveToFile must keep all of it.
#include <gtest/gtest.h>

#include <string>

#include "core_object_fixture.h"
#include "support/temp_folder.h"

namespace qiv::test {
namespace {

struct RootCase {
    const char* name;
    const char* xml;
    const char* kept;  // text that must survive, in the saved form
};

std::ostream& operator<<(std::ostream& os, const RootCase& c) { return os << c.name; }

class DocumentElementsBelowTheRoot : public ::testing::TestWithParam<RootCase> {};

TEST_P(DocumentElementsBelowTheRoot, SurviveGetXmlAndAFileRoundTrip)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    Bstr xml = MakeBstr(std::string(GetParam().xml));
    ASSERT_EQ(object->LoadXml(xml.Get()), S_OK);

    const std::string text = XmlOf(object.Get());
    EXPECT_NE(text.find(GetParam().kept), std::string::npos) << text;

    // The text loads again to the same document.
    Bstr again = MakeBstr(text);
    ASSERT_EQ(object->LoadXml(again.Get()), S_OK) << text;
    EXPECT_EQ(XmlOf(object.Get()), text);

    TempFolder folder;
    Bstr file = MakeBstr(folder.File("foreign.xml"));
    ASSERT_EQ(object->SaveToFile(file.Get()), S_OK);
    ASSERT_EQ(object->Reset(), S_OK);
    ASSERT_EQ(object->LoadFromFile(file.Get()), S_OK);
    EXPECT_EQ(XmlOf(object.Get()), text);
}

INSTANTIATE_TEST_SUITE_P(
    Roots, DocumentElementsBelowTheRoot,
    ::testing::Values(RootCase{"document_child_of_another_root", "<ROOT><DOCUMENT><X/></DOCUMENT><Y/></ROOT>", "Y"},
                      RootCase{"lower_case_root_name", "<document><DOCUMENT>1</DOCUMENT><Z>2</Z></document>", "Z"},
                      RootCase{"document_root_holding_document", "<DOCUMENT><DOCUMENT>1</DOCUMENT><B>2</B></DOCUMENT>",
                               "B"}),
    [](const ::testing::TestParamInfo<RootCase>& param) { return std::string(param.param.name); });

TEST(DocumentElementsBelowTheRoot, AnotherRootGetsNoTrailer)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    Bstr xml = MakeBstr(std::string("<ROOT><DOCUMENT/><Y/></ROOT>"));
    ASSERT_EQ(object->LoadXml(xml.Get()), S_OK);
    const std::string text = XmlOf(object.Get());
    EXPECT_FALSE(EndsWith(text, "</DOCUMENT>  ")) << text;
    EXPECT_NE(text.find("</ROOT>"), std::string::npos) << text;
}

}  // namespace
}  // namespace qiv::test
