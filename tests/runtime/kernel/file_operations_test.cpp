// Deleting, moving and replacing files.
#include "file_test_support.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

using namespace qiv::test;

namespace {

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
    EXPECT_FALSE(MoveFileExA(from.c_str(), to.c_str(), 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(ReadWholeFile(from), "new");
    EXPECT_EQ(ReadWholeFile(to), "old");

    EXPECT_TRUE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_FALSE(PathExists(from));
    EXPECT_EQ(ReadWholeFile(to), "new");

    std::string fresh = m_folder.File("fresh");
    EXPECT_TRUE(MoveFileExA(to.c_str(), fresh.c_str(), 0));
    EXPECT_EQ(ReadWholeFile(fresh), "new");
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
    ASSERT_EQ(chmod(replaced.c_str(), 0640), 0);
    ASSERT_EQ(chmod(replacement.c_str(), 0600), 0);

    ASSERT_TRUE(ReplaceFileA(replaced.c_str(), replacement.c_str(), backup.c_str(), REPLACEFILE_WRITE_THROUGH,
                             nullptr, nullptr));
    EXPECT_EQ(ReadWholeFile(replaced), "new");
    EXPECT_EQ(PermissionBits(replaced), 0640u);
    EXPECT_FALSE(PathExists(replacement));
    EXPECT_EQ(ReadWholeFile(backup), "old");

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
    EXPECT_FALSE(ReplaceFileA(missing.c_str(), present.c_str(), nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(ReplaceFileA(present.c_str(), missing.c_str(), nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(ReadWholeFile(present), "kept");
}

}  // namespace
