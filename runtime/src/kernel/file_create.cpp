// Opening and creating files.
#include "kernel/file_errors.h"
#include "kernel/file_handle.h"
#include "kernel/file_names.h"

#include <standin/diagnostics.h>
#include <standin/kernel_api.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace standin::kernel;

namespace {

const mode_t kNewFileMode = 0666;  // narrowed by the umask
const mode_t kPermissionBits = 0777;
// Creating a file can race with others creating or removing it; after this
// many rounds the name is taken as it stands.
const int kCreateRounds = 8;

HANDLE Fail(DWORD error)
{
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

int OpenRetrying(const char* path, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool IsLink(const char* path)
{
    struct stat info;
    return ::lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
}

// How OpenOrCreate came by its descriptor.
enum class Opened { Existing, Created, CreatedThroughLink };

// Opens an existing file or creates a new one, telling which happened. A
// link that leads nowhere yet gets its target made, as the platform's
// creation follows links.
int OpenOrCreate(const char* path, int flags, mode_t mode, Opened& opened)
{
    for (int round = 0; round < kCreateRounds; ++round) {
        int fd = OpenRetrying(path, flags, mode);
        if (fd >= 0 || errno != ENOENT) {
            opened = Opened::Existing;
            return fd;
        }
        fd = OpenRetrying(path, flags | O_CREAT | O_EXCL, mode);
        if (fd >= 0 || errno != EEXIST) {
            opened = Opened::Created;
            return fd;
        }
        // Someone created it in between, or the name is a link that leads
        // nowhere: exclusive creation never follows a link.
        if (IsLink(path)) {
            opened = Opened::CreatedThroughLink;
            return OpenRetrying(path, flags | O_CREAT, mode);
        }
    }
    opened = Opened::Existing;
    return OpenRetrying(path, flags, mode);
}

// The name of what the call created, for removing it when the call fails;
// empty when nothing was. A file made through a link is left: another
// process may have made it in the same instant, and it is not the call's to
// remove.
void CreatedName(const char* path, Opened opened, char (&name)[PATH_MAX])
{
    name[0] = '\0';
    if (opened == Opened::Created) std::snprintf(name, sizeof name, "%s", path);
}

void RemoveCreated(const char (&name)[PATH_MAX])
{
    if (name[0]) ::unlink(name);
}

// The permission bits of the template file, which a new file takes as the
// platform's new files take their template's attributes.
bool TemplateMode(HANDLE templateFile, mode_t& mode, bool& given)
{
    given = templateFile != nullptr && templateFile != INVALID_HANDLE_VALUE;
    mode = kNewFileMode;
    if (!given) return true;
    int fd;
    struct stat info;
    if (!FileDescriptorOf(templateFile, fd) || ::fstat(fd, &info) != 0) return false;
    mode = info.st_mode & kPermissionBits;
    return true;
}

}  // namespace

// Opening never blocks: FIFOs and devices are opened without waiting for a
// peer (a FIFO with no reader cannot be opened for writing), and the handle
// then blocks on reads and writes as the platform's synchronous handles do.
extern "C" HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD, LPSECURITY_ATTRIBUTES,
                              DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE hTemplateFile)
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
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (reading && writing ? O_RDWR : writing ? O_WRONLY : O_RDONLY);
    if (dwFlagsAndAttributes & FILE_FLAG_WRITE_THROUGH) flags |= O_DSYNC;
    // The share mode is not enforced: POSIX has no mandatory locking.
    // The template matters only to a file the call may make.
    const bool mayCreate = dwCreationDisposition == CREATE_NEW || dwCreationDisposition == CREATE_ALWAYS ||
                           dwCreationDisposition == OPEN_ALWAYS;
    mode_t mode;
    bool templated;
    if (!TemplateMode(mayCreate ? hTemplateFile : nullptr, mode, templated)) return Fail(ERROR_INVALID_HANDLE);

    int fd = -1;
    Opened opened = Opened::Existing;
    switch (dwCreationDisposition) {
    case CREATE_NEW:
        fd = OpenRetrying(lpFileName, flags | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
        opened = Opened::Created;
        break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
        fd = OpenOrCreate(lpFileName, flags, mode, opened);
        if (fd >= 0 && opened == Opened::Existing && dwCreationDisposition == CREATE_ALWAYS &&
            ::ftruncate(fd, 0) != 0) {
            int error = errno;
            ::close(fd);
            return Fail(FileErrorFromErrno(error, lpFileName));
        }
        break;
    case OPEN_EXISTING: fd = OpenRetrying(lpFileName, flags, mode); break;
    case TRUNCATE_EXISTING:
        if (!writing) return Fail(ERROR_INVALID_PARAMETER);
        fd = OpenRetrying(lpFileName, flags | O_TRUNC, mode);
        break;
    default: return Fail(ERROR_INVALID_PARAMETER);
    }
    if (fd < 0) return Fail(FileErrorFromErrno(errno, lpFileName));

    // A call that fails leaves no file of its own making behind.
    char created[PATH_MAX];
    CreatedName(lpFileName, opened, created);
    // Folders are not files: the platform refuses them here too.
    struct stat info;
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
        (created[0] && templated && ::fchmod(fd, mode) != 0)) {
        RemoveCreated(created);
        ::close(fd);
        return Fail(ERROR_ACCESS_DENIED);
    }
    HANDLE handle = NewFileHandle(fd);
    if (!handle) {
        RemoveCreated(created);
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    StandinReachStep(STANDIN_STEP_FILE_OPENED, lpFileName);
    const bool mayExist = mayCreate && dwCreationDisposition != CREATE_NEW;
    SetLastError(mayExist && opened == Opened::Existing ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}
