// Reading, writing, flushing, cutting and closing open files.
#include "kernel/file_errors.h"
#include "kernel/file_handle.h"

#include <standin/diagnostics.h>
#include <standin/kernel_api.h>

#include <cerrno>
#include <unistd.h>

using namespace standin::kernel;

namespace {

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// The handle is known to be live, so a refused descriptor means the file was
// not opened for this kind of access.
DWORD TransferError(int error) { return error == EBADF ? ERROR_ACCESS_DENIED : FileErrorFromErrno(error, nullptr); }

}  // namespace

extern "C" {

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped)
{
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
    int fd;
    if (!FileDescriptorOf(hFile, fd)) return Fail(ERROR_INVALID_HANDLE);
    if (lpOverlapped || (!lpBuffer && nNumberOfBytesToWrite > 0)) return Fail(ERROR_INVALID_PARAMETER);
    // A full disk is the failure a writer most needs to survive.
    if (StandinShouldFail(STANDIN_FAULT_FILE_WRITE)) return Fail(ERROR_HANDLE_DISK_FULL);

    auto bytes = static_cast<const char*>(lpBuffer);
    DWORD done = 0;
    while (done < nNumberOfBytesToWrite) {
        ssize_t count = ::write(fd, bytes + done, nNumberOfBytesToWrite - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
            return Fail(count == 0 ? ERROR_HANDLE_DISK_FULL : TransferError(errno));
        }
        done += static_cast<DWORD>(count);
    }
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
    return TRUE;
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped)
{
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
    int fd;
    if (!FileDescriptorOf(hFile, fd)) return Fail(ERROR_INVALID_HANDLE);
    if (lpOverlapped || (!lpBuffer && nNumberOfBytesToRead > 0)) return Fail(ERROR_INVALID_PARAMETER);

    // Reads as much as asked for unless the file ends first, as the
    // platform's synchronous reads of files do.
    auto bytes = static_cast<char*>(lpBuffer);
    DWORD done = 0;
    while (done < nNumberOfBytesToRead) {
        ssize_t count = ::read(fd, bytes + done, nNumberOfBytesToRead - done);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
            return Fail(errno == EIO ? ERROR_READ_FAULT : TransferError(errno));
        }
        if (count == 0) break;
        done += static_cast<DWORD>(count);
    }
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE hFile)
{
    int fd;
    if (!FileDescriptorOf(hFile, fd)) return Fail(ERROR_INVALID_HANDLE);
    if (StandinShouldFail(STANDIN_FAULT_FILE_WRITE)) return Fail(ERROR_WRITE_FAULT);
    if (::fsync(fd) != 0) return FailFromErrno(errno, nullptr);
    return TRUE;
}

// The file ends where the handle's position is: longer files are cut,
// shorter ones grow with zeros.
BOOL SetEndOfFile(HANDLE hFile)
{
    int fd;
    if (!FileDescriptorOf(hFile, fd)) return Fail(ERROR_INVALID_HANDLE);
    if (StandinShouldFail(STANDIN_FAULT_FILE_WRITE)) return Fail(ERROR_HANDLE_DISK_FULL);
    off_t position = ::lseek(fd, 0, SEEK_CUR);
    if (position < 0) return FailFromErrno(errno, nullptr);
    while (::ftruncate(fd, position) != 0) {
        if (errno != EINTR) return Fail(TransferError(errno));
    }
    return TRUE;
}

BOOL CloseHandle(HANDLE hObject)
{
    int fd;
    if (!TakeFileHandle(hObject, fd)) return Fail(ERROR_INVALID_HANDLE);
    // A failing close has still released the descriptor; report what it
    // found (for instance a delayed write error).
    if (::close(fd) != 0 && errno != EINTR) return FailFromErrno(errno, nullptr);
    return TRUE;
}

}  // extern "C"
