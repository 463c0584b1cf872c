#include "platform/module_files.h"

#include <algorithm>
#include <utility>

namespace qiv {
namespace {

// Most paths are shorter than this: the first buffer's size.
constexpr size_t kUsualLongestPath = 260;

constexpr WCHAR kTypeLibraryExtension[] = {'.', 't', 'l', 'b', 0};
constexpr WCHAR kFolderSeparators[] = {'\\', '/', 0};

}  // namespace

HMODULE ThisModule() noexcept
{
    HMODULE module = nullptr;
    const DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (!GetModuleHandleExA(flags, reinterpret_cast<LPCSTR>(&ThisModule), &module)) return nullptr;
    return module;
}

bool ModuleFilePath(HMODULE module, size_t maxLength, WidePath& path)
{
    if (!module) return false;
    // A path that fills the buffer was cut short: the buffer grows, up to
    // one unit more than the longest path taken.
    WidePath buffer(std::min(maxLength, kUsualLongestPath) + 1, WCHAR(0));
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, &buffer[0], static_cast<DWORD>(buffer.size()));
        if (length == 0) return false;
        if (length < buffer.size()) {
            buffer.resize(length);
            path = std::move(buffer);
            return true;
        }
        if (buffer.size() > maxLength) return false;
        buffer.assign(std::min(maxLength, 2 * buffer.size()) + 1, WCHAR(0));
    }
}

WidePath TypeLibraryPathBeside(const WidePath& modulePath)
{
    const size_t nameStart = modulePath.find_last_of(kFolderSeparators);
    const size_t dot = modulePath.rfind(WCHAR('.'));
    const bool hasExtension = dot != WidePath::npos && (nameStart == WidePath::npos || dot > nameStart);
    return (hasExtension ? modulePath.substr(0, dot) : modulePath) + kTypeLibraryExtension;
}

}  // namespace qiv
