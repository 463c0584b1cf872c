#include "xml/file_url.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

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
    return std::fopen(utf8.c_str(), "rb");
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

}  // namespace

HRESULT PathOfFileUrl(const XmlString& url, XmlString& path)
{
    if (url.size() < kFileSchemeLength) return kStatusUnknownProtocol;
    for (size_t i = 0; i < kFileSchemeLength; ++i) {
        OLECHAR ch = url[i];
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<OLECHAR>(ch - 'A' + 'a');
        if (ch != static_cast<OLECHAR>(kFileScheme[i])) return kStatusUnknownProtocol;
    }
    path = url.substr(kFileSchemeLength);
    return S_OK;
}

HRESULT ReadWholeFile(const XmlString& path, std::string& bytes, std::string& reason)
{
    errno = 0;
    FileOwner file(OpenForReading(path));
    if (!file) {
        int error = errno;
        reason = Describe("cannot open", error, path);
        return StatusOfErrno(error);
    }
    for (;;) {
        size_t start = bytes.size();
        bytes.resize(start + kReadChunk);
        size_t read = std::fread(&bytes[start], 1, kReadChunk, file.get());
        bytes.resize(start + read);
        if (read == kReadChunk) continue;
        if (std::ferror(file.get())) {
            int error = errno;
            reason = Describe("cannot read", error, path);
            return StatusOfErrno(error);
        }
        return S_OK;
    }
}

}  // namespace standin::xml
