// Documents named by URL: only "file://" followed by a path, taken exactly
// as it stands (no unescaping, no slash added or removed), so that
// file://C:\data\a.xml names C:\data\a.xml and file:///tmp/a.xml /tmp/a.xml.
#pragma once

#include <string>

#include "xml/large_block.h"
#include "xml/xml_platform.h"

namespace standin::xml {

// The path of a file URL; any other scheme answers INET_E_UNKNOWN_PROTOCOL.
HRESULT PathOfFileUrl(const XmlString& url, XmlString& path);

// Reads a whole file into bytes, its first size bytes. A missing file
// answers INET_E_RESOURCE_NOT_FOUND; the reason says what went wrong in
// words. Throws std::bad_alloc.
HRESULT ReadWholeFile(const XmlString& path, LargeBlock& bytes, size_t& size, std::string& reason);

}  // namespace standin::xml
