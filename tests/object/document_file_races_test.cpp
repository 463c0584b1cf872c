// SaveToFile against another process acting on the folder between two of
// its steps: the temporary file swapped for a link, the target replaced
// under an open handle, a save killed half-way. Each race is played at one
// exact step of the stand-in, never by timing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "document_file_fixture.h"
#include "support/live_objects.h"
#include "support/other_user.h"
#include "support/step_hook.h"
#include "support/temp_folder.h"

namespace qiv::test {
namespace {

constexpr char kSecret[] = "only root may read this";
constexpr char kTempSuffix[] = ".qivsave";
constexpr mode_t kShared = 0777;

struct StepCase {
    const char* name;
    StandinStep step;
};

void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

std::string StepCaseName(const ::testing::TestParamInfo<StepCase>& info) { return info.param.name; }

// The temporary is written and not yet renamed into place at both steps.
const StepCase kBetweenWriteAndRename[] = {
    {"BeforeReplacing", STANDIN_STEP_REPLACE_FILE_START},
    {"BeforeRenaming", STANDIN_STEP_REPLACE_FILE_RENAME},
};

class SwappedTemporary : public ::testing::TestWithParam<StepCase> {};

// Another user who may write the folder renames the temporary away and puts
// a link to a root-only file under its name.
TEST_P(SwappedTemporary, NeverReachesTheLinksTargetAndKeepsTheDocument)
{
    TempFolder folder;
    ASSERT_EQ(::chmod(folder.Path().c_str(), kShared), 0);
    const std::string victim = folder.File("root-only.secret");
    const std::string doc = folder.File("doc.xml");
    WriteWholeFile(victim, kSecret);
    ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
    WriteWholeFile(doc, kPreviousContent);
    ASSERT_EQ(::chmod(doc.c_str(), 0666), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(doc.c_str(), NobodyUid(), NobodyGid()), 0);
    }
    ComPtr<IQivXml2> object = MakeLoadedObject();
    ASSERT_TRUE(object);

    HRESULT hr;
    {
        StepHook attacker(GetParam().step, [&](const std::string& temporary) {
            ASSERT_EQ(::rename(temporary.c_str(), (temporary + ".away").c_str()), 0);
            ASSERT_EQ(::symlink(victim.c_str(), temporary.c_str()), 0);
        });
        hr = SaveTo(object.Get(), doc);
        EXPECT_EQ(attacker.Reached(), 1);
    }

    const struct stat after = StatOf(victim);
    EXPECT_TRUE(S_ISREG(after.st_mode));
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(after.st_uid, ::geteuid());
    EXPECT_EQ(ReadWholeFile(victim), kSecret);
    EXPECT_TRUE(S_ISREG(StatOf(doc).st_mode)) << "the document's name became a link";
    EXPECT_EQ(hr, E_UNEXPECTED);
    EXPECT_EQ(ReadWholeFile(doc), kPreviousContent);
}

INSTANTIATE_TEST_SUITE_P(Steps, SwappedTemporary, ::testing::ValuesIn(kBetweenWriteAndRename), StepCaseName);

TEST(SaveToFileTemporary, HasTheTargetsModeFromTheStart)
{
    TempFolder folder;
    const std::string doc = folder.File("private.xml");
    WriteWholeFile(doc, kPreviousContent);
    ASSERT_EQ(::chmod(doc.c_str(), 0600), 0);
    ComPtr<IQivXml2> object = MakeLoadedObject();
    ASSERT_TRUE(object);

    mode_t temporaryMode = 0;
    {
        StepHook observer(STANDIN_STEP_REPLACE_FILE_START,
                          [&](const std::string& temporary) { temporaryMode = StatOf(temporary).st_mode & 07777; });
        ASSERT_EQ(SaveTo(object.Get(), doc), S_OK);
        ASSERT_EQ(observer.Reached(), 1);
    }
    EXPECT_EQ(temporaryMode, 0600u);
    EXPECT_EQ(StatOf(doc).st_mode & 07777, 0600u);
}

// A save killed between writing its temporary and renaming it leaves that
// temporary behind; the next save of the same file removes it.
TEST(SaveToFileTemporary, LeftByAKilledSaveIsPrivateAndRemovedByTheNextSave)
{
    TempFolder folder;
    const std::string doc = folder.File("doc.xml");
    const std::string other = folder.File("other.xml.0123456789abcdef.qivsave");
    WriteWholeFile(doc, kPreviousContent);
    WriteWholeFile(other, "another document's temporary");
    ASSERT_EQ(::chmod(doc.c_str(), 0600), 0);
    ComPtr<IQivXml2> object = MakeLoadedObject();
    ASSERT_TRUE(object);

    // Each killed save is also the next save after the one killed before it.
    constexpr int kKills = 3;
    for (int kill = 0; kill < kKills; ++kill) {
        std::fflush(nullptr);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            StandinSetStepHook(
                [](int step, const char*, void*) {
                    if (step == STANDIN_STEP_REPLACE_FILE_START) ::kill(::getpid(), SIGKILL);
                },
                nullptr);
            SaveTo(object.Get(), doc);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        std::vector<std::string> left;
        for (const std::string& name : FolderEntries(folder.Path())) {
            if (name.rfind("doc.xml.", 0) == 0 && EndsWith(name, kTempSuffix)) left.push_back(name);
        }
        ASSERT_EQ(left.size(), 1u) << "after kill " << kill;
        EXPECT_EQ(StatOf(folder.File(left[0])).st_mode & 07777, 0600u) << left[0];
        EXPECT_EQ(ReadWholeFile(doc), kPreviousContent);
    }

    ASSERT_EQ(SaveTo(object.Get(), doc), S_OK);
    EXPECT_EQ(ReadWholeFile(doc), XmlOf(object.Get()));
    EXPECT_EQ(FolderEntries(folder.Path()),
              (std::vector<std::string>{"doc.xml", "other.xml.0123456789abcdef.qivsave"}));
}

// Another save renames its file over the target just after this save opened
// it: the open handle then names a file that no longer has a name.
TEST(SaveToFileRace, TheTargetReplacedUnderItsOpenHandleStillSaves)
{
    TempFolder folder;
    const std::string doc = folder.File("doc.xml");
    const std::string rival = folder.File("rival.xml");
    WriteWholeFile(doc, kPreviousContent);
    ComPtr<IQivXml2> object = MakeLoadedObject();
    ASSERT_TRUE(object);

    bool replaced = false;
    {
        StepHook rivalSave(STANDIN_STEP_FILE_OPENED, [&](const std::string& path) {
            if (replaced || path != doc) return;
            replaced = true;
            WriteWholeFile(rival, "the rival's document");
            ASSERT_EQ(::rename(rival.c_str(), doc.c_str()), 0);
        });
        EXPECT_EQ(SaveTo(object.Get(), doc), S_OK);
    }
    EXPECT_TRUE(replaced);
    EXPECT_EQ(ReadWholeFile(doc), XmlOf(object.Get()));
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"doc.xml"});
}

