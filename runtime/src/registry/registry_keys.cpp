// Keys: create, open, delete, enumerate, close.
#include "registry/registry_boundary.h"
#include "registry/registry_file.h"
#include "registry/registry_key_handle.h"

#include <standin/diagnostics.h>
#include <standin/registry_api.h>

#include <cstring>

using namespace standin::registry;

namespace {

// The platform's predefined roots are the sign-extended values 0x80000000
// to 0x80000006.
bool IsPredefinedRoot(HKEY hKey)
{
    const LONG_PTR first = reinterpret_cast<LONG_PTR>(HKEY_CLASSES_ROOT);
    const LONG_PTR last = first + 6;
    LONG_PTR value = reinterpret_cast<LONG_PTR>(hKey);
    return value >= first && value <= last;
}

KeyPath Joined(const KeyPath& base, const KeyPath& sub)
{
    KeyPath full = base;
    full.insert(full.end(), sub.begin(), sub.end());
    return full;
}

// The key a handle names, or why there is none.
template <class Key>
LONG FindHandleKey(Key& root, const KeyPath& base, Key*& key)
{
    key = FindKey(root, base);
    return key ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

}  // namespace

extern "C" {

// Creates each missing key along the sub-key path, not just the last one. With A present, creating
// A\B\C makes B and C, and the disposition is REG_CREATED_NEW_KEY as soon as one component was
// new.
LSTATUS RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY phkResult,
                        LPDWORD lpdwDisposition)
{
    return comkit::Boundary(kRegistryFailure, [&]() -> LONG {
        // Cleared before the first check, so a failed call leaves a null handle behind.
        if (phkResult) *phkResult = nullptr;
        if (StandinShouldFail(STANDIN_FAULT_REGISTRY_WRITE)) return ERROR_CANTWRITE;
        if (!phkResult) return ERROR_INVALID_PARAMETER;
        KeyPath base, sub;
        if (!KeyPathOfHandle(hKey, base)) return ERROR_INVALID_HANDLE;
        if (!SplitKeyPath(lpSubKey, sub) || !WithinDepth(base, sub)) return ERROR_INVALID_PARAMETER;

        DWORD disposition = REG_OPENED_EXISTING_KEY;
        LONG status = UpdateRegistry([&](RegistryKey& root, bool& changed) -> LONG {
            // Set again on every run, because UpdateRegistry may repeat the change on fresh
            // content: a key that was new in the first run may exist by the second.
            disposition = REG_OPENED_EXISTING_KEY;
            RegistryKey* key;
            // The key behind the handle must still exist; it is not created again when it was
            // deleted meanwhile.
            LONG found = FindHandleKey(root, base, key);
            if (found != ERROR_SUCCESS) return found;
            for (const std::string& component : sub) {
                bool created = false;
                key = &key->ChildFor(component, created);
                if (created) {
                    // When every component exists, changed stays as it was passed in and the file
                    // need not be rewritten.
                    changed = true;
                    disposition = REG_CREATED_NEW_KEY;
                }
            }
            return ERROR_SUCCESS;
        });
        if (status != ERROR_SUCCESS) return status;
        *phkResult = NewKeyHandle(Joined(base, sub));
        if (lpdwDisposition) *lpdwDisposition = disposition;
        return ERROR_SUCCESS;
    });
}

LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM, PHKEY phkResult)
{
    return comkit::Boundary(kRegistryFailure, [&]() -> LONG {
        if (!phkResult) return ERROR_INVALID_PARAMETER;
        *phkResult = nullptr;
        KeyPath base, sub;
        if (!KeyPathOfHandle(hKey, base)) return ERROR_INVALID_HANDLE;
        if (!SplitKeyPath(lpSubKey, sub)) return ERROR_INVALID_PARAMETER;
        // Answered without reading the file, so the root opens even when the file cannot be read.
        if (sub.empty() && IsClassesRoot(hKey)) {
            *phkResult = hKey;
            return ERROR_SUCCESS;
        }

        std::shared_ptr<const RegistryKey> root;
        LONG status = ReadRegistry(root);
        if (status != ERROR_SUCCESS) return status;
        const RegistryKey* key;
        status = FindHandleKey(*root, base, key);
        if (status != ERROR_SUCCESS) return status;
        if (sub.empty()) {
            // Another thread may have closed the handle since its path was looked up, so the
            // reference can still be refused here.
            if (!AddKeyHandleReference(hKey)) return ERROR_INVALID_HANDLE;
            *phkResult = hKey;
            return ERROR_SUCCESS;
        }
        // A missing sub-key is ERROR_FILE_NOT_FOUND, while a missing key behind the handle was
        // already answered with ERROR_KEY_DELETED.
        if (!FindKey(*key, sub)) return ERROR_FILE_NOT_FOUND;
        *phkResult = NewKeyHandle(Joined(base, sub));
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey)
{
    return comkit::Boundary(kRegistryFailure, [&]() -> LONG {
        if (StandinShouldFail(STANDIN_FAULT_REGISTRY_WRITE)) return ERROR_CANTWRITE;
        if (!lpSubKey) return ERROR_INVALID_PARAMETER;
        KeyPath base, sub;
        if (!KeyPathOfHandle(hKey, base)) return ERROR_INVALID_HANDLE;
        if (!SplitKeyPath(lpSubKey, sub)) return ERROR_INVALID_PARAMETER;
        // An empty sub-key path leaves just the base, so the call then deletes the key the handle
        // itself names.
        KeyPath full = Joined(base, sub);
        if (full.empty()) return ERROR_ACCESS_DENIED;  // the root itself

        return UpdateRegistry([&](RegistryKey& root, bool& changed) -> LONG {
            RegistryKey* key;
            // Looked up only for its status: it tells a deleted handle key apart from a sub-key
            // that was never there.
            LONG found = FindHandleKey(root, base, key);
            if (found != ERROR_SUCCESS) return found;
            // The path is not empty after the check above, so there is a last component to cut
            // off: A, B, C gives the parent A, B.
            KeyPath parentPath(full.begin(), full.end() - 1);
            RegistryKey* parent = FindKey(root, parentPath);
            RegistryKey* doomed = parent ? parent->FindChild(full.back()) : nullptr;
            if (!doomed) return ERROR_FILE_NOT_FOUND;
            // As on the platform, a key with sub-keys stays; callers delete
            // deepest first.
            if (doomed->HasChildren()) return ERROR_ACCESS_DENIED;
            parent->RemoveChild(full.back());
            changed = true;
            return ERROR_SUCCESS;
        });
    });
}

// Each call takes the current content and counts dwIndex in the child list of that moment. A key
// added or deleted between two calls can therefore shift the positions of the others.
LSTATUS RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD, LPSTR lpClass,
                      LPDWORD lpcchClass, FILETIME* lpftLastWriteTime)
{
    return comkit::Boundary(kRegistryFailure, [&]() -> LONG {
        if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
        KeyPath base;
        if (!KeyPathOfHandle(hKey, base)) return ERROR_INVALID_HANDLE;
        std::shared_ptr<const RegistryKey> root;
        LONG status = ReadRegistry(root);
        if (status != ERROR_SUCCESS) return status;
        const RegistryKey* key;
        status = FindHandleKey(*root, base, key);
        if (status != ERROR_SUCCESS) return status;

        // The pointers lead into the tree that root shares, so root has to stay alive until the
        // name is copied.
        std::vector<const RegistryKey*> children = key->Children();
        if (dwIndex >= children.size()) return ERROR_NO_MORE_ITEMS;
        const std::string& name = children[dwIndex]->Name();
        // On entry the count includes room for the terminating zero, on success it is the length
        // without it: the name abc needs 4 and answers 3. A buffer too small is left untouched,
        // and so is the count.
        if (name.size() + 1 > *lpcchName) return ERROR_MORE_DATA;
        std::memcpy(lpName, name.c_str(), name.size() + 1);
        *lpcchName = static_cast<DWORD>(name.size());
        // Keys have no class and the file keeps no write times.
        if (lpClass && lpcchClass && *lpcchClass > 0) {
            lpClass[0] = '\0';
            *lpcchClass = 0;
        }
        if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
        return ERROR_SUCCESS;
    });
}

LSTATUS RegCloseKey(HKEY hKey)
{
    // Predefined roots are not in the handle table, so they are answered first; closing one
    // succeeds however often it is done.
    if (IsPredefinedRoot(hKey)) return ERROR_SUCCESS;
    return ReleaseKeyHandle(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

}  // extern "C"
