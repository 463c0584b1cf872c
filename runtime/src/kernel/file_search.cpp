// Listing a folder: FindFirstFileA, FindNextFileA, FindClose. The pattern's
// last component may hold the platform's wildcards "*" (any run) and "?"
// (any one character); everything else matches only itself, byte for byte.
#include "kernel/file_attributes.h"
#include "kernel/file_errors.h"
#include "kernel/kernel_boundary.h"

#include <comkit/handle.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

using namespace standin::kernel;

namespace {

// Runs wildcard searches over one folder, each held behind a HANDLE that is a pointer to its own
// heap object. Starting a search splits the name into folder and pattern, opens the folder and
// delivers the first match; later calls resume from the position the directory stream keeps. A
// shared, mutex-guarded set records the live searches, and a HANDLE is looked up there before it
// is followed. Closing takes it out of the set, then frees the object and its stream.
struct DirectoryTraits : comkit::NullIsInvalid<DIR*> {
    static void Close(Type folder) noexcept { ::closedir(folder); }
};
using Directory = comkit::Handle<DirectoryTraits>;

struct FindObject {
    Directory folder;
    std::string folderPath;  // ends with "/"
    std::string pattern;
};

struct FindTable {
    std::mutex mutex;
    std::unordered_set<FindObject*> live;
};

FindTable& Finds()
{
    static FindTable* table = new FindTable;  // handles may be closed during exit
    return *table;
}

// Compares the pointer's value only and never dereferences it, so a closed or foreign HANDLE can
// be passed in.
bool IsLive(FindObject* find)
{
    FindTable& table = Finds();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.live.count(find) != 0;
}

// Backtracks to the latest star only, without recursion. For "a*c" against "abcbc", the star first
// takes "b" and "c" matches, but name is left over, so the star grows to "bcb" and the final "c"
// matches.
bool Matches(const char* pattern, const char* name)
{
    // The last "*" seen and where the name stood then: on a mismatch the
    // star takes one more character.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || *pattern == *name) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // The name is used up, so only trailing stars, which can match nothing, may remain in the
    // pattern.
    return *pattern == '\0';
}

bool Describe(const FindObject& find, const char* name, WIN32_FIND_DATAA& data)
{
    const size_t length = std::strlen(name);
    if (length + 1 > sizeof data.cFileName) return false;  // no room for the name: passed over
    std::string path = find.folderPath + name;
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) return false;  // gone since it was listed
    // Cleared only once the entry is known to be usable, so a skipped entry leaves the caller's
    // data untouched.
    std::memset(&data, 0, sizeof data);
    data.dwFileAttributes = AttributesFromMode(info.st_mode);
    if (S_ISLNK(info.st_mode)) {
        struct stat target;
        // A link reports its target's attributes beside its own mark, so a link to a folder also
        // shows as a folder. A dangling link keeps the mark alone. Size and times stay those of
        // the link itself.
        data.dwFileAttributes = FILE_ATTRIBUTE_REPARSE_POINT;
        if (::stat(path.c_str(), &target) == 0)
            data.dwFileAttributes |= AttributesFromMode(target.st_mode) & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL);
    }
    const auto size = static_cast<ULONGLONG>(info.st_size);
    data.ftCreationTime = FileTimeFrom(info.st_ctim);
    data.ftLastAccessTime = FileTimeFrom(info.st_atim);
    data.ftLastWriteTime = FileTimeFrom(info.st_mtim);
    // A size of 5368709120 bytes (5 GiB) gives 1 here and 1073741824 in the low half.
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size);
    std::memcpy(data.cFileName, name, length + 1);
    return true;
}

// The next entry that matches, described into data.
bool Next(FindObject& find, WIN32_FIND_DATAA& data)
{
    for (;;) {
        // readdir answers null both at the end and on an error, and only an error sets errno, so a
        // value left by an earlier call must be cleared each round.
        errno = 0;
        const dirent* entry = ::readdir(find.folder.Get());
        if (!entry) {
            SetLastError(errno == 0 ? ERROR_NO_MORE_FILES : FileErrorFromErrno(errno, nullptr));
            return false;
        }
        if (Matches(find.pattern.c_str(), entry->d_name) && Describe(find, entry->d_name, data)) return true;
    }
}

}  // namespace

extern "C" {

HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData)
{
    if (!lpFileName || !*lpFileName || !lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    return comkit::Boundary(FailingWith<HANDLE>(INVALID_HANDLE_VALUE), [&]() -> HANDLE {
        auto find = std::make_unique<FindObject>();
        std::string text = lpFileName;
        size_t slash = text.rfind('/');
        find->folderPath = slash == std::string::npos ? "./" : text.substr(0, slash + 1);
        find->pattern = slash == std::string::npos ? text : text.substr(slash + 1);
        if (find->pattern.empty()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        find->folder.Reset(::opendir(find->folderPath.c_str()));
        if (!find->folder) {
            SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                             : FileErrorFromErrno(errno, nullptr));
            return INVALID_HANDLE_VALUE;
        }
        if (!Next(*find, *lpFindFileData)) {
            // Running out of entries before the first match means nothing was found, which callers
            // can tell from a listing that has ended.
            if (GetLastError() == ERROR_NO_MORE_FILES) SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        FindTable& table = Finds();
        std::lock_guard<std::mutex> lock(table.mutex);
        // Inserted before release, so if the insertion throws, the unique_ptr still frees the
        // search.
        table.live.insert(find.get());
        return find.release();
    });
}

BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData)
{
    auto* find = static_cast<FindObject*>(hFindFile);
    if (!IsLive(find)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return comkit::Boundary(FailingWith<BOOL>(FALSE), [&] { return Next(*find, *lpFindFileData) ? TRUE : FALSE; });
}

BOOL FindClose(HANDLE hFindFile)
{
    auto* find = static_cast<FindObject*>(hFindFile);
    {
        FindTable& table = Finds();
        std::lock_guard<std::mutex> lock(table.mutex);
        // Erasing under the lock is both check and claim: of two closes of one handle, only the
        // first goes on to delete.
        if (!table.live.erase(find)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    delete find;
    return TRUE;
}

}  // extern "C"
