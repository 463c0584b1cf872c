// What an open file is (type, attributes, links, identity), cutting it,
// locking it, listing a folder, and opening what is not a regular file
// without waiting.
#include "file_test_support.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace qiv::test;

namespace {

// The tests open one file through several handles, so no handle may shut the others out.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Passed as both the low and the high half of a lock's length, which makes a 64-bit range that
// covers any file.
constexpr DWORD kWholeFile = 0xFFFFFFFF;

// Opens existing files only and returns a bare handle; the callers wrap it in an OwnedFile to have
// it closed.
HANDLE OpenShared(const std::string& path, DWORD access)
{
    return CreateFileA(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

BY_HANDLE_FILE_INFORMATION InformationOf(HANDLE file)
{
    // Zeroed so that a failed query, which does not stop the test, yields zeros instead of
    // garbage.
    BY_HANDLE_FILE_INFORMATION info{};
    EXPECT_TRUE(GetFileInformationByHandle(file, &info));
    return info;
}

class FileInformation : public ::testing::Test {
protected:
    TempFolder m_folder;
};

TEST_F(FileInformation, TellsTypeAttributesSizeLinksAndIdentity)
{
    const std::string path = m_folder.File("file");
    const std::string other = m_folder.File("other name");
    WriteWholeFile(path, "12345");
    // A hard link gives one file two names. Volume serial number and file index together identify
    // a file, so both handles must report the same values, and the link count is 2.
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
    OwnedFile first(OpenShared(path, GENERIC_READ));
    OwnedFile second(OpenShared(other, GENERIC_READ));
    ASSERT_TRUE(first.Valid() && second.Valid());

    EXPECT_EQ(GetFileType(first.Get()), DWORD(FILE_TYPE_DISK));
    const BY_HANDLE_FILE_INFORMATION a = InformationOf(first.Get());
    const BY_HANDLE_FILE_INFORMATION b = InformationOf(second.Get());
    EXPECT_EQ(a.dwFileAttributes, DWORD(FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(a.nFileSizeLow, 5u);
    EXPECT_EQ(a.nFileSizeHigh, 0u);
    EXPECT_EQ(a.nNumberOfLinks, 2u);
    EXPECT_EQ(a.dwVolumeSerialNumber, b.dwVolumeSerialNumber);
    EXPECT_EQ(a.nFileIndexLow, b.nFileIndexLow);
    EXPECT_EQ(a.nFileIndexHigh, b.nFileIndexHigh);
    // The high half of a FILETIME goes up about every seven minutes from 1601 on, so it is zero
    // for no real date.
    EXPECT_NE(a.ftLastWriteTime.dwHighDateTime, 0u);

    // The mode changes while the handle is open: the attributes have to be read from the file at
    // the time of the query, not remembered from the open.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(InformationOf(first.Get()).dwFileAttributes, DWORD(FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileType(INVALID_HANDLE_VALUE), DWORD(FILE_TYPE_UNKNOWN));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    BY_HANDLE_FILE_INFORMATION none;
    EXPECT_FALSE(GetFileInformationByHandle(nullptr, &none));
}

TEST_F(FileInformation, DevicesAndFifosOpenWithoutWaitingAndSayWhatTheyAre)
{
    OwnedFile null(OpenShared("/dev/null", GENERIC_READ | GENERIC_WRITE));
    ASSERT_TRUE(null.Valid());
    EXPECT_EQ(GetFileType(null.Get()), DWORD(FILE_TYPE_CHAR));
    // Tests the one bit, because other attributes may be set beside it.
    EXPECT_TRUE(InformationOf(null.Get()).dwFileAttributes & FILE_ATTRIBUTE_DEVICE);
    EXPECT_TRUE(GetFileAttributesA("/dev/null") & FILE_ATTRIBUTE_DEVICE);

    const std::string fifo = m_folder.File("fifo");
    // A plain blocking open of either end would wait for the other, and this single thread would
    // hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    // No reader: writing cannot start, and the open says so at once.
    OwnedFile writer(OpenShared(fifo, GENERIC_WRITE));
    EXPECT_FALSE(writer.Valid());
    // No writer: reading opens at once and finds the end.
    OwnedFile reader(OpenShared(fifo, GENERIC_READ));
    ASSERT_TRUE(reader.Valid());
    EXPECT_EQ(GetFileType(reader.Get()), DWORD(FILE_TYPE_PIPE));
    char byte;
    // Starts at 1 so that the call has to store the zero. The end of the data is a successful read
    // of no bytes, not an error.
    DWORD read = 1;
    EXPECT_TRUE(ReadFile(reader.Get(), &byte, 1, &read, nullptr));
    EXPECT_EQ(read, 0u);
}

TEST_F(FileInformation, SetEndOfFileCutsOrGrowsTheFileAtTheHandlesPosition)
{
    const std::string path = m_folder.File("cut");
    WriteWholeFile(path, "a long old content");
    OwnedFile file(OpenFile(path, GENERIC_WRITE, OPEN_EXISTING));
    ASSERT_TRUE(file.Valid());
    // Writing three bytes leaves the position at 3, where SetEndOfFile then cuts the 18 bytes of
    // old content. Without the cut the file would read "newong old content".
    ASSERT_TRUE(WriteText(file.Get(), "new"));
    ASSERT_TRUE(SetEndOfFile(file.Get()));
    EXPECT_EQ(ReadWholeFile(path), "new");
    EXPECT_FALSE(SetEndOfFile(nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(FileInformation, AnExclusiveLockKeepsOutEveryOtherHandleUntilItEnds)
{
    const std::string path = m_folder.File("locked");
    WriteWholeFile(path, "x");
    OwnedFile first(OpenShared(path, GENERIC_READ));
    OwnedFile second(OpenShared(path, GENERIC_WRITE));
    ASSERT_TRUE(first.Valid() && second.Valid());
    // Gives the offset at which the locked range starts, here 0.
    OVERLAPPED start{};
    // Without this flag a refused lock would wait for its holder, which is this same thread.
    const DWORD now = LOCKFILE_FAIL_IMMEDIATELY;
    ASSERT_TRUE(LockFileEx(first.Get(), LOCKFILE_EXCLUSIVE_LOCK | now, 0, kWholeFile, kWholeFile, &start));
    // Asks for a shared lock, and the exclusive one keeps out even that. Both handles are in one
    // process, so a lock belongs to its handle and not to the process.
    EXPECT_FALSE(LockFileEx(second.Get(), now, 0, kWholeFile, kWholeFile, &start));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_LOCK_VIOLATION));
    ASSERT_TRUE(UnlockFileEx(first.Get(), 0, kWholeFile, kWholeFile, &start));
    EXPECT_TRUE(LockFileEx(second.Get(), now, 0, kWholeFile, kWholeFile, &start));
    // The other way round, a shared lock held by the second handle keeps out an exclusive one.
    EXPECT_FALSE(LockFileEx(first.Get(), LOCKFILE_EXCLUSIVE_LOCK | now, 0, kWholeFile, kWholeFile, &start));
    // Another shared lock could be granted here, so the missing OVERLAPPED alone is the reason for
    // the refusal.
    EXPECT_FALSE(LockFileEx(first.Get(), now, 0, kWholeFile, kWholeFile, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// The names in found must be in sorted order, because the test sorts what it lists before
// comparing.
struct Search {
    const char* pattern;
    std::vector<std::string> found;
};

TEST_F(FileInformation, FindFirstFileListsTheNamesThatMatchTheWildcards)
{
    // The bracketed name shows that brackets are ordinary characters here; as a shell pattern,
    // [a].xml would match a.xml and not itself.
    for (const char* name : {"doc.xml", "doc.xml.1.tmp", "doc.xml.22.tmp", "docs", "[a].xml"})
        WriteWholeFile(m_folder.File(name), "x");
    ASSERT_EQ(::mkdir(m_folder.File("folder.tmp").c_str(), 0755), 0);
    // The link's target does not exist, yet the link must still be listed, and as a link.
    ASSERT_EQ(::symlink("nowhere", m_folder.File("link.tmp").c_str()), 0);

    // A question mark stands for exactly one character, so doc.xml.?.tmp finds the name with 1 but
    // not the one with 22.
    const Search searches[] = {
        {"doc.xml.*.tmp", {"doc.xml.1.tmp", "doc.xml.22.tmp"}},
        {"doc.xml.?.tmp", {"doc.xml.1.tmp"}},
        {"*.tmp", {"doc.xml.1.tmp", "doc.xml.22.tmp", "folder.tmp", "link.tmp"}},
        {"[a].xml", {"[a].xml"}},
        {"doc*", {"doc.xml", "doc.xml.1.tmp", "doc.xml.22.tmp", "docs"}},
    };
    for (const Search& search : searches) {
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(m_folder.File(search.pattern).c_str(), &data);
        ASSERT_NE(find, INVALID_HANDLE_VALUE) << search.pattern;
        std::vector<std::string> names;
        // FindFirstFileA has already filled data with the first match, so the body runs before the
        // next one is fetched.
        do {
            names.push_back(data.cFileName);
            const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            const bool link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            EXPECT_EQ(folder, names.back() == "folder.tmp") << names.back();
            EXPECT_EQ(link, names.back() == "link.tmp") << names.back();
        } while (FindNextFileA(find, &data));
        // FindNextFileA returns false at the end and on failure alike; the error code tells them
        // apart, so it is read before FindClose can change it.
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(find));
        // Folders are listed in no fixed order.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, search.found) << search.pattern;
    }

    WIN32_FIND_DATAA data;
    // A pattern without a match is reported as a missing file, a folder that is not there as a
    // missing path.
    EXPECT_EQ(FindFirstFileA(m_folder.File("none*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFileA(m_folder.File("missing/*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(FindClose(nullptr));
}

TEST_F(FileInformation, ANewFileTakesItsTemplatesPermissionBitsExactly)
{
    const std::string model = m_folder.File("model");
    WriteWholeFile(model, "x");
    // Under this mask a plain create would turn 0666 into 0644, so that mode shows whether the
    // template's bits are applied in full. The mask belongs to the whole process and is put back
    // at the end.
    const mode_t previous = ::umask(022);
    for (mode_t mode : {mode_t{0600}, mode_t{0666}, mode_t{0640}}) {
        ASSERT_EQ(::chmod(model.c_str(), mode), 0);
        OwnedFile templateFile(OpenShared(model, GENERIC_READ));
        const std::string made = m_folder.File("made");
        // CREATE_NEW needs the name to be free, which is why each round removes the file it made.
        OwnedFile file(CreateFileA(made.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                   templateFile.Get()));
        EXPECT_TRUE(file.Valid());
        EXPECT_EQ(PermissionBits(made), mode);
        ::unlink(made.c_str());
    }
    ::umask(previous);
}

TEST_F(FileInformation, CreatingNeverFollowsALinkToMakeANewFileButOpeningAlwaysMakesAnAbsentTarget)
{
    const std::string victim = m_folder.File("victim");
    const std::string toVictim = m_folder.File("to-victim");
    const std::string dangling = m_folder.File("dangling");
    WriteWholeFile(victim, "kept");
    ASSERT_EQ(::symlink(victim.c_str(), toVictim.c_str()), 0);
    // A relative target is resolved from the link's own folder, so the file would appear in
    // m_folder.
    ASSERT_EQ(::symlink("made-through-link", dangling.c_str()), 0);

    // For CREATE_NEW the link itself takes up the name, whether or not its target exists.
    for (const std::string& link : {toVictim, dangling}) {
        OwnedFile file(OpenFile(link, GENERIC_WRITE, CREATE_NEW));
        EXPECT_FALSE(file.Valid()) << link;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS)) << link;
    }
    EXPECT_EQ(ReadWholeFile(victim), "kept");
    EXPECT_FALSE(PathExists(m_folder.File("made-through-link")));

    {
        OwnedFile file(OpenFile(dangling, GENERIC_WRITE, OPEN_ALWAYS));
        ASSERT_TRUE(file.Valid());
        // Not ERROR_ALREADY_EXISTS: what counts is the target, and that was absent although the
        // link was there.
        EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
        EXPECT_TRUE(WriteText(file.Get(), "through"));
    }
    EXPECT_EQ(ReadWholeFile(m_folder.File("made-through-link")), "through");
    // lstat looks at the name itself and not at its target, so it proves that the link was not
    // replaced by a regular file.
    struct stat info;
    ASSERT_EQ(::lstat(dangling.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

}  // namespace
