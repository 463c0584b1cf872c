/*
 * Counts the dlopen references that the module services take, keyed by module base address, so
 * that a release closes only what was recorded here. LoadModule and ReferenceLoadedModule get a
 * handle from dlopen and pass it to Hold, which records it. A mutex guards the shared table;
 * dlopen and dlclose run outside it.
 */
#include "kernel/module_references.h"

#include <dlfcn.h>
#include <link.h>
#include <map>
#include <mutex>

namespace standin::kernel {
namespace {

struct HeldReferences {
    void* handle = nullptr;  // what dlopen answered; the same for each reference
    ULONG count = 0;
};

struct ReferenceTable {
    std::mutex mutex;
    std::map<HMODULE, HeldReferences> modules;
};

ReferenceTable& References()
{
    static ReferenceTable* table = new ReferenceTable;  // used until exit
    return *table;
}

HMODULE BaseOfHandle(void* handle)
{
    link_map* map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
    ModuleInfo module;
    // l_ld points at the module's dynamic section, which lies inside its own segments; l_addr is a
    // load offset and need not be the base.
    return FindModuleContaining(map->l_ld, module) ? module.base : nullptr;
}

// Keeps a reference that dlopen just added; drops it again on failure.
HMODULE Hold(void* handle)
{
    HMODULE base = BaseOfHandle(handle);
    if (!base) {
        ::dlclose(handle);
        return nullptr;
    }
    ReferenceTable& table = References();
    std::lock_guard<std::mutex> lock(table.mutex);
    HeldReferences& held = table.modules[base];
    held.handle = handle;
    ++held.count;
    return base;
}

}  // namespace

HMODULE LoadModule(const char* fileName)
{
    void* handle = ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    return handle ? Hold(handle) : nullptr;
}

bool ReferenceLoadedModule(const ModuleInfo& module, bool pin)
{
    if (module.mainProgram) return true;
    // RTLD_NOLOAD makes this fail if the module has gone meanwhile, instead of loading it again.
    void* handle = ::dlopen(module.path.c_str(), RTLD_NOW | RTLD_NOLOAD | (pin ? RTLD_NODELETE : 0));
    if (!handle) return false;
    if (pin) {
        ::dlclose(handle);  // RTLD_NODELETE already keeps it for good
        return true;
    }
    return Hold(handle) != nullptr;
}

bool ReleaseModuleReference(HMODULE base)
{
    // Carried out of the locked block because dlclose may run destructors that call back into
    // these functions, and the mutex is not recursive.
    void* handle = nullptr;
    {
        ReferenceTable& table = References();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.modules.find(base);
        if (it == table.modules.end()) return false;
        handle = it->second.handle;
        if (--it->second.count == 0) table.modules.erase(it);
    }
    ::dlclose(handle);
    return true;
}

}  // namespace standin::kernel
