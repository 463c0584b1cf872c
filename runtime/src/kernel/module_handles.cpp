// Module handles and file names.
#include "kernel/kernel_boundary.h"
#include "kernel/module_references.h"
#include "kernel/module_table.h"

#include <standin/kernel_api.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace standin::kernel;

extern "C" {

// Takes no reference, so the handle stays good only while something else keeps the module loaded.
HMODULE GetModuleHandleA(LPCSTR lpModuleName)
{
    return comkit::Boundary(FailingWith<HMODULE>(nullptr), [&]() -> HMODULE {
        ModuleInfo module;
        if (!lpModuleName) return MainProgram().base;
        if (FindModuleByName(lpModuleName, module)) return module.base;
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    });
}

BOOL GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule)
{
    // Cleared before the checks, so a caller that passed a valid pointer finds null there after
    // each failure, an exception included.
    if (phModule) *phModule = nullptr;
    const DWORD pinAndUnchanged = GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    // Pinning changes how long the module stays loaded and the other flag asks for no change, so
    // the two together are refused; either one alone passes.
    if (!phModule || (dwFlags & pinAndUnchanged) == pinAndUnchanged) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return comkit::Boundary(FailingWith<BOOL>(FALSE), [&]() -> BOOL {
        ModuleInfo module;
        bool found = false;
        if (dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
            // With this flag lpModuleName is an address inside the module, not text, and must not
            // be read as a string.
            found = FindModuleContaining(lpModuleName, module);
        } else if (!lpModuleName) {
            module = MainProgram();
            found = module.base != nullptr;
        } else {
            found = FindModuleByName(lpModuleName, module);
        }
        if (!found) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return FALSE;
        }
        // The lookup holds nothing, so the module may be unloaded before the reference is taken;
        // that is answered as not found. The handle is stored only after this step succeeds.
        if (!(dwFlags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) &&
            !ReferenceLoadedModule(module, (dwFlags & GET_MODULE_HANDLE_EX_FLAG_PIN) != 0)) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return FALSE;
        }
        *phModule = module.base;
        return TRUE;
    });
}

}  // extern "C"

namespace {

// The path of a module handle (null: the main program), or false with the
// last error set.
bool PathOfModule(HMODULE hModule, std::string& path)
{
    ModuleInfo module;
    if (!hModule) {
        // An empty path from MainProgram, as when the executable's link cannot be read, still
        // counts as success, so callers must cope with an empty string.
        module = MainProgram();
    } else if (!FindModuleByBase(hModule, module)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return false;
    }
    path = std::move(module.path);
    return true;
}

// Copies a path with its terminator into a caller's buffer of size units;
// a path that does not fit is cut to fit and still terminated, as the
// platform does.
template <typename Unit>
DWORD CopyPathOut(const Unit* path, size_t length, Unit* buffer, DWORD size)
{
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // length leaves out the terminator, so equality is already too long: a path of 4 units with
    // size 4 gets 3 units and the terminator, and 4 is answered. With size 5 it fits and the
    // answer is also 4, so only the last error tells the two apart.
    if (length >= size) {
        std::memcpy(buffer, path, (size - 1) * sizeof(Unit));
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, path, length * sizeof(Unit));
    buffer[length] = 0;
    return static_cast<DWORD>(length);
}

}  // namespace

extern "C" {

DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize)
{
    return comkit::Boundary(FailingWith<DWORD>(0), [&]() -> DWORD {
        std::string path;
        if (!PathOfModule(hModule, path)) return 0;
        // The stored bytes go out without conversion, and nSize counts bytes here; in the wide
        // form it counts WCHAR units.
        return CopyPathOut(path.c_str(), path.size(), lpFilename, nSize);
    });
}

DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize)
{
    return comkit::Boundary(FailingWith<DWORD>(0), [&]() -> DWORD {
        std::string path;
        if (!PathOfModule(hModule, path)) return 0;
        // The first call only measures. MultiByteToWideChar answers 0 both for failure and for a
        // zero-length input, so an empty path is kept away from it. As the byte count is explicit,
        // length includes no terminator.
        const int length = path.empty() ? 0
                                        : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                                                              static_cast<int>(path.size()), nullptr, 0);
        // A path that is not valid UTF-8 is refused rather than returned with replaced characters,
        // which would name another file.
        if (length <= 0 && !path.empty()) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
        std::vector<WCHAR> wide(static_cast<size_t>(length) + 1);
        if (length > 0)
            MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), wide.data(),
                                length);
        return CopyPathOut(wide.data(), static_cast<size_t>(length), lpFilename, nSize);
    });
}

}  // extern "C"
