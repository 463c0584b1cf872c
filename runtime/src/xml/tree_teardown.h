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
    void Note(const Node& node);

    // Destroys every node noted, the tree's root among them, taking over
    // the one reference to the root that root held; every other node's one
    // reference is its parent's. Nothing may have touched the nodes since
    // they were noted.
    void Finish(ComPtr<Node>& root) noexcept;

private:
    PageTally m_pages;
    std::vector<Node*> m_alone;
    LONG m_nodes = 0;
};

}  // namespace standin::xml
