// The attributes of an element, in order. Most elements have none, so the
// list is a single pointer, null while it is empty; the count, the room and
// the attributes share one block on the heap, or in the arena pages when a
// parse builds the list. A node is smaller by the two
// words a vector would add, and a loaded document has hundreds of thousands
// of nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "xml/compact_string.h"

namespace standin::xml {

struct Attribute {
    CompactString name;
    CompactString value;
};

class AttributeList {
public:
    AttributeList() noexcept = default;
    AttributeList(const AttributeList&) = delete;
    AttributeList& operator=(const AttributeList&) = delete;
    ~AttributeList() { Free(m_block); }

    Attribute* begin() noexcept { return m_block ? m_block->Items() : nullptr; }
    Attribute* end() noexcept { return begin() + size(); }
    const Attribute* begin() const noexcept { return m_block ? m_block->Items() : nullptr; }
    const Attribute* end() const noexcept { return begin() + size(); }
    size_t size() const noexcept { return m_block ? m_block->size : 0; }
    bool empty() const noexcept { return size() == 0; }

    // Room for count attributes; throws std::bad_alloc and then changes nothing.
    void reserve(size_t count) { Grow(count, nullptr); }
    // The same, carved from an arena.
    void reserve(size_t count, NodeArena& arena) { Grow(count, &arena); }

    // Throws std::bad_alloc and then changes nothing.
    void push_back(Attribute&& attribute)
    {
        if (size() == Capacity()) reserve(size() < 2 ? 2 : 2 * size());
        new (m_block->Items() + m_block->size) Attribute(std::move(attribute));
        ++m_block->size;
    }

    void erase(Attribute* position) noexcept
    {
        Attribute* last = end() - 1;
        for (Attribute* at = position; at != last; ++at) *at = std::move(*(at + 1));
        last->~Attribute();
        --m_block->size;
    }

private:
    struct Block {
        uint32_t size;
        uint32_t capacity;  // with kInArena for a block carved from an arena
        Attribute* Items() noexcept { return reinterpret_cast<Attribute*>(this + 1); }
    };
    static_assert(sizeof(Block) % alignof(Attribute) == 0, "attributes follow the block's header");
    static constexpr uint32_t kInArena = uint32_t(1) << 31;

    size_t Capacity() const noexcept { return m_block ? (m_block->capacity & ~kInArena) : 0; }

    void Grow(size_t count, NodeArena* arena)
    {
        if (count <= Capacity()) return;
        Block* grown = Allocate(count, arena);
        const size_t existing = size();
        for (size_t i = 0; i < existing; ++i) {
            new (grown->Items() + i) Attribute(std::move(m_block->Items()[i]));
        }
        grown->size = static_cast<uint32_t>(existing);
        Free(m_block);
        m_block = grown;
    }

    static Block* Allocate(size_t capacity, NodeArena* arena)
    {
        const size_t bytes = sizeof(Block) + capacity * sizeof(Attribute);
        uint32_t flags = 0;
        void* memory;
        if (arena) {
            memory = arena->AllocateBlock(bytes);
            if (!memory) throw std::bad_alloc();
            flags = kInArena;
        } else {
            memory = ::operator new(bytes);
        }
        return new (memory) Block{0, static_cast<uint32_t>(capacity) | flags};
    }

    static void Free(Block* block) noexcept
    {
        if (!block) return;
        for (uint32_t i = 0; i < block->size; ++i) block->Items()[i].~Attribute();
        const bool inArena = (block->capacity & kInArena) != 0;
        block->~Block();
        if (inArena) {
            NodeArena::FreeBlock(block);
        } else {
            ::operator delete(static_cast<void*>(block));
        }
    }

    Block* m_block = nullptr;
};

}  // namespace standin::xml
