// In-process server modules loaded for their class objects. Each module is
// loaded once (by the path its class registers) and stays loaded until
// CoFreeUnusedLibraries finds that it may go.
#pragma once

#include <standin/unknown.h>

#include <string>

namespace standin::com {

// Loads the module at path unless it is loaded and asks its
// DllGetClassObject. CO_E_DLLNOTFOUND when it cannot be loaded,
// CO_E_ERRORINDLL when it has no DllGetClassObject. Throws std::bad_alloc.
HRESULT GetInprocServerClassObject(const std::string& path, REFCLSID rclsid, REFIID riid, void** ppv);

// Unloads every module whose DllCanUnloadNow answers S_OK. A module without
// DllCanUnloadNow stays.
void FreeUnusedInprocServers();

}  // namespace standin::com
