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
#include <memory>
#include <string>

namespace standin::registry {

// QIV_REGISTRY_FILE when set (looked up at every call, so a process can
// switch files); otherwise $XDG_DATA_HOME/qivxml/registry.reg, with
// ~/.local/share in place of an unset XDG_DATA_HOME. Empty when neither can
// be had.
std::string RegistryFilePath();

// The registry as the file holds it now, shared and not to be changed. A
// missing file reads as an empty registry; anything but a regular file is
// ERROR_CANTREAD, and a file not in the format, or past the platform's
// limits on keys, ERROR_BADDB.
//
// The content read last is kept in memory and handed out again while the
// file is the same file with the same size and times of change, checked at
// every read: another process's change (a new file renamed into place, or a
// write into the file itself) changes one of them. A file changed so
// recently that a later change within the same tick of the file system's
// clock could keep its times is read again every time until it is older.
LONG ReadRegistry(std::shared_ptr<const RegistryKey>& root);

// Applies change to the current content. The file is rewritten only when the
// change answers ERROR_SUCCESS and says it changed something; a read-only
// file (the owner may not write it), or one the caller may not write, is
// then ERROR_ACCESS_DENIED and stays as it is. The change may run more than
// once, each time on content read afresh.
using RegistryChange = std::function<LONG(RegistryKey& root, bool& changed)>;
LONG UpdateRegistry(const RegistryChange& change);

}  // namespace standin::registry
