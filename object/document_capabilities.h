// The optional capabilities of the document's component, asked for once:
// the object's document never changes, and asking on every call cost an
// interface query per call.
#pragma once

#include "platform/child_lookup.h"
#include "platform/com_ptr.h"
#include "platform/element_value.h"
#include "platform/platform.h"

namespace qiv {

struct DocumentCapabilities {
    // Null when the component does not offer it: the object then goes
    // through IXMLElement.
    ComPtr<IQivChildLookup> childLookup;
    ComPtr<IQivElementValue> elementValue;

    static DocumentCapabilities Of(IXMLDocument* document) noexcept;
};

}  // namespace qiv
