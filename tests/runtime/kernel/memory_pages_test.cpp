#include <gtest/gtest.h>

#include <standin/memory_pages.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Mapping pages ahead of writing them must not touch what they already
// hold: a range may start and end inside pages that other data shares.
TEST(MemoryPages, PrefaultKeepsWhatTheRangeAndItsNeighboursHold)
{
    constexpr size_t kBytes = 1 << 20;
    std::vector<unsigned char> block(kBytes);
    for (size_t i = 0; i < kBytes; ++i) block[i] = static_cast<unsigned char>(i * 7 + 1);
    const std::vector<unsigned char> before = block;
    struct Range {
        size_t offset;
        size_t bytes;
    };
    const Range ranges[] = {
        {0, kBytes},           // the whole block
        {123, kBytes - 4000},  // both ends inside a page
        {10, 100},             // inside one page: nothing to map
        {5000, 0},             // empty
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.offset);
        StandinPrefaultForWriting(block.data() + r.offset, r.bytes);
        EXPECT_EQ(block, before);
    }
    StandinPrefaultForWriting(nullptr, kBytes);
}

// Fresh memory mapped ahead is the caller's to write, every page of it.
TEST(MemoryPages, PrefaultedFreshMemoryTakesEveryWrite)
{
    constexpr size_t kBytes = size_t(40) << 20;
    auto* bytes = static_cast<unsigned char*>(std::malloc(kBytes));
    ASSERT_NE(bytes, nullptr);
    StandinPrefaultForWriting(bytes, kBytes);
    for (size_t i = 0; i < kBytes; ++i) bytes[i] = static_cast<unsigned char>(i / 4096);
    size_t wrong = 0;
    for (size_t i = 0; i < kBytes; ++i) wrong += bytes[i] != static_cast<unsigned char>(i / 4096);
    EXPECT_EQ(wrong, 0u);
    std::free(bytes);
}

}  // namespace
