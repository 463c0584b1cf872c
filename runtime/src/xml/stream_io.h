// Whole-stream reads and writes for the document's persistence.
#pragma once

#include <string>

#include "xml/xml_platform.h"

namespace standin::xml {

// Appends everything from the stream's current position to its end.
// Throws std::bad_alloc.
HRESULT ReadToEnd(IStream* stream, std::string& out);

// The bytes from a stream's position to its end. Those of a memory stream
// are read where they lie, with its block locked while this lives, so that
// a large document is not copied before it is parsed; any other stream is
// read into a copy. Either way the stream's position moves to its end.
class StreamBytes {
public:
    StreamBytes() = default;
    ~StreamBytes();
    StreamBytes(const StreamBytes&) = delete;
    StreamBytes& operator=(const StreamBytes&) = delete;

    // Throws std::bad_alloc.
    HRESULT Read(IStream* stream);
    const char* Data() const noexcept { return m_data; }
    size_t Size() const noexcept { return m_size; }

private:
    bool ReadInPlace(IStream* stream) noexcept;

    HGLOBAL m_locked = nullptr;
    std::string m_copy;
    const char* m_data = nullptr;
    size_t m_size = 0;
};

// Writes all bytes; a stream that takes fewer answers STG_E_MEDIUMFULL.
HRESULT WriteAll(IStream* stream, const char* bytes, size_t count);

}  // namespace standin::xml
