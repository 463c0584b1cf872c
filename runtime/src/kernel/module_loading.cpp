// Loading modules and finding their exports.
#include "kernel/kernel_boundary.h"
#include "kernel/module_references.h"
#include "kernel/module_table.h"

#include <standin/kernel_api.h>

#include <dlfcn.h>

using namespace standin::kernel;

namespace {

// Names below this value are ordinals, which shared objects do not have.
const uintptr_t kFirstNameAddress = 0x10000;

}  // namespace

extern "C" {

HMODULE LoadLibraryA(LPCSTR lpLibFileName)
{
    if (!lpLibFileName || !*lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return comkit::Boundary(FailingWith<HMODULE>(nullptr), [&] {
        HMODULE module = LoadModule(lpLibFileName);
        if (!module) SetLastError(ERROR_MOD_NOT_FOUND);
        return module;
    });
}

BOOL FreeLibrary(HMODULE hLibModule)
{
    return comkit::Boundary(FailingWith<BOOL>(FALSE), [&]() -> BOOL {
        if (ReleaseModuleReference(hLibModule)) return TRUE;
        // A loaded module that holds no reference of ours stays loaded.
        ModuleInfo module;
        if (hLibModule && FindModuleByBase(hLibModule, module)) return TRUE;
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    });
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName)
{
    return comkit::Boundary(FailingWith<FARPROC>(nullptr), [&]() -> FARPROC {
        ModuleInfo module;
        if (!(hModule ? FindModuleByBase(hModule, module) : (module = MainProgram(), module.base != nullptr))) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        if (reinterpret_cast<uintptr_t>(lpProcName) < kFirstNameAddress) {
            SetLastError(ERROR_PROC_NOT_FOUND);
            return nullptr;
        }
        void* handle =
            module.mainProgram ? ::dlopen(nullptr, RTLD_NOW) : ::dlopen(module.path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        void* symbol = handle ? ::dlsym(handle, lpProcName) : nullptr;
        if (handle) ::dlclose(handle);
        // dlsym also searches the module's dependencies; only the module's
        // own exports count, as on the platform.
        ModuleInfo owner;
        if (!symbol || !FindModuleContaining(symbol, owner) || owner.base != module.base) {
            SetLastError(ERROR_PROC_NOT_FOUND);
            return nullptr;
        }
        return reinterpret_cast<FARPROC>(symbol);
    });
}

}  // extern "C"
