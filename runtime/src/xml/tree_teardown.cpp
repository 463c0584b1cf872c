/*
 * Ends a noted tree by destroying the listed nodes singly, then returning counted pages together.
 */
#include "xml/tree_teardown.h"

#include "xml/live_object.h"

namespace standin::xml {

void TreeTeardown::Finish(ComPtr<Node>& root) noexcept
{
    // Detached without a release, since the root is itself among the nodes freed below.
    root.Detach();
    for (Node* node : m_alone) Node::DestroyAlone(node);
    m_alone.clear();
    m_pages.GiveBack();
    CountModuleObject(STANDIN_OBJECT_XML_NODE, -m_nodes);
    m_nodes = 0;
}

}  // namespace standin::xml
