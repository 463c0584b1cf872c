// Writes a document as narrow text in the ANSI code page.
//
// Layout: the declaration naming the code page, then the root; each child
// of an element that holds only elements, comments and processing
// instructions on a line of its own, indented by one tab per depth (up to
// 64 tabs); line
// breaks are CR LF, and one ends the text. An element with text among its
// children is written on one line with its content exactly as stored
// (<B>12</B>); an element without children as <X/>, except the root, whose
// end tag is always written (<DOCUMENT></DOCUMENT>). Markup characters are
// escaped; a character the code page lacks, a carriage return in text, and
// tab, line feed and carriage return in attribute values are written as
// character references, so that loading the text gives the same values.
#pragma once

#include <string>

#include "xml/node.h"

namespace standin::xml {

// Where saved text goes, a piece at a time.
class TextSink {
public:
    // Takes the next piece; a failure ends the writing. May throw std::bad_alloc.
    virtual HRESULT Write(const char* bytes, size_t count) = 0;

protected:
    ~TextSink() = default;
};

// Writes the document whose root is given to the sink, in pieces of up to
// 64 KB. The sink's first failure ends the writing, thrown as a
// comkit::HResultError with its status; throws std::bad_alloc.
void WriteDocument(const Node& root, TextSink& sink);

}  // namespace standin::xml
