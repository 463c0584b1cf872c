// A text behind a single pointer, null while the text is empty: its length
// and its units share one block, from the heap or a parse's arena. For the
// second text of a node, which must fit where another kind of node keeps a
// one-word list. A text is replaced as a whole, never edited in place.
#pragma once

#include <cstring>
#include <new>

#include "xml/block_source.h"
#include "xml/compact_string.h"

namespace standin::xml {

class BlockText {
public:
    BlockText() noexcept = default;
    BlockText(const BlockText&) = delete;
    BlockText& operator=(const BlockText&) = delete;
    ~BlockText() { Free(m_block); }

    XmlStringView View() const noexcept
    {
        return m_block ? XmlStringView(m_block->Units(), m_block->size) : XmlStringView();
    }

    // Replaces the text; on std::bad_alloc the old text stays.
    void Assign(XmlStringView text, BlockSource source = {})
    {
        Block* block = nullptr;
        if (!text.empty()) {
            void* memory = source.Allocate(sizeof(Block) + text.size() * sizeof(OLECHAR));
            block = new (memory) Block{text.size(), source.IsArena()};
            std::memcpy(block->Units(), text.data(), text.size() * sizeof(OLECHAR));
        }
        Free(m_block);
        m_block = block;
    }

    // Calls visit with the arena block the text is kept in, if it is;
    // false, visiting nothing, for a text kept on the heap.
    template <class Visit>
    bool VisitArenaBlocks(Visit&& visit) const
    {
        if (!m_block) return true;
        if (!m_block->inArena) return false;
        visit(static_cast<const void*>(m_block));
        return true;
    }

private:
    struct Block {
        size_t size;
        bool inArena;
        OLECHAR* Units() noexcept { return reinterpret_cast<OLECHAR*>(this + 1); }
        const OLECHAR* Units() const noexcept { return reinterpret_cast<const OLECHAR*>(this + 1); }
    };
    static_assert(sizeof(Block) % alignof(OLECHAR) == 0, "the units follow the block's header");

    static void Free(Block* block) noexcept
    {
        if (block) BlockSource::Free(block, block->inArena);
    }

    Block* m_block = nullptr;
};

static_assert(sizeof(BlockText) == sizeof(void*), "the text costs its node one word");

}  // namespace standin::xml
