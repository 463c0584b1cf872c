// Where renaming a new file over the target would lose something that
// writing into the target keeps (its owner, its other names, its mount, a
// link that leads nowhere yet), or is not possible at all (a folder the
// caller may not write, a name with no room for a temporary beside it),
// SaveToFile writes into the file itself and succeeds.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "document_file_fixture.h"
#include "support/other_user.h"
#include "support/temp_folder.h"

namespace qiv::test {
namespace {

namespace fs = std::filesystem;

constexpr size_t kNameMax = 255;
constexpr mode_t kFolderOthersMayEnter = 0755;
constexpr mode_t kFolderOthersMayWrite = 0777;

std::string HexOf(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

TEST(SaveToFileInPlace, HardLinksAllSeeTheNewDocument)
{
    TempFolder folder;
    const std::string doc = folder.File("doc.xml");
    const std::string other = folder.File("other-name.xml");
    WriteWholeFile(doc, kPreviousContent);
    ASSERT_EQ(::link(doc.c_str(), other.c_str()), 0);
    const ino_t inode = StatOf(doc).st_ino;
    ComPtr<IQivXml2> object = MakeLoadedObject();
    ASSERT_TRUE(object);

    ASSERT_EQ(SaveTo(object.Get(), doc), S_OK);
    EXPECT_EQ(ReadWholeFile(other), XmlOf(object.Get()));
    EXPECT_EQ(StatOf(doc).st_ino, inode);
    EXPECT_EQ(StatOf(doc).st_nlink, 2u);
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"doc.xml", "other-name.xml"}));
}

TEST(SaveToFileInPlace, ADanglingLinkGetsItsTargetMadeAndStaysALink)
{
    TempFolder folder;
    fs::create_directory(folder.File("data"));
    const std::string link = folder.File("doc.xml");
    ASSERT_EQ(::symlink("data/not-yet.xml", link.c_str()), 0);
    ComPtr<IQivXml2> object = MakeLoadedObject();
    ASSERT_TRUE(object);

    ASSERT_EQ(SaveTo(object.Get(), link), S_OK);
    EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode));
    EXPECT_EQ(fs::read_symlink(link), fs::path("data/not-yet.xml"));
    EXPECT_EQ(ReadWholeFile(folder.File("data/not-yet.xml")), XmlOf(object.Get()));
    EXPECT_EQ(FolderEntries(folder.File("data")), std::vector<std::string>{"not-yet.xml"});
}

struct LongName {
    const char* name;
    size_t length;
    bool exists;
};

void PrintTo(const LongName& c, std::ostream* out) { *out << c.name; }

class SaveToFileLongName : public ::testing::TestWithParam<LongName> {};

// The temporary's name is longer than the target's; a target whose name is
// near the longest a folder entry may have still saves.
TEST_P(SaveToFileLongName, Saves)
{
    TempFolder folder;
    const std::string doc = folder.File(std::string(GetParam().length - 4, 'n') + ".xml");
    if (GetParam().exists) WriteWholeFile(doc, kPreviousContent);
    ComPtr<IQivXml2> object = MakeLoadedObject();
    ASSERT_TRUE(object);

    ASSERT_EQ(SaveTo(object.Get(), doc), S_OK);
    EXPECT_EQ(ReadWholeFile(doc), XmlOf(object.Get()));
    EXPECT_EQ(FolderEntries(folder.Path()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Lengths, SaveToFileLongName,
                         ::testing::Values(LongName{"Existing246", 246, true}, LongName{"Existing255", kNameMax, true},
                                           LongName{"New246", 246, false}, LongName{"New255", kNameMax, false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A writable file in a folder that the saving user may not write.
TEST(SaveToFileInPlace, AWritableFileInAFolderTheCallerCannotWrite)
{
    std::string cannot = CannotActAsAnotherUser();
    if (!cannot.empty()) GTEST_SKIP() << cannot;
    TempFolder folder;
    ASSERT_EQ(::chmod(folder.Path().c_str(), kFolderOthersMayEnter), 0);
    const std::string doc = folder.File("doc.xml");
    WriteWholeFile(doc, kPreviousContent);
    ASSERT_EQ(::chown(doc.c_str(), NobodyUid(), NobodyGid()), 0);
    const ino_t inode = StatOf(doc).st_ino;
    ComPtr<IQivXml2> object = MakeLoadedObject();
    ASSERT_TRUE(object);

    EXPECT_EQ(RunAsNobody([&] { return HexOf(SaveTo(object.Get(), doc)); }), HexOf(S_OK));
    EXPECT_EQ(ReadWholeFile(doc), XmlOf(object.Get()));
    EXPECT_EQ(StatOf(doc).st_ino, inode);
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"doc.xml"});
}

// Root's group-writable file saved by a member of the group keeps its owner.
TEST(SaveToFileInPlace, AnotherUsersFileKeepsItsOwnerGroupAndMode)
{
    std::string cannot = CannotActAsAnotherUser();
    if (!cannot.empty()) GTEST_SKIP() << cannot;
    TempFolder folder;
    ASSERT_EQ(::chmod(folder.Path().c_str(), kFolderOthersMayWrite), 0);
    const std::string doc = folder.File("shared.xml");
    WriteWholeFile(doc, kPreviousContent);
    ASSERT_EQ(::chown(doc.c_str(), 0, NobodyGid()), 0);
    ASSERT_EQ(::chmod(doc.c_str(), 0664), 0);
    ComPtr<IQivXml2> object = MakeLoadedObject();
    ASSERT_TRUE(object);

    EXPECT_EQ(RunAsNobody([&] { return HexOf(SaveTo(object.Get(), doc)); }), HexOf(S_OK));
    EXPECT_EQ(ReadWholeFile(doc), XmlOf(object.Get()));
    const struct stat after = StatOf(doc);
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(after.st_gid, NobodyGid());
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"shared.xml"});
}

// A file bind-mounted over another name, as containers mount their
// configuration: that name cannot be renamed over.
TEST(SaveToFileInPlace, ABindMountedFile)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to mount";
    TempFolder folder;
    const std::string source = folder.File("source.xml");
    const std::string mounted = folder.File("mounted.xml");
    WriteWholeFile(source, kPreviousContent);
    WriteWholeFile(mounted, "the name the mount covers");
    ComPtr<IQivXml2> object = MakeLoadedObject();
    ASSERT_TRUE(object);

    // The mount lives in a child's own mount namespace and goes with it.
    const std::string answer = RunInChild([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(source.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return "skip";
        return HexOf(SaveTo(object.Get(), mounted));
    });
    if (answer == "skip") GTEST_SKIP() << "this machine does not let the test mount in a namespace of its own";

    EXPECT_EQ(answer, HexOf(S_OK));
    EXPECT_EQ(ReadWholeFile(source), XmlOf(object.Get()));
    EXPECT_EQ(ReadWholeFile(mounted), "the name the mount covers");
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"mounted.xml", "source.xml"}));
}

}  // namespace
}  // namespace qiv::test
