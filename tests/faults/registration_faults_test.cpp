// Registration and unregistration of the built module while registry writes
// fail at each pass in turn: registration answers the failure, a success
// means every entry is there, nothing leaks, and a later run without the
// fault gives exactly the entries of a clean run. Unregistration answers
// S_OK whatever its deletes answered, as a missing key is no failure.
#include <gtest/gtest.h>

#include <standin/diagnostics.h>

#include <dlfcn.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "fault_sweep.h"
#include "platform/platform.h"
#include "support/temporary_registry.h"
#include "support/live_objects.h"

namespace qiv::test {
namespace {

using ExportFn = HRESULT (*)();

class BuiltModule {
public:
    BuiltModule() : m_handle(dlopen((std::string(QIV_BUILD_DIR) + "/QivXml.so").c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (!m_handle) return;
        Register = reinterpret_cast<ExportFn>(dlsym(m_handle, "DllRegisterServer"));
        Unregister = reinterpret_cast<ExportFn>(dlsym(m_handle, "DllUnregisterServer"));
    }
    BuiltModule(const BuiltModule&) = delete;
    BuiltModule& operator=(const BuiltModule&) = delete;
    ~BuiltModule()
    {
        if (m_handle) dlclose(m_handle);
    }
    bool Loaded() const { return m_handle && Register && Unregister; }

    ExportFn Register = nullptr;
    ExportFn Unregister = nullptr;

private:
    void* m_handle;
};

// The registry file's text with each key's values in name order: a value
// written again after a failed run may come after one written before it.
std::string Entries(const std::string& text)
{
    std::istringstream lines(text);
    std::string line, result;
    std::vector<std::string> values;
    auto flush = [&] {
        std::sort(values.begin(), values.end());
        for (const std::string& value : values) result += value + "\n";
        values.clear();
    };
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] == '[') {
            flush();
            result += line + "\n";
        } else if (!line.empty() && line[0] != ';') {
            values.push_back(line);
        }
    }
    flush();
    return result;
}

// The registry text of a clean registration, and of a clean registration
// followed by unregistration.
struct CleanTexts {
    std::string registered;
    std::string unregistered;
};

CleanTexts CleanRun(BuiltModule& module)
{
    TemporaryRegistry registry;
    CleanTexts texts;
    EXPECT_EQ(module.Register(), S_OK);
    texts.registered = Entries(registry.Text());
    EXPECT_EQ(module.Unregister(), S_OK);
    texts.unregistered = Entries(registry.Text());
    return texts;
}

struct RegistryCase {
    const char* name;
    int point;
    FaultMode mode;
    bool unregister;  // the fault hits unregistration rather than registration
};

std::ostream& operator<<(std::ostream& os, const RegistryCase& c) { return os << c.name; }

class RegistrationUnderFaults : public ::testing::TestWithParam<RegistryCase> {};

TEST_P(RegistrationUnderFaults, AnswersSuccessAndCompletesWhenRunAgain)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    const RegistryCase& c = GetParam();
    BuiltModule module;
    ASSERT_TRUE(module.Loaded());
    const CleanTexts clean = CleanRun(module);
    ASSERT_FALSE(clean.registered.empty());

    const LONG liveBefore = StandinLiveObjectsTotal();
    const LONG fired = Sweep(c.point, c.mode, [&](const FaultRun& run) {
        TemporaryRegistry registry;
        const std::string where = "pass " + std::to_string(run.n) + " " + ModeName(run.mode);
        if (c.unregister) {
            ASSERT_EQ(module.Register(), S_OK);
            run.ArmNow();
            EXPECT_EQ(module.Unregister(), S_OK) << where;
            run.Disarm();
        } else {
            run.ArmNow();
            const HRESULT status = module.Register();
            if (run.Disarm()) {
                EXPECT_EQ(status, HRESULT_FROM_WIN32(ERROR_CANTWRITE)) << where << ": a failed write not answered";
            } else {
                EXPECT_EQ(Entries(registry.Text()), clean.registered) << where;
            }
        }
        EXPECT_EQ(StandinLiveObjectsTotal(), liveBefore) << where << ": a key or string leaked";
        // Whatever the failed run left, running again completes it.
        EXPECT_EQ(module.Register(), S_OK) << where;
        EXPECT_EQ(Entries(registry.Text()), clean.registered) << where;
        EXPECT_EQ(module.Unregister(), S_OK) << where;
        EXPECT_EQ(Entries(registry.Text()), clean.unregistered) << where;
    });
    EXPECT_GT(fired, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Points, RegistrationUnderFaults,
    ::testing::Values(
        RegistryCase{"register_write", STANDIN_FAULT_REGISTRY_WRITE, FaultMode::Transient, false},
        RegistryCase{"register_write_persistent", STANDIN_FAULT_REGISTRY_WRITE, FaultMode::Persistent, false},
        RegistryCase{"unregister_write", STANDIN_FAULT_REGISTRY_WRITE, FaultMode::Transient, true},
        RegistryCase{"unregister_write_persistent", STANDIN_FAULT_REGISTRY_WRITE, FaultMode::Persistent, true}),
    [](const ::testing::TestParamInfo<RegistryCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace qiv::test
