// Open registry keys. An HKEY is either a predefined root or a handle object
// that names the key's path; the key itself lives only in the file, so a
// handle may outlive its key (operations then answer ERROR_KEY_DELETED).
// Handles are reference counted: opening "" below a handle hands out the same
// object again, and each open is balanced by one RegCloseKey.
#pragma once

#include "registry/registry_tree.h"

#include <standin/registry_api.h>

namespace standin::registry {

// A new handle with one reference for the key at path.
HKEY NewKeyHandle(const KeyPath& path);

// Adds a reference to a live handle; false when hKey is not one.
bool AddKeyHandleReference(HKEY hKey);

// The path of the key hKey names: empty for HKEY_CLASSES_ROOT. False for
// other roots and for anything that is not a live handle.
bool KeyPathOfHandle(HKEY hKey, KeyPath& path);

bool IsClassesRoot(HKEY hKey);

// Drops one reference; false when hKey is not a live handle.
bool ReleaseKeyHandle(HKEY hKey);

}  // namespace standin::registry
