// Reading, writing, flushing, closing and naming open files.
#include "file_test_support.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

using namespace qiv::test;

namespace {

// Also shows that the end of a file is reported through the count and not through a failed call.
TEST(FileIo, WhatIsWrittenReadsBackAndTheEndReadsAsNothing)
{
    TempFolder folder;
    std::string path = folder.File("data.bin");
    {
        // This scope ends the writer's life, so its handle is closed before the file is opened
        // again for reading.
        OwnedFile file(OpenFile(path, GENERIC_WRITE, CREATE_NEW));
        ASSERT_TRUE(file.Valid());
        // The length 7 is spelled out because the text holds a zero byte. Built from the literal
        // alone, the string would stop after "abc".
        ASSERT_TRUE(WriteText(file.Get(), std::string("abc\0def", 7)));
        EXPECT_TRUE(FlushFileBuffers(file.Get()));
    }
    OwnedFile file(OpenFile(path, GENERIC_READ, OPEN_EXISTING));
    ASSERT_TRUE(file.Valid());
    char buffer[16];
    DWORD read = 0;
    // The buffer takes 16 bytes and the file holds 7, so a short read has to succeed and report 7.
    ASSERT_TRUE(ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), std::string("abc\0def", 7));
    ASSERT_TRUE(ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(read, 0u);
}

TEST(FileIo, AccessNotAskedForIsDenied)
{
    TempFolder folder;
    std::string path = folder.File("data.txt");
    WriteWholeFile(path, "text");
    OwnedFile reader(OpenFile(path, GENERIC_READ, OPEN_EXISTING));
    ASSERT_TRUE(reader.Valid());
    // Starts at 7 so that the check for 0 proves the refused call reset the count.
    DWORD written = 7;
    EXPECT_FALSE(WriteFile(reader.Get(), "x", 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(written, 0u);

    OwnedFile writer(OpenFile(path, GENERIC_WRITE, OPEN_EXISTING));
    char buffer[4];
    DWORD read = 7;
    EXPECT_FALSE(ReadFile(writer.Get(), buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // Opening for writing with OPEN_EXISTING must not have emptied the file either.
    EXPECT_EQ(ReadWholeFile(path), "text");
}

TEST(FileIo, AClosedHandleIsRefusedEverywhere)
{
    TempFolder folder;
    // A plain HANDLE, since the test closes it by hand and an OwnedFile would close it again on
    // destruction.
    HANDLE file = OpenFile(folder.File("f"), GENERIC_WRITE, CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(CloseHandle(file));
    // Open nothing between the close and the calls below: a new object could take over the same
    // handle value.
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    DWORD written = 0;
    EXPECT_FALSE(WriteFile(file, "x", 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FlushFileBuffers(file));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

TEST(FileIo, TheFinalPathOfAnOpenFileIsItsResolvedPath)
{
    TempFolder folder;
    std::string path = folder.File("named.txt");
    // The extra "/./" makes the name used for opening differ from the resolved one.
    OwnedFile file(OpenFile(folder.Path() + "/./named.txt", GENERIC_WRITE, CREATE_NEW));
    ASSERT_TRUE(file.Valid());
    char expected[PATH_MAX];
    // realpath needs an existing file, so it runs after the open.
    ASSERT_NE(realpath(path.c_str(), expected), nullptr);
    const DWORD length = static_cast<DWORD>(std::string(expected).size());

    char buffer[PATH_MAX];
    EXPECT_EQ(GetFinalPathNameByHandleA(file.Get(), buffer, sizeof buffer, FILE_NAME_NORMALIZED), length);
    EXPECT_STREQ(buffer, expected);
    // Too small: the size needed, terminator included.
    EXPECT_EQ(GetFinalPathNameByHandleA(file.Get(), buffer, length, FILE_NAME_NORMALIZED), length + 1);
}

}  // namespace
