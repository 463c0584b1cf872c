// The attributes of an element, in order. Most elements have none, so the
// list is a single pointer, null while it is empty; the count, the room and
// the attributes share one block on the heap, or in the arena pages when a
// parse builds the list. A node is smaller by the two words a vector would
// add, and a loaded document has hundreds of thousands of nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "xml/block_source.h"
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

    // Room for count attributes, in a block from source; throws
    // std::bad_alloc and then changes nothing.
    void reserve(size_t count, BlockSource source = {})
    {
        if (count <= Capacity()) return;
        Block* grown = Allocate(count, source);
        const size_t existing = size();
        for (size_t i = 0; i < existing; ++i) {
            new (grown->Items() + i) Attribute(std::move(m_block->Items()[i]));
        }
        grown->size = static_cast<uint32_t>(existing);
        Free(m_block);
        m_block = grown;
    }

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

    // Calls visit with every arena block the list and its strings are kept
    // in; false when any of them is kept on the heap, having visited part
    // of them perhaps.
    template <class Visit>
    bool VisitArenaBlocks(Visit&& visit) const
    {
        if (!m_block) return true;
        if (!(m_block->capacity & kInArena)) return false;
        visit(static_cast<const void*>(m_block));
        for (const Attribute& attribute : *this) {
            if (!attribute.name.VisitArenaBlocks(visit) || !attribute.value.VisitArenaBlocks(visit)) return false;
        }
        return true;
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

    static Block* Allocate(size_t capacity, BlockSource source)
    {
        void* memory = source.Allocate(sizeof(Block) + capacity * sizeof(Attribute));
        return new (memory) Block{0, static_cast<uint32_t>(capacity) | (source.IsArena() ? kInArena : 0)};
    }

    static void Free(Block* block) noexcept
    {
        if (!block) return;
        for (uint32_t i = 0; i < block->size; ++i) block->Items()[i].~Attribute();
        const bool inArena = (block->capacity & kInArena) != 0;
        block->~Block();
        BlockSource::Free(block, inArena);
    }

    Block* m_block = nullptr;
};

}  // namespace standin::xml
