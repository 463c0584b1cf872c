// File attributes, from the file's type and mode.
#include "kernel/file_errors.h"
#include "kernel/file_names.h"

#include <standin/kernel_api.h>

#include <cerrno>
#include <sys/stat.h>

using namespace standin::kernel;

extern "C" DWORD GetFileAttributesA(LPCSTR lpFileName)
{
    // The name as Linux keeps it; the rest of the call works on that.
    const HostPath path(lpFileName);
    if (!path.Valid()) {
        SetLastError(path.Error());
        return INVALID_FILE_ATTRIBUTES;
    }
    lpFileName = path.Get();
    if (!lpFileName || !*lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    struct stat info;
    if (::lstat(lpFileName, &info) != 0) {
        SetLastError(FileErrorFromErrno(errno, lpFileName));
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = 0;
    if (S_ISLNK(info.st_mode)) {
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        struct stat target;
        if (::stat(lpFileName, &target) == 0) info = target;
    }
    if (S_ISDIR(info.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // The platform's read-only flag is the owner's missing write permission.
    if (!(info.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}
