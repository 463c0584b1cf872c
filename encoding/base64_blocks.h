// Whole blocks of base64 in the component's alphabet, sixteen characters
// (twelve bytes) at a time with the processor's vector instructions where it
// has them. The codec hands them only runs it has already checked against
// its capacity rules; everything else, and every block these decline, goes
// through its own character-by-character steps, which give the same result.
#pragma once

#include <cstddef>

namespace qiv {

constexpr size_t kBase64BlockBytes = 12;
constexpr size_t kBase64BlockChars = 16;

// Encodes up to `blocks` blocks: data[0, 12 * blocks) into text[0, 16 *
// blocks). Reads 4 bytes beyond the last block's twelve, which the caller
// must have. Answers the blocks done: all of them, or 0 without the vector
// instructions.
size_t Base64EncodeBlocks(const unsigned char* data, size_t blocks, char* text) noexcept;

// Decodes up to `blocks` blocks of 16 characters into 12 bytes each,
// stopping before the first block that holds a character outside the
// alphabet (whitespace, a pad, a terminator among them). Writes only the
// bytes of the blocks it answers; answers their count (0 without the
// vector instructions).
size_t Base64DecodeBlocks(const unsigned char* text, size_t blocks, unsigned char* bytes) noexcept;

}  // namespace qiv
