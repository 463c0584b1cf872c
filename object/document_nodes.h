// The document component's node kinds and child positions as the object
// passes them, and the one way the object adds a node to the tree.
#pragma once

#include "platform/com_ptr.h"
#include "platform/platform.h"

namespace qiv {

// get_type and createElement's kinds.
constexpr LONG kElementNode = XMLELEMTYPE_ELEMENT;
constexpr LONG kTextNode = XMLELEMTYPE_TEXT;

// addChild's positions, and its reserved argument.
constexpr LONG kFirstChild = 0;
constexpr LONG kAppend = -1;
constexpr LONG kReservedArgument = -1;

enum class NodeKind {
    Element,  // named by the text given
    Text,     // holding the text given
};

// Makes a node of kind, gives it its name or its text while it is still
// outside the tree (so that one the component refuses leaves the document
// as it was), and attaches it to parent at position. node holds the node
// once it is named, also when attaching it fails, so that the caller can
// hand it back with the failure. A success without a node means the
// component made none.
HRESULT AddNode(IXMLDocument* document, IXMLElement* parent, NodeKind kind, BSTR text, LONG position,
                ComPtr<IXMLElement>& node);

}  // namespace qiv
