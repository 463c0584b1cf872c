/*
 * Turns raw fuzz bytes into call arguments by drawing them front to back from one cursor. Draws
 * end in Byte, which moves m_position, so the order of draws decides what a byte means; adding or
 * removing one shifts how the rest of a stored input is read. Texts, names and paths mix fixed
 * tables with raw bytes, so that a short input soon reaches known names and edge values.
 */
#include "method_call_decoder.h"

#include <cstring>
#include <limits>

namespace qivfuzz {
namespace {

// The names the paths are made of: a few that collide by case, the array
// layout's own names, the root's, and names a document component refuses.
constexpr const char* kNames[] = {"A",       "a", "B",   "Points", "VALUE0", "VALUE1", "value2", "COUNT", "DOCUMENT",
                                  "ENCODED", "L", "x.y", "",       " A",     "1st",    "a b",    "<",     "&amp;"};
constexpr const char* kTexts[] = {"",     "plain", "12",   "-32768", "2147483648", "1.5", "1e308", "nan", "inf",
                                  "a\tb", "\x01",  "\xe9", "YQ==",   "  ",         "<x>", "&",     "]]>", "\x7f"};
constexpr LONG kEdgeNumbers[] = {0,
                                 1,
                                 -1,
                                 2,
                                 3,
                                 7,
                                 40,
                                 41,
                                 32767,
                                 -32768,
                                 65536,
                                 std::numeric_limits<LONG>::max(),
                                 std::numeric_limits<LONG>::min(),
                                 std::numeric_limits<LONG>::max() - 1,
                                 std::numeric_limits<LONG>::min() + 1};
constexpr size_t kMaxRawLength = 24;
constexpr unsigned kMaxPathSteps = 4;
constexpr LONG kSmallCountLimit = 41;

template <class T, size_t N>
constexpr unsigned CountOf(const T (&)[N]) noexcept
{
    return static_cast<unsigned>(N);
}

}  // namespace

uint8_t CallDecoder::Byte() noexcept { return m_position < m_size ? m_data[m_position++] : 0; }

// A count of 0 answers 0 and takes no byte; a count above 256 would leave the higher choices out
// of reach.
unsigned CallDecoder::Choice(unsigned count) noexcept { return count == 0 ? 0 : Byte() % count; }

LONG CallDecoder::Number() noexcept
{
    // Bytes 01 07 set the flag and pick entry 7, which is 41; 00 00 00 01 00 clear it and give
    // 256, high byte first.
    if (Flag()) return kEdgeNumbers[Choice(CountOf(kEdgeNumbers))];
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits = (bits << 8) | Byte();
    LONG value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Keeps the low 16 bits, so 65536 becomes 0 and the largest LONG becomes -1.
SHORT CallDecoder::Short() noexcept { return static_cast<SHORT>(static_cast<uint16_t>(Number())); }

double CallDecoder::Real() noexcept
{
    switch (Choice(6)) {
    case 0: return 0.1;
    case 1: return -0.0;
    case 2: return 1e20;
    case 3: return std::numeric_limits<double>::infinity();
    case 4: return std::numeric_limits<double>::quiet_NaN();
    default: {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits = (bits << 8) | Byte();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    }
}

LONG CallDecoder::Count() noexcept
{
    if (Choice(8) == 0) return Number();
    return static_cast<LONG>(Byte() % kSmallCountLimit);
}

std::string CallDecoder::Bytes(size_t maxLength)
{
    const size_t length = Byte() % (maxLength + 1);
    std::string text;
    // Stops at the end of the input, so the text can be shorter than length but is not padded with
    // zeros.
    for (size_t i = 0; i < length && !AtEnd(); ++i) text += static_cast<char>(Byte());
    return text;
}

std::string CallDecoder::Text()
{
    switch (Choice(3)) {
    case 0: return kTexts[Choice(CountOf(kTexts))];
    case 1: return std::to_string(Number());
    default: return Bytes(kMaxRawLength);
    }
}

std::string CallDecoder::Name()
{
    switch (Choice(4)) {
    case 0:
    case 1: return kNames[Choice(CountOf(kNames))];
    // Gives VALUE-1 to VALUE6, so one name in eight has a negative item number.
    case 2: return "VALUE" + std::to_string(static_cast<int>(Byte() % 8) - 1);
    default: return Bytes(kMaxRawLength);
    }
}

std::string CallDecoder::Path()
{
    std::string path;
    // A drained input gives one step, the name A and the suffix [-1], so the path is A[-1].
    const unsigned steps = 1 + Choice(kMaxPathSteps);
    for (unsigned step = 0; step < steps; ++step) {
        // Without the dot two names run together: A and B give AB.
        if (step > 0 && Choice(4) != 0) path += '.';
        path += Name();
        switch (Choice(6)) {
        case 0: path += "[" + std::to_string(static_cast<int>(Byte() % 6) - 1) + "]"; break;
        case 1: path += "[" + std::to_string(Number()) + "]"; break;
        case 2: path += kTexts[Choice(CountOf(kTexts))][0] == '\0' ? "[]" : "[x]"; break;
        case 3: path += Flag() ? "[" : "]"; break;
        default: break;
        }
    }
    return path;
}

}  // namespace qivfuzz
