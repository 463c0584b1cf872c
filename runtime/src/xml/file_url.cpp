#include "xml/file_url.h"

#include <comkit/ascii_case.h>
#include <comkit/kernel_handles.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "xml/utf_conversion.h"
#include "xml/xml_statuses.h"

namespace standin::xml {
namespace {

constexpr const char kFileScheme[] = "file://";
constexpr size_t kFileSchemeLength = sizeof(kFileScheme) - 1;
constexpr size_t kReadChunk = size_t(1) << 20;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileOwner = std::unique_ptr<std::FILE, FileCloser>;

#ifndef _WIN32
// Never waits: a FIFO or a device opens at once, and is then refused as
// not a regular file before anything is read.
std::FILE* OpenReadOnly(const char* name)
{
    comkit::FileDescriptor fd(::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) return nullptr;
    std::FILE* file = ::fdopen(fd.Get(), "rb");
    // The stream owns the descriptor from here on.
    if (file) fd.Detach();
    return file;
}
#endif

std::FILE* OpenForReading(const XmlString& path)
{
#ifdef _WIN32
    return _wfopen(path.c_str(), L"rb");
#else
    // Linux keeps names as UTF-8, and the stand-in's file functions keep an
    // ANSI name so too: a document saved under a name is found under it. A
    // lone surrogate, which UTF-8 cannot spell, names no file.
    for (size_t i = 0; i < path.size(); ++i) {
        if (IsHighSurrogate(path[i]) && i + 1 < path.size() && IsLowSurrogate(path[i + 1])) {
            ++i;
        } else if (IsHighSurrogate(path[i]) || IsLowSurrogate(path[i])) {
            errno = EILSEQ;
            return nullptr;
        }
    }
    std::string utf8;
    AppendUtf16AsUtf8(utf8, path.data(), path.size());
    return OpenReadOnly(utf8.c_str());
#endif
}

HRESULT StatusOfErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case EISDIR: return kStatusResourceNotFound;
    case EACCES: return E_ACCESSDENIED;
    case EILSEQ: return kStatusInvalidName;
    default: return kStatusReadFault;
    }
}

std::string Describe(const char* what, int error, const XmlString& path)
{
    std::string text = what;
    text += " \"";
    AppendUtf16AsUtf8(text, path.data(), path.size());
    text += "\": ";
    text += std::strerror(error);
    return text;
}

// The size of a regular file; false for anything else (a device, a FIFO,
// a folder), which has no end to read to.
bool RegularFileSize(std::FILE* file, std::uint64_t& size)
{
#ifdef _WIN32
    struct _stat64 info;
    if (_fstat64(_fileno(file), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) return false;
#else
    struct stat info;
    if (::fstat(::fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return false;
#endif
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

}  // namespace

HRESULT PathOfFileUrl(const XmlString& url, XmlString& path)
{
    if (url.size() < kFileSchemeLength) return kStatusUnknownProtocol;
    for (size_t i = 0; i < kFileSchemeLength; ++i) {
        if (comkit::FoldAsciiCase(url[i]) != static_cast<OLECHAR>(kFileScheme[i])) return kStatusUnknownProtocol;
    }
    path = url.substr(kFileSchemeLength);
    return S_OK;
}

HRESULT ReadWholeFile(const XmlString& path, LargeBlock& bytes, size_t& size, std::string& reason)
{
    size = 0;
    errno = 0;
    FileOwner file(OpenForReading(path));
    if (!file) {
        int error = errno;
        reason = Describe("cannot open", error, path);
        return StatusOfErrno(error);
    }
    std::uint64_t remaining = 0;
    if (!RegularFileSize(file.get(), remaining)) {
        reason = "cannot read \"";
        AppendUtf16AsUtf8(reason, path.data(), path.size());
        reason += "\": not a regular file";
        return kStatusResourceNotFound;
    }
    std::string name;
    AppendUtf16AsUtf8(name, path.data(), path.size());
    StandinReachStep(STANDIN_STEP_XML_FILE_READ, name.c_str());
    // No more than the file held when it was opened: what a writer appends
    // meanwhile is not followed.
    if (remaining > SIZE_MAX) throw std::bad_alloc();
    bytes = LargeBlock(static_cast<size_t>(remaining));
    while (size < bytes.Size()) {
        const size_t want = std::min(bytes.Size() - size, kReadChunk);
        const size_t read = std::fread(bytes.Data() + size, 1, want, file.get());
        size += read;
        if (read == want) continue;
        if (std::ferror(file.get())) {
            int error = errno;
            reason = Describe("cannot read", error, path);
            return StatusOfErrno(error);
        }
        break;  // the file was cut short meanwhile
    }
    return S_OK;
}

}  // namespace standin::xml
