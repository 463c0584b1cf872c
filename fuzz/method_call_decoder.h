// Reads a fuzz input as the arguments of a run of method calls: small
// choices, numbers (often the values at the edges of their type), texts,
// property paths built from a few names, and element names. A drained input
// reads as zeros, so every input decodes to some run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace qivfuzz {

class CallDecoder {
public:
    CallDecoder(const uint8_t* data, size_t size) noexcept : m_data(data), m_size(size) {}

    bool AtEnd() const noexcept { return m_position >= m_size; }

    uint8_t Byte() noexcept;
    // One of count choices, 0 to count-1.
    unsigned Choice(unsigned count) noexcept;
    bool Flag() noexcept { return (Byte() & 1) != 0; }

    // Any 32-bit number, edge values (0, ±1, the type's limits) half the time.
    LONG Number() noexcept;
    SHORT Short() noexcept;
    double Real() noexcept;
    // A small count (0 to 40), now and then a negative or huge one.
    LONG Count() noexcept;

    // Raw bytes of the working string, up to maxLength.
    std::string Bytes(size_t maxLength);
    // A value text: a word, a number's text, raw bytes or control characters.
    std::string Text();
    // An element name: a known name, an item name, or raw bytes (invalid names included).
    std::string Name();
    // A property path of a few steps: names joined by ".", index suffixes,
    // now and then a malformed bracket.
    std::string Path();

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

}  // namespace qivfuzz
