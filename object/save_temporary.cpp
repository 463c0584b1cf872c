// Only the platform's file functions are used here, so the same code serves
// the Windows build and the Linux stand-in.
#include "object/save_temporary.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <random>
#include <set>

#include "object/save_target.h"

namespace qiv {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The temporary stays open until it has been renamed over the target, so it
// is shared as any file under the target's name must be: renamed while open,
// and opened by readers and other saves in the instant before it is closed.
constexpr DWORD kTemporaryShare = kShareAll;
constexpr char kNameSeparator = '.';
constexpr char kNameSuffix[] = ".qivsave";
constexpr size_t kRandomDigits = 16;
constexpr char kHexDigits[] = "0123456789abcdef";
// The longest name of a folder entry on the platform's file systems
// (counted in bytes here, which is never fewer than the platform's UTF-16
// units).
constexpr size_t kMaxLeafLength = 255;
constexpr size_t kNameExtra = 1 + kRandomDigits + sizeof(kNameSuffix) - 1;
// Names already taken are skipped; after this many the folder is treated
// as unusable.
constexpr int kNameAttempts = 100;
constexpr DWORD kWholeFile = 0xFFFFFFFF;
// A save marks its temporary in use by locking one byte far past any data:
// on the platform, where locks bind reads and writes, it never keeps anyone
// from reading the file once it is renamed into place and not yet closed.
// A whole-file lock, which saves that look for stale temporaries take,
// overlaps it.
constexpr DWORD kInUseMarkOffsetHigh = 0x40000000;
constexpr DWORD kInUseMarkLength = 1;
constexpr DWORD kReserved = 0;

// 64 bits nobody can guess. Without a source of randomness the names are
// still unique, and creation still never follows a link.
std::uint64_t UnguessableNumber()
{
    static std::atomic<std::uint64_t> fallback{0};
    try {
        static std::mutex mutex;
        static std::random_device device;
        std::lock_guard<std::mutex> lock(mutex);
        return (std::uint64_t{device()} << 32) ^ device();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        return now * 0x9E3779B97F4A7C15ull + fallback.fetch_add(1);
    }
}

std::string RandomPart()
{
    std::uint64_t number = UnguessableNumber();
    std::string digits(kRandomDigits, '0');
    for (size_t i = kRandomDigits; i-- > 0; number >>= 4) digits[i] = kHexDigits[number & 0xF];
    return digits;
}

bool IsRandomPart(std::string_view text)
{
    if (text.size() != kRandomDigits) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// candidate is leaf's temporary name: leaf, ".", the random part, the suffix.
bool IsTemporaryOf(std::string_view leaf, std::string_view candidate)
{
    constexpr std::string_view suffix = kNameSuffix;
    if (candidate.size() != leaf.size() + kNameExtra) return false;
    if (candidate.compare(0, leaf.size(), leaf) != 0 || candidate[leaf.size()] != kNameSeparator) return false;
    if (candidate.compare(candidate.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
    return IsRandomPart(candidate.substr(leaf.size() + 1, kRandomDigits));
}

bool LockWholeFile(HANDLE file)
{
    OVERLAPPED start{};
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, kReserved, kWholeFile, kWholeFile,
                      &start) != FALSE;
}

bool MarkInUse(HANDLE file)
{
    OVERLAPPED mark{};
    mark.OffsetHigh = kInUseMarkOffsetHigh;
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, kReserved, kInUseMarkLength, 0,
                      &mark) != FALSE;
}

// A temporary that no save holds is deleted; one that a save holds is
// locked and stays.
void RemoveIfStale(const std::string& path)
{
    FileHandle file(
        CreateFileA(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file.IsValid() || !IsRegularFile(file.Get(), info) || !LockWholeFile(file.Get())) return;
    DeleteFileA(path.c_str());
}

// The random parts of the temporaries that this process's saves hold.
// Where the platform renames a temporary only once it is closed, and so no
// longer locked, another thread's look for stale temporaries would take it
// for one left by a killed save; a killed process holds none.
class TemporariesInUse {
public:
    void Add(const std::string& randomPart)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_parts.insert(randomPart);
    }
    void Remove(const std::string& randomPart) noexcept
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_parts.erase(randomPart);
    }
    bool Has(const std::string& randomPart) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_parts.count(randomPart) != 0;
    }

private:
    mutable std::mutex m_mutex;
    std::set<std::string> m_parts;
};

