// The document as a file: written by SaveToFile, read by LoadFromFile, and
// a failed save that leaves the previous file as it was.
#include <gtest/gtest.h>

#include <standin/diagnostics.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document_file_fixture.h"
#include "replace_file_double.h"
#include "support/temp_folder.h"
#include "support/live_objects.h"

namespace qiv::test {
namespace {

namespace fs = std::filesystem;

// The euro sign is U+20AC, so a conversion that kept just the low byte of each UTF-16 unit would
// write 0xAC for it. The other two accented letters, U+00E9 and U+00FF, fit in one byte and would
// not show that mistake.
const std::u16string kNonAsciiName = u"Caf\u00E9 \u20AC \u00FF";

TEST(SaveToFile, WritesExactlyTheXmlTextInTheAnsiCodePage)
{
    TempFolder folder;
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    ASSERT_EQ(object->LoadXml(MakeBstr(u"<DOCUMENT><NAME>" + kNonAsciiName + u"</NAME></DOCUMENT>").Get()), S_OK);

    std::string path = folder.File("saved.xml");
    ASSERT_EQ(object->SaveToFile(MakeBstr(path).Get()), S_OK);
    std::string content = ReadWholeFile(path);
    EXPECT_EQ(content, XmlOf(object.Get()));
    // Pins the two spaces after the end tag. Comparing with XmlOf alone would not notice if both
    // texts lost them.
    EXPECT_TRUE(EndsWith(content, "</DOCUMENT>  "));
    EXPECT_NE(content.find(kNonAsciiNarrow), std::string::npos);
    // A NUL here would mean that UTF-16 units or a string terminator had reached the file.
    EXPECT_EQ(content.find('\0'), std::string::npos);
    // The file must not open with the UTF-8 byte order mark, since its text is in the ANSI code
    // page.
    EXPECT_NE(content.substr(0, 3), "\xEF\xBB\xBF");
    // The folder listing is an exact match, so a temporary left beside the saved file fails the
    // test too.
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"saved.xml"});
}

TEST(SaveToFile, LoadFromFileOfTheSameNameGivesTheSameTree)
{
    TempFolder folder;
    ComPtr<IQivXml2> saved = MakeLoadedObject();
    ASSERT_TRUE(saved);
    std::string path = folder.File("round trip.xml");
    ASSERT_EQ(saved->SaveToFile(MakeBstr(path).Get()), S_OK);

    ComPtr<IQivXml2> loaded = MakeQivXml();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->LoadFromFile(MakeBstr(path).Get()), S_OK);
    EXPECT_EQ(XmlOf(loaded.Get()), XmlOf(saved.Get()));
    // Equality alone would also hold if the name had been damaged the same way in both objects, so
    // the loaded text is searched for it as well.
    EXPECT_NE(XmlOf(loaded.Get()).find(kNonAsciiNarrow), std::string::npos);
}

TEST(SaveToFile, ReplacesAnExistingFileWhole)
{
    TempFolder folder;
    std::string path = folder.File("existing.xml");
    // With 4096 bytes of old content, a save that overwrote the start without cutting the file
    // would leave x's after a shorter document, and the comparison below would fail.
    WriteWholeFile(path, std::string(4096, 'x'));
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    ASSERT_EQ(object->SaveToFile(MakeBstr(path).Get()), S_OK);
    EXPECT_EQ(ReadWholeFile(path), XmlOf(object.Get()));
}

TEST(SaveToFile, NamesThatCannotBeWrittenAreUnexpected)
{
    TempFolder folder;
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    fs::create_directory(folder.File("a folder"));
    // Three different obstacles: an empty name, a parent folder that does not exist, and a name
    // already taken by a folder.
    for (const std::string& name : {std::string(), folder.File("missing/a.xml"), folder.File("a folder")}) {
        EXPECT_EQ(object->SaveToFile(MakeBstr(name).Get()), E_UNEXPECTED) << name;
    }
    // A null BSTR is tried apart from the empty string in the loop; both must give the same
    // status.
    EXPECT_EQ(object->SaveToFile(nullptr), E_UNEXPECTED);
    // The exact listing shows that the missing parent was not created and that no temporary stayed
    // behind.
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"a folder"});
    EXPECT_TRUE(fs::is_empty(folder.File("a folder")));
}

// One way to make a save fail: the fault point to arm, and the pass through it, counted from 1, at
// which it starts to fail. With nth 2 the first pass still succeeds.
struct FaultCase {
    const char* name;
    StandinFaultPoint point;
    LONG nth;
    // From the nth pass on: a save whose temporary cannot be made writes in
    // place, so only a create that keeps failing fails the save.
    BOOL persistent;
};

// Shown by name in test listings.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class FailedSaveTest : public ::testing::TestWithParam<FaultCase> {};

