// Live-object counts and fault points of the stand-in, for tests.
#include <standin/diagnostics.h>

#include <atomic>

namespace {

std::atomic<LONG> g_liveObjects[STANDIN_OBJECT_KIND_COUNT];

struct FaultPoint {
    // Counted from 1: the number of the call, since arming, that is to fail.
    std::atomic<LONG> failAt{0};  // 0: disarmed
    std::atomic<bool> persistent{false};
    std::atomic<LONG> calls{0};
    std::atomic<LONG> injected{0};
};

FaultPoint g_faultPoints[STANDIN_FAULT_POINT_COUNT];

// Hooks are set between calls, never while a step runs.
std::atomic<StandinStepHook> g_stepHook{nullptr};
std::atomic<void*> g_stepHookContext{nullptr};

bool ValidKind(int kind) { return kind >= 0 && kind < STANDIN_OBJECT_KIND_COUNT; }
bool ValidPoint(int point) { return point >= 0 && point < STANDIN_FAULT_POINT_COUNT; }

}  // namespace

extern "C" {

BOOL StandinTestInstrumentation() { return STANDIN_TEST_INSTRUMENTATION ? TRUE : FALSE; }

LONG StandinLiveObjects(int kind) { return ValidKind(kind) ? g_liveObjects[kind].load() : 0; }

LONG StandinLiveObjectsTotal()
{
    LONG total = 0;
    // Each counter is loaded on its own, so the sum is exact only while no other thread changes
    // the counts.
    for (auto& count : g_liveObjects) total += count.load();
    return total;
}

#if STANDIN_TEST_INSTRUMENTATION
void StandinTrackObject(int kind, LONG delta)
{
    // Relaxed order is enough for a tally that publishes no other data.
    if (ValidKind(kind)) g_liveObjects[kind].fetch_add(delta, std::memory_order_relaxed);
}
#endif

void StandinArmFault(int point, LONG n, BOOL persistent)
{
    if (!ValidPoint(point)) return;
    FaultPoint& fp = g_faultPoints[point];
    fp.calls = 0;
    fp.injected = 0;
    fp.persistent = persistent != FALSE;
    // Zero or a negative n disarms the point. Both counts were cleared above, so a test must read
    // them before it arms or disarms again.
    fp.failAt = n > 0 ? n : 0;
}

void StandinDisarmAllFaults()
{
    for (int point = 0; point < STANDIN_FAULT_POINT_COUNT; ++point) StandinArmFault(point, 0, FALSE);
}

LONG StandinFaultPointCalls(int point) { return ValidPoint(point) ? g_faultPoints[point].calls.load() : 0; }

LONG StandinFaultsInjected(int point) { return ValidPoint(point) ? g_faultPoints[point].injected.load() : 0; }

#if STANDIN_TEST_INSTRUMENTATION
BOOL StandinShouldFail(int point)
{
    if (!ValidPoint(point)) return FALSE;
    FaultPoint& fp = g_faultPoints[point];
    LONG failAt = fp.failAt.load(std::memory_order_relaxed);
    // A disarmed point returns before counting, so its call count moves only while it is armed.
    if (failAt == 0) return FALSE;
    LONG call = ++fp.calls;
    // With failAt 3, calls 1 and 2 pass and call 3 fails; call 4 passes again unless the point is
    // persistent.
    bool fail = call == failAt || (fp.persistent && call > failAt);
    if (fail) ++fp.injected;
    return fail ? TRUE : FALSE;
}
#endif

void StandinSetStepHook(StandinStepHook hook, void* context)
{
    // Cleared first, so a step that loads the hook between these stores finds none instead of the
    // old hook with the new context.
    g_stepHook = nullptr;
    g_stepHookContext = context;
    g_stepHook = hook;
}

void StandinReachStep(int step, const char* path)
{
    StandinStepHook hook = g_stepHook.load();
    if (hook && step >= 0 && step < STANDIN_STEP_COUNT) hook(step, path, g_stepHookContext.load());
}

}  // extern "C"
