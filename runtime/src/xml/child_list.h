// The children of a node, in order. Most elements of a property document
// hold a single text node, so one child lives inside the list itself and
// only a second one makes it allocate (from the heap, or from the arena
// pages when a parse builds the list). The list holds plain pointers; the node that owns it
// manages the references. A list of many children may carry an index of
// them by name (child_index.h), which it owns and which goes with it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "xml/block_source.h"

namespace standin::xml {

class Node;
class ChildIndex;
// Frees an index that a list owns (child_index.cpp).
void DestroyChildIndex(ChildIndex* index) noexcept;

class ChildList {
public:
    ChildList() noexcept : m_one(nullptr) {}
    ChildList(const ChildList&) = delete;
    ChildList& operator=(const ChildList&) = delete;
    ~ChildList() { FreeMany(); }

    size_t Size() const noexcept { return HasBlock() ? Many()->size : (m_one ? 1 : 0); }
    bool Empty() const noexcept { return Size() == 0; }
    Node* const* begin() const noexcept { return HasBlock() ? Many()->Items() : &m_one; }
    Node* const* end() const noexcept { return begin() + Size(); }
    Node* operator[](size_t index) const noexcept { return begin()[index]; }

    // Room for at least count children, in a block from source; throws
    // std::bad_alloc and then changes nothing.
    void Reserve(size_t count, BlockSource source = {})
    {
        if (count <= Capacity()) return;
        Grow(source.Allocate(Block::BytesFor(count)), count, source.IsArena());
    }
    // Room for one more, growing geometrically.
    void ReserveOneMore()
    {
        const size_t size = Size();
        Reserve(size < Capacity() ? size : std::max<size_t>(4, Capacity() * 2));
    }

    // These need the room reserved first and cannot fail.
    void Insert(size_t position, Node* child) noexcept
    {
        if (!HasBlock()) {
            m_one = child;  // the room reserved is the list's own slot, and it was free
            return;
        }
        Block* block = Many();
        Node** items = block->Items();
        std::memmove(items + position + 1, items + position, (block->size - position) * sizeof(Node*));
        items[position] = child;
        ++block->size;
    }
    void Append(Node* child) noexcept { Insert(Size(), child); }
    void Append(Node* const* children, size_t count) noexcept
    {
        if (count == 0) return;
        if (!HasBlock()) {
            m_one = children[0];
            return;
        }
        Block* block = Many();
        std::copy(children, children + count, block->Items() + block->size);
        block->size += static_cast<uint32_t>(count);
    }

    void Erase(size_t position) noexcept
    {
        if (!HasBlock()) {
            m_one = nullptr;
            return;
        }
        Block* block = Many();
        Node** items = block->Items();
        std::memmove(items + position, items + position + 1, (block->size - position - 1) * sizeof(Node*));
        --block->size;
    }
    // The position of a child, searched from the end; Size() when absent.
    size_t FindFromEnd(const Node* child) const noexcept
    {
        Node* const* items = begin();
        const size_t size = Size();
        for (size_t i = size; i-- > 0;) {
            if (items[i] == child) return i;
        }
        return size;
    }
    void Clear() noexcept
    {
        if (HasBlock()) {
            DropIndex();
            Many()->size = 0;
        } else {
            m_one = nullptr;
        }
    }

    // The index of these children, or null; only a list with a block of
    // children has one. Read and set with acquire and release order: a
    // lookup that finds none builds one, and another lookup of the same
    // children on another thread must see it whole.
    ChildIndex* Index() const noexcept
    {
        return HasBlock() ? __atomic_load_n(&Many()->index, __ATOMIC_ACQUIRE) : nullptr;
    }
    // Hands the list a new index (which it then owns) in place of the one
    // it had; false, and the caller keeps it, for a list without a block.
    // The index is a cache of what the list holds, so a list that is not to
    // be changed may still get one.
    bool ReplaceIndex(ChildIndex* index) const noexcept
    {
        if (!HasBlock()) return false;
        ChildIndex* old = __atomic_exchange_n(&Many()->index, index, __ATOMIC_ACQ_REL);
        if (old) DestroyChildIndex(old);
        return true;
    }
    void DropIndex() const noexcept
    {
        if (HasBlock()) ReplaceIndex(nullptr);
    }

    // Calls visit with the arena block the children are kept in, if they
    // are; false, visiting nothing, for a block on the heap or one with an
    // index, which the heap holds.
    template <class Visit>
    bool VisitArenaBlocks(Visit&& visit) const
    {
        if (!HasBlock()) return true;
        if (!(Many()->capacity & kInArena) || Index()) return false;
        visit(static_cast<const void*>(Many()));
        return true;
    }

private:
    // Two children or more live in a block: its size and capacity, the index
    // of the children if they have one, then the children. The list itself is one word, which a node of a property
    // document (most hold one child or none) then needs nothing beyond: the
    // child itself, or the block's address with its lowest bit set.
    struct Block {
        uint32_t size;
        uint32_t capacity;  // with kInArena for a block carved from an arena
        ChildIndex* index;
        Node** Items() noexcept { return reinterpret_cast<Node**>(this + 1); }
        static size_t BytesFor(size_t count) noexcept { return sizeof(Block) + count * sizeof(Node*); }
    };
    static_assert(sizeof(Block) % alignof(Node*) == 0, "children follow the block's header");
    static constexpr uint32_t kInArena = uint32_t(1) << 31;  // a flag in a block's capacity
    static constexpr uintptr_t kBlockTag = 1;

    bool HasBlock() const noexcept { return (m_bits & kBlockTag) != 0; }
    Block* Many() const noexcept { return reinterpret_cast<Block*>(m_bits & ~kBlockTag); }
    size_t Capacity() const noexcept { return HasBlock() ? (Many()->capacity & ~kInArena) : 1; }

    // Moves the children into new memory for count of them.
    void Grow(void* memory, size_t count, bool inArena) noexcept
    {
        auto* grown = static_cast<Block*>(memory);
        const size_t size = Size();
        grown->index = nullptr;
        if (HasBlock()) std::swap(grown->index, Many()->index);
        std::copy(begin(), end(), grown->Items());
        grown->size = static_cast<uint32_t>(size);
        grown->capacity = static_cast<uint32_t>(count) | (inArena ? kInArena : 0);
        FreeMany();
        m_bits = reinterpret_cast<uintptr_t>(grown) | kBlockTag;
    }
    void FreeMany() noexcept
    {
        if (!HasBlock()) return;
        DropIndex();
        BlockSource::Free(Many(), (Many()->capacity & kInArena) != 0);
    }

    union {
        Node* m_one;       // the only child, or null
        uintptr_t m_bits;  // a block's address, tagged
    };
};

static_assert(sizeof(ChildList) == sizeof(void*), "a node's children cost it one word");

}  // namespace standin::xml
