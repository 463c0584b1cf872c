// References to modules that LoadLibraryA and GetModuleHandleExA take and
// FreeLibrary gives back. The module services never drop a reference they
// did not take, so FreeLibrary on a handle nobody loaded leaves it loaded.
#pragma once

#include "kernel/module_table.h"

namespace standin::kernel {

// Loads the module (or takes one more reference to it); null when it cannot
// be loaded.
HMODULE LoadModule(const char* fileName);

// One more reference to an already loaded module; pin keeps it loaded for
// good instead. The main program needs none.
bool ReferenceLoadedModule(const ModuleInfo& module, bool pin);

// Gives back one reference taken above; false when none is held.
bool ReleaseModuleReference(HMODULE base);

}  // namespace standin::kernel
