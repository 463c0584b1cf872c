// Where the registry file lives and how it is read and changed. Several
// processes may use one file at once: a change holds an exclusive lock on a
// lock file beside it, re-reads the file, and replaces it by renaming a
// complete new file over it, so no change is lost to another and a crash
// never leaves half a file. A registry file that is a link is changed at the
// file it leads to, and the link stays. Reads take no lock and write
// nothing: a reader sees one whole version. Only a change that changes
// something makes the lock file, or the folders when they are missing.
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

// A missing file reads as an empty registry; anything but a regular file
// is ERROR_CANTREAD, and a file not in the format, or past the platform's
// limits on keys, ERROR_BADDB.
LONG ReadRegistry(RegistryKey& root);

// Applies change to the current content. The file is rewritten only when the
// change answers ERROR_SUCCESS and says it changed something; a read-only
// file (the owner may not write it), or one the caller may not write, is
// then ERROR_ACCESS_DENIED and stays as it is. The change may run more than
// once, each time on content read afresh.
using RegistryChange = std::function<LONG(RegistryKey& root, bool& changed)>;
LONG UpdateRegistry(const RegistryChange& change);

}  // namespace standin::registry
