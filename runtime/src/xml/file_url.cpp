#include "xml/file_url.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "xml/ansi_code_page.h"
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
    // The stand-in's file functions take ANSI names byte for byte, so a file
    // that the helper object wrote is found under its ANSI name; names from
    // elsewhere on Linux are UTF-8.
    std::string ansi;
    const AnsiCodePage& codePage = AnsiCodePage::Process();
    bool representable = true;
    for (OLECHAR ch : path) {
        int byte = codePage.ToByte(ch);
        if (byte < 0) {
            representable = false;
            break;
        }
        ansi += static_cast<char>(byte);
    }
    std::string utf8;
    AppendUtf16AsUtf8(utf8, path.data(), path.size());
    if (representable && ansi != utf8) {
        if (std::FILE* file = std::fopen(ansi.c_str(), "rb")) return file;
        if (errno != ENOENT) return nullptr;
    }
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
    std::string name;
    AppendUtf16AsUtf8(name, path.data(), path.size());
    StandinReachStep(STANDIN_STEP_XML_FILE_READ, name.c_str());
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
