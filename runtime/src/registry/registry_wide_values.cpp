// Values set through the wide function: names and string data become UTF-8,
// the form of the stand-in's narrow file names, and go in as the narrow
// function stores them.
#include "registry/registry_boundary.h"

#include <standin/kernel_api.h>
#include <standin/registry_api.h>

#include <string>

using standin::registry::kRegistryFailure;

namespace {

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// UTF-8 of count UTF-16 units; false when some unit has no UTF-8 form.
bool ToUtf8(const WCHAR* text, size_t count, std::string& out)
{
    out.clear();
    if (count == 0) return true;
    const int units = static_cast<int>(count);
    const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return false;
    out.resize(static_cast<size_t>(bytes));
    return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, &out[0], bytes, nullptr, nullptr) == bytes;
}

}  // namespace

extern "C" {

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData, DWORD cbData)
{
    return comkit::Boundary(kRegistryFailure, [&]() -> LONG {
        if (!lpData && cbData > 0) return ERROR_INVALID_PARAMETER;
        std::string name;
        if (lpValueName && !ToUtf8(lpValueName, std::char_traits<WCHAR>::length(lpValueName), name))
            return ERROR_NO_UNICODE_TRANSLATION;
        if (!IsStringType(dwType)) {
            return RegSetValueExA(hKey, lpValueName ? name.c_str() : nullptr, Reserved, dwType, lpData, cbData);
        }
        // Whole units only; the terminators the caller counted stay counted.
        std::string data;
        if (!ToUtf8(reinterpret_cast<const WCHAR*>(lpData), cbData / sizeof(WCHAR), data))
            return ERROR_NO_UNICODE_TRANSLATION;
        return RegSetValueExA(hKey, lpValueName ? name.c_str() : nullptr, Reserved, dwType,
                              reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
    });
}

}  // extern "C"
