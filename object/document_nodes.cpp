/*
 * Builds a node by creating, filling and then attaching it; the first request that fails ends the
 * sequence and gives the result.
 */
#include "object/document_nodes.h"

#include <utility>

#include "object/module_state.h"
#include "platform/error_boundary.h"
#include "platform/variant.h"

namespace qiv {

HRESULT AddNode(IXMLDocument* document, IXMLElement* parent, NodeKind kind, BSTR text, LONG position,
                ComPtr<IXMLElement>& node)
{
    // Cleared first, so that an early return leaves null here, not the caller's earlier node.
    node.Reset();
    ComPtr<IXMLElement> made;
    const LONG type = kind == NodeKind::Text ? kTextNode : kElementNode;
    const HRESULT status = document->createElement(LongVariant(type), g_emptyVariant, made.Put());
    if (FAILED(status) || !made) return status;
    // A refusal returns with node still null, and made releases the unattached node.
    RETURN_IF_FAILED(kind == NodeKind::Text ? made->put_text(text) : made->put_tagName(text));
    node = std::move(made);
    return parent->addChild(node.Get(), position, kReservedArgument);
}

}  // namespace qiv
