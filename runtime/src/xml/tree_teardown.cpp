#include "xml/tree_teardown.h"

#include "xml/live_object.h"

namespace standin::xml {
namespace {

// Whether every part of a node (itself, its string, its attributes or data,
// its children's block) is a piece of arena pages; visit sees the block of
// each part beyond the node itself.
template <class Visit>
bool VisitArenaBlocks(const CompactString& value, const AttributeList* attributes, const BlockText* data,
                      const ChildList& children, Visit&& visit)
{
    if (!value.VisitArenaBlocks(visit)) return false;
    if (attributes && !attributes->VisitArenaBlocks(visit)) return false;
    if (data && !data->VisitArenaBlocks(visit)) return false;
    return children.VisitArenaBlocks(visit);
}

}  // namespace

void TreeTeardown::Note(const Node& node)
{
    ++m_nodes;
    const AttributeList* attributes = node.HoldsData() ? nullptr : &node.m_attributes;
    const BlockText* data = node.HoldsData() ? &node.m_data : nullptr;
    const auto none = [](const void*) {};
    if (node.m_pageDistance == 0 || !VisitArenaBlocks(node.m_value, attributes, data, node.m_children, none)) {
        m_alone.push_back(const_cast<Node*>(&node));
        return;
    }
    m_pages.Add(NodeArena::PageAt(&node, node.m_pageDistance));
    VisitArenaBlocks(node.m_value, attributes, data, node.m_children,
                     [&](const void* block) { m_pages.Add(NodeArena::PageOfBlock(block)); });
}

void TreeTeardown::Finish(ComPtr<Node>& root) noexcept
{
    root.Detach();
    for (Node* node : m_alone) Node::DestroyAlone(node);
    m_alone.clear();
    m_pages.GiveBack();
    CountModuleObject(STANDIN_OBJECT_XML_NODE, -m_nodes);
    m_nodes = 0;
}

}  // namespace standin::xml
