#include "xml/node_arena.h"

#include <algorithm>
#include <new>

namespace standin::xml {
namespace {

// Slots start at this offset, so that they are aligned for any node.
constexpr size_t kHeaderSize = (sizeof(NodePage) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                               alignof(std::max_align_t);

}  // namespace

unsigned char* NodePage::Slots() noexcept { return reinterpret_cast<unsigned char*>(this) + kHeaderSize; }

void NodePage::Release(size_t slots) noexcept
{
    if (m_live.fetch_sub(slots, std::memory_order_acq_rel) == slots) {
        this->~NodePage();
        ::operator delete(static_cast<void*>(this));
    }
}

void NodeArena::LeavePage() noexcept
{
    if (!m_page) return;
    // The slots never given out, and the arena's own count.
    m_page->Release(m_pageSlots - m_used + 1);
    m_page = nullptr;
}

NodeArena::~NodeArena() { LeavePage(); }

void* NodeArena::Allocate(NodePage*& page) noexcept
{
    if (!m_page || m_used == m_pageSlots) {
        void* memory = ::operator new(kHeaderSize + m_slotSize * m_nextSlots, std::nothrow);
        if (!memory) return nullptr;
        LeavePage();
        m_page = new (memory) NodePage(m_nextSlots);
        m_pageSlots = m_nextSlots;
        m_nextSlots = std::min(m_nextSlots * 2, m_largestSlots);
        m_used = 0;
    }
    page = m_page;
    ++m_allocated;
    return m_page->Slots() + m_slotSize * m_used++;
}

}  // namespace standin::xml
