// The registry file against links planted beside it, a new file swapped
// for a link before it is renamed, read-only files and folders, files that
// are not regular files, and readers that must write nothing.
#include "registry_test_keys.h"
#include "support/other_user.h"
#include "support/step_hook.h"
#include "support/temporary_registry.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace qiv::test;

namespace {

namespace fs = std::filesystem;

constexpr char kSecret[] = "only root may read this";

// Sorted because a directory is listed in no fixed order, and callers compare two listings for
// equality. Subfolders appear by name and are not entered.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Uses lstat, so a link is reported as a link and not as what it leads to. On failure the mode is
// 0, which fails S_ISREG and the other type checks instead of passing by accident.
struct stat StatOf(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) info = {};
    return info;
}

// Each test starts with one key holding one value, the file text as it was then, and a private
// file in the same folder that no registry call may touch.
class RegistryFileSafety : public ::testing::Test {
protected:
    void SetUp() override
    {
        OwnedKey key;
        ASSERT_EQ(CreateClassesRootKey("Existing\\Key", key), ERROR_SUCCESS);
        ASSERT_EQ(SetString(key.Get(), "Value", "kept"), ERROR_SUCCESS);
        m_before = m_registry.Text();
        m_victim = m_registry.Folder().File("root-only.secret");
        WriteWholeFile(m_victim, kSecret);
        // Set outright because the mode of a new file depends on the umask, and
        // ExpectVictimUntouched compares all permission bits exactly.
        ASSERT_EQ(::chmod(m_victim.c_str(), 0600), 0);
    }

    // Type, mode and content are checked apart: a file can be replaced, have its permissions
    // changed or be written through a link, and each leaves a different trace.
    void ExpectVictimUntouched() const
    {
        const struct stat info = StatOf(m_victim);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        EXPECT_EQ(ReadWholeFile(m_victim), kSecret);
    }

    std::string Beside(const std::string& suffix) const { return m_registry.FilePath() + suffix; }

    TemporaryRegistry m_registry;
    std::string m_before;
    std::string m_victim;
};

struct PlantedLink {
    const char* name;
    const char* suffix;  // the name beside the registry file
    // A link to a missing file catches an open that would create its target; a link to the victim
    // catches one that would truncate or change it.
    bool toVictim;       // else the link leads to a file not there yet
    bool writeGoesAhead;
};

void PrintTo(const PlantedLink& c, std::ostream* out) { *out << c.name; }

// The fixture is already a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class PlantedLinkTest : public RegistryFileSafety, public ::testing::WithParamInterface<PlantedLink> {};

TEST_P(PlantedLinkTest, ItsTargetIsNeverOpenedMadeOrChanged)
{
    const PlantedLink& plant = GetParam();
    const std::string madeByLink = m_registry.Folder().File("made-by-link");
    ::unlink(Beside(plant.suffix).c_str());  // the writer made its lock already
    ASSERT_EQ(::symlink(plant.toVictim ? m_victim.c_str() : madeByLink.c_str(), Beside(plant.suffix).c_str()), 0);

    OwnedKey key;
    LONG status = CreateClassesRootKey("New", key);
    ExpectVictimUntouched();
    // symlink_status does not follow links, so even a dangling link at this name would count as
    // existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(madeByLink)));
    // A link at the .tmp name does not hinder the write, while one at the .lock name must stop it
    // and leave the old text in place.
    if (plant.writeGoesAhead) {
        EXPECT_EQ(status, ERROR_SUCCESS);
        EXPECT_TRUE(ClassesRootKeyExists("New"));
    } else {
        EXPECT_NE(status, ERROR_SUCCESS);
        EXPECT_EQ(m_registry.Text(), m_before);
    }
    EXPECT_TRUE(S_ISREG(StatOf(m_registry.FilePath()).st_mode));
}

