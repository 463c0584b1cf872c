#include "xml/node_arena.h"

#include <new>

namespace standin::xml {
namespace {

// Slots start at this offset, so that they are aligned for any node.
constexpr size_t kHeaderSize = (sizeof(NodePage) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                               alignof(std::max_align_t);

}  // namespace

unsigned char* NodePage::Slots() noexcept { return reinterpret_cast<unsigned char*>(this) + kHeaderSize; }

void NodePage::Release() noexcept
{
    if (m_live.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        this->~NodePage();
        ::operator delete(static_cast<void*>(this));
    }
}

NodeArena::~NodeArena()
{
    if (m_page) m_page->Release();
}

void* NodeArena::Allocate(NodePage*& page) noexcept
{
    if (!m_page || m_used == m_slotsPerPage) {
        void* memory = ::operator new(kHeaderSize + m_slotSize * m_slotsPerPage, std::nothrow);
        if (!memory) return nullptr;
        if (m_page) m_page->Release();
        m_page = new (memory) NodePage();
        m_used = 0;
    }
    m_page->m_live.fetch_add(1, std::memory_order_relaxed);
    page = m_page;
    return m_page->Slots() + m_slotSize * m_used++;
}

}  // namespace standin::xml
