// The file fault points: each refused call leaves the files as they were.
#include "file_test_support.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include "support/live_objects.h"

using namespace qiv::test;

namespace {

class FileFaults : public ::testing::Test {
protected:
    TempFolder m_folder;
};

TEST_F(FileFaults, CreateFaultOpensNothingAndCreatesNothing)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    std::string path = m_folder.File("never");
    // Armed with 1 and FALSE, the fault hits the next create and is then spent.
    StandinArmFault(STANDIN_FAULT_FILE_CREATE, 1, FALSE);
    EXPECT_EQ(OpenFile(path, GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(PathExists(path));
    // The same call now succeeds, so the refusal was the fault's doing and not the path's.
    OwnedFile next(OpenFile(path, GENERIC_WRITE, CREATE_ALWAYS));
    EXPECT_TRUE(next.Valid());
}

TEST_F(FileFaults, WriteFaultWritesNothingAndFlushFaultReportsAWriteFault)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    std::string path = m_folder.File("data");
    OwnedFile file(OpenFile(path, GENERIC_WRITE, CREATE_NEW));
    ASSERT_TRUE(file.Valid());
    ASSERT_TRUE(WriteText(file.Get(), "first "));

    StandinArmFault(STANDIN_FAULT_FILE_WRITE, 1, FALSE);
    // Starts at 99 so that the failed write has to store the zero itself.
    DWORD written = 99;
    EXPECT_FALSE(WriteFile(file.Get(), "lost", 4, &written, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_HANDLE_DISK_FULL));
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(WriteText(file.Get(), "second"));
    // The refused write must not move the file position either, or a gap would show between the
    // two words.
    EXPECT_EQ(ReadWholeFile(path), "first second");

    // Flushing shares the fault point with writing but reports ERROR_WRITE_FAULT instead of a full
    // disk.
    StandinArmFault(STANDIN_FAULT_FILE_WRITE, 1, FALSE);
    EXPECT_FALSE(FlushFileBuffers(file.Get()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_WRITE_FAULT));
    EXPECT_TRUE(FlushFileBuffers(file.Get()));
}

TEST_F(FileFaults, RenameFaultLeavesBothNamesInPlace)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    std::string target = m_folder.File("target");
    std::string source = m_folder.File("source");
    WriteWholeFile(target, "old");
    WriteWholeFile(source, "new");

    // TRUE keeps the fault firing, so one arming refuses both the move and the replacement, and
    // the count of injected faults is 2.
    StandinArmFault(STANDIN_FAULT_FILE_RENAME, 1, TRUE);
    EXPECT_FALSE(MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(ReplaceFileA(target.c_str(), source.c_str(), nullptr, 0, nullptr, nullptr));
    // This error tells the caller that both files still have their own names, which the reads
    // below confirm.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_UNABLE_TO_MOVE_REPLACEMENT));
    EXPECT_EQ(StandinFaultsInjected(STANDIN_FAULT_FILE_RENAME), 2);
    EXPECT_EQ(ReadWholeFile(target), "old");
    EXPECT_EQ(ReadWholeFile(source), "new");
}

}  // namespace
