// Owners of global memory, registry keys and files, from the toolkit, with
// the two the component adds: a file search and a global block's lock.
#pragma once

#include <comkit/handle.h>
#include <comkit/kernel_handles.h>

#include "platform/platform.h"

namespace qiv {

using comkit::FileHandle;
using comkit::GlobalMemory;
using comkit::RegistryKey;
#if !defined(_WIN32)
using comkit::FileDescriptor;
#endif

// FindFirstFile answers INVALID_HANDLE_VALUE when nothing matches.
struct FileSearchTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Type value) noexcept { return value != INVALID_HANDLE_VALUE; }
    static void Close(Type value) noexcept { FindClose(value); }
};
using FileSearch = comkit::Handle<FileSearchTraits>;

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

}  // namespace qiv
