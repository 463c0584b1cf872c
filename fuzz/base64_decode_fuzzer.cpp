// The base64 decoder on any text: it answers a count or -1, never writes at
// or beyond its capacity (the buffers are exact heap blocks, so AddressSanitizer
// sees the first byte too many), agrees with its own counting mode, and what
// it decodes encodes back to text that decodes to the same bytes.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "encoding/base64.h"
#include "fuzz_support.h"

namespace {

// A block of exactly capacity bytes (at least one, so a pointer exists).
std::unique_ptr<unsigned char[]> Block(uint32_t capacity)
{
    return std::unique_ptr<unsigned char[]>(new unsigned char[capacity ? capacity : 1]());
}

void CheckRoundTrip(const unsigned char* bytes, int32_t length)
{
    const uint32_t textCapacity = 4 * ((static_cast<uint32_t>(length) + 2) / 3) + 1;
    std::unique_ptr<char[]> text(new char[textCapacity]);
    const int32_t written = qiv::Base64Encode(bytes, static_cast<uint32_t>(length), text.get(), textCapacity);
    qivfuzz::Check(written >= 0 && static_cast<uint32_t>(written) == textCapacity - 1,
                   "encoding into the documented capacity failed");
    qivfuzz::Check(text[written] == '\0', "the encoder wrote no terminator");
    qivfuzz::Check(qiv::Base64Encode(bytes, static_cast<uint32_t>(length), text.get(), textCapacity - 1) == -1,
                   "encoding succeeded without room for the terminator");
    // The encoder's own text always decodes back, with one spare byte for a
    // padded final group.
    std::unique_ptr<unsigned char[]> back = Block(static_cast<uint32_t>(length) + 1);
    const int32_t decoded = qiv::Base64Decode(text.get(), back.get(), static_cast<uint32_t>(length) + 1);
    qivfuzz::Check(decoded == length, "the encoder's text did not decode to its length");
    qivfuzz::Check(std::memcmp(back.get(), bytes, static_cast<size_t>(length)) == 0,
                   "the encoder's text decoded to other bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The decoder reads NUL-terminated text; the input ends at its first NUL.
    const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));

    const int32_t counted = qiv::Base64Decode(text.c_str(), nullptr, 0);
    qivfuzz::Check(counted >= -1, "the counting decoder answered below -1");
    qivfuzz::Check(counted <= static_cast<int32_t>(text.size()), "the counting decoder counted more bytes than text");

    // Every capacity from the exact decoded length up to one spare byte, and
    // one that is surely too small.
    const uint32_t largest = static_cast<uint32_t>(counted < 0 ? text.size() : counted) + 1;
    for (uint32_t capacity = largest > 2 ? largest - 2 : 0; capacity <= largest; ++capacity) {
        std::unique_ptr<unsigned char[]> buffer = Block(capacity);
        const int32_t decoded = qiv::Base64Decode(text.c_str(), buffer.get(), capacity);
        qivfuzz::Check(decoded >= -1, "the decoder answered below -1");
        if (decoded < 0) continue;
        qivfuzz::Check(counted == decoded, "decoding and counting disagree on the length");
        qivfuzz::Check(static_cast<uint32_t>(decoded) <= capacity, "the decoder answered more bytes than capacity");
        CheckRoundTrip(buffer.get(), decoded);
    }
    return 0;
}
