/*
 * Reads a key's unnamed value in two queries, one for the size and one for the data, and cuts the
 * result at its terminator. Failures are sorted on the way: nothing usable gives S_FALSE, any
 * other registry error REGDB_E_READREGDB.
 */
#include "com/classes_root_text.h"

#include <comkit/kernel_handles.h>
#include <standin/registry_api.h>

#include <vector>

namespace standin::com {

HRESULT ReadClassesRootDefault(const std::string& keyPath, std::string& text)
{
    text.clear();
    comkit::RegistryKey key;
    LONG status = RegOpenKeyExA(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_READ, key.Put());
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_INVALID_PARAMETER) return S_FALSE;
    if (status != ERROR_SUCCESS) return REGDB_E_READREGDB;

    DWORD type = REG_NONE;
    DWORD size = 0;
    // With no buffer this query reports only type and size, so the vector can be sized before the
    // second query fills it.
    status = RegQueryValueExA(key.Get(), nullptr, nullptr, &type, nullptr, &size);
    std::vector<BYTE> data(size);
    if (status == ERROR_SUCCESS && size > 0)
        status = RegQueryValueExA(key.Get(), nullptr, nullptr, &type, data.data(), &size);
    key.Reset();
    if (status == ERROR_FILE_NOT_FOUND) return S_FALSE;
    if (status != ERROR_SUCCESS) return REGDB_E_READREGDB;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return S_FALSE;

    // The second query may have delivered fewer bytes than the first announced.
    data.resize(size);
    // The text ends at its first terminator, counted or not.
    auto end = data.begin();
    while (end != data.end() && *end != 0) ++end;
    text.assign(data.begin(), end);
    return S_OK;
}

}  // namespace standin::com
