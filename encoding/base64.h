// Base64 with the component's alphabet, in which 62 is written "-" where the
// common alphabet has "+". Both directions work in one pass on buffers the
// caller supplies, allocate nothing and report every failure as -1.
#pragma once

#include <cstdint>

namespace qiv {

// The component's 64 characters, value 0 first.
extern const char kBase64Alphabet[65];

// Writes the text of data[0, length) and a terminating NUL into buffer,
// which needs 4 * ceil(length / 3) + 1 bytes. Answers the characters written
// (terminator not counted) or -1 when they do not fit. Groups written before
// the failing capacity test stay in the buffer.
// alphabet: 64 characters, the character of value i at position i.
int32_t Base64EncodeWithAlphabet(const unsigned char* data, uint32_t length, char* buffer, uint32_t capacity,
                                 const char* alphabet) noexcept;

// Decodes NUL-terminated text, skipping whitespace, into buffer, or only
// counts when buffer is null (capacity and the leftover-bit test are then
// ignored). A text that ends in a padded group needs one byte of capacity
// beyond the decoded length: the decoder keeps the group's leftover bits
// there and requires them to be zero. Writes no terminator. Answers the bytes
// decoded or -1.
// alphabet: 64 characters; a character's value is its first position in it.
// Whitespace and "=" keep their meaning even if the alphabet holds them.
int32_t Base64DecodeWithAlphabet(const char* text, unsigned char* buffer, uint32_t capacity,
                                 const char* alphabet) noexcept;

int32_t Base64Encode(const unsigned char* data, uint32_t length, char* buffer, uint32_t capacity) noexcept;
int32_t Base64Decode(const char* text, unsigned char* buffer, uint32_t capacity) noexcept;

}  // namespace qiv
