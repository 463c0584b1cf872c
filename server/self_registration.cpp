// DllRegisterServer and DllUnregisterServer: the class key, its two ProgIDs
// and a minimal type-library key, under HKEY_CLASSES_ROOT. The type library
// is registered by these keys alone; no interface keys are written.
#include "server/self_registration.h"

#include <new>
#include <string>
#include <string_view>

#include "object/qiv_xml_interface.h"
#include "platform/error_boundary.h"
#include "platform/module_files.h"
#include "platform/module_name.h"
#include "server/module_exports.h"

namespace qiv {
namespace {

// The longest module path registered: a longer one is not registered at all
// rather than registered cut short.
constexpr size_t kLongestModulePath = 511;
constexpr int kGuidTextBufferSize = 128;

constexpr char kTypeLibKeyPrefix[] = "TypeLib\\";
constexpr char kClassKeyPrefix[] = "CLSID\\";
constexpr char kKeySeparator[] = "\\";
constexpr char kTypeLibVersionKey[] = "1.0\\0\\win32";
constexpr char kTypeLibVersionLocaleKey[] = "1.0\\0";
constexpr char kTypeLibVersionOnlyKey[] = "1.0";
constexpr char kClsidKey[] = "CLSID";
constexpr char kProgIdKey[] = "ProgID";
constexpr char kInprocServerKey[] = "InprocServer32";
constexpr char kThreadingModelValue[] = "ThreadingModel";
constexpr char kThreadingModelBoth[] = "Both";
constexpr char kTypeLibKey[] = "TypeLib";
constexpr char kProgId[] = "Qiv.Xml";
constexpr char kLegacyProgId[] = "Calderway.ORN.Xml";
constexpr char kClassDescription[] = "Q!IV XML Helper Object";
constexpr char kTypeLibDescription[] = "Q!IV XML Components";

// Registry form of a GUID: braces, upper-case hexadecimal, in the ANSI code
// page. Empty when it cannot be formatted.
std::string GuidText(REFGUID guid)
{
    OLECHAR wide[kGuidTextBufferSize] = {};
    if (StringFromGUID2(guid, wide, kGuidTextBufferSize) <= 0) return std::string();
    char narrow[kGuidTextBufferSize] = {};
    if (WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, kGuidTextBufferSize, nullptr, nullptr) <= 0)
        return std::string();
    return narrow;
}

// Keeps the first failure of a run of registry calls that all go ahead.
class FirstFailure {
public:
    void Note(LSTATUS status) noexcept
    {
        if (m_status == ERROR_SUCCESS) m_status = status;
    }
    HRESULT Result() const noexcept { return m_status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(m_status); }

private:
    LSTATUS m_status = ERROR_SUCCESS;
};

// The full path of the loaded module named QivXml.dll, in UTF-16: a path
// the ANSI code page cannot hold is registered as it is, not as the code
// page's default characters.
bool ModulePath(WidePath& path)
{
    HMODULE module = GetModuleHandleA(kModuleFileName);
    return module && ModuleFilePath(module, kLongestModulePath, path);
}

// "TypeLib\" or "CLSID\" and the identifier; empty when the identifier
// cannot be formatted or memory runs out, so that no wrong key is named.
std::string IdentifierKey(const char* prefix, REFGUID guid) noexcept
{
    try {
        std::string id = GuidText(guid);
        return id.empty() ? std::string() : prefix + id;
    } catch (const std::bad_alloc&) {
        return std::string();
    }
}

// Missing keys and keys that still hold foreign sub-keys stay, and so does
// a key whose path cannot be built for want of memory; the remaining
// deletes go on either way.
void DeleteClassesRootKey(const char* key, const char* subKey = nullptr) noexcept
{
    if (!subKey) {
        RegDeleteKeyA(HKEY_CLASSES_ROOT, key);
        return;
    }
    try {
        const std::string path = std::string(key) + kKeySeparator + subKey;
        RegDeleteKeyA(HKEY_CLASSES_ROOT, path.c_str());
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace

namespace {

// Opens or creates one key and sets one value in it through setValue (key),
// which answers the registry call's status.
template <class SetValue>
LSTATUS WriteIntoClassesRootKey(const std::string& keyPath, const char* subKey, SetValue setValue)
{
    std::string fullPath = keyPath;
    if (subKey) fullPath.append(kKeySeparator).append(subKey);

    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExA(HKEY_CLASSES_ROOT, fullPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return status;
    status = setValue(key);
    RegCloseKey(key);
    return status;
}

// A path as the key's default value, set through the wide call. The
// registry keeps every string in UTF-16, so for a path that the ANSI code
// page can hold this stores what the narrow call stores.
LSTATUS WriteClassesRootPath(const std::string& keyPath, const char* subKey, const WidePath& path)
{
    return WriteIntoClassesRootKey(keyPath, subKey, [&](HKEY key) {
        return RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                              static_cast<DWORD>((path.size() + 1) * sizeof(WCHAR)));
    });
}

}  // namespace

LSTATUS WriteClassesRootValue(const std::string& keyPath, const char* subKey, const char* valueName, DWORD type,
                              const char* data)
{
    return WriteIntoClassesRootKey(keyPath, subKey, [&](HKEY key) -> LSTATUS {
        if (!data) return ERROR_SUCCESS;
        std::string_view text(data);
        return RegSetValueExA(key, valueName, 0, type, reinterpret_cast<const BYTE*>(data),
                              static_cast<DWORD>(text.size() + 1));
    });
}

LSTATUS WriteClassesRootDefault(const std::string& keyPath, const char* subKey, const char* data)
{
    return WriteClassesRootValue(keyPath, subKey, nullptr, REG_SZ, data);
}

}  // namespace qiv

STDAPI DllRegisterServer()
{
    using namespace qiv;
    return CallNoThrow([]() -> HRESULT {
        // Everything that can refuse the registration comes before the
        // first write: a refusal writes nothing.
        WidePath modulePath;
        if (!ModulePath(modulePath)) return E_UNEXPECTED;
        const WidePath typeLibPath = TypeLibraryPathBeside(modulePath);
        std::string libId = GuidText(LIBID_QivXmlLib);
        std::string classId = GuidText(CLSID_CQivXml);
        if (libId.empty() || classId.empty()) return E_UNEXPECTED;

        // Every step goes ahead; the first failure is the answer.
        FirstFailure failure;
        std::string typeLibKey = kTypeLibKeyPrefix + libId;
        failure.Note(WriteClassesRootDefault(typeLibKey, nullptr, kTypeLibDescription));
        failure.Note(WriteClassesRootPath(typeLibKey, kTypeLibVersionKey, typeLibPath));

        std::string classKey = kClassKeyPrefix + classId;
        failure.Note(WriteClassesRootDefault(kProgId, nullptr, kClassDescription));
        failure.Note(WriteClassesRootDefault(kProgId, kClsidKey, classId.c_str()));
        failure.Note(WriteClassesRootDefault(kLegacyProgId, nullptr, kClassDescription));
        failure.Note(WriteClassesRootDefault(kLegacyProgId, kClsidKey, classId.c_str()));
        failure.Note(WriteClassesRootDefault(classKey, nullptr, kClassDescription));
        failure.Note(WriteClassesRootDefault(classKey, kProgIdKey, kLegacyProgId));
        failure.Note(WriteClassesRootPath(classKey, kInprocServerKey, modulePath));
        failure.Note(
            WriteClassesRootValue(classKey, kInprocServerKey, kThreadingModelValue, REG_SZ, kThreadingModelBoth));
        failure.Note(WriteClassesRootDefault(classKey, kTypeLibKey, libId.c_str()));
        return failure.Result();
    });
}

STDAPI DllUnregisterServer()
{
    using namespace qiv;
    return CallNoThrow([]() -> HRESULT {
        const std::string classKey = IdentifierKey(kClassKeyPrefix, CLSID_CQivXml);
        const std::string typeLibKey = IdentifierKey(kTypeLibKeyPrefix, LIBID_QivXmlLib);

        // Deepest first: a key with sub-keys cannot be deleted.
        DeleteClassesRootKey(kProgId, kClsidKey);
        DeleteClassesRootKey(kProgId);
        DeleteClassesRootKey(kLegacyProgId, kClsidKey);
        DeleteClassesRootKey(kLegacyProgId);
        if (!classKey.empty()) {
            DeleteClassesRootKey(classKey.c_str(), kProgIdKey);
            DeleteClassesRootKey(classKey.c_str(), kTypeLibKey);
            DeleteClassesRootKey(classKey.c_str(), kInprocServerKey);
            DeleteClassesRootKey(classKey.c_str());
        }
        if (!typeLibKey.empty()) {
            DeleteClassesRootKey(typeLibKey.c_str(), kTypeLibVersionKey);
            DeleteClassesRootKey(typeLibKey.c_str(), kTypeLibVersionLocaleKey);
            DeleteClassesRootKey(typeLibKey.c_str(), kTypeLibVersionOnlyKey);
            DeleteClassesRootKey(typeLibKey.c_str());
        }
        return S_OK;
    });
}
