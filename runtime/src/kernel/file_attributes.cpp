// File attributes, from the file's type and mode.
#include "kernel/file_attributes.h"

#include "kernel/file_errors.h"
#include "kernel/file_names.h"

#include <cerrno>

using namespace standin::kernel;

namespace standin::kernel {
namespace {

constexpr long long kTicksPerSecond = 10000000;
constexpr long long kNanosecondsPerTick = 100;
constexpr long long kSecondsFrom1601To1970 = 11644473600ll;

}  // namespace

DWORD AttributesFromMode(mode_t mode)
{
    DWORD attributes = 0;
    if (S_ISDIR(mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    else if (!S_ISREG(mode)) attributes |= FILE_ATTRIBUTE_DEVICE;
    if (!(mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

FILETIME FileTimeFrom(const timespec& time)
{
    const long long seconds = static_cast<long long>(time.tv_sec) + kSecondsFrom1601To1970;
    const ULONGLONG ticks =
        seconds < 0 ? 0 : static_cast<ULONGLONG>(seconds * kTicksPerSecond + time.tv_nsec / kNanosecondsPerTick);
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace standin::kernel

extern "C" DWORD GetFileAttributesA(LPCSTR lpFileName)
{
    // The name as Linux keeps it; the rest of the call works on that.
    const HostPath path(lpFileName);
    if (!path.Valid()) {
        SetLastError(path.Error());
        return INVALID_FILE_ATTRIBUTES;
    }
    lpFileName = path.Get();
    if (!lpFileName || !*lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    struct stat info;
    if (::lstat(lpFileName, &info) != 0) {
        SetLastError(FileErrorFromErrno(errno, lpFileName));
        return INVALID_FILE_ATTRIBUTES;
    }
    if (!S_ISLNK(info.st_mode)) return AttributesFromMode(info.st_mode);
    // A link is a reparse point with its target's attributes; a link that
    // leads nowhere is one with none.
    struct stat target;
    if (::stat(lpFileName, &target) != 0) return FILE_ATTRIBUTE_REPARSE_POINT;
    DWORD attributes = AttributesFromMode(target.st_mode) & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL);
    return attributes | FILE_ATTRIBUTE_REPARSE_POINT;
}
