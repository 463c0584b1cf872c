// Values: set, query, delete.
#include "registry/registry_boundary.h"
#include "registry/registry_file.h"
#include "registry/registry_key_handle.h"

#include <standin/diagnostics.h>
#include <standin/registry_api.h>

#include <cstring>

using namespace standin::registry;

namespace {

// A null name and "" both select the key's default value.
std::string ValueName(LPCSTR lpValueName) { return lpValueName ? std::string(lpValueName) : std::string(); }

}  // namespace

extern "C" {

LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData)
{
    return comkit::Boundary(kRegistryFailure, [&]() -> LONG {
        if (StandinShouldFail(STANDIN_FAULT_REGISTRY_WRITE)) return ERROR_CANTWRITE;
        // Null data with a zero count is accepted and stores an empty value.
        if (!lpData && cbData > 0) return ERROR_INVALID_PARAMETER;
        KeyPath path;
        if (!KeyPathOfHandle(hKey, path)) return ERROR_INVALID_HANDLE;
        // Stored exactly as given: a REG_SZ keeps its terminator only when the
        // caller counted it.
        const std::vector<BYTE> data(lpData, lpData + cbData);
        std::string name = ValueName(lpValueName);
        return UpdateRegistry([&](RegistryKey& root, bool& changed) -> LONG {
            RegistryKey* key = FindKey(root, path);
            // The handle gives a path, not a node, so the key has to be found again in this root
            // and may be gone by now.
            if (!key) return ERROR_KEY_DELETED;
            key->SetValue(name, dwType, data);
            // Set only once the value is stored, so the error return above leaves the flag as it
            // came.
            changed = true;
            return ERROR_SUCCESS;
        });
    });
}

LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    return comkit::Boundary(kRegistryFailure, [&]() -> LONG {
        if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
        KeyPath path;
        if (!KeyPathOfHandle(hKey, path)) return ERROR_INVALID_HANDLE;
        std::shared_ptr<const RegistryKey> root;
        LONG status = ReadRegistry(root);
        if (status != ERROR_SUCCESS) return status;
        const RegistryKey* key = FindKey(*root, path);
        if (!key) return ERROR_KEY_DELETED;
        const RegistryValue* value = key->FindValue(ValueName(lpValueName));
        if (!value) return ERROR_FILE_NOT_FOUND;

        // The type is written before the size checks, so a size query and a call that ends in
        // ERROR_MORE_DATA both get it.
        if (lpType) *lpType = value->type;
        if (!lpcbData) return ERROR_SUCCESS;
        DWORD size = static_cast<DWORD>(value->data.size());
        // Compared before the next line overwrites the caller's buffer size with the value's. With
        // a 4-byte buffer and a 10-byte value, the caller gets 10 back, ERROR_MORE_DATA and no
        // bytes.
        bool fits = *lpcbData >= size;
        *lpcbData = size;
        if (!lpData) return ERROR_SUCCESS;  // a size query
        if (!fits) return ERROR_MORE_DATA;
        // An empty vector's data() may be null, which memcpy must not be given even for zero
        // bytes.
        if (size) std::memcpy(lpData, value->data.data(), size);
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteValueA(HKEY hKey, LPCSTR lpValueName)
{
    return comkit::Boundary(kRegistryFailure, [&]() -> LONG {
        KeyPath path;
        if (!KeyPathOfHandle(hKey, path)) return ERROR_INVALID_HANDLE;
        std::string name = ValueName(lpValueName);
        return UpdateRegistry([&](RegistryKey& root, bool& changed) -> LONG {
            RegistryKey* key = FindKey(root, path);
            if (!key) return ERROR_KEY_DELETED;
            // Deleting a missing value is an error and leaves changed untouched.
            if (!key->RemoveValue(name)) return ERROR_FILE_NOT_FOUND;
            changed = true;
            return ERROR_SUCCESS;
        });
    });
}

}  // extern "C"
