// SaveToFile when creating, writing or renaming its file fails, or memory
// runs out, at each pass in turn: the call answers E_UNEXPECTED (or
// E_OUTOFMEMORY from its GetXml), the previous file is still there byte for
// byte with nothing beside it, and the next save succeeds.
#include <gtest/gtest.h>

#include <standin/diagnostics.h>

#include <filesystem>
#include <string>

#include "fault_sweep.h"
#include "prepared_object.h"
#include "support/temp_folder.h"
#include "support/live_objects.h"

namespace qiv::test {
namespace {

namespace fs = std::filesystem;

// Differs from the prepared document, so a file that was kept cannot be taken for one that was
// replaced.
constexpr char kPrevious[] = "<DOCUMENT><Previous>1</Previous></DOCUMENT>";

struct SaveCase {
    const char* name;
    int point;
    FaultMode mode;
    // When true, kPrevious is on disk before the save and must survive a failure; when false, a
    // failure must leave the folder empty.
    bool previousFile;
};

// GoogleTest prints the parameter through this in its messages; without it the struct would be
// shown as raw bytes.
std::ostream& operator<<(std::ostream& os, const SaveCase& c) { return os << c.name; }

// Counts whatever lies directly in the folder, under any name, so a leftover working file shows up
// without the test knowing what it is called.
size_t EntriesIn(const std::string& folder)
{
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        (void)entry;
        ++count;
    }
    return count;
}

class SaveUnderFaults : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveUnderFaults, KeepsThePreviousFileWholeOrReplacesIt)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    const SaveCase& save = GetParam();
    const LONG fired = Sweep(save.point, save.mode, [&](const FaultRun& run) {
        TempFolder folder;
        const std::string file = folder.File("document.xml");
        if (save.previousFile) WriteWholeFile(file, kPrevious);
        const size_t entriesBefore = EntriesIn(folder.Path());
        {
            PreparedObject prepared;
            ASSERT_TRUE(prepared.Prepare());
            // Taken before the fault is armed, so that reading the text cannot fail by it; both
            // saves below are compared with this text.
            const std::string document = DocumentText(prepared.object.Get());
            Bstr name = ToBstr(file);

            // The name and the object are already made, so SaveToFile alone runs while the fault
            // is armed.
            run.ArmNow();
            const HRESULT status = prepared.object->SaveToFile(name.Get());
            run.Disarm();

            const std::string where = "pass " + std::to_string(run.n) + " " + ModeName(run.mode);
            // With a previous file one entry is right whether it was kept or replaced. Without
            // one, a failed save must leave 0 entries, so a failed rename must also take away what
            // was written.
            EXPECT_EQ(EntriesIn(folder.Path()), save.previousFile || status == S_OK ? 1u : 0u)
                << where << ": a file left beside the document, or none made";
            if (status == S_OK) {
                EXPECT_EQ(ReadWholeFile(file), document) << where;
            } else {
                EXPECT_TRUE(status == E_UNEXPECTED || status == E_OUTOFMEMORY) << where << ": 0x" << std::hex << status;
                if (save.previousFile) {
                    EXPECT_EQ(ReadWholeFile(file), kPrevious) << where << ": previous file changed";
                }
            }
            // The same object and name are used again with the fault disarmed, so a failed save
            // must leave neither in a state that blocks the next.
            EXPECT_EQ(prepared.object->SaveToFile(name.Get()), S_OK) << where << ": the next save";
            EXPECT_EQ(ReadWholeFile(file), document) << where;
            EXPECT_GE(EntriesIn(folder.Path()), entriesBefore);
        }
    });
    // If the fault never fired, the checks above would have passed without testing a failure.
    EXPECT_GT(fired, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Points, SaveUnderFaults,
    ::testing::Values(SaveCase{"create_over_previous", STANDIN_FAULT_FILE_CREATE, FaultMode::Transient, true},
                      SaveCase{"create_new", STANDIN_FAULT_FILE_CREATE, FaultMode::Persistent, false},
                      SaveCase{"write_over_previous", STANDIN_FAULT_FILE_WRITE, FaultMode::Transient, true},
                      SaveCase{"write_new", STANDIN_FAULT_FILE_WRITE, FaultMode::Persistent, false},
                      SaveCase{"rename_over_previous", STANDIN_FAULT_FILE_RENAME, FaultMode::Transient, true},
                      SaveCase{"rename_new", STANDIN_FAULT_FILE_RENAME, FaultMode::Persistent, false},
                      SaveCase{"memory_over_previous", STANDIN_FAULT_ALLOCATION, FaultMode::Transient, true},
                      SaveCase{"memory_over_previous_persistent", STANDIN_FAULT_ALLOCATION, FaultMode::Persistent,
                               true},
                      SaveCase{"memory_new", STANDIN_FAULT_ALLOCATION, FaultMode::Persistent, false}),
    [](const ::testing::TestParamInfo<SaveCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace qiv::test
