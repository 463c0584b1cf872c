// What an open file is: its type, attributes, size, links and identity.
#include "kernel/file_attributes.h"
#include "kernel/file_errors.h"
#include "kernel/file_handle.h"

#include <cerrno>
#include <sys/stat.h>

using namespace standin::kernel;

namespace {

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

bool StatOfHandle(HANDLE file, struct stat& info)
{
    int fd;
    if (!FileDescriptorOf(file, fd)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (::fstat(fd, &info) != 0) {
        SetLastError(FileErrorFromErrno(errno, nullptr));
        return false;
    }
    return true;
}

}  // namespace

extern "C" {

// Regular files, folders and block devices are disks, as volumes are on the
// platform; character devices are character files; FIFOs and sockets pipes.
DWORD GetFileType(HANDLE hFile)
{
    struct stat info;
    if (!StatOfHandle(hFile, info)) return FILE_TYPE_UNKNOWN;
    SetLastError(ERROR_SUCCESS);
    if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode) || S_ISBLK(info.st_mode)) return FILE_TYPE_DISK;
    if (S_ISCHR(info.st_mode)) return FILE_TYPE_CHAR;
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return FILE_TYPE_PIPE;
    return FILE_TYPE_UNKNOWN;
}

// The volume serial number and file index are the device and inode numbers,
// so two handles name the same file exactly when both pairs agree. Linux
// keeps no creation time: the last status change stands in for it.
BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation)
{
    if (!lpFileInformation) return Fail(ERROR_INVALID_PARAMETER);
    struct stat info;
    if (!StatOfHandle(hFile, info)) return FALSE;
    const auto size = static_cast<ULONGLONG>(info.st_size);
    const auto index = static_cast<ULONGLONG>(info.st_ino);
    lpFileInformation->dwFileAttributes = AttributesFromMode(info.st_mode);
    lpFileInformation->ftCreationTime = FileTimeFrom(info.st_ctim);
    lpFileInformation->ftLastAccessTime = FileTimeFrom(info.st_atim);
    lpFileInformation->ftLastWriteTime = FileTimeFrom(info.st_mtim);
    lpFileInformation->dwVolumeSerialNumber = static_cast<DWORD>(info.st_dev);
    lpFileInformation->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    lpFileInformation->nFileSizeLow = static_cast<DWORD>(size);
    lpFileInformation->nNumberOfLinks = static_cast<DWORD>(info.st_nlink);
    lpFileInformation->nFileIndexHigh = static_cast<DWORD>(index >> 32);
    lpFileInformation->nFileIndexLow = static_cast<DWORD>(index);
    return TRUE;
}

}  // extern "C"
