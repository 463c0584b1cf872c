// The shape of an element that a value is written into.
#pragma once

#include "platform/com_ptr.h"
#include "platform/platform.h"

namespace qiv {

enum class TextTarget {
    // No children: the write inserts a text node.
    NoChild,
    // One text node, or one element as far as the component lets text be
    // put on an element: the write puts its text there.
    OnlyChild,
    // Refused: several children, which the value would replace, or (from a
    // component that has them) an empty collection.
    OtherChildCount,
    // Refused: the only child is a comment or a processing instruction,
    // as in a hand-edited <Port><!-- set me --></Port>; the value would be
    // written into the markup and lost there.
    LoneMarkup,
};

// Finds where a write of the element's text goes; with OnlyChild the child
// is left in child. A refused shape is a success with its target; only a
// failed request to the component is answered as a failure.
HRESULT FindTextTarget(IXMLElement* element, ComPtr<IXMLElement>& child, TextTarget& target);

}  // namespace qiv
