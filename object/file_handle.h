// An open file of the platform's, closed when its owner goes.
#pragma once

#include <string_view>
#include <utility>

#include "platform/platform.h"

namespace qiv {

class FileHandle {
public:
    explicit FileHandle(HANDLE handle = INVALID_HANDLE_VALUE) noexcept : m_handle(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle(FileHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, INVALID_HANDLE_VALUE)) {}
    FileHandle& operator=(FileHandle&& other) noexcept
    {
        if (this != &other) {
            Close();
            m_handle = std::exchange(other.m_handle, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    ~FileHandle() { Close(); }

    bool IsValid() const noexcept { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    HANDLE Get() const noexcept { return m_handle; }

    // Closing can report a late write failure, so its answer counts.
    bool Close() noexcept
    {
        HANDLE handle = std::exchange(m_handle, INVALID_HANDLE_VALUE);
        return handle == INVALID_HANDLE_VALUE || handle == nullptr || CloseHandle(handle) != FALSE;
    }

private:
    HANDLE m_handle;
};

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
