// Only the platform's file functions are used here, so the same code serves
// the Windows build and the Linux stand-in.
#include "object/atomic_file_save.h"

#include <atomic>
#include <utility>

#include "platform/platform.h"

namespace qiv {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kNoReplaceFlags = 0;
// Names already taken (left over by a crash, or another process saving the
// same file) are skipped; after this many the folder is treated as unusable.
constexpr int kTempNameAttempts = 100;
constexpr char kTempNameSuffix[] = ".qivsave";
// The largest single write, well inside a DWORD.
constexpr size_t kMaxWriteChunk = size_t{1} << 30;
// GetFinalPathNameByHandleA on Windows answers extended-length paths.
constexpr std::string_view kExtendedPrefix = "\\\\?\\";
constexpr std::string_view kExtendedUncPrefix = "\\\\?\\UNC\\";
constexpr std::string_view kUncPrefix = "\\\\";

std::atomic<unsigned> g_tempNameCounter{0};

class FileHandle {
public:
    explicit FileHandle(HANDLE handle) noexcept : m_handle(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { Close(); }

    bool IsValid() const noexcept { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const noexcept { return m_handle; }

    // Closing can report a late write failure, so its answer counts.
    bool Close() noexcept
    {
        HANDLE handle = std::exchange(m_handle, INVALID_HANDLE_VALUE);
        return handle == INVALID_HANDLE_VALUE || CloseHandle(handle) != FALSE;
    }

private:
    HANDLE m_handle;
};

enum class TargetState { Missing, Exists, Unusable };

void StripExtendedPrefix(std::string& path)
{
    if (path.compare(0, kExtendedUncPrefix.size(), kExtendedUncPrefix) == 0)
        path.replace(0, kExtendedUncPrefix.size(), kUncPrefix);
    else if (path.compare(0, kExtendedPrefix.size(), kExtendedPrefix) == 0)
        path.erase(0, kExtendedPrefix.size());
}

bool FinalPathOf(HANDLE file, std::string& finalName)
{
    std::string buffer(MAX_PATH, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        DWORD length = GetFinalPathNameByHandleA(file, &buffer[0], static_cast<DWORD>(buffer.size()),
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return false;
        if (length < buffer.size()) {
            buffer.resize(length);
            StripExtendedPrefix(buffer);
            finalName = std::move(buffer);
            return true;
        }
        buffer.assign(length, '\0');  // too small: length is the size needed, terminator included
    }
    return false;
}

// Finds the file that the save replaces. Opening for writing also makes a
// target that the caller may not write fail here, as writing into it would.
TargetState ResolveTarget(const std::string& fileName, std::string& finalName)
{
    FileHandle probe(
        CreateFileA(fileName.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!probe.IsValid()) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND) return TargetState::Unusable;
        finalName = fileName;
        return TargetState::Missing;
    }
    return FinalPathOf(probe.Get(), finalName) ? TargetState::Exists : TargetState::Unusable;
}

// Creates a new, empty file beside the target under a name nobody holds.
HANDLE CreateTempFileBeside(const std::string& finalName, std::string& tempName)
{
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        tempName = finalName + "." + std::to_string(g_tempNameCounter.fetch_add(1)) + kTempNameSuffix;
        HANDLE file =
            CreateFileA(tempName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    tempName.clear();
    return INVALID_HANDLE_VALUE;
}

bool WriteAll(HANDLE file, std::string_view data)
{
    while (!data.empty()) {
        DWORD chunk = static_cast<DWORD>(data.size() < kMaxWriteChunk ? data.size() : kMaxWriteChunk);
        DWORD written = 0;
        if (!WriteFile(file, data.data(), chunk, &written, nullptr) || written == 0 || written > chunk) return false;
        data.remove_prefix(written);
    }
    return true;
}

bool WriteTempFile(HANDLE handle, std::string_view data)
{
    FileHandle file(handle);
    if (!WriteAll(file.Get(), data)) return false;
    if (!FlushFileBuffers(file.Get())) return false;
    return file.Close();
}

enum class MoveResult { Moved, TargetKept, TargetLost };

MoveResult MoveTempTo(const std::string& tempName, const std::string& finalName)
{
    return MoveFileExA(tempName.c_str(), finalName.c_str(), MOVEFILE_REPLACE_EXISTING) ? MoveResult::Moved
                                                                                        : MoveResult::TargetKept;
}

MoveResult MoveOverTarget(TargetState state, const std::string& tempName, const std::string& finalName)
{
    if (state == TargetState::Missing) return MoveTempTo(tempName, finalName);
    if (ReplaceFileA(finalName.c_str(), tempName.c_str(), nullptr, kNoReplaceFlags, nullptr, nullptr))
        return MoveResult::Moved;
    // Without a backup name, a replacement that could not be renamed can
    // leave the replaced file already gone from its name. The new text is
    // then the only copy of the document there: it is moved into place, or
    // kept where it is.
    if (GetFileAttributesA(finalName.c_str()) != INVALID_FILE_ATTRIBUTES || GetLastError() != ERROR_FILE_NOT_FOUND)
        return MoveResult::TargetKept;
    return MoveTempTo(tempName, finalName) == MoveResult::Moved ? MoveResult::Moved : MoveResult::TargetLost;
}

}  // namespace

bool ReplaceFileContents(const std::string& fileName, std::string_view data)
{
    if (fileName.empty()) return false;

    std::string finalName;
    TargetState state = ResolveTarget(fileName, finalName);
    if (state == TargetState::Unusable) return false;

    std::string tempName;
    HANDLE temp = CreateTempFileBeside(finalName, tempName);
    if (temp == INVALID_HANDLE_VALUE) return false;

    if (!WriteTempFile(temp, data)) {
        DeleteFileA(tempName.c_str());
        return false;
    }
    MoveResult moved = MoveOverTarget(state, tempName, finalName);
    if (moved == MoveResult::TargetKept) DeleteFileA(tempName.c_str());
    return moved == MoveResult::Moved;
}

}  // namespace qiv
