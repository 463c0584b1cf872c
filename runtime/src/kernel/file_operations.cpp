// Deleting, moving and replacing files.
#include "kernel/file_errors.h"
#include "kernel/file_names.h"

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
// sees either the old or the new file. It first takes the replaced file's
// permission bits (and owner, where allowed), as the replaced file's
// attributes survive on the platform. A backup is a hard link to the old
// file, made before the rename.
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
    struct stat replaced;
    struct stat replacement;
    if (::stat(lpReplacedFileName, &replaced) != 0) return FailFromErrno(errno, lpReplacedFileName);
    if (::stat(lpReplacementFileName, &replacement) != 0) return FailFromErrno(errno, lpReplacementFileName);
    if (S_ISDIR(replaced.st_mode) || S_ISDIR(replacement.st_mode)) return Fail(ERROR_ACCESS_DENIED);

    if (::chmod(lpReplacementFileName, replaced.st_mode & 07777) != 0)
        return Fail(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    if (replaced.st_uid != replacement.st_uid || replaced.st_gid != replacement.st_gid) {
        // Only a privileged process may give a file away; others keep theirs.
        if (::chown(lpReplacementFileName, replaced.st_uid, replaced.st_gid) == 0)
            ::chmod(lpReplacementFileName, replaced.st_mode & 07777);  // chown clears set-id bits
    }

    if (lpBackupFileName) {
        if (::unlink(lpBackupFileName) != 0 && errno != ENOENT) return Fail(ERROR_UNABLE_TO_REMOVE_REPLACED);
        if (::link(lpReplacedFileName, lpBackupFileName) != 0) return Fail(ERROR_UNABLE_TO_REMOVE_REPLACED);
    }
    if (::rename(lpReplacementFileName, lpReplacedFileName) != 0) {
        if (lpBackupFileName) ::unlink(lpBackupFileName);
        return Fail(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    }
    if (dwReplaceFlags & REPLACEFILE_WRITE_THROUGH) SyncFolderOf(lpReplacedFileName);
    return TRUE;
}

}  // extern "C"