// Another save of the same file runs its whole course while this save's
// temporary is written and not yet renamed into place: it must take that
// temporary for one in use, not for one left by a killed save. This save
// then renames the same temporary, once, and is the last writer.
class RivalSaveMidway : public ::testing::TestWithParam<StepCase> {};

TEST_P(RivalSaveMidway, LeavesTheTemporaryInUseAndBothSave)
{
    TempFolder folder;
    const std::string doc = folder.File("doc.xml");
    WriteWholeFile(doc, kPreviousContent);
    ComPtr<IQivXml2> object = MakeLoadedObject("<DOCUMENT><By>this save</By></DOCUMENT>");
    ComPtr<IQivXml2> rival = MakeLoadedObject("<DOCUMENT><By>the rival</By></DOCUMENT>");
    ASSERT_TRUE(object && rival);

    std::vector<std::string> temporaries;
    bool rivalSaving = false;
    HRESULT rivalStatus = E_FAIL;
    bool temporaryKept = false;
    HRESULT status;
    {
        StepHook rivalSave(GetParam().step, [&](const std::string& temporary) {
            if (rivalSaving) return;
            temporaries.push_back(temporary);
            if (temporaries.size() > 1) return;
            rivalSaving = true;
            rivalStatus = SaveTo(rival.Get(), doc);
            rivalSaving = false;
            temporaryKept = ::access(temporary.c_str(), F_OK) == 0;
        });
        status = SaveTo(object.Get(), doc);
    }
    EXPECT_EQ(rivalStatus, S_OK);
    EXPECT_EQ(status, S_OK);
    EXPECT_TRUE(temporaryKept) << "the rival save deleted the temporary in use";
    EXPECT_EQ(temporaries.size(), 1u) << "the save started again with another temporary";
    EXPECT_EQ(ReadWholeFile(doc), XmlOf(object.Get()));
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"doc.xml"});
}

INSTANTIATE_TEST_SUITE_P(Steps, RivalSaveMidway, ::testing::ValuesIn(kBetweenWriteAndRename), StepCaseName);

// Another save's replace has moved the target aside, as the platform's
// replace does before it renames its own file in, when this save's replace
// begins: the replace answers that the target is missing and has changed
// nothing. The new file then goes in as where there was none; where even
// that move fails, the save fails and leaves no temporary, since the only
// copy of the old document is the one the other save holds.
struct TargetAwayCase {
    const char* name;
    bool moveFails;
};

void PrintTo(const TargetAwayCase& c, std::ostream* out) { *out << c.name; }

std::string TargetAwayCaseName(const ::testing::TestParamInfo<TargetAwayCase>& param) { return param.param.name; }

class SaveToFileTargetMovedAside : public ::testing::TestWithParam<TargetAwayCase> {};

TEST_P(SaveToFileTargetMovedAside, MovesTheNewFileInOrFailsLeavingNothing)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    TempFolder folder;
    const std::string doc = folder.File("doc.xml");
    const std::string aside = folder.File("aside.tmp");
    WriteWholeFile(doc, kPreviousContent);
    ComPtr<IQivXml2> object = MakeLoadedObject();
    ASSERT_TRUE(object);

    HRESULT status;
    {
        StepHook rivalReplace(STANDIN_STEP_REPLACE_FILE_START, [&](const std::string&) {
            ASSERT_EQ(::rename(doc.c_str(), aside.c_str()), 0);
            // The replace has passed its own fault point: the next rename is
            // the save's move.
            if (GetParam().moveFails) StandinArmFault(STANDIN_FAULT_FILE_RENAME, 1, FALSE);
        });
        status = SaveTo(object.Get(), doc);
        StandinDisarmAllFaults();
        EXPECT_EQ(rivalReplace.Reached(), 1);
    }
    EXPECT_EQ(ReadWholeFile(aside), kPreviousContent);
    if (GetParam().moveFails) {
        EXPECT_EQ(status, E_UNEXPECTED);
        EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"aside.tmp"});
    } else {
        EXPECT_EQ(status, S_OK);
        EXPECT_EQ(ReadWholeFile(doc), XmlOf(object.Get()));
        EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"aside.tmp", "doc.xml"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Moves, SaveToFileTargetMovedAside,
                         ::testing::Values(TargetAwayCase{"Succeeds", false}, TargetAwayCase{"Fails", true}),
                         TargetAwayCaseName);

}  // namespace
}  // namespace qiv::test
