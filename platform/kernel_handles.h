// Owners of global memory, registry keys and files and a global block's
// lock, from the toolkit, with the one the component adds: a file search.
#pragma once

#include <comkit/handle.h>
#include <comkit/kernel_handles.h>

#include "platform/platform.h"

namespace qiv {

using comkit::FileHandle;
using comkit::GlobalMemory;
using comkit::LockedGlobalBytes;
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

}  // namespace qiv