INSTANTIATE_TEST_SUITE_P(Names, PlantedLinkTest,
                         ::testing::Values(PlantedLink{"TemporaryToVictim", ".tmp", true, true},
                                           PlantedLink{"TemporaryToNewFile", ".tmp", false, true},
                                           PlantedLink{"LockToVictim", ".lock", true, false},
                                           PlantedLink{"LockToNewFile", ".lock", false, false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(RegistryFileSafety, ANewFileSwappedForALinkBeforeItsRenameIsNotRenamed)
{
    // Declared outside the block so that the hook is gone before the results are checked.
    LONG status;
    {
        // Runs when the new file is written but not yet renamed. The real one is moved to a name
        // ending in .away and a link to the victim takes its place, so the writer has to notice
        // that the name no longer leads to its own file.
        StepHook attacker(STANDIN_STEP_REGISTRY_RENAME, [&](const std::string& temporary) {
            ASSERT_EQ(::rename(temporary.c_str(), (temporary + ".away").c_str()), 0);
            ASSERT_EQ(::symlink(m_victim.c_str(), temporary.c_str()), 0);
        });
        OwnedKey key;
        status = CreateClassesRootKey("New", key);
        // Shows that the swap really took place, and just once.
        EXPECT_EQ(attacker.Reached(), 1);
    }
    EXPECT_EQ(status, ERROR_CANTWRITE);
    ExpectVictimUntouched();
    EXPECT_TRUE(S_ISREG(StatOf(m_registry.FilePath()).st_mode));
    EXPECT_EQ(m_registry.Text(), m_before);
}

TEST_F(RegistryFileSafety, TheNewFileHasTheRegistryFilesModeFromTheStart)
{
    ASSERT_EQ(::chmod(m_registry.FilePath().c_str(), 0600), 0);
    // Stays 0 if the hook never runs, so the check against 0600 fails then too.
    mode_t temporaryMode = 0;
    {
        // Looks at the new file before its rename, so a mode corrected only afterwards would be
        // caught. The mask 07777 drops the file type bits.
        StepHook observer(STANDIN_STEP_REGISTRY_RENAME,
                          [&](const std::string& temporary) { temporaryMode = StatOf(temporary).st_mode & 07777; });
        OwnedKey key;
        ASSERT_EQ(CreateClassesRootKey("New", key), ERROR_SUCCESS);
    }
    EXPECT_EQ(temporaryMode, 0600u);
    EXPECT_EQ(StatOf(m_registry.FilePath()).st_mode & 07777, 0600u);
}

TEST_F(RegistryFileSafety, NewFilesLeftByAKilledWriterGoAtTheNextWrite)
{
    // The name is the registry file's own, then a dot, sixteen hex digits and .tmp. An unrelated
    // successful write is enough to clear it away.
    const std::string left = Beside(".0123456789abcdef.tmp");
    WriteWholeFile(left, "a writer died here");
    OwnedKey key;
    ASSERT_EQ(CreateClassesRootKey("New", key), ERROR_SUCCESS);
    EXPECT_FALSE(fs::exists(left));
}

struct Write {
    const char* name;
    std::function<LONG()> call;
};

void PrintTo(const Write& c, std::ostream* out) { *out << c.name; }

// Used twice: as parameters of the read-only test and in a loop by the unwritable folder test. All
// but CreateKey need the Existing\Key that SetUp made. When opening fails, its status is returned
// in place of the write's.
const Write kWrites[] = {
    {"CreateKey",
     [] {
         OwnedKey key;
         return CreateClassesRootKey("New", key);
     }},
    {"SetValue",
     [] {
         OwnedKey key;
         LONG status = OpenClassesRootKey("Existing\\Key", key);
         return status == ERROR_SUCCESS ? SetString(key.Get(), "Value", "changed") : status;
     }},
    {"DeleteValue",
     [] {
         OwnedKey key;
         LONG status = OpenClassesRootKey("Existing\\Key", key);
         return status == ERROR_SUCCESS ? RegDeleteValueA(key.Get(), "Value") : status;
     }},
    {"DeleteKey", [] { return RegDeleteKeyA(HKEY_CLASSES_ROOT, "Existing\\Key"); }},
};

class ReadOnlyRegistryFile : public RegistryFileSafety, public ::testing::WithParamInterface<Write> {};

// The read-only bit stops every writer, root included, as the platform's
// read-only attribute does.
TEST_P(ReadOnlyRegistryFile, IsAccessDeniedAndStaysByteForByte)
{
    ASSERT_EQ(::chmod(m_registry.FilePath().c_str(), 0444), 0);
    EXPECT_EQ(GetParam().call(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(m_registry.Text(), m_before);
    EXPECT_EQ(StatOf(m_registry.FilePath()).st_mode & 07777, 0444u);
    // Read-only stops changes but not reads: the key still opens and holds the value SetUp gave
    // it.
    OwnedKey key;
    ASSERT_EQ(OpenClassesRootKey("Existing\\Key", key), ERROR_SUCCESS);
    EXPECT_EQ(QueryString(key.Get(), "Value"), "kept");
}

INSTANTIATE_TEST_SUITE_P(Writes, ReadOnlyRegistryFile, ::testing::ValuesIn(kWrites),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(RegistryFileSafety, AFileThatIsALinkIsWrittenAtTheLinksTarget)
{
    const std::string real = m_registry.Folder().File("real/registry.reg");
    fs::create_directory(m_registry.Folder().File("real"));
    // Moves the file SetUp filled, so Existing\Key must be found through the link later on.
    fs::rename(m_registry.FilePath(), real);
    const std::string link = m_registry.Folder().File("link.reg");
    // The target is relative, so it is resolved from the link's own folder and not from the
    // working directory.
    ASSERT_EQ(::symlink("real/registry.reg", link.c_str()), 0);
    m_registry.PointAt(link);

    OwnedKey key;
    ASSERT_EQ(CreateClassesRootKey("ThroughTheLink", key), ERROR_SUCCESS);
    // Renaming a new file onto the link's own name would have turned the link into a regular file
    // and left the real one stale.
    EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode));
    EXPECT_EQ(fs::read_symlink(link), fs::path("real/registry.reg"));
    EXPECT_NE(ReadWholeFile(real).find("[ThroughTheLink]"), std::string::npos);
    EXPECT_TRUE(ClassesRootKeyExists("Existing\\Key"));
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Existing\\Key"), ERROR_SUCCESS);
    EXPECT_EQ(ReadWholeFile(real).find("[Existing\\Key]"), std::string::npos);
}

TEST_F(RegistryFileSafety, ADanglingLinkGetsItsTargetMade)
{
    const std::string link = m_registry.Folder().File("link.reg");
    const std::string target = m_registry.Folder().File("later/registry.reg");
    ASSERT_EQ(::symlink("later/registry.reg", link.c_str()), 0);
    m_registry.PointAt(link);

    // A link to nothing reads as a registry without keys. The folder named later is missing as
    // well, so the write below has to make both the folder and the file.
    EXPECT_FALSE(ClassesRootKeyExists("Existing\\Key"));
    OwnedKey key;
    ASSERT_EQ(CreateClassesRootKey("ThroughTheLink", key), ERROR_SUCCESS);
    EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode));
    EXPECT_NE(ReadWholeFile(target).find("[ThroughTheLink]"), std::string::npos);
}

// A folder the writing user may not write: nothing can be renamed there.
TEST_F(RegistryFileSafety, AFolderTheWriterCannotWriteIsAccessDenied)
{
    // Answers a reason when the user cannot be switched, and an empty string when it can.
    std::string cannot = CannotActAsAnotherUser();
    if (!cannot.empty()) GTEST_SKIP() << cannot;
    ASSERT_EQ(::chmod(m_registry.Folder().Path().c_str(), 0755), 0);
    // The file itself is open to everyone and the folder can be entered but not written, so only
    // the folder's mode is left to refuse the write.
    ASSERT_EQ(::chmod(m_registry.FilePath().c_str(), 0666), 0);
    const std::vector<std::string> before = FolderEntries(m_registry.Folder().Path());
    for (const Write& write : kWrites) {
        // The result comes back as text, so both statuses are compared as decimal strings.
        EXPECT_EQ(RunAsNobody([&] { return std::to_string(write.call()); }), std::to_string(ERROR_ACCESS_DENIED))
            << write.name;
    }
    EXPECT_EQ(m_registry.Text(), m_before);
    EXPECT_EQ(FolderEntries(m_registry.Folder().Path()), before);
}

using Read = std::function<LONG()>;

const Read kReads[] = {
    [] {
        OwnedKey key;
        return OpenClassesRootKey("Existing\\Key", key);
    },
    [] {
        char name[64];
        DWORD size = sizeof name;
        return RegEnumKeyExA(HKEY_CLASSES_ROOT, 0, name, &size, nullptr, nullptr, nullptr, nullptr);
    },
    [] { return RegQueryValueExA(HKEY_CLASSES_ROOT, "Value", nullptr, nullptr, nullptr, nullptr); },
};

TEST(RegistryReaders, WriteNothingBesideTheFile)
{
    TemporaryRegistry registry;
    // The first round has no registry file, the second has one. The listing is taken anew in each
    // round, after the file is made.
    for (bool fileExists : {false, true}) {
        // Written directly and not through the registry calls, since a registry write may leave a
        // lock file beside it and hide one made by a reader.
        if (fileExists) WriteWholeFile(registry.FilePath(), "[Existing\\Key]\n\"Value\"=\"kept\"\n");
        const std::vector<std::string> before = FolderEntries(registry.Folder().Path());
        // Statuses are ignored, because without a file these reads find nothing; only the folder's
        // content matters.
        for (const Read& read : kReads) read();
        EXPECT_EQ(FolderEntries(registry.Folder().Path()), before) << (fileExists ? "with a file" : "without one");
    }
}

TEST(RegistryWriters, ThatChangeNothingMakeNoFolders)
{
    TemporaryRegistry registry;
    registry.PointAt(registry.Folder().File("not/yet/registry.reg"));
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Missing\\Deeper"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(HKEY_CLASSES_ROOT, "Missing"), ERROR_FILE_NOT_FOUND);
    // Empty means that neither the missing folders nor a lock file was made for a delete that had
    // nothing to delete.
    EXPECT_TRUE(FolderEntries(registry.Folder().Path()).empty());

    OwnedKey key;
    EXPECT_EQ(CreateClassesRootKey("Needed", key), ERROR_SUCCESS);
    EXPECT_TRUE(ClassesRootKeyExists("Needed"));
}

// A registry file that is a FIFO never blocks a reader or a writer.
TEST(RegistrySpecialFile, AFifoIsRefusedAtOnce)
{
    TemporaryRegistry registry;
    ASSERT_EQ(::mkfifo(registry.FilePath().c_str(), 0666), 0);
    // A writer that never writes: a blocking read would wait for it forever.
    int reader = ::open(registry.FilePath().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A non-blocking open for writing fails on a FIFO that has no reader, so the reader is opened
    // first and closed after. While this end stays open, a read would see no end of file.
    int writer = ::open(registry.FilePath().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ::close(reader);
    OwnedKey key;
    EXPECT_EQ(OpenClassesRootKey("Anything", key), ERROR_CANTREAD);
    EXPECT_EQ(CreateClassesRootKey("Anything", key), ERROR_CANTREAD);
    // The refused create must not have renamed a regular file over the FIFO.
    EXPECT_TRUE(S_ISFIFO(StatOf(registry.FilePath()).st_mode));
    ::close(writer);
}

}  // namespace
