// Memory for the nodes of one load. A parse makes hundreds of thousands of
// nodes at once and a later load drops them all at once; carving them out
// of large pages saves a heap allocation and a free for each. Nodes may
// outlive the load and its document, so each page counts the nodes still
// in it and goes when the last one does.
#pragma once

#include <atomic>
#include <cstddef>

namespace standin::xml {

class NodePage {
public:
    // Gives back one slot; the page goes with its last slot.
    void Release() noexcept;

private:
    friend class NodeArena;
    NodePage() noexcept : m_live(1) {}
    unsigned char* Slots() noexcept;

    std::atomic<size_t> m_live;  // slots in use, plus one while the arena still fills the page
};

class NodeArena {
public:
    NodeArena(size_t slotSize, size_t slotsPerPage) noexcept : m_slotSize(slotSize), m_slotsPerPage(slotsPerPage) {}
    ~NodeArena();
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;

    // Raw memory for one node and the page it belongs to; null when memory
    // runs out.
    void* Allocate(NodePage*& page) noexcept;

private:
    size_t m_slotSize;
    size_t m_slotsPerPage;
    NodePage* m_page = nullptr;
    size_t m_used = 0;
};

}  // namespace standin::xml