// Runs once per fault case against an existing file. Status, content and folder listing are
// checked together, because a failed save must neither touch the old text nor leave its temporary.
TEST_P(FailedSaveTest, LeavesThePreviousFileExactlyAsItWas)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    TempFolder folder;
    std::string path = folder.File("kept.xml");
    WriteWholeFile(path, kPreviousContent);
    ComPtr<IQivXml2> object = MakeLoadedObject();
    ASSERT_TRUE(object);

    StandinArmFault(GetParam().point, GetParam().nth, GetParam().persistent);
    HRESULT hr = object->SaveToFile(MakeBstr(path).Get());
    // The count is taken and the faults disarmed before any check, so nothing after this point
    // runs with a fault armed.
    LONG injected = StandinFaultsInjected(GetParam().point);
    StandinDisarmAllFaults();

    // At least one, not exactly one: a persistent case can fail several passes in a single save.
    EXPECT_GE(injected, 1);
    EXPECT_EQ(hr, E_UNEXPECTED);
    EXPECT_EQ(ReadWholeFile(path), kPreviousContent);
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"kept.xml"});
}

// The same faults with no earlier file: the folder must end up empty, without even a partly
// written new.xml.
TEST_P(FailedSaveTest, LeavesNoFileWhereThereWasNone)
{
    TempFolder folder;
    ComPtr<IQivXml2> object = MakeLoadedObject();
    ASSERT_TRUE(object);

    StandinArmFault(GetParam().point, GetParam().nth, GetParam().persistent);
    HRESULT hr = object->SaveToFile(MakeBstr(folder.File("new.xml")).Get());
    LONG injected = StandinFaultsInjected(GetParam().point);
    StandinDisarmAllFaults();

    // The skip leaves the test at once, so it has to come after the disarming above.
    if (injected == 0) GTEST_SKIP() << "this fault point is not passed when the file is new";
    EXPECT_EQ(hr, E_UNEXPECTED);
    EXPECT_TRUE(FolderEntries(folder.Path()).empty());
}

// Write and Flush share one fault point and differ only in the pass, 1 or 2. If a save came to
// pass that point more often before flushing, the Flush case would hit another step and its number
// would have to change.
INSTANTIATE_TEST_SUITE_P(FaultPoints, FailedSaveTest,
                         ::testing::Values(FaultCase{"FirstCreate", STANDIN_FAULT_FILE_CREATE, 1, TRUE},
                                           FaultCase{"SecondCreate", STANDIN_FAULT_FILE_CREATE, 2, TRUE},
                                           FaultCase{"Write", STANDIN_FAULT_FILE_WRITE, 1, FALSE},
                                           FaultCase{"Flush", STANDIN_FAULT_FILE_WRITE, 2, FALSE},
                                           FaultCase{"Rename", STANDIN_FAULT_FILE_RENAME, 1, FALSE}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The temporary beside the file cannot be made (as in a folder the caller
// may not write), but the file itself can be written.
TEST(SaveToFile, WhenOnlyTheTemporaryCannotBeMadeTheFileIsWrittenInPlace)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    TempFolder folder;
    std::string path = folder.File("kept.xml");
    WriteWholeFile(path, kPreviousContent);
    // A rename would put another inode under this name, so the same inode after the save proves
    // that the file was written in place.
    const ino_t inode = StatOf(path).st_ino;
    ComPtr<IQivXml2> object = MakeLoadedObject();
    ASSERT_TRUE(object);

    constexpr LONG kTemporaryCreate = 2;  // after opening the file itself
    // Not persistent: only the second create fails and later ones succeed. The SecondCreate case
    // above arms the same pass persistently and expects the save to fail.
    StandinArmFault(STANDIN_FAULT_FILE_CREATE, kTemporaryCreate, FALSE);
    HRESULT hr = object->SaveToFile(MakeBstr(path).Get());
    LONG injected = StandinFaultsInjected(STANDIN_FAULT_FILE_CREATE);
    StandinDisarmAllFaults();

    EXPECT_EQ(injected, 1);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(ReadWholeFile(path), XmlOf(object.Get()));
    EXPECT_EQ(StatOf(path).st_ino, inode);
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"kept.xml"});
}

// Replacing can lose the previous file on the platform before it fails; the
// new text is then the only copy of the document and must not be deleted.
TEST(SaveToFile, WhenReplacingLosesThePreviousFileTheNewTextTakesItsPlace)
{
    TempFolder folder;
    std::string path = folder.File("lost.xml");
    WriteWholeFile(path, kPreviousContent);
    ComPtr<IQivXml2> object = MakeLoadedObject();
    ASSERT_TRUE(object);

    // Set up right before the save, so that its replace is the one that loses the old file.
    LoseTheReplacedFileOnce();
    EXPECT_EQ(object->SaveToFile(MakeBstr(path).Get()), S_OK);
    EXPECT_EQ(ReadWholeFile(path), XmlOf(object.Get()));
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"lost.xml"});
}

