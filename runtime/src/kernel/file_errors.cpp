/*
 * Turns errno values into platform error codes. Most follow from the number alone, but ENOENT
 * needs a second look at the file system to tell a missing file from a missing folder.
 */
#include "kernel/file_errors.h"

#include <standin/kernel_api.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>

namespace standin::kernel {
namespace {

bool ParentFolderExists(const char* path)
{
    std::string text = path ? path : "";
    size_t slash = text.rfind('/');
    // "a" gives ".", "/a" gives "/" and "/d/a" gives "/d". A null path counts as empty and so also
    // checks the current folder.
    std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);
    struct stat info;
    return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

DWORD FileErrorFromErrno(int error, const char* path)
{
    switch (error) {
    case ENOENT: return ParentFolderExists(path) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT: return ERROR_HANDLE_DISK_FULL;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EIO: return ERROR_WRITE_FAULT;
    default: return ERROR_ACCESS_DENIED;  // EACCES, EPERM, EROFS, EISDIR, EBUSY, ...
    }
}

BOOL FailFromErrno(int error, const char* path)
{
    // Callers pass errno by value, so the stat made during the mapping cannot disturb it.
    SetLastError(FileErrorFromErrno(error, path));
    return FALSE;
}

}  // namespace standin::kernel
