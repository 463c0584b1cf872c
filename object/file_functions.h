// The platform's file functions as the saves use them, on the toolkit's
// owner of an open file.
#pragma once

#include <string_view>

#include "platform/kernel_handles.h"
#include "platform/platform.h"

namespace qiv {

// Whether a file can be renamed into place while a handle of its own is
// open. The platform's ReplaceFile refuses a replacement that any handle
// holds open, and a file moved while open keeps that handle's sharing under
// its new name; on Linux a rename never minds open files.
//
// Whether replacing a file is one step that other replaces of the same file
// cannot get into. The platform's ReplaceFile takes several, and one of two
// at once can answer that the target or the replacement was missing, or
// could not be moved, while both are in place and nothing changed.
#ifdef _WIN32
constexpr bool kRenameWhileOpen = false;
constexpr bool kReplaceIsOneStep = false;
#else
constexpr bool kRenameWhileOpen = true;
constexpr bool kReplaceIsOneStep = true;
#endif

// Closes the file now. Closing can report a late write failure, so its
// answer counts: false when the platform says the close failed.
inline bool CloseFile(FileHandle& file) noexcept
{
    if (!file.IsValid()) return true;
    return CloseHandle(file.Detach()) != FALSE;
}

// A regular file on a disk: not a device, pipe or folder. On success info
// holds what the platform says about the file.
inline bool IsRegularFile(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) noexcept
{
    constexpr DWORD kNotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
           (info.dwFileAttributes & kNotAFile) == 0;
}

// All of data, in as many writes as it takes.
inline bool WriteAll(HANDLE file, std::string_view data) noexcept
{
    // The largest single write, well inside a DWORD.
    constexpr size_t kMaxWriteChunk = size_t{1} << 30;
    while (!data.empty()) {
        DWORD chunk = static_cast<DWORD>(data.size() < kMaxWriteChunk ? data.size() : kMaxWriteChunk);
        DWORD written = 0;
        if (!WriteFile(file, data.data(), chunk, &written, nullptr) || written == 0 || written > chunk) return false;
        data.remove_prefix(written);
    }
    return true;
}

}  // namespace qiv
