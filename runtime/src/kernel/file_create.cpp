// Opening and creating files.
#include "kernel/file_errors.h"
#include "kernel/file_handle.h"
#include "kernel/file_names.h"

#include <standin/diagnostics.h>
#include <standin/kernel_api.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace standin::kernel;

namespace {

const mode_t kNewFileMode = 0666;  // narrowed by the umask

HANDLE Fail(DWORD error)
{
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

int OpenRetrying(const char* path, int flags)
{
    int fd;
    do {
        fd = ::open(path, flags, kNewFileMode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens an existing file or creates a new one, telling which happened.
int OpenOrCreate(const char* path, int flags, bool& existed)
{
    for (;;) {
        int fd = OpenRetrying(path, flags);
        if (fd >= 0 || errno != ENOENT) {
            existed = fd >= 0;
            return fd;
        }
        fd = OpenRetrying(path, flags | O_CREAT | O_EXCL);
        if (fd >= 0 || errno != EEXIST) {
            existed = false;
            return fd;
        }
        // Someone created it in between: open what is there now.
    }
}

}  // namespace

extern "C" HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD, LPSECURITY_ATTRIBUTES,
                              DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE)
{
    if (StandinShouldFail(STANDIN_FAULT_FILE_CREATE)) return Fail(ERROR_ACCESS_DENIED);
    // The name as Linux keeps it; the rest of the call works on that.
    const HostPath path(lpFileName);
    if (!path.Valid()) return Fail(path.Error());
    lpFileName = path.Get();
    if (!lpFileName) return Fail(ERROR_INVALID_PARAMETER);
    if (!*lpFileName) return Fail(ERROR_PATH_NOT_FOUND);

    const bool reading = (dwDesiredAccess & GENERIC_READ) != 0;
    const bool writing = (dwDesiredAccess & GENERIC_WRITE) != 0;
    int flags = O_CLOEXEC | (reading && writing ? O_RDWR : writing ? O_WRONLY : O_RDONLY);
    if (dwFlagsAndAttributes & FILE_FLAG_WRITE_THROUGH) flags |= O_DSYNC;
    // The share mode is not enforced: POSIX has no mandatory locking.

    int fd = -1;
    bool existed = false;
    switch (dwCreationDisposition) {
    case CREATE_NEW: fd = OpenRetrying(lpFileName, flags | O_CREAT | O_EXCL); break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
        fd = OpenOrCreate(lpFileName, flags, existed);
        if (fd >= 0 && existed && dwCreationDisposition == CREATE_ALWAYS && ::ftruncate(fd, 0) != 0) {
            int error = errno;
            ::close(fd);
            return Fail(FileErrorFromErrno(error, lpFileName));
        }
        break;
    case OPEN_EXISTING: fd = OpenRetrying(lpFileName, flags); break;
    case TRUNCATE_EXISTING:
        if (!writing) return Fail(ERROR_INVALID_PARAMETER);
        fd = OpenRetrying(lpFileName, flags | O_TRUNC);
        break;
    default: return Fail(ERROR_INVALID_PARAMETER);
    }
    if (fd < 0) return Fail(FileErrorFromErrno(errno, lpFileName));

    // Folders are not files: the platform refuses them here too.
    struct stat info;
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return Fail(ERROR_ACCESS_DENIED);
    }
    HANDLE handle = NewFileHandle(fd);
    if (!handle) {
        // A call that fails leaves no file of its own making behind.
        const bool created = dwCreationDisposition == CREATE_NEW ||
                             ((dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS) && !existed);
        if (created) ::unlink(lpFileName);
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}
