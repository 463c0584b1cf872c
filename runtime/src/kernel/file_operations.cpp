// Deleting, moving and replacing files.
#include "kernel/file_errors.h"
#include "kernel/file_names.h"

#include <comkit/kernel_handles.h>
#include <standin/diagnostics.h>
#include <standin/kernel_api.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace standin::kernel;

namespace {

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

void SyncFolderOf(const char* path)
{
    std::string text = path;
    size_t slash = text.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// rename() that refuses to replace an existing target.
int RenameWithoutReplacing(const char* from, const char* to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // File systems without RENAME_NOREPLACE: a hard link fails atomically
    // when the target exists; folders cannot be linked and are checked.
    struct stat info;
    if (::lstat(from, &info) != 0) return -1;
    if (!S_ISDIR(info.st_mode)) return ::link(from, to) == 0 ? ::unlink(from) : -1;
    if (::lstat(to, &info) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from, to);
}

// Opens the replacement itself, never a link put in its place, without
// waiting on a FIFO; write access is enough for a file its maker may not
// read.
int OpenReplacement(const char* path)
{
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(path, O_RDONLY | flags);
    if (fd < 0 && errno == EACCES) fd = ::open(path, O_WRONLY | flags);
    return fd;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Gives the replacement the replaced file's permission bits, owner and
// group, as the platform merges the replaced file's attributes and access
// control into the replacement. Only a privileged process may give a file
// away; a file it cannot give away counts as an access-control merge error.
bool MergeAttributes(int replacement, const struct stat& replaced, const struct stat& mine, DWORD flags)
{
    if (::fchmod(replacement, replaced.st_mode & 07777) != 0) return false;
    if (replaced.st_uid == mine.st_uid && replaced.st_gid == mine.st_gid) return true;
    if (::fchown(replacement, replaced.st_uid, replaced.st_gid) != 0)
        return (flags & REPLACEFILE_IGNORE_ACL_ERRORS) != 0;
    return ::fchmod(replacement, replaced.st_mode & 07777) == 0;  // chown clears set-id bits
}

}  // namespace

extern "C" {

BOOL DeleteFileA(LPCSTR lpFileName)
{
    // The name as Linux keeps it; the rest of the call works on that.
    const HostPath path(lpFileName);
    if (!path.Valid()) return Fail(path.Error());
    lpFileName = path.Get();
    if (!lpFileName) return Fail(ERROR_INVALID_PARAMETER);
    struct stat info;
    if (::lstat(lpFileName, &info) != 0) return FailFromErrno(errno, lpFileName);
    if (S_ISDIR(info.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (::unlink(lpFileName) != 0) return FailFromErrno(errno, lpFileName);
    return TRUE;
}

// MOVEFILE_COPY_ALLOWED is accepted, but a move between file systems is
// refused with ERROR_NOT_SAME_DEVICE rather than copied.
BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags)
{
    if (!lpExistingFileName || !lpNewFileName) return Fail(ERROR_INVALID_PARAMETER);
    // The names as Linux keeps them; the rest of the call works on those.
    const HostPath existing(lpExistingFileName);
    const HostPath target(lpNewFileName);
    if (!existing.Valid()) return Fail(existing.Error());
    if (!target.Valid()) return Fail(target.Error());
    lpExistingFileName = existing.Get();
    lpNewFileName = target.Get();
    if (StandinShouldFail(STANDIN_FAULT_FILE_RENAME)) return Fail(ERROR_ACCESS_DENIED);
    struct stat info;
    if (::lstat(lpExistingFileName, &info) != 0) return FailFromErrno(errno, lpExistingFileName);

    int result = (dwFlags & MOVEFILE_REPLACE_EXISTING) ? ::rename(lpExistingFileName, lpNewFileName)
                                                       : RenameWithoutReplacing(lpExistingFileName, lpNewFileName);
    if (result != 0) {
        if (errno == EEXIST || errno == ENOTEMPTY) return Fail(ERROR_ALREADY_EXISTS);
        return FailFromErrno(errno, lpNewFileName);
    }
    if (dwFlags & MOVEFILE_WRITE_THROUGH) SyncFolderOf(lpNewFileName);
    return TRUE;
}

// The replacement is renamed over the replaced file in one step, so a reader
// sees either the old or the new file. Everything it does to the
// replacement goes through one descriptor of it, opened without following
// links: it must be a regular file of the caller's with no other name, and
// still be the file under its name just before the rename, so a name swapped
// by another process is never acted on. A backup is a hard link to the old
// file, made before the rename.
//
// ERROR_UNABLE_TO_REMOVE_REPLACED: the replaced file cannot be replaced
// keeping what it has (its owner or group, which only a privileged process
// may give away, unless REPLACEFILE_IGNORE_ACL_ERRORS; its mount; it is not
// a regular file); nothing changed. ERROR_UNABLE_TO_MOVE_REPLACEMENT: the
// replacement is not a file to move or could not be moved; the replaced
// file is as it was.
BOOL ReplaceFileA(LPCSTR lpReplacedFileName, LPCSTR lpReplacementFileName, LPCSTR lpBackupFileName,
                  DWORD dwReplaceFlags, LPVOID, LPVOID)
{
    if (!lpReplacedFileName || !lpReplacementFileName) return Fail(ERROR_INVALID_PARAMETER);
    // The names as Linux keeps them; the rest of the call works on those.
    const HostPath replacedPath(lpReplacedFileName);
    const HostPath replacementPath(lpReplacementFileName);
    const HostPath backupPath(lpBackupFileName);
    for (const HostPath* name : {&replacedPath, &replacementPath, &backupPath}) {
        if (!name->Valid()) return Fail(name->Error());
    }
    lpReplacedFileName = replacedPath.Get();
    lpReplacementFileName = replacementPath.Get();
    lpBackupFileName = backupPath.Get();
    if (StandinShouldFail(STANDIN_FAULT_FILE_RENAME)) return Fail(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    StandinReachStep(STANDIN_STEP_REPLACE_FILE_START, lpReplacementFileName);
    struct stat replaced;
    if (::stat(lpReplacedFileName, &replaced) != 0) return FailFromErrno(errno, lpReplacedFileName);
    if (S_ISDIR(replaced.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (!S_ISREG(replaced.st_mode)) return Fail(ERROR_UNABLE_TO_REMOVE_REPLACED);

    comkit::FileDescriptor replacement(OpenReplacement(lpReplacementFileName));
    if (replacement.Get() < 0) {
        if (errno == ENOENT) return FailFromErrno(errno, lpReplacementFileName);
        return Fail(errno == EISDIR ? ERROR_ACCESS_DENIED : ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    }
    struct stat mine;
    if (::fstat(replacement.Get(), &mine) != 0) return Fail(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    if (S_ISDIR(mine.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (!S_ISREG(mine.st_mode) || mine.st_nlink != 1 || mine.st_uid != ::geteuid() || SameFile(mine, replaced))
        return Fail(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    if (!MergeAttributes(replacement.Get(), replaced, mine, dwReplaceFlags))
        return Fail(ERROR_UNABLE_TO_REMOVE_REPLACED);

    if (lpBackupFileName) {
        if (::unlink(lpBackupFileName) != 0 && errno != ENOENT) return Fail(ERROR_UNABLE_TO_REMOVE_REPLACED);
        if (::link(lpReplacedFileName, lpBackupFileName) != 0) return Fail(ERROR_UNABLE_TO_REMOVE_REPLACED);
    }
    auto failAfterBackup = [&](DWORD error) {
        if (lpBackupFileName) ::unlink(lpBackupFileName);
        return Fail(error);
    };
    StandinReachStep(STANDIN_STEP_REPLACE_FILE_RENAME, lpReplacementFileName);
    struct stat named;
    if (::lstat(lpReplacementFileName, &named) != 0 || !SameFile(named, mine))
        return failAfterBackup(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    if (::rename(lpReplacementFileName, lpReplacedFileName) != 0) {
        // A mount point (a file bound over the name) cannot be renamed over.
        return failAfterBackup(errno == EBUSY || errno == EXDEV ? ERROR_UNABLE_TO_REMOVE_REPLACED
                                                                : ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    }
    if (dwReplaceFlags & REPLACEFILE_WRITE_THROUGH) SyncFolderOf(lpReplacedFileName);
    return TRUE;
}

}  // extern "C"
