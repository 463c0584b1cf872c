// File names: full paths, the path of an open file, temporary file names,
// and the conversion of names between the ANSI code page and the UTF-8 that
// Linux keeps them in. Names use "/" only; back-slashes are ordinary
// characters here.
#include "kernel/file_names.h"

#include "kernel/file_errors.h"
#include "kernel/file_handle.h"
#include "kernel/kernel_boundary.h"

#include <standin/kernel_api.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace standin::kernel;

namespace {

bool IsAscii(const char* text) noexcept
{
    for (; *text; ++text) {
        if (static_cast<unsigned char>(*text) >= 0x80) return false;
    }
    return true;
}

// Text in one encoding through UTF-16 into another; false when the text is
// not valid in the first or the second cannot hold it.
bool Recode(const std::string& text, UINT from, UINT to, std::string& out)
{
    out.clear();
    if (text.empty()) return true;
    if (text.size() > static_cast<size_t>(INT_MAX)) return false;
    const int length = static_cast<int>(text.size());
    const int wideLength = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (wideLength <= 0) return false;
    std::u16string wide(static_cast<size_t>(wideLength), u'\0');
    auto* units = reinterpret_cast<WCHAR*>(&wide[0]);
    if (MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text.data(), length, units, wideLength) != wideLength)
        return false;
    const DWORD strict = to == CP_UTF8 ? WC_ERR_INVALID_CHARS : 0;
    const int outLength = WideCharToMultiByte(to, strict, units, wideLength, nullptr, 0, nullptr, nullptr);
    if (outLength <= 0) return false;
    out.assign(static_cast<size_t>(outLength), '\0');
    return WideCharToMultiByte(to, strict, units, wideLength, &out[0], outLength, nullptr, nullptr) == outLength;
}

const size_t kTempPrefixLength = 3;
const UINT kTempUniqueMask = 0xFFFF;  // the platform uses 16 bits of it

DWORD FailWith(DWORD error)
{
    SetLastError(error);
    return 0;
}

// "." and ".." and repeated slashes resolved by the text alone, as the
// platform does: links are not followed and nothing need exist.
std::string NormalizedAbsolute(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string normalized;
    for (const std::string& part : parts) normalized += "/" + part;
    if (normalized.empty() || path.back() == '/') normalized += "/";
    return normalized;
}

// Copies text with its terminator when it fits; otherwise answers the size
// needed, terminator included, and leaves the buffer alone.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size)
{
    if (!buffer || text.size() + 1 > size) return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

std::string TempName(const std::string& folder, const std::string& prefix, UINT unique)
{
    char tail[16];
    std::snprintf(tail, sizeof tail, "%X.tmp", unique);
    std::string name = folder;
    if (name.empty() || name.back() != '/') name += "/";
    return name + prefix + tail;
}

UINT NextTempUnique()
{
    static std::atomic<UINT> next{static_cast<UINT>(::getpid()) * 0x9E37u ^ static_cast<UINT>(std::time(nullptr))};
    for (;;) {
        UINT unique = next.fetch_add(1) & kTempUniqueMask;
        if (unique != 0) return unique;  // 0 means "pick one" to callers
    }
}

}  // namespace

namespace standin::kernel {

HostPath::HostPath(const char* ansiName) noexcept
{
    if (!ansiName || IsAscii(ansiName)) {
        m_path = ansiName;
        return;
    }
    m_error = comkit::Boundary(kFailureCode, [&]() -> DWORD {
        return Recode(ansiName, CP_ACP, CP_UTF8, m_converted) ? 0 : ERROR_INVALID_NAME;
    });
    if (m_error == 0) m_path = m_converted.c_str();
}

bool AnsiNameOf(const std::string& path, std::string& name)
{
    if (IsAscii(path.c_str())) {
        name = path;
        return true;
    }
    // Exact only when the name converts back to the same path: a character
    // the code page lacks became its default character.
    std::string back;
    if (!Recode(path, CP_UTF8, CP_ACP, name) || !Recode(name, CP_ACP, CP_UTF8, back) || back != path) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return false;
    }
    return true;
}

}  // namespace standin::kernel

extern "C" {

DWORD GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart)
{
    if (lpFilePart) *lpFilePart = nullptr;
    if (!lpFileName || !*lpFileName) return FailWith(ERROR_INVALID_PARAMETER);
    return comkit::Boundary(FailingWith<DWORD>(0), [&]() -> DWORD {
        std::string path = lpFileName;
        if (path[0] != '/') {
            char folder[PATH_MAX];
            if (!::getcwd(folder, sizeof folder)) return FailWith(FileErrorFromErrno(errno, nullptr));
            std::string ansiFolder;
            if (!AnsiNameOf(folder, ansiFolder)) return 0;
            path = ansiFolder + "/" + path;
        }
        std::string full = NormalizedAbsolute(path);
        DWORD result = CopyOut(full, lpBuffer, nBufferLength);
        if (result == full.size() && lpFilePart && full.back() != '/') {
            *lpFilePart = lpBuffer + full.rfind('/') + 1;
        }
        return result;
    });
}

// The path carries no volume prefix whatever the flags ask for: Linux paths
// have none.
DWORD GetFinalPathNameByHandleA(HANDLE hFile, LPSTR lpszFilePath, DWORD cchFilePath, DWORD)
{
    int fd;
    if (!FileDescriptorOf(hFile, fd)) return FailWith(ERROR_INVALID_HANDLE);
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char resolved[PATH_MAX];
    // A file deleted while open has no path left.
    if (!::realpath(link, resolved)) return FailWith(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    return comkit::Boundary(FailingWith<DWORD>(0), [&]() -> DWORD {
        std::string name;
        if (!AnsiNameOf(resolved, name)) return 0;
        return CopyOut(name, lpszFilePath, cchFilePath);
    });
}

UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName)
{
    if (!lpPathName || !lpTempFileName) return FailWith(ERROR_INVALID_PARAMETER);
    return comkit::Boundary(FailingWith<UINT>(0), [&]() -> UINT {
        std::string prefix = lpPrefixString ? std::string(lpPrefixString).substr(0, kTempPrefixLength) : "";
        // The caller's buffer holds MAX_PATH characters.
        auto deliver = [&](const std::string& name, UINT unique) -> UINT {
            if (name.size() + 1 > MAX_PATH) return FailWith(ERROR_INSUFFICIENT_BUFFER);
            std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
            return unique;
        };

        if (uUnique != 0) {
            UINT unique = uUnique & kTempUniqueMask;
            return deliver(TempName(lpPathName, prefix, unique), unique);
        }
        for (UINT attempt = 0; attempt < kTempUniqueMask; ++attempt) {
            UINT unique = NextTempUnique();
            std::string name = TempName(lpPathName, prefix, unique);
            if (name.size() + 1 > MAX_PATH) return FailWith(ERROR_INSUFFICIENT_BUFFER);
            const HostPath path(name.c_str());
            if (!path.Valid()) return FailWith(path.Error());
            int fd = ::open(path.Get(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                ::close(fd);
                return deliver(name, unique);
            }
            if (errno != EEXIST && errno != EINTR) return FailWith(FileErrorFromErrno(errno, path.Get()));
        }
        return FailWith(ERROR_FILE_EXISTS);
    });
}

}  // extern "C"
