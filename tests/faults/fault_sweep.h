// "Fail the n-th one" loops: a scenario runs again and again with a fault
// armed at its first, second, third ... pass of a fault point, until a run
// passes the point without the fault firing. Every run is one test of the
// scenario's failure handling; the totals are printed when the binary ends.
#pragma once

#include <gtest/gtest.h>

#include <standin/diagnostics.h>

#include <functional>

namespace qiv::test {

// Far more passes than any one call makes; reaching it means a loop.
constexpr LONG kMaxFaultRuns = 5000;

// Whether the fault keeps firing after the n-th pass (persistent) or fires
// once (transient).
enum class FaultMode { Transient, Persistent };

const char* ModeName(FaultMode mode);

// One run, with the fault armed at pass n. The scenario arms nothing
// itself: it prepares what it needs, calls ArmNow() just before the call
// under test, and calls Disarm() (or lets Sweep disarm) before it checks.
struct FaultRun {
    int point;
    LONG n;
    FaultMode mode;
    void ArmNow() const { StandinArmFault(point, n, mode == FaultMode::Persistent ? TRUE : FALSE); }
    // Disarms and answers whether the fault fired in this run.
    bool Disarm() const;
    mutable bool fired = false;
};

// Runs scenario(run) for n = 1, 2, ... until a run has no fault fired; the
// scenario's checks report through gtest. Answers the number of runs in
// which a fault fired.
LONG Sweep(int point, FaultMode mode, const std::function<void(const FaultRun&)>& scenario);

// Totals over the binary, printed at its end.
void CountScenario(LONG faultsInjected);

}  // namespace qiv::test
