// This binary's operator new passes the stand-in's allocation fault point,
// so that an armed fault also fails the allocations of the component's own
// code (strings, lists, the document component's nodes), not only the
// platform's strings, arrays and streams. Only the test binaries that add
// this file (test_faults, test_server) replace it.
#include <standin/diagnostics.h>

#include <cstdlib>
#include <new>

namespace {

void* Allocate(std::size_t size) noexcept
{
    if (StandinShouldFail(STANDIN_FAULT_ALLOCATION)) return nullptr;
    return std::malloc(size ? size : 1);
}

void* AllocateOrThrow(std::size_t size)
{
    void* block = Allocate(size);
    if (!block) throw std::bad_alloc();
    return block;
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }

// Every form of delete that could meet a block from above frees it as it
// was allocated.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
