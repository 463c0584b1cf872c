// Owners for the kernel's handles: global memory blocks (and their locks),
// opened registry keys, Win32 file handles and, where POSIX exists, file
// descriptors.
#pragma once

#include "comkit/com_headers.h"
#include "comkit/handle.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace comkit {

struct GlobalMemoryTraits : NullIsInvalid<HGLOBAL> {
    static void Close(Type value) noexcept { GlobalFree(value); }
};
using GlobalMemory = Handle<GlobalMemoryTraits>;

// The bytes of a global memory block, locked while this lives; null when
// the lock could not be had. The block itself belongs to someone else.
class LockedGlobalBytes {
public:
    explicit LockedGlobalBytes(HGLOBAL block) noexcept : m_block(block), m_bytes(GlobalLock(block)) {}
    LockedGlobalBytes(const LockedGlobalBytes&) = delete;
    LockedGlobalBytes& operator=(const LockedGlobalBytes&) = delete;
    ~LockedGlobalBytes()
    {
        if (m_bytes) GlobalUnlock(m_block);
    }

    char* Bytes() const noexcept { return static_cast<char*>(m_bytes); }

private:
    HGLOBAL m_block;
    void* m_bytes;
};

// A key this code opened or created; the predefined root keys are not owned.
struct RegistryKeyTraits : NullIsInvalid<HKEY> {
    static void Close(Type value) noexcept { RegCloseKey(value); }
};
using RegistryKey = Handle<RegistryKeyTraits>;

// CreateFile answers INVALID_HANDLE_VALUE on failure; other calls answer
// null. Neither is closed.
struct FileHandleTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Type value) noexcept { return value != INVALID_HANDLE_VALUE && value != nullptr; }
    static void Close(Type value) noexcept { CloseHandle(value); }
};
using FileHandle = Handle<FileHandleTraits>;

#if !defined(_WIN32)
struct FileDescriptorTraits {
    using Type = int;
    static constexpr Type Invalid() noexcept { return -1; }
    static bool IsValid(Type value) noexcept { return value >= 0; }
    static void Close(Type value) noexcept { ::close(value); }
};
using FileDescriptor = Handle<FileDescriptorTraits>;
#endif

}  // namespace comkit
