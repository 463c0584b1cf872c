// Fresh memory costs a page fault per 4 KB page when it is first written;
// mapping the pages of a range that is about to be written in one call
// spends the same zeroing without a trap for each page.
#include <standin/memory_pages.h>

#include <sys/mman.h>

#include <unistd.h>

#include <cstdint>

namespace {

#ifndef MADV_POPULATE_WRITE
constexpr int MADV_POPULATE_WRITE = 23;  // Linux 5.14
#endif

}  // namespace

extern "C" void StandinPrefaultForWriting(void* begin, SIZE_T bytes)
{
    if (!begin) return;
    static const auto kPageBytes = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t from = (first + kPageBytes - 1) & ~(kPageBytes - 1);
    const std::uintptr_t to = (first + bytes) & ~(kPageBytes - 1);
    // An older kernel refuses the advice; the pages then fault as written,
    // as they would have anyway.
    if (to > from) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}
