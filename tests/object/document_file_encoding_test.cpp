// Document files as other programs write them and as this object wrote them
// before: the encoding a file without a byte-order mark or an encoding name
// is read in, and the names files go by.
#include <gtest/gtest.h>

#include <standin/diagnostics.h>

#include <filesystem>
#include <iterator>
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

// A name is converted to the ANSI code page exactly or not at all: one that
// the code page cannot hold would collapse into another name ("doc?.xml"
// for two different names), so the call is refused and touches no file.
// UTF-8 holds every name but one cut by a NUL: the others are saved and
// loaded under their own names.
TEST(DocumentFileNames, NamesTheCodePageCannotHoldAreRefused)
{
    struct Case {
        std::u16string leaf;
        bool utf8Holds;
    };
    const Case cases[] = {
        {u"/doc\u4E00.xml", true},
        {u"/doc\u4E01.xml", true},
        {u"/\U0001F600.xml", true},
        {std::u16string(u"/a.xml") + u'\0' + u"b", false},
    };
    TempFolder folder;
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    ASSERT_EQ(object->SetLong(MakeBstr("A").Get(), 1), S_OK);
    const std::string before = XmlOf(object.Get());
    const std::u16string base(folder.Path().begin(), folder.Path().end());
    size_t made = 0;
    for (const Case& c : cases) {
        const Bstr name = MakeBstr(base + c.leaf);
        const bool held = c.utf8Holds && IsUtf8CodePage();
        EXPECT_EQ(object->SaveToFile(name.Get()), held ? S_OK : E_INVALIDARG);
        EXPECT_EQ(object->LoadFromFile(name.Get()), held ? S_OK : E_INVALIDARG);
        if (!held) continue;
        ++made;
        EXPECT_TRUE(std::filesystem::exists(folder.Path() + Ansi(c.leaf)));
    }
    const auto files = std::distance(std::filesystem::directory_iterator(folder.Path()), {});
    EXPECT_EQ(static_cast<size_t>(files), made);
    EXPECT_EQ(XmlOf(object.Get()), before);
}

// The name the save writes is the name the load reads, also beyond ASCII,
// and it is the name other programs on the system see: UTF-8 on disk.
TEST(DocumentFileNames, LoadAndSaveNameTheSameFileAsOtherProgramsSeeIt)
{
    TempFolder folder;
    const std::string onDisk = folder.File("caf\xC3\xA9 \xE2\x82\xAC.xml");
    const std::u16string name = std::u16string(folder.Path().begin(), folder.Path().end()) + u"/caf\u00E9 \u20AC.xml";
    // Written by another program, as the user's file.
    WriteWholeFile(onDisk, "<DOCUMENT><V>1</V></DOCUMENT>");
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    ASSERT_EQ(object->LoadFromFile(MakeBstr(name).Get()), S_OK);
    LONG value = 0;
    ASSERT_EQ(object->GetLong(MakeBstr("V").Get(), &value), S_OK);
    EXPECT_EQ(value, 1);

    ASSERT_EQ(object->SetLong(MakeBstr("V").Get(), 2), S_OK);
    ASSERT_EQ(object->SaveToFile(MakeBstr(name).Get()), S_OK);
    EXPECT_EQ(ReadWholeFile(onDisk), XmlOf(object.Get())) << "the user's file holds the new document";
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        ++files;
        EXPECT_EQ(entry.path().string(), onDisk);
    }
    EXPECT_EQ(files, 1u);

    ComPtr<IQivXml2> again = MakeQivXml();
    ASSERT_TRUE(again);
    ASSERT_EQ(again->LoadFromFile(MakeBstr(name).Get()), S_OK);
    ASSERT_EQ(again->GetLong(MakeBstr("V").Get(), &value), S_OK);
    EXPECT_EQ(value, 2);
}

}  // namespace
}  // namespace qiv::test
