// Full path names, attributes and temporary file names.
#include "file_test_support.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <unistd.h>

using namespace qiv::test;

namespace {

// Gives an empty string if getcwd fails.
std::string CurrentFolder()
{
    char folder[PATH_MAX];
    return getcwd(folder, sizeof folder) ? folder : "";
}

// Each case sets one of the two expectations. The current folder is known only at run time, so a
// case with a relative name holds just the part that follows it.
struct FullPathCase {
    const char* name;
    const char* expectedBelowCurrent;  // appended to the current folder; null: expectedAbsolute
    const char* expectedAbsolute;
};

class FullPathName : public ::testing::TestWithParam<FullPathCase> {};

// The length returned leaves out the terminator. The file part points into the buffer, just behind
// the last slash, and is null when the path ends in one: "a/./b/../c.xml" gives "c.xml", "folder/"
// gives null.
TEST_P(FullPathName, IsResolvedFromTheTextAlone)
{
    const FullPathCase& test = GetParam();
    std::string expected =
        test.expectedBelowCurrent ? CurrentFolder() + test.expectedBelowCurrent : std::string(test.expectedAbsolute);
    char buffer[PATH_MAX];
    LPSTR filePart = nullptr;
    ASSERT_EQ(GetFullPathNameA(test.name, sizeof buffer, buffer, &filePart), expected.size());
    EXPECT_EQ(std::string(buffer), expected);
    if (expected.back() == '/') {
        EXPECT_EQ(filePart, nullptr);
    } else {
        ASSERT_NE(filePart, nullptr);
        EXPECT_EQ(std::string(filePart), expected.substr(expected.rfind('/') + 1));
    }
}

// The files named here need not exist. A "." is dropped, ".." removes the part before it and stops
// at the root, and doubled slashes become one. A trailing slash is kept.
INSTANTIATE_TEST_SUITE_P(Cases, FullPathName,
                         ::testing::Values(FullPathCase{"file.xml", "/file.xml", nullptr},
                                           FullPathCase{"a/./b/../c.xml", "/a/c.xml", nullptr},
                                           FullPathCase{"folder/", "/folder/", nullptr},
                                           FullPathCase{"/x//y/./z", nullptr, "/x/y/z"},
                                           FullPathCase{"/../..", nullptr, "/"},
                                           FullPathCase{"/a/b/..", nullptr, "/a"}));

TEST(FullPathNameBuffer, TooSmallAnswersTheSizeNeededAndWritesNothing)
{
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // "/abc/def" has 8 characters, so 9 bytes are needed with the terminator and 4 are too few.
    EXPECT_EQ(GetFullPathNameA("/abc/def", sizeof buffer, buffer, nullptr), 9u);
    EXPECT_EQ(buffer[0], 'x');
    // A size of zero with no buffer is a valid way to ask for the size.
    EXPECT_EQ(GetFullPathNameA("/abc/def", 0, nullptr, nullptr), 9u);
    EXPECT_EQ(GetFullPathNameA("", sizeof buffer, buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(FileAttributes, ReflectTypeModeAndLinks)
{
    TempFolder folder;
    std::string file = folder.File("plain");
    std::string readOnly = folder.File("locked");
    std::string link = folder.File("link");
    WriteWholeFile(file, "x");
    WriteWholeFile(readOnly, "x");
    // 0444 takes away the write permission of owner, group and others.
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);

    // The values are compared whole, so no other attribute bit may be set beside the expected one.
    EXPECT_EQ(GetFileAttributesA(file.c_str()), DWORD(FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA(folder.Path().c_str()), DWORD(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributesA(readOnly.c_str()), DWORD(FILE_ATTRIBUTE_READONLY));
    // The target is a plain file, so this answer shows that the link itself is examined and not
    // followed.
    EXPECT_EQ(GetFileAttributesA(link.c_str()), DWORD(FILE_ATTRIBUTE_REPARSE_POINT));
    // Here only the last part of the path is missing. With "missing/deeper" the folder on the way
    // is missing too, which has an error code of its own.
    EXPECT_EQ(GetFileAttributesA(folder.File("missing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesA(folder.File("missing/deeper").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST(TempFileName, CreatesAFreshFileNamedFromThePrefix)
{
    TempFolder folder;
    char first[MAX_PATH];
    char second[MAX_PATH];
    // The number 0 asks for an unused number and for the file to be created. Only the first three
    // characters of the prefix count, so "qivxml" becomes "qiv".
    UINT unique = GetTempFileNameA(folder.Path().c_str(), "qivxml", 0, first);
    ASSERT_NE(unique, 0u);
    // The trailing slash must not upset the call, and as the first file exists, another number has
    // to be chosen.
    ASSERT_NE(GetTempFileNameA((folder.Path() + "/").c_str(), "qivxml", 0, second), 0u);
    EXPECT_STRNE(first, second);

    char expected[MAX_PATH];
    // The number returned is the one in the name, in upper-case hexadecimal without leading zeros.
    snprintf(expected, sizeof expected, "%s/qiv%X.tmp", folder.Path().c_str(), unique);
    EXPECT_STREQ(first, expected);
    EXPECT_TRUE(PathExists(first));
    EXPECT_TRUE(PathExists(second));
    EXPECT_EQ(ReadWholeFile(first), "");
}

TEST(TempFileName, AGivenNumberOnlyMakesTheName)
{
    TempFolder folder;
    char name[MAX_PATH];
    // Only the low 16 bits of the number are used: 0x12abc becomes 0x2abc and is written as
    // "2ABC". A prefix shorter than three characters is taken as it is.
    EXPECT_EQ(GetTempFileNameA(folder.Path().c_str(), "ab", 0x12abc, name), 0x2abcu);
    EXPECT_EQ(std::string(name), folder.Path() + "/ab2ABC.tmp");
    EXPECT_FALSE(PathExists(name));

    // The number 0 means a file has to be created, so the missing folder is noticed.
    EXPECT_EQ(GetTempFileNameA(folder.File("missing").c_str(), "ab", 0, name), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

}  // namespace
