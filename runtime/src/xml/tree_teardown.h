// Letting go of a whole tree without a second walk over it. A reload walks
// the previous tree anyway to write its image down (tree_image.h); on the
// way it notes what each node holds. Most nodes of a loaded tree hold
// nothing but pieces of their parse's arena pages: those are counted by
// page and given back in one go, and the nodes are never visited again. The
// few that hold anything else (a string or a block on the heap, an index of
// their children, or a node made alone on the heap) are destroyed one by
// one, each alone, their children being nodes of the walk too.
#pragma once

#include <vector>

#include "xml/node.h"
#include "xml/node_arena.h"

namespace standin::xml {

class TreeTeardown {
public:
    // A node of the tree; every node of it, in any order. Throws
    // std::bad_alloc, after which the teardown is only to be dropped.
    // Inline: the walk that writes a tree's image calls it for every node.
    void Note(const Node& node);

    // Destroys every node noted, the tree's root among them, taking over
    // the one reference to the root that root held; every other node's one
    // reference is its parent's. Nothing may have touched the nodes since
    // they were noted.
    void Finish(ComPtr<Node>& root) noexcept;

private:
    // A node of a loaded tree holds a few blocks at most (its long text,
    // its attributes, its children): their pages are gathered here before
    // they are counted, since a part on the heap makes the node go alone.
    static constexpr size_t kBlocksAtOnce = 6;
    // Whether every part of a node is a piece of arena pages; visit sees
    // the block of each part beyond the node itself.
    template <class Visit>
    static bool VisitArenaBlocks(const Node& node, Visit&& visit);

    PageTally m_pages;
    std::vector<Node*> m_alone;
    LONG m_nodes = 0;
};

template <class Visit>
inline bool TreeTeardown::VisitArenaBlocks(const Node& node, Visit&& visit)
{
    if (!node.m_value.VisitArenaBlocks(visit)) return false;
    if (node.HoldsData() ? !node.m_data.VisitArenaBlocks(visit) : !node.m_attributes.VisitArenaBlocks(visit)) {
        return false;
    }
    return node.m_children.VisitArenaBlocks(visit);
}

inline void TreeTeardown::Note(const Node& node)
{
    ++m_nodes;
    NodePage* pages[kBlocksAtOnce];
    size_t gathered = 0;
    bool more = false;
    const auto gather = [&](const void* block) {
        if (gathered < kBlocksAtOnce) {
            pages[gathered++] = NodeArena::PageOfBlock(block);
        } else {
            more = true;
        }
    };
    if (node.m_pageDistance == 0 || !VisitArenaBlocks(node, gather)) {
        m_alone.push_back(const_cast<Node*>(&node));
        return;
    }
    m_pages.Add(NodeArena::PageAt(&node, node.m_pageDistance));
    if (more) {
        VisitArenaBlocks(node, [&](const void* block) { m_pages.Add(NodeArena::PageOfBlock(block)); });
        return;
    }
    for (size_t i = 0; i < gathered; ++i) m_pages.Add(pages[i]);
}

}  // namespace standin::xml
