// The XML document component as an in-process server of its own for
// Windows. The Wine tests register it over CLSID_XMLDocument in their
// prefix, in place of Wine's incomplete component; the helper object then
// creates it as it creates the platform's.
#include <comkit/error_boundary.h>
#include <comkit/kernel_handles.h>

#include <string>

#include "xml/xml_document_class.h"
#include "xml/xml_platform.h"

namespace {

HMODULE ThisModule() noexcept
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

// HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32 of the document class.
std::wstring ServerKeyPath()
{
    wchar_t clsid[64] = {};
    if (StringFromGUID2(CLSID_XMLDocument, clsid, 64) == 0) return std::wstring();
    return std::wstring(L"CLSID\\") + clsid + L"\\InprocServer32";
}

std::wstring ThisModulePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(ThisModule(), &path[0], static_cast<DWORD>(path.size()));
        if (length == 0) return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

LONG SetStringValue(HKEY key, const wchar_t* name, const std::wstring& data)
{
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

// The server key names this module: unregistration leaves a key that some
// other server owns by now.
bool ServerKeyNamesThisModule(HKEY key)
{
    wchar_t registered[1024] = {};
    DWORD size = sizeof(registered) - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(registered), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    return CompareStringOrdinal(registered, -1, ThisModulePath().c_str(), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

extern "C" {

HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    if (!IsEqualCLSID(rclsid, CLSID_XMLDocument)) {
        *ppv = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return StandinGetXmlDocumentClassObject(riid, ppv);
}

HRESULT STDAPICALLTYPE DllCanUnloadNow() { return StandinXmlDocumentCanUnload() ? S_OK : S_FALSE; }

// Takes over CLSID_XMLDocument: its in-process server becomes this module,
// with the threading model the helper object's own registration names. The
// class's other keys (description, ProgID, type library) stay as they are.
HRESULT STDAPICALLTYPE DllRegisterServer()
{
    return comkit::CallNoThrowAnswering(E_OUTOFMEMORY, [&] {
        std::wstring keyPath = ServerKeyPath();
        std::wstring modulePath = ThisModulePath();
        if (keyPath.empty() || modulePath.empty()) return E_UNEXPECTED;
        comkit::RegistryKey key;
        LONG status = RegCreateKeyExW(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                      KEY_SET_VALUE, nullptr, key.Put(), nullptr);
        if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
        status = SetStringValue(key.Get(), nullptr, modulePath);
        if (status == ERROR_SUCCESS) status = SetStringValue(key.Get(), L"ThreadingModel", L"Both");
        return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
    });
}

// Removes the server key when it still names this module; the class is
// then not creatable until a server registers again.
HRESULT STDAPICALLTYPE DllUnregisterServer()
{
    return comkit::CallNoThrowAnswering(E_OUTOFMEMORY, [&] {
        std::wstring keyPath = ServerKeyPath();
        if (keyPath.empty()) return E_UNEXPECTED;
        bool ours;
        {
            comkit::RegistryKey key;
            if (RegOpenKeyExW(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_QUERY_VALUE, key.Put()) != ERROR_SUCCESS) {
                return S_OK;
            }
            ours = ServerKeyNamesThisModule(key.Get());
        }
        if (!ours) return S_OK;
        LONG status = RegDeleteKeyW(HKEY_CLASSES_ROOT, keyPath.c_str());
        return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
    });
}

}  // extern "C"
