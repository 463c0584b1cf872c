// Registry entries that the component runtime reads, written for tests.
#pragma once

#include <windows.h>

#include <string>

namespace qiv::test {

inline std::string GuidKeyText(REFGUID guid)
{
    OLECHAR wide[40];
    StringFromGUID2(guid, wide, 40);
    return std::string(wide, wide + 38);
}

// Sets the default value of HKCR\path, creating the key.
inline bool SetClassesRootDefault(const std::string& path, const std::string& text)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    LONG status = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

inline bool RegisterInprocServer(REFCLSID clsid, const std::string& modulePath)
{
    return SetClassesRootDefault("CLSID\\" + GuidKeyText(clsid) + "\\InprocServer32", modulePath);
}

}  // namespace qiv::test
