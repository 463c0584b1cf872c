#include "registry/registry_file.h"

#include "registry/registry_text_format.h"

#include <standin/diagnostics.h>
#include <standin/hresults.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace standin::registry {
namespace {

const char kRegistryFileVariable[] = "QIV_REGISTRY_FILE";
const char kDefaultRelativePath[] = "qivxml/registry.reg";
const char kLockSuffix[] = ".lock";
const char kTemporarySuffix[] = ".tmp";
const mode_t kNewFileMode = 0666;  // narrowed by the umask
const mode_t kNewDirectoryMode = 0777;

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    void Reset(int fd)
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }
    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    // Closes now, reporting whether the close succeeded.
    bool Close()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

std::string ParentDirectory(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool CreateDirectories(const std::string& directory)
{
    struct stat info;
    if (::stat(directory.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    std::string parent = ParentDirectory(directory);
    if (parent != directory && !CreateDirectories(parent)) return false;
    return ::mkdir(directory.c_str(), kNewDirectoryMode) == 0 || errno == EEXIST;
}

LONG ErrorFromErrno(int error, LONG otherwise)
{
    return (error == EACCES || error == EPERM || error == EROFS) ? ERROR_ACCESS_DENIED : otherwise;
}

// Opens and locks the lock file beside the registry file.
LONG LockRegistry(const std::string& path, int operation, bool createDirectory, UniqueFd& lock)
{
    std::string lockPath = path + kLockSuffix;
    if (createDirectory && !CreateDirectories(ParentDirectory(path))) return ErrorFromErrno(errno, ERROR_CANTOPEN);
    lock.Reset(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kNewFileMode));
    if (!lock.Valid()) return ErrorFromErrno(errno, ERROR_CANTOPEN);
    while (::flock(lock.Get(), operation) != 0) {
        if (errno != EINTR) return ERROR_CANTOPEN;
    }
    return ERROR_SUCCESS;
}

LONG ReadWholeFile(const std::string& path, std::string& text, bool& exists, mode_t& mode)
{
    text.clear();
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    exists = file.Valid();
    if (!exists) return errno == ENOENT ? ERROR_SUCCESS : ErrorFromErrno(errno, ERROR_CANTREAD);
    struct stat info;
    if (::fstat(file.Get(), &info) != 0) return ERROR_CANTREAD;
    mode = info.st_mode & 07777;
    char buffer[8192];
    for (;;) {
        ssize_t count = ::read(file.Get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return ERROR_CANTREAD;
        if (count == 0) return ERROR_SUCCESS;
        text.append(buffer, static_cast<size_t>(count));
    }
}

LONG ReadTree(const std::string& path, RegistryKey& root, bool& exists, mode_t& mode)
{
    std::string text;
    LONG status = ReadWholeFile(path, text, exists, mode);
    if (status != ERROR_SUCCESS) return status;
    size_t errorLine = 0;
    // A file that is not in the format is refused rather than overwritten,
    // so whatever it held can still be recovered by hand.
    return ParseRegistryText(text, root, errorLine) ? ERROR_SUCCESS : ERROR_BADDB;
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t count = ::write(fd, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        done += static_cast<size_t>(count);
    }
    return true;
}

void SyncDirectory(const std::string& directory)
{
    UniqueFd fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Valid()) ::fsync(fd.Get());
}

// Writes the new content beside the file and renames it over the file.
LONG ReplaceRegistryFile(const std::string& path, const RegistryKey& root, bool keepMode, mode_t mode)
{
    std::string text = FormatRegistryText(root);
    // The exclusive lock is held, so no other writer uses this name now; a
    // leftover from a crashed writer is simply overwritten.
    std::string temporary = path + kTemporarySuffix;
    UniqueFd file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode));
    if (!file.Valid()) return ErrorFromErrno(errno, ERROR_CANTWRITE);
    bool written = WriteAll(file.Get(), text) && (!keepMode || ::fchmod(file.Get(), mode) == 0) &&
                   ::fsync(file.Get()) == 0;
    written = file.Close() && written;
    StandinReachStep(STANDIN_STEP_REGISTRY_RENAME, temporary.c_str());
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return ERROR_CANTWRITE;
    }
    SyncDirectory(ParentDirectory(path));
    return ERROR_SUCCESS;
}

}  // namespace

std::string RegistryFilePath()
{
    const char* configured = std::getenv(kRegistryFileVariable);
    if (configured && *configured) return configured;
    std::string base;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/') {
        base = dataHome;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* user = ::getpwuid(::getuid());
            home = user ? user->pw_dir : nullptr;
        }
        if (!home || !*home) return {};
        base = std::string(home) + "/.local/share";
    }
    return base + "/" + kDefaultRelativePath;
}

LONG ReadRegistry(RegistryKey& root)
{
    root = RegistryKey();
    std::string path = RegistryFilePath();
    if (path.empty()) return ERROR_CANTOPEN;
    // Without a lock file (a folder not made yet, or one this user may not
    // write) the file is read unlocked: writers replace it by renaming, so a
    // reader still sees one whole version.
    UniqueFd lock;
    LockRegistry(path, LOCK_SH, false, lock);
    bool exists = false;
    mode_t mode = 0;
    return ReadTree(path, root, exists, mode);
}

LONG UpdateRegistry(const RegistryChange& change)
{
    std::string path = RegistryFilePath();
    if (path.empty()) return ERROR_CANTOPEN;
    UniqueFd lock;
    LONG status = LockRegistry(path, LOCK_EX, true, lock);
    if (status != ERROR_SUCCESS) return status;
    RegistryKey root;
    bool exists = false;
    mode_t mode = 0;
    status = ReadTree(path, root, exists, mode);
    if (status != ERROR_SUCCESS) return status;
    bool changed = false;
    status = change(root, changed);
    if (status != ERROR_SUCCESS || !changed) return status;
    return ReplaceRegistryFile(path, root, exists, mode);
}

}  // namespace standin::registry
