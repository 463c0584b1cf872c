// Deleting, moving and replacing files.
#include "file_test_support.h"
#include "support/temp_folder.h"

#include "support/other_user.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unistd.h>

using namespace qiv::test;

namespace {

// GoogleTest builds a new fixture object for each test, so no test sees the files of another.
class FileOperations : public ::testing::Test {
protected:
    TempFolder m_folder;
};

TEST_F(FileOperations, DeleteRemovesFilesOnly)
{
    std::string path = m_folder.File("doomed");
    WriteWholeFile(path, "x");
    EXPECT_TRUE(DeleteFileA(path.c_str()));
    EXPECT_FALSE(PathExists(path));
    // Now only the name is missing. Below, "no/such" lacks its folder as well, and a folder is
    // refused as access denied; the three cases must stay distinguishable.
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(DeleteFileA(m_folder.File("no/such").c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(DeleteFileA(m_folder.Path().c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

TEST_F(FileOperations, MoveReplacesTheTargetOnlyWhenAsked)
{
    std::string from = m_folder.File("from");
    std::string to = m_folder.File("to");
    WriteWholeFile(from, "new");
    WriteWholeFile(to, "old");
    // Without the replace flag an existing target stops the move, and both files must keep their
    // contents.
    EXPECT_FALSE(MoveFileExA(from.c_str(), to.c_str(), 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(ReadWholeFile(from), "new");
    EXPECT_EQ(ReadWholeFile(to), "old");

    EXPECT_TRUE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_FALSE(PathExists(from));
    EXPECT_EQ(ReadWholeFile(to), "new");

    std::string fresh = m_folder.File("fresh");
    // Nothing stands under the new name, so no flag is needed.
    EXPECT_TRUE(MoveFileExA(to.c_str(), fresh.c_str(), 0));
    EXPECT_EQ(ReadWholeFile(fresh), "new");
    // The previous move took this source away. Leave to replace the target does not hide that the
    // source is missing.
    EXPECT_FALSE(MoveFileExA(to.c_str(), fresh.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileOperations, ReplaceKeepsTheReplacedFilesPermissionsAndCanKeepABackup)
{
    std::string replaced = m_folder.File("settings.xml");
    std::string replacement = m_folder.File("settings.xml.new");
    std::string backup = m_folder.File("settings.xml.bak");
    WriteWholeFile(replaced, "old");
    WriteWholeFile(replacement, "new");
    // The two modes differ so that the result shows whose permissions it carries: 0640 from the
    // replaced file, not 0600 from the replacement.
    ASSERT_EQ(chmod(replaced.c_str(), 0640), 0);
    ASSERT_EQ(chmod(replacement.c_str(), 0600), 0);

    // Afterwards the new content stands under the old name, the old content under the backup name,
    // and the replacement's own name is gone.
    ASSERT_TRUE(ReplaceFileA(replaced.c_str(), replacement.c_str(), backup.c_str(), REPLACEFILE_WRITE_THROUGH, nullptr,
                             nullptr));
    EXPECT_EQ(ReadWholeFile(replaced), "new");
    EXPECT_EQ(PermissionBits(replaced), 0640u);
    EXPECT_FALSE(PathExists(replacement));
    EXPECT_EQ(ReadWholeFile(backup), "old");

    // The first call used up the replacement, so it has to be written again. This round goes
    // without a backup.
    WriteWholeFile(replacement, "newer");
    ASSERT_TRUE(ReplaceFileA(replaced.c_str(), replacement.c_str(), nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(ReadWholeFile(replaced), "newer");
    EXPECT_EQ(PermissionBits(replaced), 0640u);
}

TEST_F(FileOperations, ReplaceNeedsBothFiles)
{
    std::string present = m_folder.File("present");
    WriteWholeFile(present, "kept");
    std::string missing = m_folder.File("missing");
    // The replaced file comes first and the replacement second. Each call lacks one of them, and
    // the file that exists must survive in either role.
    EXPECT_FALSE(ReplaceFileA(missing.c_str(), present.c_str(), nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(ReplaceFileA(present.c_str(), missing.c_str(), nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(ReadWholeFile(present), "kept");
}

// One kind of replacement that must be refused. The name becomes the last part of the test's name,
// so it may hold only letters, digits and underscores.
struct Replacement {
    const char* name;
    // True when make has to give a file to another user; the test is skipped where that cannot be
    // done.
    bool needsAnotherUser;
    // Puts something other than a new file of the caller's under the name.
    std::function<void(const std::string& path, const std::string& elsewhere)> make;
};

// GoogleTest finds this through the argument's namespace. Without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const Replacement& c, std::ostream* out) { *out << c.name; }

// WithParamInterface adds only the parameter, because FileOperations already brings in the test
// base class.
class ReplacementNotAFileOfItsOwn : public FileOperations, public ::testing::WithParamInterface<Replacement> {};

// Whatever stands under the replacement's name, the replaced file and the
// file it may lead to stay as they were.
TEST_P(ReplacementNotAFileOfItsOwn, IsRefusedAndNothingChanges)
{
    const std::string replaced = m_folder.File("doc.xml");
    const std::string replacement = m_folder.File("doc.xml.new");
    const std::string elsewhere = m_folder.File("elsewhere");
    // CannotActAsAnotherUser answers with the reason, or with an empty string when it is possible.
    if (GetParam().needsAnotherUser && !CannotActAsAnotherUser().empty()) GTEST_SKIP() << CannotActAsAnotherUser();
    WriteWholeFile(replaced, "old");
    WriteWholeFile(elsewhere, "someone else's");
    ASSERT_EQ(chmod(replaced.c_str(), 0640), 0);
    // Differs from the 0640 above on purpose. If the replaced file's mode were applied through a
    // link, this file would end up with 0640 and the check below would notice.
    ASSERT_EQ(chmod(elsewhere.c_str(), 0600), 0);
    GetParam().make(replacement, elsewhere);

    EXPECT_FALSE(ReplaceFileA(replaced.c_str(), replacement.c_str(), nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_UNABLE_TO_MOVE_REPLACEMENT));
    EXPECT_EQ(ReadWholeFile(replaced), "old");
    EXPECT_EQ(PermissionBits(replaced), 0640u);
    EXPECT_EQ(ReadWholeFile(elsewhere), "someone else's");
    EXPECT_EQ(PermissionBits(elsewhere), 0600u);
    // PathExists does not follow links, so this asks for the link, fifo or file itself.
    EXPECT_TRUE(PathExists(replacement));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReplacementNotAFileOfItsOwn,
                         ::testing::Values(Replacement{"LinkToAnotherFile", false,
                                                       [](const std::string& path, const std::string& elsewhere) {
                                                           // Opening or changing the replacement by its path
                                                           // would reach the other file through this link.
                                                           ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
                                                       }},
                                           Replacement{"HardLinkOfAnotherFile", false,
                                                       [](const std::string& path, const std::string& elsewhere) {
                                                           // A hard link is a regular file, so its type gives
                                                           // nothing away. It shares content, owner and mode
                                                           // with the other name, and its link count is 2.
                                                           ASSERT_EQ(::link(elsewhere.c_str(), path.c_str()), 0);
                                                       }},
                                           Replacement{"Fifo", false,
                                                       [](const std::string& path, const std::string&) {
                                                           // Opening a fifo for reading normally waits for a
                                                           // writer, so a replacement opened without care would
                                                           // hang the test here.
                                                           ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
                                                       }},
                                           Replacement{"AnotherUsersFile", true,
                                                       [](const std::string& path, const std::string&) {
                                                           // A regular file with a single name: only its owner
                                                           // sets it apart. Giving it away needs privileges,
                                                           // hence the true above.
                                                           WriteWholeFile(path, "planted");
                                                           ASSERT_EQ(::chown(path.c_str(), NobodyUid(), NobodyGid()),
                                                                     0);
                                                       }}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The reverse of the cases above: the replacement is an ordinary file and the target is not. The
// error code therefore blames the replaced file.
TEST_F(FileOperations, ReplaceRefusesToReplaceWhatIsNotARegularFile)
{
    const std::string fifo = m_folder.File("fifo");
    const std::string replacement = m_folder.File("new");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    WriteWholeFile(replacement, "new");
    EXPECT_FALSE(ReplaceFileA(fifo.c_str(), replacement.c_str(), nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_UNABLE_TO_REMOVE_REPLACED));
    struct stat info;
    // lstat looks at the name itself, which must still be the fifo and not a file put in its
    // place.
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(ReadWholeFile(replacement), "new");
}

// A caller that may not give a file away cannot keep the replaced file's
// owner: as an access-control merge error, that refuses the replacement
// unless the caller says to ignore it.
TEST_F(FileOperations, ReplaceKeepsTheOwnerOrChangesNothing)
{
    std::string cannot = CannotActAsAnotherUser();
    if (!cannot.empty()) GTEST_SKIP() << cannot;
    // The other user has to create the replacement in this folder and rename files there, which
    // takes write permission on the folder.
    ASSERT_EQ(chmod(m_folder.Path().c_str(), 0777), 0);
    const std::string replaced = m_folder.File("shared.xml");
    // Written before the change of user, so that the file does not belong to the user who replaces
    // it.
    WriteWholeFile(replaced, "old");
    // Everyone may read and write the file, so its owner is the one thing the other user cannot
    // carry over.
    ASSERT_EQ(chmod(replaced.c_str(), 0666), 0);
    const std::string replacement = m_folder.File("shared.xml.new");

    // The outcomes are gathered as text, and the checks are made on the answer after the return to
    // the test's own user.
    std::string answer = RunAsNobody([&] {
        WriteWholeFile(replacement, "new");
        std::string said;
        said += ReplaceFileA(replaced.c_str(), replacement.c_str(), nullptr, 0, nullptr, nullptr) ? "replaced" : "kept";
        said += " " + std::to_string(GetLastError()) + " " + ReadWholeFile(replaced);
        // The same replacement is used again, so this call also relies on the refused one having
        // left it in place.
        said += ReplaceFileA(replaced.c_str(), replacement.c_str(), nullptr, REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                             nullptr)
                    ? " replaced"
                    : " kept";
        return said;
    });
    // Reads in order: the first call's outcome, its error code, the content after it, and the
    // second call's outcome.
    EXPECT_EQ(answer, "kept " + std::to_string(ERROR_UNABLE_TO_REMOVE_REPLACED) + " old replaced");
    struct stat info;
    ASSERT_EQ(::stat(replaced.c_str(), &info), 0);
    // With the merge error ignored, the file ends up owned by the user who wrote the replacement.
    EXPECT_EQ(info.st_uid, NobodyUid());
    EXPECT_EQ(ReadWholeFile(replaced), "new");
}

}  // namespace
