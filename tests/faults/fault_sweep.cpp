/*
 * Drives a scenario through successive fault positions and keeps the totals printed at the end.
 * Sweep hands each run its own FaultRun, and that run's Disarm turns the platform's injected count
 * into an answer that survives later disarms. CountScenario adds each sweep's result to two
 * file-wide counters, which FaultFigures prints at teardown.
 */
#include "fault_sweep.h"

#include <cstdio>

namespace qiv::test {
namespace {

LONG g_scenarios = 0;
LONG g_faults = 0;

class FaultFigures : public ::testing::Environment {
public:
    void TearDown() override
    {
        std::printf("fault injection: %ld faults injected over %ld scenarios\n", static_cast<long>(g_faults),
                    static_cast<long>(g_scenarios));
    }
};

// Installed before main() runs; gtest owns the environment.
const ::testing::Environment* const g_figures = ::testing::AddGlobalTestEnvironment(new FaultFigures);

}  // namespace

const char* ModeName(FaultMode mode) { return mode == FaultMode::Persistent ? "persistent" : "transient"; }

bool FaultRun::Disarm() const
{
    // An earlier true is kept, because Sweep calls this again after a scenario has already
    // disarmed.
    fired = fired || StandinFaultsInjected(point) > 0;
    StandinDisarmAllFaults();
    return fired;
}

LONG Sweep(int point, FaultMode mode, const std::function<void(const FaultRun&)>& scenario)
{
    LONG fired = 0;
    for (LONG n = 1; n <= kMaxFaultRuns; ++n) {
        const FaultRun run{point, n, mode};
        StandinDisarmAllFaults();
        scenario(run);
        const bool thisRunFired = run.Disarm();
        if (::testing::Test::HasFatalFailure()) break;
        // With five allocations in the call, runs 1 to 5 fire and run 6 does not, so 5 is
        // returned.
        if (!thisRunFired) {
            CountScenario(fired);
            return fired;
        }
        ++fired;
    }
    ADD_FAILURE() << "the scenario still met a fault after " << kMaxFaultRuns << " runs";
    CountScenario(fired);
    return fired;
}

void CountScenario(LONG faultsInjected)
{
    ++g_scenarios;
    g_faults += faultsInjected;
}

}  // namespace qiv::test
