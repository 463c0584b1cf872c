// Locks on open files. The stand-in locks whole files, whatever range is
// asked for, and the locks are advisory: they keep out other lockers, in this
// process or another, not readers and writers. Each handle holds its own.
#include "kernel/file_errors.h"
#include "kernel/file_handle.h"

#include <standin/kernel_api.h>

#include <cerrno>
#include <sys/file.h>

using namespace standin::kernel;

namespace {

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

BOOL Flock(HANDLE file, int operation, LPOVERLAPPED overlapped)
{
    if (!overlapped) return Fail(ERROR_INVALID_PARAMETER);
    int fd;
    if (!FileDescriptorOf(file, fd)) return Fail(ERROR_INVALID_HANDLE);
    while (::flock(fd, operation) != 0) {
        if (errno == EINTR) continue;
        return Fail(errno == EWOULDBLOCK ? ERROR_LOCK_VIOLATION : FileErrorFromErrno(errno, nullptr));
    }
    return TRUE;
}

}  // namespace

extern "C" {

BOOL LockFileEx(HANDLE hFile, DWORD dwFlags, DWORD, DWORD, DWORD, LPOVERLAPPED lpOverlapped)
{
    int operation = (dwFlags & LOCKFILE_EXCLUSIVE_LOCK) ? LOCK_EX : LOCK_SH;
    if (dwFlags & LOCKFILE_FAIL_IMMEDIATELY) operation |= LOCK_NB;
    return Flock(hFile, operation, lpOverlapped);
}

BOOL UnlockFileEx(HANDLE hFile, DWORD, DWORD, DWORD, LPOVERLAPPED lpOverlapped)
{
    return Flock(hFile, LOCK_UN, lpOverlapped);
}

}  // extern "C"
