// Where the registry file lives and how it is read and changed. Several
// processes may use one file at once: a change holds an exclusive lock on a
// lock file beside it, re-reads the file, and replaces it by renaming a
// complete new file over it, so no change is lost to another and a crash
// never leaves half a file. Reads hold a shared lock.
#pragma once

#include "registry/registry_tree.h"

#include <functional>
#include <string>

namespace standin::registry {

// QIV_REGISTRY_FILE when set (looked up at every call, so a process can
// switch files); otherwise $XDG_DATA_HOME/qivxml/registry.reg, with
// ~/.local/share in place of an unset XDG_DATA_HOME. Empty when neither can
// be had.
std::string RegistryFilePath();

// A missing file reads as an empty registry.
LONG ReadRegistry(RegistryKey& root);

// Applies change to the current content. The file is rewritten only when the
// change answers ERROR_SUCCESS and says it changed something.
using RegistryChange = std::function<LONG(RegistryKey& root, bool& changed)>;
LONG UpdateRegistry(const RegistryChange& change);

}  // namespace standin::registry
