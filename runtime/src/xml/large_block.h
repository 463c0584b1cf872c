// Memory for the large buffer a load needs only for a moment, the whole
// file it parses, taken from the system rather than from the heap: freed,
// it goes back at once. From the heap, a block of that size stays with the
// process after the first load (the heap then raises the size it hands to
// the system on its own, and keeps what is freed below it), so that every
// load of a large file left its size in resident memory behind.
#pragma once

#include <cstddef>

namespace standin::xml {

class LargeBlock {
public:
    LargeBlock() noexcept = default;
    // Room for bytes, zero-filled. Throws std::bad_alloc.
    explicit LargeBlock(size_t bytes);
    LargeBlock(LargeBlock&& other) noexcept : m_data(other.m_data), m_size(other.m_size)
    {
        other.m_data = nullptr;
        other.m_size = 0;
    }
    LargeBlock& operator=(LargeBlock&& other) noexcept;
    LargeBlock(const LargeBlock&) = delete;
    LargeBlock& operator=(const LargeBlock&) = delete;
    ~LargeBlock() { Free(); }

    char* Data() const noexcept { return m_data; }
    size_t Size() const noexcept { return m_size; }

private:
    void Free() noexcept;

    char* m_data = nullptr;
    size_t m_size = 0;
};

}  // namespace standin::xml
