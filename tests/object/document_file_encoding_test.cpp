// Document files as other programs write them and as this object wrote them
// before: the encoding a file without a byte-order mark or an encoding name
// is read in.
#include <gtest/gtest.h>

#include <string>

#include "core_object_fixture.h"
#include "support/temp_folder.h"

namespace qiv::test {
namespace {

struct UndeclaredFile {
    const char* name;
    std::string bytes;
    std::u16string value;
};

std::ostream& operator<<(std::ostream& os, const UndeclaredFile& c) { return os << c.name; }

class UndeclaredFileTest : public ::testing::TestWithParam<UndeclaredFile> {};

// Read, then saved and read again: the value stays what the file meant.
TEST_P(UndeclaredFileTest, IsReadAsUtf8WhenItIsUtf8AndAsAnsiOtherwise)
{
    TempFolder folder;
    const std::string path = folder.File("undeclared.xml");
    WriteWholeFile(path, GetParam().bytes);
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    const Bstr name = MakeBstr(path);
    ASSERT_EQ(object->LoadFromFile(name.Get()), S_OK);
    Bstr value;
    ASSERT_TRUE(SUCCEEDED(object->GetString(MakeBstr("B").Get(), value.Put())));
    EXPECT_EQ(std::u16string(value.Get(), value.Length()), GetParam().value);

    ASSERT_EQ(object->SaveToFile(name.Get()), S_OK);
    ComPtr<IQivXml2> again = MakeQivXml();
    ASSERT_TRUE(again);
    ASSERT_EQ(again->LoadFromFile(name.Get()), S_OK);
    ASSERT_TRUE(SUCCEEDED(again->GetString(MakeBstr("B").Get(), value.Put())));
    EXPECT_EQ(std::u16string(value.Get(), value.Length()), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UndeclaredFileTest,
    ::testing::Values(
        // Written by another program: UTF-8, XML's default.
        UndeclaredFile{"utf8", "<DOCUMENT><B>caf\xC3\xA9</B></DOCUMENT>", u"caf\u00E9"},
        UndeclaredFile{"utf8_declaration_without_encoding",
                       "<?xml version=\"1.0\"?>\r\n<DOCUMENT>\r\n\t<B>\xE2\x82\xAC 5</B>\r\n</DOCUMENT>\r\n",
                       u"\u20AC 5"},
        // Saved by this object before, in the ANSI code page.
        UndeclaredFile{"ansi", "<?xml version = \"1.0\"?><DOCUMENT><B>caf\xE9</B></DOCUMENT>  ", u"caf\u00E9"},
        UndeclaredFile{"ansi_euro_and_y_diaeresis", "<DOCUMENT><B>\x80 \xFF</B></DOCUMENT>", u"\u20AC \u00FF"},
        UndeclaredFile{"ascii", "<DOCUMENT><B>plain</B></DOCUMENT>", u"plain"}),
    [](const ::testing::TestParamInfo<UndeclaredFile>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace qiv::test
