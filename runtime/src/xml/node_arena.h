// Memory for the nodes of one load and for the texts and child arrays they
// hold. A parse makes hundreds of thousands of nodes at once and a later
// load drops them all at once; carving them out of large pages saves a heap
// allocation and a free for each. Nodes may outlive the load and its
// document, so each page counts what is still in it and goes when the last
// of that does.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace standin::xml {

class NodePage {
public:
    // Gives back pieces; the page goes with its last one.
    void Release(size_t pieces = 1) noexcept;

private:
    friend class NodeArena;
    // While the arena fills the page it counts far more pieces than it can
    // give out, so that taking one costs no atomic operation; when it moves
    // on it gives back those it did not give out.
    NodePage(size_t pieces, size_t bytes, bool cacheable) noexcept
        : m_live(pieces), m_bytes(bytes), m_cacheable(cacheable)
    {}
    unsigned char* Start() noexcept;

    std::atomic<size_t> m_live;
    size_t m_bytes;    // room for pieces after the header
    bool m_cacheable;  // whether its memory may go to the cache of pages for later parses
};

constexpr size_t RoundUp(size_t size, size_t to) noexcept { return (size + to - 1) / to * to; }

// A block carved from a page, for a text or a child array: it starts with
// the page it came from, which its owner releases through FreeBlock.
struct ArenaBlock {
    NodePage* page;
};

// Pieces of arena pages counted by page, to give back in one go: a tree
// that goes whole then gives its pages back without a second visit to each
// of its nodes. Nodes and blocks fill pages of their own, so pieces come
// from two pages at a time.
class PageTally {
public:
    // Throws std::bad_alloc.
    void Add(NodePage* page)
    {
        const size_t runs = m_runs.size();
        if (runs > 0 && m_runs[runs - 1].page == page) {
            ++m_runs[runs - 1].pieces;
        } else if (runs > 1 && m_runs[runs - 2].page == page) {
            ++m_runs[runs - 2].pieces;
        } else {
            m_runs.push_back(Run{page, 1});
        }
    }
    // Gives every piece counted back to its page, once.
    void GiveBack() noexcept;

private:
    struct Run {
        NodePage* page;
        size_t pieces;
    };
    std::vector<Run> m_runs;
};

// Nodes and blocks fill pages of their own: a walk over the tree in
// document order then reads the nodes as one run of memory (a node to a
// cache line with 64-bit pointers), and the blocks as another. Pages start small, so that a small
// document costs little, and double up to a largest size, so that a large
// one takes few (and large) blocks from the heap.
class NodeArena {
public:
    // Pages are aligned to this, so that a node of that size (the 64-bit
    // layout) fills one cache line exactly.
    static constexpr size_t kNodeAlignment = 64;

    // Pages of the largest size go to the cache of pages for later parses
    // when they empty, unless cachePages is false.
    NodeArena(size_t nodeSize, size_t firstBytes, size_t largestBytes, bool cachePages = true) noexcept
        : m_nodeSize(AlignedSize(nodeSize)),
          m_largestBytes(largestBytes),
          m_cachePages(cachePages),
          m_nodes(firstBytes),
          m_blocks(firstBytes)
    {}
    ~NodeArena();
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;

    // Raw memory for one node and the page it belongs to; null when memory
    // runs out.
    void* Allocate(NodePage*& page) noexcept
    {
        // Most nodes fit in the page being filled: taken here, with no call.
        if (static_cast<size_t>(m_nodes.end - m_nodes.next) < m_nodeSize) return AllocateOnNewPage(page);
        page = m_nodes.page;
        ++m_nodes.given;
        ++m_allocated;
        void* piece = m_nodes.next;
        m_nodes.next += m_nodeSize;
        return piece;
    }
    // Raw memory for bytes of data, aligned for pointers and kept alive by
    // its own count on its page; null when memory runs out. Free it with
    // FreeBlock.
    void* AllocateBlock(size_t bytes) noexcept;
    static void FreeBlock(void* data) noexcept;
    // The page of a block of AllocateBlock.
    static NodePage* PageOfBlock(const void* data) noexcept
    {
        return reinterpret_cast<const ArenaBlock*>(static_cast<const unsigned char*>(data) - kBlockHeader)->page;
    }
    // Nodes given out so far.
    size_t Allocated() const noexcept { return m_allocated; }

    // Every piece is aligned to this, enough for anything a node or block
    // holds. A constant, not alignof(std::max_align_t): with 32-bit mingw
    // that depends on which headers a file includes first, and every file
    // that makes or frees a piece must count in the same unit.
    static constexpr size_t kPieceAlignment = 16;
    static_assert(kPieceAlignment >= alignof(std::max_align_t), "pieces are aligned for anything");

    // Sizes of pieces, rounded so that every piece is aligned for anything.
    static constexpr size_t AlignedSize(size_t bytes) noexcept { return RoundUp(bytes, kPieceAlignment); }

    // How far a piece lies into its page, in units of the pieces' alignment:
    // a node keeps that (two bytes) to find its page, not a pointer. Pieces
    // of pages up to kLargestForDistance bytes (their header well within the
    // rest) can be told so; 0 is no page.
    using PageDistance = uint16_t;
    static constexpr size_t kLargestForDistance = size_t(UINT16_MAX) * kPieceAlignment / 2;
    static PageDistance DistanceInto(const NodePage* page, const void* piece) noexcept
    {
        return static_cast<PageDistance>(
            (static_cast<const unsigned char*>(piece) - reinterpret_cast<const unsigned char*>(page)) /
            kPieceAlignment);
    }
    static NodePage* PageAt(const void* piece, PageDistance distance) noexcept
    {
        return reinterpret_cast<NodePage*>(const_cast<unsigned char*>(static_cast<const unsigned char*>(piece)) -
                                           size_t(distance) * kPieceAlignment);
    }

private:
    // What comes before a block's data: the page it came from.
    static constexpr size_t kBlockHeader = RoundUp(sizeof(ArenaBlock), alignof(void*));

    // The page being filled with one kind of piece.
    struct Filling {
        explicit Filling(size_t firstBytes) noexcept : nextBytes(firstBytes) {}
        NodePage* page = nullptr;
        unsigned char* next = nullptr;  // the free room of this page
        unsigned char* end = nullptr;
        size_t given = 0;  // pieces of this page given out
        size_t nextBytes;  // the size of the page after this one
    };

    void* AllocateOnNewPage(NodePage*& page) noexcept;
    void* Carve(Filling& filling, size_t bytes, NodePage*& page) noexcept;
    static void LeavePage(Filling& filling) noexcept;

    size_t m_nodeSize;
    size_t m_largestBytes;
    bool m_cachePages;
    Filling m_nodes;
    Filling m_blocks;
    size_t m_allocated = 0;
};

}  // namespace standin::xml
