// Reads a whole document from bytes into a new tree, with expat. The tree
// keeps element, text, comment and processing-instruction nodes inside the
// root; layout whitespace between markup is dropped, while whitespace that
// is an element's only content, and CDATA, is kept as text. A document type
// declaration is refused, so no entity is ever declared, expanded or
// fetched.
#pragma once

#include <cstddef>
#include <string>

#include "xml/node.h"

namespace standin::xml {

struct ParseFailure {
    HRESULT status = S_OK;
    ULONG line = 0;    // from 1; 0 when the failure has no place in the text
    ULONG column = 0;  // from 1
    std::string reason;
};

struct ParsedTree {
    ComPtr<Node> root;
    XmlString version;  // the declaration's, or "1.0"
};

// Encoding: a byte-order mark first, then the declaration's encoding, and
// with neither UTF-8 when the bytes are well-formed UTF-8, otherwise the ANSI
// code page. On failure the status is also in
// failure.status, and tree is left empty.
HRESULT ParseDocument(const char* data, size_t size, ParsedTree& tree, ParseFailure& failure);

}  // namespace standin::xml
