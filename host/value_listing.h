// Every value of a document, as a tree of the property paths that reach
// them: what `list` prints and `show --json` and `show --decoded` use. An
// element that no path reaches (one after an earlier sibling of the same
// name, or with "." or "[" in its name) is left out.
#pragma once

#include <string>
#include <vector>

#include "host/document_tree.h"
#include "platform/bstr.h"

namespace qivhost {

struct ValueNode {
    std::string name;  // tag name, UTF-8
    std::string path;  // property path, UTF-8
    ElementForm form = ElementForm::Plain;
    LONG count = 0;       // of an array
    bool present = true;  // false for an array item that is not there
    ElementRef element;
    std::vector<ValueNode> children;  // of Elements; the items of an Array
};

// The values below the root, in document order.
HRESULT ListValues(IDispatch* object, IXMLDocument* document, std::vector<ValueNode>& values);

// The count that the object reads for the array directly below the root;
// false when the name is no array.
bool ArrayCount(IDispatch* object, const std::string& name, LONG& count);

// The value at a path as the object's GetString hands it out (decoded);
// false when it cannot be read.
bool StringValue(IDispatch* object, const std::string& path, qiv::Bstr& value);

// "plain", "encoded", "array", "elements".
const char* FormName(ElementForm form);

}  // namespace qivhost
