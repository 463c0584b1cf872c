#include "xml/live_object.h"

#include <atomic>

namespace standin::xml {
namespace {

std::atomic<LONG> g_moduleUsage{0};

}  // namespace

LiveObject::LiveObject(int kind) noexcept : m_kind(kind)
{
    StandinTrackObject(m_kind, 1);
    g_moduleUsage.fetch_add(1, std::memory_order_relaxed);
}

LiveObject::~LiveObject()
{
    g_moduleUsage.fetch_sub(1, std::memory_order_relaxed);
    StandinTrackObject(m_kind, -1);
}

LONG ModuleUsage() noexcept { return g_moduleUsage.load(std::memory_order_relaxed); }

void LockModule(bool lock) noexcept { g_moduleUsage.fetch_add(lock ? 1 : -1, std::memory_order_relaxed); }

}  // namespace standin::xml
