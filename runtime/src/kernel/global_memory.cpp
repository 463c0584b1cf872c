// Global memory blocks. A fixed block's handle is the pointer to its data; a
// moveable block's handle points at a slot that holds the pointer to its
// data, as on the platform, so the data may move while the handle stays.
// Both kinds keep a header right before what the handle points at. The size
// a caller asked for is what GlobalSize reports, exactly; the capacity behind
// it may be larger so that a block grown a little at a time (a memory
// stream being written) is not copied on every step.
#include <standin/diagnostics.h>
#include <standin/kernel_api.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr DWORD kFixedTag = 0x58464D47u;     // "GMFX"
constexpr DWORD kMoveableTag = 0x564D4D47u;  // "GMMV"
constexpr DWORD kErrorNotLocked = 158;       // ERROR_NOT_LOCKED

// 32 bytes, so the data after a fixed block's header keeps the 16-byte
// alignment of the heap.
struct alignas(16) Header {
    DWORD tag;
    LONG locks;
    SIZE_T size;      // as asked for
    SIZE_T capacity;  // as allocated
};
static_assert(sizeof(Header) == 32, "global memory header layout");

// A moveable block: the header, then the slot the handle points at.
struct MoveableSlot {
    Header header;
    void* data;
};

Header* HeaderOf(HGLOBAL h) { return reinterpret_cast<Header*>(static_cast<char*>(h) - sizeof(Header)); }

// The header of a handle, or null (with ERROR_INVALID_HANDLE) when it is not one.
Header* Lookup(HGLOBAL h)
{
    if (!h) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    Header* header = HeaderOf(h);
    if (header->tag != kFixedTag && header->tag != kMoveableTag) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return header;
}

void*& DataOf(HGLOBAL h) { return *static_cast<void**>(h); }

// Growth beyond what was asked leaves room for the next few requests.
SIZE_T CapacityFor(SIZE_T request, SIZE_T current)
{
    if (request <= current) return current;
    SIZE_T doubled = current * 2;
    return doubled > request && doubled > current ? doubled : request;
}

bool ShouldFail()
{
    if (!StandinShouldFail(STANDIN_FAULT_ALLOCATION)) return false;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return true;
}

void ZeroGrowth(void* data, SIZE_T from, SIZE_T to)
{
    if (to > from) std::memset(static_cast<char*>(data) + from, 0, to - from);
}

}  // namespace

extern "C" {

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes)
{
    // Flags other than GMEM_MOVEABLE and GMEM_ZEROINIT (sharing, discarding)
    // mean nothing in one process and are ignored.
    if (dwBytes > SIZE_MAX / 2 || ShouldFail()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Even an empty block has data to point at.
    SIZE_T capacity = dwBytes ? dwBytes : 1;
    HGLOBAL handle;
    if (uFlags & GMEM_MOVEABLE) {
        auto* slot = static_cast<MoveableSlot*>(std::calloc(1, sizeof(MoveableSlot)));
        void* data = (uFlags & GMEM_ZEROINIT) ? std::calloc(1, capacity) : std::malloc(capacity);
        if (!slot || !data) {
            std::free(slot);
            std::free(data);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        slot->header.tag = kMoveableTag;
        slot->data = data;
        handle = &slot->data;
    } else {
        SIZE_T total = sizeof(Header) + capacity;
        auto* header = static_cast<Header*>((uFlags & GMEM_ZEROINIT) ? std::calloc(1, total) : std::malloc(total));
        if (!header) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        header->tag = kFixedTag;
        header->locks = 0;
        handle = header + 1;
    }
    Header* header = HeaderOf(handle);
    header->size = dwBytes;
    header->capacity = capacity;
    StandinTrackObject(STANDIN_OBJECT_GLOBAL_MEMORY, +1);
    return handle;
}

HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags)
{
    Header* header = Lookup(hMem);
    if (!header) return nullptr;
    if (dwBytes > SIZE_MAX / 2 || ShouldFail()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    SIZE_T oldSize = header->size;
    SIZE_T capacity = CapacityFor(dwBytes, header->capacity);
    if (header->tag == kMoveableTag) {
        if (capacity != header->capacity) {
            void* data = std::realloc(DataOf(hMem), capacity);
            if (!data) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
            DataOf(hMem) = data;
            header->capacity = capacity;
        }
        header->size = dwBytes;
        if (uFlags & GMEM_ZEROINIT) ZeroGrowth(DataOf(hMem), oldSize, dwBytes);
        return hMem;
    }
    // A fixed block moves when it has to grow; its handle changes with it.
    if (capacity != header->capacity) {
        auto* moved = static_cast<Header*>(std::realloc(header, sizeof(Header) + capacity));
        if (!moved) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        header = moved;
        header->capacity = capacity;
    }
    header->size = dwBytes;
    if (uFlags & GMEM_ZEROINIT) ZeroGrowth(header + 1, oldSize, dwBytes);
    return header + 1;
}

SIZE_T GlobalSize(HGLOBAL hMem)
{
    Header* header = Lookup(hMem);
    return header ? header->size : 0;
}

LPVOID GlobalLock(HGLOBAL hMem)
{
    Header* header = Lookup(hMem);
    if (!header) return nullptr;
    if (header->tag == kFixedTag) return hMem;
    __atomic_add_fetch(&header->locks, 1, __ATOMIC_SEQ_CST);
    return DataOf(hMem);
}

BOOL GlobalUnlock(HGLOBAL hMem)
{
    Header* header = Lookup(hMem);
    if (!header) return FALSE;
    if (header->tag == kFixedTag) {
        SetLastError(ERROR_SUCCESS);
        return FALSE;
    }
    if (__atomic_load_n(&header->locks, __ATOMIC_SEQ_CST) <= 0) {
        SetLastError(kErrorNotLocked);
        return FALSE;
    }
    if (__atomic_sub_fetch(&header->locks, 1, __ATOMIC_SEQ_CST) > 0) return TRUE;
    SetLastError(ERROR_SUCCESS);
    return FALSE;
}

HGLOBAL GlobalFree(HGLOBAL hMem)
{
    if (!hMem) return nullptr;
    Header* header = Lookup(hMem);
    if (!header) return hMem;
    DWORD tag = header->tag;
    header->tag = 0;
    if (tag == kMoveableTag) std::free(DataOf(hMem));
    std::free(header);
    StandinTrackObject(STANDIN_OBJECT_GLOBAL_MEMORY, -1);
    return nullptr;
}

}  // extern "C"
