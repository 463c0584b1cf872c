// Only the platform's file functions are used here, so the same code serves
// the Windows build and the Linux stand-in.
#include "object/save_target.h"

#include <string_view>

namespace qiv {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A target that another save renames a new file over, between opening it
// and asking for its final name, is opened again; after this many rounds
// the name is given up.
constexpr int kOpenRounds = 16;
// GetFinalPathNameByHandleA on Windows answers extended-length paths.
constexpr std::string_view kExtendedPrefix = "\\\\?\\";
constexpr std::string_view kExtendedUncPrefix = "\\\\?\\UNC\\";
constexpr std::string_view kUncPrefix = "\\\\";

void StripExtendedPrefix(std::string& path)
{
    if (path.compare(0, kExtendedUncPrefix.size(), kExtendedUncPrefix) == 0)
        path.replace(0, kExtendedUncPrefix.size(), kUncPrefix);
    else if (path.compare(0, kExtendedPrefix.size(), kExtendedPrefix) == 0) path.erase(0, kExtendedPrefix.size());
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

HANDLE OpenExisting(const std::string& fileName, DWORD access)
{
    return CreateFileA(fileName.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool IsLink(const std::string& fileName)
{
    DWORD attributes = GetFileAttributesA(fileName.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The folder a name is in is there, and is a folder.
bool FolderExists(const std::string& fileName)
{
    std::string folder;
    std::string leaf;
    if (!SplitFileName(fileName, folder, leaf)) return false;
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

SaveTarget Unusable()
{
    SaveTarget target;
    target.kind = SaveTargetKind::Unusable;
    return target;
}

}  // namespace

// Opening for writing also makes a target that the caller may not write
// fail here, as writing into it would.
SaveTarget FindSaveTarget(const std::string& fileName)
{
    for (int round = 0; round < kOpenRounds; ++round) {
        SaveTarget target;
        target.file = FileHandle(OpenExisting(fileName, GENERIC_READ | GENERIC_WRITE));
        if (!target.file.IsValid()) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND) {
                target.kind = IsLink(fileName) ? SaveTargetKind::DanglingLink : SaveTargetKind::Missing;
                target.finalName = fileName;
                // Only writing through the link makes its target and keeps it.
                target.writeInPlace = target.kind == SaveTargetKind::DanglingLink;
                return target;
            }
            // While another save's replace has the file away from its name,
            // the platform can answer that the path is missing: the file is
            // opened again as long as its folder is there.
            if (error == ERROR_PATH_NOT_FOUND && FolderExists(fileName)) continue;
            if (error != ERROR_ACCESS_DENIED) return Unusable();
            // A file its owner may write but not read gives a new file no
            // template: it is written in place.
            target.file = FileHandle(OpenExisting(fileName, GENERIC_WRITE));
            if (!target.file.IsValid()) return Unusable();
            target.writeInPlace = true;
        }
        BY_HANDLE_FILE_INFORMATION info;
        if (!IsRegularFile(target.file.Get(), info)) return Unusable();
        target.kind = SaveTargetKind::RegularFile;
        // Its other names would keep the old document.
        if (info.nNumberOfLinks > 1) target.writeInPlace = true;
        if (!IsLink(fileName)) {
            target.finalName = fileName;
            return target;
        }
        if (FinalPathOf(target.file.Get(), target.finalName)) return target;
        if (GetLastError() != ERROR_FILE_NOT_FOUND) return Unusable();
        // The open file lost its name to another save's new file: again.
    }
    return Unusable();
}

bool SplitFileName(const std::string& fileName, std::string& folder, std::string& leaf)
{
    std::string full(MAX_PATH, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        LPSTR leafStart = nullptr;
        DWORD length = GetFullPathNameA(fileName.c_str(), static_cast<DWORD>(full.size()), &full[0], &leafStart);
        if (length == 0) return false;
        if (length < full.size()) {
            if (!leafStart || !*leafStart) return false;
            const size_t split = static_cast<size_t>(leafStart - full.data());
            folder.assign(full, 0, split);
            leaf.assign(full, split, length - split);
            return true;
        }
        full.assign(length, '\0');  // too small: length is the size needed, terminator included
    }
    return false;
}

}  // namespace qiv
