// Whole-stream reads and writes for the document's persistence.
#pragma once

#include <string>

#include "xml/xml_platform.h"

namespace standin::xml {

// Appends everything from the stream's current position to its end.
// Throws std::bad_alloc.
HRESULT ReadToEnd(IStream* stream, std::string& out);

// Writes all bytes; a stream that takes fewer answers STG_E_MEDIUMFULL.
HRESULT WriteAll(IStream* stream, const std::string& bytes);

}  // namespace standin::xml
