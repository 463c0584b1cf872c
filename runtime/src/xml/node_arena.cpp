#include "xml/node_arena.h"

#include <algorithm>
#include <new>

namespace standin::xml {
namespace {

constexpr size_t kAlign = alignof(std::max_align_t);
constexpr size_t RoundUp(size_t size, size_t to) { return (size + to - 1) / to * to; }
// Pieces start at this offset, so that they are aligned for any node.
constexpr size_t kHeaderSize = RoundUp(sizeof(NodePage), kAlign);
// More than any page can ever hold.
constexpr size_t kFillingCount = size_t(1) << 48;
// A block's data follows its page pointer.
constexpr size_t kBlockHeader = RoundUp(sizeof(ArenaBlock), alignof(void*));

}  // namespace

unsigned char* NodePage::Start() noexcept { return reinterpret_cast<unsigned char*>(this) + kHeaderSize; }

void NodePage::Release(size_t pieces) noexcept
{
    if (m_live.fetch_sub(pieces, std::memory_order_acq_rel) == pieces) {
        this->~NodePage();
        ::operator delete(static_cast<void*>(this));
    }
}

void NodeArena::LeavePage() noexcept
{
    if (!m_page) return;
    m_page->Release(kFillingCount - m_given);
    m_page = nullptr;
}

NodeArena::~NodeArena() { LeavePage(); }

void* NodeArena::Carve(size_t bytes, NodePage*& page) noexcept
{
    bytes = RoundUp(bytes, kAlign);
    if (bytes > m_largestBytes / 4) {
        // A large text gets a page of its own, and this one stays in use.
        void* memory = ::operator new(kHeaderSize + bytes, std::nothrow);
        if (!memory) return nullptr;
        page = new (memory) NodePage(1);
        return page->Start();
    }
    if (!m_page || size_t(m_end - m_next) < bytes) {
        size_t size = std::max(m_nextBytes, bytes);
        void* memory = ::operator new(kHeaderSize + size, std::nothrow);
        if (!memory) return nullptr;
        LeavePage();
        m_page = new (memory) NodePage(kFillingCount);
        m_next = m_page->Start();
        m_end = m_next + size;
        m_given = 0;
        m_nextBytes = std::min(m_nextBytes * 2, m_largestBytes);
    }
    page = m_page;
    ++m_given;
    void* piece = m_next;
    m_next += bytes;
    return piece;
}

void* NodeArena::Allocate(NodePage*& page) noexcept
{
    void* memory = Carve(m_nodeSize, page);
    if (memory) ++m_allocated;
    return memory;
}

void* NodeArena::AllocateBlock(size_t bytes) noexcept
{
    NodePage* page = nullptr;
    void* memory = Carve(kBlockHeader + bytes, page);
    if (!memory) return nullptr;
    static_cast<ArenaBlock*>(memory)->page = page;
    return static_cast<unsigned char*>(memory) + kBlockHeader;
}

void NodeArena::FreeBlock(void* data) noexcept
{
    auto* block = reinterpret_cast<ArenaBlock*>(static_cast<unsigned char*>(data) - kBlockHeader);
    block->page->Release();
}

}  // namespace standin::xml
