// CreateFileA when memory for its handle runs out: the call fails with no
// handle and leaves no file that it made itself.
#include <gtest/gtest.h>

#include <standin/diagnostics.h>

#include <filesystem>

#include "fault_sweep.h"
#include "platform/platform.h"
#include "support/temp_folder.h"
#include "support/live_objects.h"

namespace qiv::test {
namespace {

struct CreateCase {
    const char* name;
    DWORD disposition;
};

// gtest describes the parameter of a failing case through this operator, so the report shows the
// name and not raw bytes.
std::ostream& operator<<(std::ostream& os, const CreateCase& c) { return os << c.name; }

class CreateFileUnderFailingAllocations : public ::testing::TestWithParam<CreateCase> {};

TEST_P(CreateFileUnderFailingAllocations, LeavesNoFileOfItsOwnWhenItFails)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    const LONG fired = Sweep(STANDIN_FAULT_ALLOCATION, FaultMode::Transient, [&](const FaultRun& run) {
        // Made anew in each run: the existence check below only means something if made.txt was
        // absent before the call, and CREATE_NEW needs it absent to succeed.
        TempFolder folder;
        const std::string file = folder.File("made.txt");
        run.ArmNow();
        HANDLE handle = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, GetParam().disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        // Read at once, before Disarm or a check makes another call that could change the thread's
        // last error.
        const DWORD error = GetLastError();
        run.Disarm();
        if (handle == INVALID_HANDLE_VALUE) {
            EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY)) << "allocation " << run.n;
            EXPECT_FALSE(std::filesystem::exists(file)) << "allocation " << run.n << ": the failed call left its file";
        } else {
            EXPECT_TRUE(CloseHandle(handle));
            EXPECT_TRUE(std::filesystem::exists(file));
        }
    });
    // If no fault had fired, the failure branch above would never have run and the test would
    // prove nothing.
    EXPECT_GT(fired, 0);
}

// Each of these dispositions creates the file when it is missing, so the same checks hold for them
// all.
INSTANTIATE_TEST_SUITE_P(Dispositions, CreateFileUnderFailingAllocations,
                         ::testing::Values(CreateCase{"create_new", CREATE_NEW},
                                           CreateCase{"create_always", CREATE_ALWAYS},
                                           CreateCase{"open_always", OPEN_ALWAYS}),
                         [](const ::testing::TestParamInfo<CreateCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace qiv::test
