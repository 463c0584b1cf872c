// The registry file: its text, its location and how it is replaced.
#include "registry_test_keys.h"
#include "support/temporary_registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace qiv::test;

namespace {

// Drops the comment lines at the top.
std::string WithoutComments(const std::string& text)
{
    std::string kept;
    size_t start = 0;
    // Goes by the first character of each line, so a line starting with a semicolon is dropped
    // wherever it stands. The newline is kept with its line.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline ends at the last character: for the text "ab" end becomes
        // 1, and the two characters from 0 are kept.
        if (end == std::string::npos) end = text.size() - 1;
        if (text[start] != ';') kept += text.substr(start, end - start + 1);
        start = end + 1;
    }
    return kept;
}

class RegistryFile : public ::testing::Test {
protected:
    TemporaryRegistry m_registry;
};

TEST_F(RegistryFile, IsTextWithOneSectionPerKeyAndOneLinePerValue)
{
    {
        OwnedKey key;
        ASSERT_EQ(CreateClassesRootKey("CLSID\\{1234}\\InprocServer32", key), ERROR_SUCCESS);
        // Quotes and backslashes are escaped with a backslash in the file, and the expected text
        // below escapes them once more for C++.
        ASSERT_EQ(SetString(key.Get(), nullptr, "/opt/q \"x\"\\QivXml.so"), ERROR_SUCCESS);
        ASSERT_EQ(SetString(key.Get(), "ThreadingModel", "Both"), ERROR_SUCCESS);
        // 42 is 2a in hex, written as eight digits.
        DWORD number = 42;
        ASSERT_EQ(RegSetValueExA(key.Get(), "Count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4), ERROR_SUCCESS);
        const BYTE blob[] = {0x00, 0xFF};
        ASSERT_EQ(RegSetValueExA(key.Get(), "Blob", 0, REG_BINARY, blob, 2), ERROR_SUCCESS);
        // Two bytes without the closing NUL. The quoted form stands for a string that has one, so
        // this value is kept as hex(1), the number of REG_SZ, with bytes 61 and 62.
        ASSERT_EQ(RegSetValueExA(key.Get(), "Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("ab"), 2), ERROR_SUCCESS);
        OwnedKey odd;
        // In key names the percent sign becomes %25 and the control byte %01. This key is made
        // last but comes first in the file, as sections are not in order of creation; parents such
        // as CLSID get sections of their own.
        ASSERT_EQ(CreateClassesRootKey("50%\x01", odd), ERROR_SUCCESS);
    }
    EXPECT_EQ(WithoutComments(m_registry.Text()),
              "[50%25%01]\n"
              "[CLSID]\n"
              "[CLSID\\{1234}]\n"
              "[CLSID\\{1234}\\InprocServer32]\n"
              "@=\"/opt/q \\\"x\\\"\\\\QivXml.so\"\n"
              "\"ThreadingModel\"=\"Both\"\n"
              "\"Count\"=dword:0000002a\n"
              "\"Blob\"=hex(3):00,ff\n"
              "\"Bare\"=hex(1):61,62\n");
}

TEST_F(RegistryFile, OddNamesAndValuesOfTheRootItselfRoundTrip)
{
    // Only the percent sign and the bytes 7F and E9 are escaped in the header. The inner bracket,
    // the space and the quotes stay as they are, so a reader may not end the name at the first
    // closing bracket.
    const char* oddName = "a]b%c\x7F\xE9 \"q\"";
    {
        OwnedKey key;
        ASSERT_EQ(CreateClassesRootKey(oddName, key), ERROR_SUCCESS);
        ASSERT_EQ(SetString(key.Get(), "na\"me\\", "v"), ERROR_SUCCESS);
        // Values of the root itself go under a section with an empty name, ahead of the other
        // keys.
        ASSERT_EQ(SetString(HKEY_CLASSES_ROOT, "AtTheRoot", "r"), ERROR_SUCCESS);
    }
    EXPECT_EQ(WithoutComments(m_registry.Text()),
              "[]\n"
              "\"AtTheRoot\"=\"r\"\n"
              "[a]b%25c%7f%e9 \"q\"]\n"
              "\"na\\\"me\\\\\"=\"v\"\n");
    OwnedKey key;
    ASSERT_EQ(OpenClassesRootKey(oddName, key), ERROR_SUCCESS);
    EXPECT_EQ(QueryString(key.Get(), "na\"me\\"), "v");
    EXPECT_EQ(QueryString(HKEY_CLASSES_ROOT, "AtTheRoot"), "r");
}

TEST_F(RegistryFile, AHandWrittenFileIsRead)
{
    // Mixes CRLF and LF line ends, a comment and a blank line. Qiv.Xml has no section of its own
    // and must still exist as the parent of CLSID. In the last value, \x41 stands for A and \t for
    // a tab.
    WriteWholeFile(m_registry.FilePath(),
                   "; written by hand\r\n"
                   "[Qiv.Xml\\CLSID]\r\n"
                   "@=\"{ABC}\"\r\n"
                   "\n"
                   "[Other]\n"
                   "\"Path\"=expand:\"a\\x41\\tb\"\n");
    OwnedKey key;
    ASSERT_EQ(OpenClassesRootKey("Qiv.Xml\\CLSID", key), ERROR_SUCCESS);
    EXPECT_EQ(QueryString(key.Get(), nullptr), "{ABC}");
    EXPECT_TRUE(ClassesRootKeyExists("Qiv.Xml"));

    ASSERT_EQ(OpenClassesRootKey("Other", key), ERROR_SUCCESS);
    char text[16];
    // Holds the buffer's 16 bytes going in and the stored length coming out: a, A, tab, b and the
    // closing NUL make 5.
    DWORD size = sizeof text;
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExA(key.Get(), "Path", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_EXPAND_SZ));
    EXPECT_EQ(std::string(text, size), std::string("aA\tb", 5));
}

TEST_F(RegistryFile, AFileNotInTheFormatIsReportedAndNeverOverwritten)
{
    // The closing quote of the value is missing. The section header before it is sound, yet
    // opening Good fails too: the file is refused as a whole, and a write must not replace it with
    // what could be read.
    const std::string damaged = "[Good]\n@=\"unterminated\n";
    WriteWholeFile(m_registry.FilePath(), damaged);
    OwnedKey key;
    EXPECT_EQ(OpenClassesRootKey("Good", key), ERROR_BADDB);
    EXPECT_EQ(CreateClassesRootKey("New", key), ERROR_BADDB);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Good"), ERROR_BADDB);
    EXPECT_EQ(m_registry.Text(), damaged);
}

TEST_F(RegistryFile, TheVariableIsReadAtEachCall)
{
    {
        OwnedKey key;
        ASSERT_EQ(CreateClassesRootKey("First", key), ERROR_SUCCESS);
    }
    {
        // Points the variable at a second file for this block; when it is destroyed, the first
        // file is in use again.
        TemporaryRegistry other;
        EXPECT_FALSE(ClassesRootKeyExists("First"));
        OwnedKey key;
        ASSERT_EQ(CreateClassesRootKey("Second", key), ERROR_SUCCESS);
    }
    EXPECT_TRUE(ClassesRootKeyExists("First"));
    EXPECT_FALSE(ClassesRootKeyExists("Second"));
}

// What a read found is kept while the file stays as it was; every way the
// file can change behind that is seen at the next read. Each case has a
// file of its own, old enough for its content to be kept.
TEST_F(RegistryFile, ChangesBehindWhatAReadKeptAreSeen)
{
    // Both texts are 12 bytes long, so a change from one to the other cannot be told by the file's
    // size.
    const std::string before = "[K]\n@=\"one\"\n";
    const std::string after = "[K]\n@=\"two\"\n";  // the same size
    const auto writeInPlace = [&](const std::string& file) {
        // Opened without O_CREAT, so the same file is truncated and refilled and keeps its inode,
        // unlike the case that renames a new file over it.
        const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, after.data(), after.size()), static_cast<ssize_t>(after.size()));
        ::close(fd);
    };
    struct Case {
        const char* change;
        std::function<void(const std::string& file)> make;
        std::string value;  // K's default value after it; empty when K is gone
    };
    const Case cases[] = {
        {"a new file renamed over it, as another process writes",
         [&](const std::string& file) {
             WriteWholeFile(file + ".new", after);
             ASSERT_EQ(std::rename((file + ".new").c_str(), file.c_str()), 0);
         },
         "two"},
        {"rewritten in place", writeInPlace, "two"},
        {"rewritten in place with its times put back",
         [&](const std::string& file) {
             struct stat old {};
             ASSERT_EQ(::stat(file.c_str(), &old), 0);
             writeInPlace(file);
             // Size, inode and modification time now match the old ones. The change time cannot be
             // set by a program and has moved on, so it is what still gives the rewrite away.
             const struct timespec times[2] = {old.st_atim, old.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
         },
         "two"},
        {"grown", [&](const std::string& file) { WriteWholeFile(file, before + "[L]\n"); }, "one"},
        {"removed", [&](const std::string& file) { ASSERT_EQ(::unlink(file.c_str()), 0); }, ""},
        {"changed by this process",
         [&](const std::string&) {
             // Works on the current file, so it relies on the loop having pointed the registry at
             // its case first.
             OwnedKey key;
             ASSERT_EQ(OpenClassesRootKey("K", key), ERROR_SUCCESS);
             ASSERT_EQ(SetString(key.Get(), nullptr, "two"), ERROR_SUCCESS);
         },
         "two"},
    };
    std::vector<std::string> files;
    for (size_t i = 0; i < std::size(cases); ++i) {
        files.push_back(m_registry.Folder().File("case" + std::to_string(i) + ".reg"));
        WriteWholeFile(files.back(), before);
    }
    // Past the two seconds within which a file's last change is too recent
    // for its content to be kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].change);
        m_registry.PointAt(files[i]);
        // The first read loads the content, and the second may be answered from what was kept;
        // both must see the old value before the change is made.
        for (int read = 0; read < 2; ++read) {
            OwnedKey key;
            ASSERT_EQ(OpenClassesRootKey("K", key), ERROR_SUCCESS);
            EXPECT_EQ(QueryString(key.Get(), nullptr), "one");
        }
        cases[i].make(files[i]);
        OwnedKey key;
        if (cases[i].value.empty()) {
            EXPECT_EQ(OpenClassesRootKey("K", key), ERROR_FILE_NOT_FOUND);
            continue;
        }
        ASSERT_EQ(OpenClassesRootKey("K", key), ERROR_SUCCESS);
        EXPECT_EQ(QueryString(key.Get(), nullptr), cases[i].value);
        // Only the grown case adds L. The label is compared here, so renaming it in the table
        // would break this check.
        EXPECT_EQ(ClassesRootKeyExists("L"), std::string(cases[i].change) == "grown");
    }
    // Another file named is read, and the first one's content still known.
    m_registry.PointAt(files[0]);
    OwnedKey key;
    ASSERT_EQ(OpenClassesRootKey("K", key), ERROR_SUCCESS);
    EXPECT_EQ(QueryString(key.Get(), nullptr), "two");
}

TEST_F(RegistryFile, WithoutTheVariableTheFileLivesInTheUsersDataFolder)
{
    TempFolder dataHome;
    const char* oldDataHome = std::getenv("XDG_DATA_HOME");
    // Copied before setenv, which may invalidate the pointer that getenv gave.
    std::string saved = oldDataHome ? oldDataHome : "";
    setenv("XDG_DATA_HOME", dataHome.Path().c_str(), 1);
    unsetenv("QIV_REGISTRY_FILE");
    {
        OwnedKey key;
        // EXPECT and not ASSERT, as leaving the test here would skip the lines that restore the
        // environment.
        EXPECT_EQ(CreateClassesRootKey("InTheDefaultFile", key), ERROR_SUCCESS);
    }
    std::string text = ReadWholeFile(dataHome.File("qivxml/registry.reg"));
    // A variable that was unset is removed again, since one set to an empty string is not the same
    // to getenv.
    if (oldDataHome) {
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
    setenv("QIV_REGISTRY_FILE", m_registry.FilePath().c_str(), 1);
    EXPECT_NE(text.find("[InTheDefaultFile]\n"), std::string::npos) << text;
}

TEST_F(RegistryFile, ReplacingKeepsTheFilesPermissionsAndLeavesNoTemporaryFile)
{
    {
        OwnedKey key;
        ASSERT_EQ(CreateClassesRootKey("A", key), ERROR_SUCCESS);
    }
    // The second write replaces the file, so the mode set here has to be carried over to the new
    // one.
    ASSERT_EQ(chmod(m_registry.FilePath().c_str(), 0640), 0);
    {
        OwnedKey key;
        ASSERT_EQ(CreateClassesRootKey("B", key), ERROR_SUCCESS);
    }
    struct stat info;
    ASSERT_EQ(stat(m_registry.FilePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    struct stat leftover;
    EXPECT_NE(stat((m_registry.FilePath() + ".tmp").c_str(), &leftover), 0);
}

TEST_F(RegistryFile, ReadingAnAbsentRegistryCreatesNothing)
{
    std::string path = m_registry.Folder().File("not/yet/registry.reg");
    setenv("QIV_REGISTRY_FILE", path.c_str(), 1);
    EXPECT_FALSE(ClassesRootKeyExists("Anything"));
    struct stat info;
    // Checks the topmost missing folder, so a reader that made any part of the path is caught.
    EXPECT_NE(stat(m_registry.Folder().File("not").c_str(), &info), 0);
    OwnedKey key;
    EXPECT_EQ(CreateClassesRootKey("Anything", key), ERROR_SUCCESS);
    EXPECT_TRUE(ClassesRootKeyExists("Anything"));
    setenv("QIV_REGISTRY_FILE", m_registry.FilePath().c_str(), 1);
}

}  // namespace
