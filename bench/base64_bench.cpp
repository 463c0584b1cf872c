// The base64 codec on 1 MB of bytes, each direction next to a plain memcpy
// of the same megabyte: copying the bytes is the limit of any pass over them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_object.h"
#include "encoding/base64.h"

namespace qiv::bench {
namespace {

// Times encoding, decoding and copying of the same 1,048,576 pseudo-random bytes, with buffers
// allocated before the loops so that only the pass over memory is measured. Decode encodes its
// input once as setup and then decodes that text on every pass. All three report the binary size
// as bytes processed, not the length of the text, so their rates compare directly.
constexpr uint32_t kBytes = 1u << 20;

// The fixed seed gives every benchmark and every run the same bytes; the cast keeps the low 8 bits
// of each 32-bit number.
std::vector<unsigned char> RandomBytes()
{
    std::vector<unsigned char> bytes(kBytes);
    std::mt19937 random(1234);
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(random());
    return bytes;
}

// Four characters per group of three bytes, rounded up, and one more: 1,048,578 / 3 = 349,526
// groups, 1,398,104 characters, capacity 1,398,105.
uint32_t TextCapacity() { return 4 * ((kBytes + 2) / 3) + 1; }

void Encode(benchmark::State& state)
{
    const std::vector<unsigned char> bytes = RandomBytes();
    std::string text(TextCapacity(), '\0');
    for (auto _ : state) {
        const int32_t written = Base64Encode(bytes.data(), kBytes, text.data(), TextCapacity());
        Require(written > 0, "Base64Encode");
        // Makes the compiler treat the output as read, so the writes can't be dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}

void Decode(benchmark::State& state)
{
    const std::vector<unsigned char> bytes = RandomBytes();
    std::string text(TextCapacity(), '\0');
    Require(Base64Encode(bytes.data(), kBytes, text.data(), TextCapacity()) > 0, "Base64Encode");
    // A padded final group needs one spare byte.
    std::vector<unsigned char> decoded(kBytes + 1);
    for (auto _ : state) {
        const int32_t length = Base64Decode(text.c_str(), decoded.data(), static_cast<uint32_t>(decoded.size()));
        Require(length == static_cast<int32_t>(kBytes), "Base64Decode");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}

void Memcpy(benchmark::State& state)
{
    const std::vector<unsigned char> bytes = RandomBytes();
    std::vector<unsigned char> copy(kBytes);
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}

BENCHMARK(Encode)->Name("base64/encode/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(Decode)->Name("base64/decode/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(Memcpy)->Name("base64/copy/memcpy")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qiv::bench
