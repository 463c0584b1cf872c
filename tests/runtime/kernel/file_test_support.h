// Shortcuts for the file function tests.
#pragma once

#include <standin/diagnostics.h>
#include <windows.h>

#include <string>
#include <sys/stat.h>

namespace qiv::test {

// Closes its handle on destruction.
class OwnedFile {
public:
    // Takes over the handle. The default value stands for none, and nothing is closed for it.
    explicit OwnedFile(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
    // A copy would close the same handle a second time.
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;
    ~OwnedFile()
    {
        if (Valid()) CloseHandle(m_handle);
    }
    HANDLE Get() const { return m_handle; }
    // CreateFileA reports failure as INVALID_HANDLE_VALUE, not null; both count as no handle.
    bool Valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }

private:
    HANDLE m_handle;
};

// The caller must close the handle returned.
inline HANDLE OpenFile(const std::string& path, DWORD access, DWORD disposition)
{
    return CreateFileA(path.c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A short write counts as failure.
inline bool WriteText(HANDLE file, const std::string& text)
{
    DWORD written = 0;
    return WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
}

inline bool PathExists(const std::string& path)
{
    struct stat info;
    // lstat does not follow links, so a dangling link exists too.
    return ::lstat(path.c_str(), &info) == 0;
}

// Follows links. A missing file gives 0, just like a file without permissions.
inline mode_t PermissionBits(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

}  // namespace qiv::test
