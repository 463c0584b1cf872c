#include "registry/registry_file.h"

#include "registry/registry_text_format.h"

#include <comkit/kernel_handles.h>
#include <standin/diagnostics.h>
#include <standin/hresults.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <mutex>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace standin::registry {
namespace {

const char kRegistryFileVariable[] = "QIV_REGISTRY_FILE";
const char kDefaultRelativePath[] = "qivxml/registry.reg";
const char kLockSuffix[] = ".lock";
const char kNewFileSuffix[] = ".tmp";
const size_t kRandomDigits = 16;
const char kHexDigits[] = "0123456789abcdef";
// Names already taken by a new file are skipped; after this many the
// folder is treated as unusable.
const int kNewFileAttempts = 16;
// Links followed from the configured name to the file itself, as the
// system's own limit on a chain of links.
const int kMaxLinkHops = 40;
const mode_t kNewFileMode = 0666;  // narrowed by the umask
const mode_t kNewDirectoryMode = 0777;
const mode_t kPermissionBits = 07777;
const int kNoBlockOpen = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
// How much older than the read the file's last change must be for the
// content to be kept: more than a tick of the kernel's clock for file times,
// and than the two seconds in which the coarsest file systems keep them.
const time_t kSettledSeconds = 2;

std::string ParentDirectory(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string LeafName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool DirectoryExists(const std::string& directory)
{
    struct stat info;
    return ::stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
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

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The registry file's own name, past any chain of links, so that a write
// replaces the file a link leads to and the link stays. A link that leads
// nowhere yet leads to the file a write makes.
LONG FileItself(const std::string& path, std::string& file)
{
    file = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info;
        if (::lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return ERROR_SUCCESS;
        char target[PATH_MAX];
        ssize_t length = ::readlink(file.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof target) return ERROR_CANTOPEN;
        std::string next(target, static_cast<size_t>(length));
        file = next[0] == '/' ? next : ParentDirectory(file) + "/" + next;
    }
    return ERROR_CANTOPEN;  // a loop of links
}

// Only writers lock, on a lock file beside the file itself; readers need no
// lock, since a writer renames a whole new file into place.
LONG LockForWriting(const std::string& file, comkit::FileDescriptor& lock)
{
    std::string lockPath = file + kLockSuffix;
    lock.Reset(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | kNoBlockOpen, kNewFileMode));
    if (!lock.IsValid()) return ErrorFromErrno(errno, ERROR_CANTOPEN);
    struct stat info;
    if (::fstat(lock.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return ERROR_CANTOPEN;
    while (::flock(lock.Get(), LOCK_EX) != 0) {
        if (errno != EINTR) return ERROR_CANTOPEN;
    }
    return ERROR_SUCCESS;
}

// A regular file only, read to the size it had when opened; a missing file
// reads as empty.
LONG ReadWholeFile(const std::string& path, std::string& text, bool& exists, struct stat& info)
{
    text.clear();
    comkit::FileDescriptor file(::open(path.c_str(), O_RDONLY | kNoBlockOpen));
    exists = file.IsValid();
    if (!exists) return errno == ENOENT ? ERROR_SUCCESS : ErrorFromErrno(errno, ERROR_CANTREAD);
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return ERROR_CANTREAD;
    text.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < text.size()) {
        ssize_t count = ::read(file.Get(), &text[done], text.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return ERROR_CANTREAD;
        if (count == 0) break;  // cut short meanwhile
        done += static_cast<size_t>(count);
    }
    text.resize(done);
    return ERROR_SUCCESS;
}

LONG ReadTree(const std::string& path, RegistryKey& root, bool& exists, struct stat& info)
{
    std::string text;
    LONG status = ReadWholeFile(path, text, exists, info);
    if (status != ERROR_SUCCESS) return status;
    size_t errorLine = 0;
    // A file that is not in the format, or past the platform's limits, is
    // refused rather than overwritten, so whatever it held can still be
    // recovered by hand.
    return ParseRegistryText(text, root, errorLine) ? ERROR_SUCCESS : ERROR_BADDB;
}

// The platform's read-only attribute is the owner's missing write
// permission; it stops every writer, a privileged one too.
LONG CheckWritable(const std::string& file, bool exists, const struct stat& info)
{
    if (!exists) return ERROR_SUCCESS;
    if (!(info.st_mode & S_IWUSR)) return ERROR_ACCESS_DENIED;
    return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0 ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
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
    comkit::FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.IsValid()) ::fsync(fd.Get());
}

std::string RandomPart()
{
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t number = 0;
    if (::getrandom(&number, sizeof number, 0) != static_cast<ssize_t>(sizeof number))
        number = static_cast<std::uint64_t>(::getpid()) << 32 ^ counter.fetch_add(1);
    std::string digits(kRandomDigits, '0');
    for (size_t i = kRandomDigits; i-- > 0; number >>= 4) digits[i] = kHexDigits[number & 0xF];
    return digits;
}

bool IsNewFileNameOf(const std::string& leaf, const std::string& candidate)
{
    const std::string suffix = kNewFileSuffix;
    if (candidate.size() != leaf.size() + 1 + kRandomDigits + suffix.size()) return false;
    if (candidate.compare(0, leaf.size(), leaf) != 0 || candidate[leaf.size()] != '.') return false;
    if (candidate.compare(candidate.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
    for (size_t i = leaf.size() + 1; i < leaf.size() + 1 + kRandomDigits; ++i) {
        char c = candidate[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// The exclusive lock is held, so every new file beside the registry file was
// left by a writer that died before renaming it.
void RemoveLeftNewFiles(const std::string& file)
{
    const std::string folder = ParentDirectory(file);
    const std::string leaf = LeafName(file);
    DIR* entries = ::opendir(folder.c_str());
    if (!entries) return;
    while (const dirent* entry = ::readdir(entries)) {
        if (IsNewFileNameOf(leaf, entry->d_name)) ::unlinkat(::dirfd(entries), entry->d_name, 0);
    }
    ::closedir(entries);
}

// A new file beside the registry file, made only where nothing is (no link
// is followed), under a name nobody can guess, with the registry file's
// permission bits from the start.
int CreateNewFile(const std::string& file, bool exists, const struct stat& info, std::string& name)
{
    const mode_t mode = exists ? (info.st_mode & 0777) : kNewFileMode;
    for (int attempt = 0; attempt < kNewFileAttempts; ++attempt) {
        name = file + "." + RandomPart() + kNewFileSuffix;
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The registry file's permission bits, owner and group, through the
// descriptor: only a privileged writer may give the file away.
bool KeepAttributes(int fd, bool exists, const struct stat& info)
{
    if (!exists) return true;
    if (::fchmod(fd, info.st_mode & kPermissionBits) != 0) return false;
    struct stat mine;
    if (::fstat(fd, &mine) != 0) return false;
    if ((mine.st_uid != info.st_uid || mine.st_gid != info.st_gid) && ::fchown(fd, info.st_uid, info.st_gid) == 0)
        return ::fchmod(fd, info.st_mode & kPermissionBits) == 0;  // chown clears set-id bits
    return true;
}

// Writes the new content beside the file and renames it over the file,
// acting on the new file only through its descriptor and renaming it only
// while its name still leads to that descriptor's file.
LONG ReplaceRegistryFile(const std::string& file, const RegistryKey& root, bool exists, const struct stat& info)
{
    std::string text = FormatRegistryText(root);
    RemoveLeftNewFiles(file);
    std::string name;
    comkit::FileDescriptor fd(CreateNewFile(file, exists, info, name));
    if (!fd.IsValid()) return ErrorFromErrno(errno, ERROR_CANTWRITE);
    struct stat written;
    bool ok = KeepAttributes(fd.Get(), exists, info) && WriteAll(fd.Get(), text) && ::fsync(fd.Get()) == 0 &&
              ::fstat(fd.Get(), &written) == 0;
    StandinReachStep(STANDIN_STEP_REGISTRY_RENAME, name.c_str());
    struct stat named;
    if (ok) ok = ::lstat(name.c_str(), &named) == 0 && SameFile(named, written);
    // Closed before the rename, and a failed close fails the write.
    ok = ::close(fd.Detach()) == 0 && ok;
    if (!ok || ::rename(name.c_str(), file.c_str()) != 0) {
        ::unlink(name.c_str());
        return ERROR_CANTWRITE;
    }
    SyncDirectory(ParentDirectory(file));
    return ERROR_SUCCESS;
}

// Under the exclusive lock: the current content, the change, and the new
// file when the change changed something.
LONG UpdateLocked(const std::string& file, const RegistryChange& change)
{
    comkit::FileDescriptor lock;
    LONG status = LockForWriting(file, lock);
    if (status != ERROR_SUCCESS) return status;
    RegistryKey root;
    bool exists = false;
    struct stat info {};
    status = ReadTree(file, root, exists, info);
    if (status != ERROR_SUCCESS) return status;
    bool changed = false;
    status = change(root, changed);
    if (status != ERROR_SUCCESS || !changed) return status;
    status = CheckWritable(file, exists, info);
    if (status != ERROR_SUCCESS) return status;
    return ReplaceRegistryFile(file, root, exists, info);
}

bool SameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool Before(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The registry as last read, and the file it was read from. Kept only for a
// file whose last change is settled: older by kSettledSeconds than the clock
// read before the file was looked at, so that any change after that gives
// the file a later time of change than the one kept.
class ReadCache {
public:
    static ReadCache& Instance()
    {
        // Never destroyed: a reader may run while the process exits.
        static ReadCache* cache = new ReadCache;
        return *cache;
    }

    std::shared_ptr<const RegistryKey> Find(const std::string& path, const struct stat& file)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_root || path != m_path || !SameFile(file, m_file) || file.st_size != m_file.st_size ||
            !SameTime(file.st_mtim, m_file.st_mtim) || !SameTime(file.st_ctim, m_file.st_ctim)) {
            return nullptr;
        }
        return m_root;
    }

    void Keep(const std::string& path, const struct stat& file, const struct timespec& lookedAt,
              std::shared_ptr<const RegistryKey> root)
    {
        struct timespec settled = lookedAt;
        settled.tv_sec -= kSettledSeconds;
        if (!Before(file.st_mtim, settled) || !Before(file.st_ctim, settled)) return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_path = path;
        m_file = file;
        m_root = std::move(root);
    }

    void Forget()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_root.reset();
    }

private:
    std::mutex m_mutex;
    std::string m_path;
    struct stat m_file {};
    std::shared_ptr<const RegistryKey> m_root;
};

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

LONG ReadRegistry(std::shared_ptr<const RegistryKey>& root)
{
    root.reset();
    std::string path = RegistryFilePath();
    if (path.empty()) return ERROR_CANTOPEN;
    ReadCache& cache = ReadCache::Instance();
    struct timespec lookedAt {};
    ::clock_gettime(CLOCK_REALTIME, &lookedAt);
    struct stat now {};
    if (::stat(path.c_str(), &now) == 0 && S_ISREG(now.st_mode)) {
        root = cache.Find(path, now);
        if (root) return ERROR_SUCCESS;
    }
    RegistryKey fresh;
    bool exists = false;
    struct stat info {};
    LONG status = ReadTree(path, fresh, exists, info);
    if (status != ERROR_SUCCESS) return status;
    root = std::make_shared<const RegistryKey>(std::move(fresh));
    if (exists) cache.Keep(path, info, lookedAt, root);
    return ERROR_SUCCESS;
}

LONG UpdateRegistry(const RegistryChange& change)
{
    // What this process writes is read back from the file.
    ReadCache::Instance().Forget();
    std::string path = RegistryFilePath();
    if (path.empty()) return ERROR_CANTOPEN;
    std::string file;
    LONG status = FileItself(path, file);
    if (status != ERROR_SUCCESS) return status;
    if (!DirectoryExists(ParentDirectory(file))) {
        // No folder, so no file: a change that changes nothing of an empty
        // registry makes nothing, not even the folder.
        RegistryKey empty;
        bool changed = false;
        status = change(empty, changed);
        if (status != ERROR_SUCCESS || !changed) return status;
        if (!CreateDirectories(ParentDirectory(file))) return ErrorFromErrno(errno, ERROR_CANTOPEN);
    }
    return UpdateLocked(file, change);
}

}  // namespace standin::registry
