// Reading the registry when memory runs out at each allocation in turn:
// the key opens or the call answers a failure, and the keys read so far go
// again cleanly, even where keys at different depths bear the same names
// (letting go of a tree moves grandchildren up among their elders' names).
#include <gtest/gtest.h>

#include <standin/diagnostics.h>

#include <string>

#include "fault_sweep.h"
#include "platform/platform.h"
#include "support/live_objects.h"
#include "support/temporary_registry.h"

namespace qiv::test {
namespace {

constexpr char kDeepest[] = "Clsid\\TypeLib\\Clsid\\TypeLib";

void CreateKey(const std::string& path)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS)
        << path;
    RegCloseKey(key);
}

class RegistryReadUnderFailingAllocations : public ::testing::TestWithParam<FaultMode> {};

TEST_P(RegistryReadUnderFailingAllocations, OpensTheKeyOrFailsWithoutHarm)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    TemporaryRegistry registry;
    CreateKey(kDeepest);
    CreateKey("TypeLib\\Clsid\\TypeLib\\Clsid");
    CreateKey("Clsid\\Clsid\\Clsid");

    const LONG fired = Sweep(STANDIN_FAULT_ALLOCATION, GetParam(), [&](const FaultRun& run) {
        HKEY key = nullptr;
        run.ArmNow();
        const LONG status = RegOpenKeyExA(HKEY_CLASSES_ROOT, kDeepest, 0, KEY_READ, &key);
        const bool failed = run.Disarm();
        if (status == ERROR_SUCCESS) {
            RegCloseKey(key);
        } else {
            EXPECT_TRUE(failed) << "allocation " << run.n << ": " << status;
        }
    });
    EXPECT_GT(fired, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, RegistryReadUnderFailingAllocations,
                         ::testing::Values(FaultMode::Transient, FaultMode::Persistent),
                         [](const ::testing::TestParamInfo<FaultMode>& param) {
                             return std::string(ModeName(param.param));
                         });

}  // namespace
}  // namespace qiv::test
