// Where the registry that the component runtime reads lives, for messages:
// on Linux the stand-in keeps HKEY_CLASSES_ROOT in one file, named as the
// README says; on Windows it is the system's registry.
#pragma once

#include <string>

#include "platform/platform.h"

namespace qivhost {

// "the registry file /home/me/.local/share/qivxml/registry.reg", or "the
// registry (HKEY_CLASSES_ROOT)".
std::string RegistryName();

// Whether a status says that the registry itself could not be read or
// written (rather than that something is missing from it).
bool IsRegistryFailure(HRESULT status);

}  // namespace qivhost
