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
    // Gives back slots; the page goes with its last one.
    void Release(size_t slots = 1) noexcept;

private:
    friend class NodeArena;
    // While the arena fills the page, every slot counts as in use, given
    // out or not, plus one for the arena: taking a slot then costs no
    // atomic operation. The arena gives back the slots it did not give out
    // when it moves on.
    explicit NodePage(size_t slots) noexcept : m_live(slots + 1) {}
    unsigned char* Slots() noexcept;

    std::atomic<size_t> m_live;
};

// Pages start small, so that a small document costs little, and double up
// to a largest size, so that a large one takes few (and large) blocks from
// the heap.
class NodeArena {
public:
    NodeArena(size_t slotSize, size_t firstSlots, size_t largestSlots) noexcept
        : m_slotSize(slotSize), m_nextSlots(firstSlots), m_largestSlots(largestSlots)
    {
    }
    ~NodeArena();
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;

    // Raw memory for one node and the page it belongs to; null when memory
    // runs out.
    void* Allocate(NodePage*& page) noexcept;
    // Slots given out so far.
    size_t Allocated() const noexcept { return m_allocated; }

private:
    void LeavePage() noexcept;

    size_t m_slotSize;
    size_t m_nextSlots;     // the size of the page after this one
    size_t m_largestSlots;
    size_t m_pageSlots = 0;  // the size of this one
    NodePage* m_page = nullptr;
    size_t m_used = 0;
    size_t m_allocated = 0;
};

}  // namespace standin::xml
