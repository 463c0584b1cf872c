/*
 * Adds object deltas and server locks into one atomic counter, whose value does not tell the two
 * apart.
 */
#include "xml/live_object.h"

#include <atomic>

namespace standin::xml {
namespace {

std::atomic<LONG> g_moduleUsage{0};

}  // namespace

void CountModuleObject(int kind, LONG delta) noexcept
{
    // Relaxed: no addition is lost, but no other memory is ordered.
    g_moduleUsage.fetch_add(delta, std::memory_order_relaxed);
    StandinTrackObject(kind, delta);
}

LONG ModuleUsage() noexcept { return g_moduleUsage.load(std::memory_order_relaxed); }

void LockModule(bool lock) noexcept { g_moduleUsage.fetch_add(lock ? 1 : -1, std::memory_order_relaxed); }

}  // namespace standin::xml
