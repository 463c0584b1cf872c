// The modules loaded into the process, as the module services see them.
//
// An HMODULE is the address at which a module's first loadable segment is
// mapped (what dladdr reports as dli_fbase), for the main program too: like
// a module handle on the platform it is the module's base address, stable
// while the module stays loaded, and a module can find it from any address
// inside itself. It is never a dlopen handle.
#pragma once

#include <standin/base_types.h>

#include <string>

namespace standin::kernel {

struct ModuleInfo {
    HMODULE base = nullptr;
    std::string path;  // full path; the executable's for the main program
    bool mainProgram = false;
};

ModuleInfo MainProgram();
bool FindModuleByBase(HMODULE base, ModuleInfo& module);
bool FindModuleContaining(const void* address, ModuleInfo& module);
// name without a "/" matches a module's file name, with one its full path;
// either without regard to ASCII case.
bool FindModuleByName(const char* name, ModuleInfo& module);

}  // namespace standin::kernel
