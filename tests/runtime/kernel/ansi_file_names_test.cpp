// File names beyond ASCII: the "A" functions take and give them in the ANSI
// code page and keep them on disk as UTF-8, as Linux names files, so that a
// name is one file for them, the XML component and every other program.
#include "file_test_support.h"
#include "support/code_page.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace qiv::test;

namespace {

// "café" in the ANSI code page and as Linux names it.
const std::string kAnsiCafe = "caf\xE9";
const std::string kUtf8Cafe = "caf\xC3\xA9";
// A character the ANSI code page lacks, as Linux names it.
const std::string kUtf8Beyond = "\xE4\xB8\x80";

TEST(AnsiFileNames, AreKeptAsUtf8ByEveryFileFunction)
{
    QIV_ONLY_UNDER_CODE_PAGE(kWindows1252);
    TempFolder folder;
    const std::string ansi = folder.Path() + "/" + kAnsiCafe;
    const std::string utf8 = folder.Path() + "/" + kUtf8Cafe;
    {
        OwnedFile file(OpenFile(ansi + ".xml", GENERIC_WRITE, CREATE_NEW));
        ASSERT_TRUE(file.Valid());
        ASSERT_TRUE(WriteText(file.Get(), "one"));
    }
    EXPECT_TRUE(PathExists(utf8 + ".xml"));
    EXPECT_FALSE(PathExists(ansi + ".xml")) << "no file under the ANSI bytes themselves";
    EXPECT_EQ(GetFileAttributesA((ansi + ".xml").c_str()), DWORD(FILE_ATTRIBUTE_NORMAL));

    ASSERT_TRUE(MoveFileExA((ansi + ".xml").c_str(), (ansi + "-moved.xml").c_str(), 0));
    EXPECT_TRUE(PathExists(utf8 + "-moved.xml"));
    {
        OwnedFile file(OpenFile(ansi + "-new.xml", GENERIC_WRITE, CREATE_NEW));
        ASSERT_TRUE(file.Valid());
    }
    ASSERT_TRUE(ReplaceFileA((ansi + "-moved.xml").c_str(), (ansi + "-new.xml").c_str(), (ansi + "-old.xml").c_str(), 0,
                             nullptr, nullptr));
    EXPECT_EQ(ReadWholeFile(utf8 + "-old.xml"), "one");
    EXPECT_EQ(ReadWholeFile(utf8 + "-moved.xml"), "");
    ASSERT_TRUE(DeleteFileA((ansi + "-old.xml").c_str()));
    EXPECT_FALSE(PathExists(utf8 + "-old.xml"));

    char temp[MAX_PATH];
    const UINT unique = GetTempFileNameA(folder.Path().c_str(), "\xE9\xE9x", 0, temp);
    ASSERT_NE(unique, 0u);
    char tail[16];
    std::snprintf(tail, sizeof tail, "%X.tmp", unique);
    EXPECT_EQ(std::string(temp), folder.Path() + "/\xE9\xE9x" + tail);
    EXPECT_TRUE(PathExists(folder.Path() + "/\xC3\xA9\xC3\xA9x" + tail));
}

// Names handed out are ANSI again, or not handed out: a name the code page
// cannot hold would name another file.
TEST(AnsiFileNames, ComeBackInTheCodePageOrNotAtAll)
{
    QIV_ONLY_UNDER_CODE_PAGE(kWindows1252);
    TempFolder folder;
    ASSERT_EQ(::mkdir((folder.Path() + "/" + kUtf8Cafe).c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((folder.Path() + "/" + kUtf8Beyond).c_str(), 0700), 0);
    {
        OwnedFile file(OpenFile(folder.Path() + "/" + kAnsiCafe + "/a.xml", GENERIC_WRITE, CREATE_NEW));
        ASSERT_TRUE(file.Valid());
        char path[PATH_MAX];
        const DWORD length = GetFinalPathNameByHandleA(file.Get(), path, sizeof path, 0);
        ASSERT_GT(length, 0u);
        EXPECT_EQ(std::string(path, length).substr(length - kAnsiCafe.size() - 6), kAnsiCafe + "/a.xml");
    }
    WriteWholeFile(folder.Path() + "/" + kUtf8Beyond + "/b.xml", "");
    {
        // Reached through a link whose name the code page holds.
        ASSERT_EQ(::symlink((folder.Path() + "/" + kUtf8Beyond + "/b.xml").c_str(), (folder.Path() + "/link").c_str()),
                  0);
        OwnedFile file(OpenFile(folder.Path() + "/link", GENERIC_READ, OPEN_EXISTING));
        ASSERT_TRUE(file.Valid());
        char path[PATH_MAX];
        EXPECT_EQ(GetFinalPathNameByHandleA(file.Get(), path, sizeof path, 0), 0u);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
    }

    char saved[PATH_MAX];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    char full[PATH_MAX];
    ASSERT_EQ(chdir((folder.Path() + "/" + kUtf8Cafe).c_str()), 0);
    const DWORD length = GetFullPathNameA("x.xml", sizeof full, full, nullptr);
    const std::string inCafe(full, length);
    ASSERT_EQ(chdir((folder.Path() + "/" + kUtf8Beyond).c_str()), 0);
    const DWORD beyond = GetFullPathNameA("x.xml", sizeof full, full, nullptr);
    const DWORD error = GetLastError();
    ASSERT_EQ(chdir(saved), 0);
    EXPECT_EQ(inCafe, folder.Path() + "/" + kAnsiCafe + "/x.xml");
    EXPECT_EQ(beyond, 0u);
    EXPECT_EQ(error, DWORD(ERROR_NO_UNICODE_TRANSLATION));
}

// Under UTF-8 the ANSI name is the Linux name: every name goes in and
// comes back byte for byte, those beyond Windows-1252 included.
TEST(AnsiFileNames, PassThroughUnchangedUnderUtf8)
{
    QIV_ONLY_UNDER_CODE_PAGE(CP_UTF8);
    TempFolder folder;
    for (const std::string& name : {kUtf8Cafe, kUtf8Beyond}) {
        const std::string path = folder.Path() + "/" + name;
        {
            OwnedFile file(OpenFile(path + ".xml", GENERIC_WRITE, CREATE_NEW));
            ASSERT_TRUE(file.Valid()) << name;
            char final[PATH_MAX];
            const DWORD length = GetFinalPathNameByHandleA(file.Get(), final, sizeof final, 0);
            ASSERT_GT(length, 0u) << name;
            EXPECT_EQ(std::string(final, length).substr(length - name.size() - 4), name + ".xml");
        }
        EXPECT_TRUE(PathExists(path + ".xml")) << name;
        ASSERT_TRUE(MoveFileExA((path + ".xml").c_str(), (path + "-moved.xml").c_str(), 0)) << name;
        EXPECT_TRUE(PathExists(path + "-moved.xml")) << name;

        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << name;
        char saved[PATH_MAX];
        ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
        char full[PATH_MAX];
        ASSERT_EQ(chdir(path.c_str()), 0);
        const DWORD length = GetFullPathNameA("x.xml", sizeof full, full, nullptr);
        ASSERT_EQ(chdir(saved), 0);
        EXPECT_EQ(std::string(full, length), path + "/x.xml");
    }
}

}  // namespace