TemporariesInUse& InUse()
{
    static TemporariesInUse temporaries;
    return temporaries;
}

}  // namespace

SaveTemporary::~SaveTemporary()
{
    if (!m_kept) Discard();
}

void SaveTemporary::Keep() noexcept
{
    m_kept = true;
    m_file.Reset();
    InUse().Remove(m_randomPart);
}

// Deleted while still locked, so no other save ever finds it unlocked.
void SaveTemporary::Discard() noexcept
{
    if (!m_name.empty()) DeleteFileA(m_name.c_str());
    m_file.Reset();
    m_name.clear();
    InUse().Remove(m_randomPart);
}

bool SaveTemporary::Create(const std::string& finalName, HANDLE templateFile)
{
    if (templateFile == INVALID_HANDLE_VALUE) templateFile = nullptr;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string randomPart = RandomPart();
        std::string name = finalName + kNameSeparator + randomPart + kNameSuffix;
        FileHandle file(CreateFileA(name.c_str(), GENERIC_WRITE, kTemporaryShare, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, templateFile));
        if (!file.IsValid()) {
            DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
            continue;
        }
        m_name = std::move(name);
        m_file = std::move(file);
        m_randomPart = std::move(randomPart);
        InUse().Add(m_randomPart);
        // Held by a save that found it stale in the instant before the lock:
        // that save deletes it, this one takes another name.
        if (MarkInUse(m_file.Get()) && GetFileInformationByHandle(m_file.Get(), &m_identity)) return true;
        m_file.Reset();
        m_name.clear();
        InUse().Remove(m_randomPart);
    }
    return false;
}

bool SaveTemporary::Write(std::string_view data)
{
    return WriteAll(m_file.Get(), data) && FlushFileBuffers(m_file.Get());
}

bool SaveTemporary::IsUnderItsName() const noexcept
{
    constexpr DWORD kNoAccess = 0;
    FileHandle file(
        CreateFileA(m_name.c_str(), kNoAccess, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    return file.IsValid() && GetFileInformationByHandle(file.Get(), &info) &&
           info.dwVolumeSerialNumber == m_identity.dwVolumeSerialNumber &&
           info.nFileIndexHigh == m_identity.nFileIndexHigh && info.nFileIndexLow == m_identity.nFileIndexLow;
}

bool SaveTemporary::ReadyToMove() noexcept { return kRenameWhileOpen || CloseFile(m_file); }

bool TemporaryFitsBeside(const std::string& finalName)
{
    std::string folder;
    std::string leaf;
    return SplitFileName(finalName, folder, leaf) && leaf.size() + kNameExtra <= kMaxLeafLength;
}

void RemoveStaleTemporaries(const std::string& finalName)
{
    std::string folder;
    std::string leaf;
    if (!SplitFileName(finalName, folder, leaf)) return;
    WIN32_FIND_DATAA found;
    const std::string pattern = folder + leaf + kNameSeparator + "*" + kNameSuffix;
    const FileSearch search(FindFirstFileA(pattern.c_str(), &found));
    if (!search) return;
    constexpr DWORD kNotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    do {
        const std::string_view name = found.cFileName;
        if (!(found.dwFileAttributes & kNotAFile) && IsTemporaryOf(leaf, name) &&
            !InUse().Has(std::string(name.substr(leaf.size() + 1, kRandomDigits))))
            RemoveIfStale(folder + found.cFileName);
    } while (FindNextFileA(search.Get(), &found));
}

}  // namespace qiv
