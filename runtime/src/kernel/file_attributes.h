// The platform's view of what stat tells about a file.
#pragma once

#include <standin/kernel_api.h>

#include <sys/stat.h>

namespace standin::kernel {

// Folder, read-only (the owner's missing write permission) and device (any
// file that is neither a regular file nor a folder); FILE_ATTRIBUTE_NORMAL
// when none applies. Links are the caller's to mark.
DWORD AttributesFromMode(mode_t mode);

// A time since 1970 as the platform's count of 100 ns since 1601.
FILETIME FileTimeFrom(const timespec& time);

}  // namespace standin::kernel
