// LoadRegTypeLib: the library registered under
//   HKEY_CLASSES_ROOT\TypeLib\{LIBID}\<major>.<minor>\<lcid>\win32
// (version and locale in hexadecimal, as registration writes them), whose
// default value is the path of the file. A locale without a key of its own
// falls back to the neutral locale 0. Only the exact version is looked up.
#include <comkit/error_boundary.h>
#include <comkit/kernel_handles.h>
#include <standin/automation_api.h>
#include <standin/com_api.h>
#include <standin/registry_api.h>

#include "automation/typelib_load.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace standin::typelib {
namespace {

constexpr int kGuidTextChars = 39;  // braces, 32 digits, 4 dashes, terminator

std::string GuidKeyText(REFGUID guid)
{
    OLECHAR wide[kGuidTextChars];
    const int length = StringFromGUID2(guid, wide, kGuidTextChars);
    std::string text;
    for (int i = 0; i + 1 < length; ++i) text.push_back(static_cast<char>(wide[i]));  // ASCII only
    return text;
}

std::string VersionKey(REFGUID libid, WORD major, WORD minor, LCID lcid)
{
    char tail[64];
    std::snprintf(tail, sizeof(tail), "\\%x.%x\\%x\\win32", unsigned(major), unsigned(minor), unsigned(lcid));
    return "TypeLib\\" + GuidKeyText(libid) + tail;
}

// The default value of a key as text, or false when there is none.
bool ReadDefaultText(const std::string& keyPath, std::string& text)
{
    comkit::RegistryKey key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS) return false;
    DWORD type = 0;
    DWORD size = 0;
    bool ok = RegQueryValueExA(key.Get(), nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
              (type == REG_SZ || type == REG_EXPAND_SZ);
    if (ok) {
        std::vector<char> buffer(size_t(size) + 1, '\0');
        ok = RegQueryValueExA(key.Get(), nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size) ==
             ERROR_SUCCESS;
        // The stored value may or may not count its terminator.
        if (ok) text.assign(buffer.data());
    }
    return ok;
}

}  // namespace
}  // namespace standin::typelib

extern "C" HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib** pptlib)
{
    using namespace standin::typelib;
    if (!pptlib) return E_INVALIDARG;
    *pptlib = nullptr;
    return comkit::CallNoThrow([&] {
        std::string path;
        if (!ReadDefaultText(VersionKey(rguid, wVerMajor, wVerMinor, lcid), path) &&
            (lcid == 0 || !ReadDefaultText(VersionKey(rguid, wVerMajor, wVerMinor, 0), path))) {
            return TYPE_E_LIBNOTREGISTERED;
        }
        // Registration writes the path with the wide calls, which keep it as
        // UTF-8, the way Linux names files: it is opened as it stands, with
        // no conversion that could change it.
        return LoadTypeLibFromPath(path, pptlib);
    });
}
