// The helper object's document as the host looks at it: through the
// document component that GetDocument hands out, with property paths read
// as the object reads them (names without regard to ASCII case, the first
// match in document order, "[n]" for the item element VALUEn), never
// creating anything.
#pragma once

#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/error_boundary.h"
#include "platform/platform.h"

namespace qivhost {

using ElementRef = qiv::ComPtr<IXMLElement>;

// The document component behind the object.
HRESULT TakeDocument(IDispatch* object, qiv::ComPtr<IXMLDocument>& document);

// The element at a property path, or none (S_OK) when the document has
// nothing there; a failure for an index that is not a number.
HRESULT FindPath(IXMLDocument* document, const std::u16string& path, ElementRef& element);

// What an element holds, as its path's value.
enum class ElementForm {
    Plain,     // its text, stored as it stands
    Encoded,   // base64 text marked ENCODED="YES"
    Array,     // a root element with a COUNT, its items below it
    Elements,  // elements: it is no value of its own
};

struct ElementShape {
    ElementForm form = ElementForm::Plain;
    std::vector<ElementRef> children;  // its child elements, in document order
};

HRESULT ShapeOf(IXMLElement* element, bool directlyBelowRoot, ElementShape& shape);

// A tag name in UTF-8; empty for a node without one.
std::string TagName(IXMLElement* element);

// The first child element named name without regard to ASCII case.
HRESULT FindChild(IXMLElement* parent, const std::u16string& name, ElementRef& child);

// A path of one name: no "." or "[" in it, so it names an element directly
// below the root (as array names do).
bool IsRootName(const std::string& path);

// "NAME[index]" with NAME a root name, as "Points[2]": the item of an
// array directly below the root.
bool SplitItemPath(const std::string& path, std::string& arrayName, LONG& index);

}  // namespace qivhost