TEST(SaveToFile, WhenTheNewTextCannotTakeTheLostFilesPlaceItStaysBesideIt)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    TempFolder folder;
    std::string path = folder.File("lost.xml");
    WriteWholeFile(path, kPreviousContent);
    ComPtr<IQivXml2> object = MakeLoadedObject();
    ASSERT_TRUE(object);

    LoseTheReplacedFileOnce();
    // Persistent from the first rename, so no later attempt to move the new text into place can
    // succeed either.
    StandinArmFault(STANDIN_FAULT_FILE_RENAME, 1, TRUE);
    HRESULT hr = object->SaveToFile(MakeBstr(path).Get());
    StandinDisarmAllFaults();
    EXPECT_EQ(hr, E_UNEXPECTED);
    std::vector<std::string> entries = FolderEntries(folder.Path());
    // An assertion, because the next line indexes the first entry. The surviving file's name is
    // left open; what counts is that it holds the whole new text.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(ReadWholeFile(folder.File(entries[0])), XmlOf(object.Get()));
}

TEST(SaveToFile, KeepsTheTargetsPermissionBits)
{
    TempFolder folder;
    std::string path = folder.File("mode.xml");
    WriteWholeFile(path, kPreviousContent);
    // Under the common umask 022 a file created with 0666 would get 0644, so 0640 shows that the
    // bits came from the target.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ComPtr<IQivXml2> object = MakeLoadedObject();
    ASSERT_TRUE(object);

    ASSERT_EQ(object->SaveToFile(MakeBstr(path).Get()), S_OK);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type bits: a regular file's 0100640 becomes 0640.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadWholeFile(path), XmlOf(object.Get()));
}

TEST(SaveToFile, ThroughASymbolicLinkReplacesTheLinksTargetAndKeepsTheLink)
{
    TempFolder folder;
    fs::create_directory(folder.File("data"));
    fs::create_directory(folder.File("links"));
    std::string target = folder.File("data/real.xml");
    std::string link = folder.File("links/doc.xml");
    WriteWholeFile(target, kPreviousContent);
    // The link text is relative and resolves from the links folder, not from the working folder of
    // the process.
    fs::create_symlink("../data/real.xml", link);
    ComPtr<IQivXml2> object = MakeLoadedObject();
    ASSERT_TRUE(object);

    ASSERT_EQ(object->SaveToFile(MakeBstr(link).Get()), S_OK);
    // Renaming the new file over the link's own name would leave a regular file here and the old
    // text in data/real.xml.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), fs::path("../data/real.xml"));
    EXPECT_EQ(ReadWholeFile(target), XmlOf(object.Get()));
    // Both folders are listed, so a temporary left beside the target or beside the link is found.
    EXPECT_EQ(FolderEntries(folder.File("data")), std::vector<std::string>{"real.xml"});
    EXPECT_EQ(FolderEntries(folder.File("links")), std::vector<std::string>{"doc.xml"});
}

TEST(LoadFromFile, MissingOrMalformedFileIsTheComponentsFailure)
{
    TempFolder folder;
    std::string broken = folder.File("broken.xml");
    // A is never closed, so the text is not well-formed XML.
    WriteWholeFile(broken, "<DOCUMENT><A></DOCUMENT>");
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    EXPECT_TRUE(FAILED(object->LoadFromFile(MakeBstr(folder.File("missing.xml")).Get())));
    EXPECT_TRUE(FAILED(object->LoadFromFile(MakeBstr(broken).Get())));
    // The object must still be usable after two failed loads.
    EXPECT_EQ(object->Reset(), S_OK);
}

TEST(GetDocument, HandsOutTheComponentWithANewReference)
{
    ComPtr<IQivXml2> object = MakeLoadedObject();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetDocument(nullptr), E_POINTER);

    ComPtr<IUnknown> first;
    ComPtr<IUnknown> second;
    ASSERT_EQ(object->GetDocument(first.Put()), S_OK);
    ASSERT_EQ(object->GetDocument(second.Put()), S_OK);
    ASSERT_TRUE(first);
    // Both calls hand out the same component, not a copy made for each caller.
    EXPECT_EQ(first.Get(), second.Get());

    ComPtr<IXMLDocument> document;
    ASSERT_EQ(QueryTo(first.Get(), document), S_OK);
    ComPtr<IXMLElement> root;
    ASSERT_EQ(document->get_root(root.Put()), S_OK);
    Bstr name;
    ASSERT_EQ(root->get_tagName(name.Put()), S_OK);
    EXPECT_EQ(ToWorkingString(name.Get()), "DOCUMENT");

    // The reference handed out keeps the component after the object is gone.
    object.Reset();
    // The element is released too, so the second get_root has to fetch the root again through the
    // document reference.
    root.Reset();
    ASSERT_EQ(document->get_root(root.Put()), S_OK);
}

}  // namespace
}  // namespace qiv::test
