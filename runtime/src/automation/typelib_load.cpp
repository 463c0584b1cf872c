// LoadTypeLib: finding and reading a type-library file.
//
// A name with a folder separator ('/' or '\') is opened as given. A bare
// name is looked for in, first existing regular file winning:
//   1. the current folder,
//   2. the folder of the running executable (/proc/self/exe),
//   3. each folder on PATH, in order (an empty entry is the current folder).
// The first file found is the answer even when it does not load; the search
// does not go on past a corrupt file. Unlike the platform, a successful
// load does not register the library: the registry changes only when
// someone registers on purpose. LoadTypeLibEx loads the same way; the
// stand-in's modules carry no type library inside, so a module's own path
// (which the platform would look into) answers TYPE_E_CANTLOADLIBRARY.
#include <comkit/early_return.h>
#include <comkit/error_boundary.h>
#include <comkit/kernel_handles.h>
#include <standin/automation_api.h>
#include <standin/kernel_api.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "automation/typelib_format.h"
#include "automation/typelib_load.h"
#include "automation/typelib_object.h"
#include "automation/typelib_reader.h"

namespace standin::typelib {
namespace {

bool IsRegularFile(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string ExecutableFolder()
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0) return std::string();
    std::string path(buffer, size_t(length));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + '/' + name;
}

// The file a bare name stands for, or empty when there is none.
std::string SearchBareName(const std::string& name)
{
    if (IsRegularFile(name)) return name;
    const std::string exeFolder = ExecutableFolder();
    if (!exeFolder.empty() && IsRegularFile(JoinPath(exeFolder, name))) return JoinPath(exeFolder, name);
    const char* path = std::getenv("PATH");
    if (!path) return std::string();
    const std::string folders(path);
    size_t start = 0;
    for (;;) {
        const size_t end = folders.find(':', start);
        const std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = JoinPath(folder, name);
        if (IsRegularFile(candidate)) return candidate;
        if (end == std::string::npos) return std::string();
        start = end + 1;
    }
}

// Whether the file starts with the type-library signature. Anything else
// (a module, say) is refused without being read in full.
bool StartsLikeATypeLibrary(const std::string& path)
{
    const comkit::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return false;
    uint8_t signature[sizeof(uint32_t)] = {};
    ssize_t got;
    do {
        got = ::pread(fd.Get(), signature, sizeof(signature), 0);
    } while (got < 0 && errno == EINTR);
    const uint32_t magic = uint32_t(signature[0]) | uint32_t(signature[1]) << 8 | uint32_t(signature[2]) << 16 |
                           uint32_t(signature[3]) << 24;
    return got == ssize_t(sizeof(signature)) && magic == format::kMagic;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    const comkit::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return false;
    struct stat info;
    bool ok = ::fstat(fd.Get(), &info) == 0 && S_ISREG(info.st_mode);
    if (ok) {
        bytes.clear();
        bytes.reserve(size_t(info.st_size));
        uint8_t chunk[65536];
        for (;;) {
            const ssize_t got = ::read(fd.Get(), chunk, sizeof(chunk));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) ok = false;
            if (got <= 0) break;
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
    }
    return ok;
}

bool ToUtf8(LPCOLESTR text, std::string& out)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return false;
    std::vector<char> buffer(static_cast<size_t>(length));
    if (WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer.data(), length, nullptr, nullptr) != length) return false;
    out.assign(buffer.data());
    return true;
}

}  // namespace

HRESULT LoadTypeLibFromPath(const std::string& name, ITypeLib** library) noexcept
{
    *library = nullptr;
    return comkit::CallNoThrow([&] {
        if (name.empty()) return TYPE_E_CANTLOADLIBRARY;
        const bool bare = name.find_first_of("/\\") == std::string::npos;
        const std::string path = bare ? SearchBareName(name) : name;
        std::vector<uint8_t> bytes;
        if (path.empty() || !StartsLikeATypeLibrary(path) || !ReadWholeFile(path, bytes)) return TYPE_E_CANTLOADLIBRARY;
        std::shared_ptr<const TypeLibModel> model;
        RETURN_IF_FAILED(ReadTypeLib(std::move(bytes), model));
        return TypeLibObject::Create(std::move(model), library);
    });
}

}  // namespace standin::typelib

extern "C" HRESULT LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib)
{
    if (!szFile || !pptlib) return E_INVALIDARG;
    *pptlib = nullptr;
    return comkit::CallNoThrow([&] {
        std::string path;
        if (!standin::typelib::ToUtf8(szFile, path)) return TYPE_E_CANTLOADLIBRARY;
        return standin::typelib::LoadTypeLibFromPath(path, pptlib);
    });
}

extern "C" HRESULT LoadTypeLibEx(LPCOLESTR szFile, REGKIND regkind, ITypeLib** pptlib)
{
    if (!szFile || !pptlib) return E_INVALIDARG;
    *pptlib = nullptr;
    switch (regkind) {
    case REGKIND_DEFAULT:
    case REGKIND_NONE: return LoadTypeLib(szFile, pptlib);
    case REGKIND_REGISTER: return E_NOTIMPL;
    default: return E_INVALIDARG;
    }
}
