/*
 * Maps each non-empty block directly from the system; null data with size zero marks one that owns
 * nothing.
 */
#include "xml/large_block.h"

#include <new>
#include <utility>

#include "xml/xml_platform.h"
#ifndef _WIN32
#include <sys/mman.h>
#endif

namespace standin::xml {

LargeBlock::LargeBlock(size_t bytes)
{
    // mmap refuses a length of zero, so an empty file gets null data and no mapping.
    if (bytes == 0) return;
#ifdef _WIN32
    void* memory = VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!memory) throw std::bad_alloc();
#else
    // Every page is about to be written: mapped in one go, not a fault at a
    // time.
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
#endif
    m_data = static_cast<char*>(memory);
    m_size = bytes;
}

LargeBlock& LargeBlock::operator=(LargeBlock&& other) noexcept
{
    // Without this check a self-move would free the block and leave it empty.
    if (this != &other) {
        Free();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

void LargeBlock::Free() noexcept
{
    if (!m_data) return;
#ifdef _WIN32
    VirtualFree(m_data, 0, MEM_RELEASE);
#else
    // Needs the mapped length, so m_size is cleared only afterwards.
    munmap(m_data, m_size);
#endif
    m_data = nullptr;
    m_size = 0;
}

}  // namespace standin::xml
