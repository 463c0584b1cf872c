// Where a node's long texts, child arrays and attribute lists take their
// memory from: the heap for a node that a client edits, the arena pages of
// the parse for a node that a load builds. Each of those keeps one bit that
// tells where its block came from, and gives the block back the same way.
#pragma once

#include <cstddef>
#include <new>

#include "xml/node_arena.h"

namespace standin::xml {

class BlockSource {
public:
    // The heap.
    constexpr BlockSource() noexcept = default;
    // The pages of an arena, which the blocks then keep alive.
    BlockSource(NodeArena& arena) noexcept : m_arena(&arena) {}

    bool IsArena() const noexcept { return m_arena != nullptr; }

    // Memory for bytes, aligned for pointers. Throws std::bad_alloc.
    void* Allocate(size_t bytes) const
    {
        if (!m_arena) return ::operator new(bytes);
        void* memory = m_arena->AllocateBlock(bytes);
        if (!memory) throw std::bad_alloc();
        return memory;
    }

    // Gives back a block of Allocate; inArena tells which source gave it.
    static void Free(void* block, bool inArena) noexcept
    {
        if (inArena) {
            NodeArena::FreeBlock(block);
        } else {
            ::operator delete(block);
        }
    }

private:
    NodeArena* m_arena = nullptr;
};

}  // namespace standin::xml
