/*
 * Keeps the set of live key handles and counts the references to each. A handle joins the set when
 * it is made, and path lookup, added references and release test the pointer against the set under
 * one mutex, so an HKEY outside it answers false without being dereferenced. HKEY_CLASSES_ROOT is
 * no entry of the set and resolves to the empty path.
 */
#include "registry/registry_key_handle.h"

#include <standin/diagnostics.h>

#include <memory>
#include <mutex>
#include <unordered_set>

struct HKEY__ {
    standin::registry::KeyPath path;
    LONG references = 1;  // guarded by the handle table's mutex
};

namespace standin::registry {
namespace {

// Every live handle, so a stale or foreign HKEY is refused instead of
// followed.
struct HandleTable {
    std::mutex mutex;
    std::unordered_set<HKEY> live;
};

HandleTable& Handles()
{
    static HandleTable* table = new HandleTable;  // outlives static destructors
    return *table;
}

}  // namespace

HKEY NewKeyHandle(const KeyPath& path)
{
    auto handle = std::make_unique<HKEY__>();
    handle->path = path;
    HandleTable& table = Handles();
    std::lock_guard<std::mutex> lock(table.mutex);
    // The unique_ptr still owns the handle here, so a throwing insert frees it.
    table.live.insert(handle.get());
    StandinTrackObject(STANDIN_OBJECT_REGISTRY_KEY, 1);
    return handle.release();
}

bool AddKeyHandleReference(HKEY hKey)
{
    HandleTable& table = Handles();
    std::lock_guard<std::mutex> lock(table.mutex);
    if (!table.live.count(hKey)) return false;
    ++hKey->references;
    return true;
}

bool IsClassesRoot(HKEY hKey) { return hKey == HKEY_CLASSES_ROOT; }

bool KeyPathOfHandle(HKEY hKey, KeyPath& path)
{
    if (IsClassesRoot(hKey)) {
        path.clear();
        return true;
    }
    HandleTable& table = Handles();
    std::lock_guard<std::mutex> lock(table.mutex);
    if (!table.live.count(hKey)) return false;
    path = hKey->path;
    return true;
}

bool ReleaseKeyHandle(HKEY hKey)
{
    HandleTable& table = Handles();
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        if (!table.live.count(hKey)) return false;
        if (--hKey->references > 0) return true;
        // Leaves the set under the lock, before the delete, so no other thread can find a handle
        // that is being destroyed.
        table.live.erase(hKey);
    }
    delete hKey;
    StandinTrackObject(STANDIN_OBJECT_REGISTRY_KEY, -1);
    return true;
}

}  // namespace standin::registry
