// Module handles and file names.
#include "kernel/module_references.h"
#include "kernel/module_table.h"

#include <standin/kernel_api.h>

#include <cstring>
#include <new>

using namespace standin::kernel;

extern "C" {

HMODULE GetModuleHandleA(LPCSTR lpModuleName)
{
    try {
        ModuleInfo module;
        if (!lpModuleName) return MainProgram().base;
        if (FindModuleByName(lpModuleName, module)) return module.base;
        SetLastError(ERROR_MOD_NOT_FOUND);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return nullptr;
}

BOOL GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule)
{
    if (phModule) *phModule = nullptr;
    const DWORD pinAndUnchanged = GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (!phModule || (dwFlags & pinAndUnchanged) == pinAndUnchanged) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    try {
        ModuleInfo module;
        bool found = false;
        if (dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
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
        if (!(dwFlags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) &&
            !ReferenceLoadedModule(module, (dwFlags & GET_MODULE_HANDLE_EX_FLAG_PIN) != 0)) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return FALSE;
        }
        *phModule = module.base;
        return TRUE;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize)
{
    try {
        ModuleInfo module;
        if (!hModule) {
            module = MainProgram();
        } else if (!FindModuleByBase(hModule, module)) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        if (!lpFilename || nSize == 0) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        const std::string& path = module.path;
        if (path.size() >= nSize) {
            // Cut to fit and still terminated, as the platform does.
            std::memcpy(lpFilename, path.data(), nSize - 1);
            lpFilename[nSize - 1] = '\0';
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return nSize;
        }
        std::memcpy(lpFilename, path.c_str(), path.size() + 1);
        return static_cast<DWORD>(path.size());
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

}  // extern "C"
