// A tree written down compactly, to be built again node for node. A load
// lets go of the previous tree before it parses, so that the two trees are
// never alive at once, and keeps the previous one as an image: a failed
// parse builds it back. Nobody but the document can tell the difference,
// since only a tree that no client holds a node of is written down; a tree
// that a client holds part of stays alive through the load as it is.
#pragma once

#include <cstddef>
#include <vector>

#include "xml/large_block.h"
#include "xml/node.h"
#include "xml/tree_teardown.h"

namespace standin::xml {

class TreeImage {
public:
    // Writes down the tree under root when its document alone holds it
    // (every node's only reference is its parent's, the root's the
    // document's; root holds the document's) and lets go of it: root is
    // then null. Answers whether it did; without memory for the image it
    // writes nothing down, and the tree stays as it is.
    bool TakeDown(ComPtr<Node>& root) noexcept;

    // Builds the tree written down, every node as it was: kind, names,
    // texts, attributes in their order, children in theirs. The nodes take
    // the memory the previous tree gave back and pass no fault point, so
    // that a load failing for want of memory can still put back what it
    // took. Null when memory runs out even so.
    ComPtr<Node> Restore() const noexcept;

private:
    class Writer;
    class Reader;

    // Writes the tree down and notes its nodes for the teardown; false when
    // a client holds one of them or memory runs out.
    bool Capture(const Node& root, TreeTeardown& teardown) noexcept;

    // The image in pieces, so that a large tree is never copied to a larger
    // buffer while it is written down; each piece has a record or more, whole.
    // Straight from the system: a load holds its image only for a moment.
    static constexpr size_t kPieceBytes = size_t(1) << 20;
    struct Piece {
        LargeBlock block;
        size_t used;
    };
    std::vector<Piece> m_pieces;
};

}  // namespace standin::xml
