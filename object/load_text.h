// The caller's document text as the document component reads it: bytes in a
// memory stream whose encoding the bytes themselves declare.
#pragma once

#include "platform/bstr.h"
#include "platform/com_ptr.h"

namespace qiv {

// A text is characters already, so the encoding its declaration names says
// nothing about them. They pass through the working string (ending at the
// first NUL; characters the ANSI code page cannot hold become its default
// character) and reach the component as UTF-8: text that is all ASCII as
// it stands, any other text behind a UTF-8 byte-order mark. An encoding
// name in the declaration is replaced by UTF-8 either way. Throws
// std::bad_alloc.
HRESULT MakeLoadStream(BSTR xml, ComPtr<IStream>& stream);

}  // namespace qiv
