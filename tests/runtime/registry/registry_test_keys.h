// Small owners and shortcuts for the registry tests.
#pragma once

#include <standin/diagnostics.h>
#include <windows.h>

#include <string>

namespace qiv::test {

// Closes its key on destruction.
class OwnedKey {
public:
    OwnedKey() = default;
    OwnedKey(const OwnedKey&) = delete;
    OwnedKey& operator=(const OwnedKey&) = delete;
    ~OwnedKey() { Reset(); }

    HKEY Get() const { return m_key; }
    HKEY* Put()
    {
        Reset();
        return &m_key;
    }
    void Reset()
    {
        if (m_key) RegCloseKey(m_key);
        m_key = nullptr;
    }

private:
    HKEY m_key = nullptr;
};

inline LONG CreateClassesRootKey(const char* path, OwnedKey& key, DWORD* disposition = nullptr)
{
    return RegCreateKeyExA(HKEY_CLASSES_ROOT, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                           key.Put(), disposition);
}

inline LONG OpenClassesRootKey(const char* path, OwnedKey& key)
{
    return RegOpenKeyExA(HKEY_CLASSES_ROOT, path, 0, KEY_READ, key.Put());
}

// Sets a REG_SZ counting its terminator, as registration code does.
inline LONG SetString(HKEY key, const char* name, const std::string& text)
{
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
}

// The REG_SZ value's text without its terminator; empty on any failure.
inline std::string QueryString(HKEY key, const char* name)
{
    char buffer[1024] = {};
    DWORD size = sizeof buffer - 1;
    DWORD type = REG_NONE;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    return std::string(buffer);
}

inline bool ClassesRootKeyExists(const char* path)
{
    OwnedKey key;
    return OpenClassesRootKey(path, key) == ERROR_SUCCESS;
}

}  // namespace qiv::test
