// put_URL reads file:// URLs, with the path taken as it stands.
#include <gtest/gtest.h>

#include "runtime/src/xml/xml_statuses.h"
#include "support/temp_folder.h"
#include "support/code_page.h"
#include "xml_test_support.h"

namespace qiv::test::xml {
namespace {

// Converts each char by value, which is right for ASCII only. Where char is signed, the byte E9
// would become U+FFE9, so the tests below write characters beyond ASCII as UTF-16 literals.
std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

HRESULT PutUrl(IXMLDocument* document, const std::u16string& url)
{
    Bstr text = MakeBstr(url);
    return document->put_URL(text.Get());
}

TEST(XmlUrl, LoadsAFileUrlAndGivesTheUrlBack)
{
    TempFolder folder;
    std::string path = folder.File("a.xml");
    // The declaration names no encoding, yet the byte E9 has to be read as U+00E9. The spaces
    // around the equals sign are allowed by XML.
    WriteWholeFile(path, "<?xml version = \"1.0\"?><DOCUMENT><A>\xE9</A></DOCUMENT>");
    ComPtr<IXMLDocument> document = NewDocument();
    std::u16string url = u"file://" + Widen(path);  // file:///tmp/...: the path keeps its slash
    ASSERT_EQ(PutUrl(document.Get(), url), S_OK) << Narrow(LastError(document.Get()).reason);
    EXPECT_EQ(Text(Root(document.Get()).Get()), u"\u00E9");
    Bstr back;
    EXPECT_EQ(document->get_URL(back.Put()), S_OK);
    EXPECT_EQ(FromBstr(back.Get()), url);
}

// The file functions keep an ANSI name as UTF-8, as Linux names files; a
// URL's path is characters, so it names that same file, never a file whose
// name holds the ANSI bytes themselves.
TEST(XmlUrl, FileNamesAreReadAsTheStandInsFileFunctionsWriteThem)
{
    TempFolder folder;
    // "café" in the ANSI code page.
    const std::string ansiName = folder.Path() + (IsUtf8CodePage() ? "/caf\xC3\xA9.xml" : "/caf\xE9.xml");
    // Goes through CreateFileA so that the name is converted from the ANSI code page, which is the
    // conversion being tested. CREATE_NEW fails if the name already exists.
    HANDLE file = CreateFileA(ansiName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "<ANSI/>", 7, &written, nullptr));
    ASSERT_TRUE(CloseHandle(file));
    // A decoy: each file's root element tells which file was opened, so a URL path turned into
    // ANSI bytes would load BYTES and fail the check below.
    WriteWholeFile(folder.File("caf\xE9.xml"), "<BYTES/>");
    // The bytes C4 80 are U+0100 in UTF-8. Windows-1252 lacks that character, so a path converted
    // through that code page could not reach this file.
    WriteWholeFile(folder.File("\xC4\x80.xml"), "<UTF8/>");

    ComPtr<IXMLDocument> document = NewDocument();
    ASSERT_EQ(PutUrl(document.Get(), u"file://" + Widen(folder.Path()) + u"/caf\u00E9.xml"), S_OK);
    EXPECT_EQ(TagName(Root(document.Get()).Get()), u"ANSI");
    ASSERT_EQ(PutUrl(document.Get(), u"file://" + Widen(folder.Path()) + u"/\u0100.xml"), S_OK);
    EXPECT_EQ(TagName(Root(document.Get()).Get()), u"UTF8");
    // A lone surrogate names no file that UTF-8 can spell.
    EXPECT_EQ(PutUrl(document.Get(), u"file://" + Widen(folder.Path()) + u"/\xD800.xml"),
              HRESULT_FROM_WIN32(ERROR_INVALID_NAME));
    // The tree of the last successful load is still there after the refused name.
    EXPECT_EQ(TagName(Root(document.Get()).Get()), u"UTF8");
}

TEST(XmlUrl, SavedTextLoadsBackFromAFile)
{
    // Holds what a round trip could lose: a line break in an attribute, which XML turns into a
    // space unless it is saved as a reference, an ampersand, and bytes above 7F.
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><A x=\"&#10;\">caf\xE9 &amp; \x80</A></DOCUMENT>");
    TempFolder folder;
    std::string path = folder.File("saved.xml");
    WriteWholeFile(path, SaveText(document.Get()));
    ComPtr<IXMLDocument> again = NewDocument();
    ASSERT_EQ(PutUrl(again.Get(), u"file://" + Widen(path)), S_OK);
    EXPECT_EQ(SaveText(again.Get()), SaveText(document.Get()));
}

TEST(XmlUrl, RefusesOtherSchemesAndMissingFilesAndKeepsTheTree)
{
    TempFolder folder;
    struct Case {
        std::u16string url;
        HRESULT status;
    };
    const Case cases[] = {
        {u"http://example.invalid/a.xml", standin::xml::kStatusUnknownProtocol},
        {u"ftp://x", standin::xml::kStatusUnknownProtocol},
        {Widen(folder.File("bare-path.xml")), standin::xml::kStatusUnknownProtocol},
        {u"", standin::xml::kStatusUnknownProtocol},
        {u"file://" + Widen(folder.File("missing.xml")), standin::xml::kStatusResourceNotFound},
        {u"file://C:\\data\\a.xml", standin::xml::kStatusResourceNotFound},  // taken as it stands
        {u"file://" + Widen(folder.Path()), standin::xml::kStatusResourceNotFound},
    };
    // One document serves all the cases, so KEEP has to survive each failure in turn, and the
    // failed URLs must leave get_URL with nothing to give.
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><KEEP/></DOCUMENT>");
    for (const Case& c : cases) {
        EXPECT_EQ(PutUrl(document.Get(), c.url), c.status) << Narrow(c.url);
        LoadError error = LastError(document.Get());
        EXPECT_FALSE(error.reason.empty()) << Narrow(c.url);
        EXPECT_EQ(TagName(Child(Root(document.Get()).Get(), 0).Get()), u"KEEP") << Narrow(c.url);
    }
    Bstr url;
    EXPECT_EQ(document->get_URL(url.Put()), S_FALSE) << "no URL was ever loaded";
}

TEST(XmlUrl, MalformedFileReportsWhere)
{
    TempFolder folder;
    std::string path = folder.File("bad.xml");
    WriteWholeFile(path, "<DOCUMENT>\n<A></B>\n</DOCUMENT>");
    ComPtr<IXMLDocument> document = NewDocument();
    EXPECT_EQ(PutUrl(document.Get(), u"file://" + Widen(path)), standin::xml::kStatusMalformed);
    LoadError error = LastError(document.Get());
    // Lines count from one, so the second line holds the error. Counted from one as well, column 6
    // of <A></B> is the B, the name that does not match.
    EXPECT_EQ(error.line, 2u);
    EXPECT_EQ(error.column, 6u);
}

}  // namespace
}  // namespace qiv::test::xml
