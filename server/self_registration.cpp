// DllRegisterServer and DllUnregisterServer: the class key, its two ProgIDs
// and a minimal type-library key, under HKEY_CLASSES_ROOT. The type library
// is registered by these keys alone; no interface keys are written.
#include "server/self_registration.h"

#include <string>
#include <string_view>

#include "object/qiv_xml_interface.h"
#include "platform/error_boundary.h"
#include "platform/module_name.h"
#include "server/module_exports.h"

namespace qiv {
namespace {

// GetModuleFileNameA's buffer: a longer module path is not registered at all
// rather than registered cut short.
constexpr DWORD kModulePathBufferSize = 512;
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
constexpr char kTypeLibExtension[] = ".tlb";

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

// The module path with everything from its last "." replaced. A "." can never
// be the trail byte of a double-byte character, so a plain search from the
// end is multibyte-safe.
std::string TypeLibPathFor(const std::string& modulePath)
{
    size_t dot = modulePath.rfind('.');
    return (dot == std::string::npos ? modulePath : modulePath.substr(0, dot)) + kTypeLibExtension;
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

bool ModulePath(std::string& path)
{
    HMODULE module = GetModuleHandleA(kModuleFileName);
    if (!module) return false;
    char buffer[kModulePathBufferSize] = {};
    DWORD length = GetModuleFileNameA(module, buffer, kModulePathBufferSize);
    // A path that fills the buffer was cut short.
    if (length == 0 || length >= kModulePathBufferSize) return false;
    path.assign(buffer, length);
    return true;
}

void DeleteClassesRootKey(const std::string& keyPath) noexcept
{
    // Missing keys and keys that still hold foreign sub-keys stay; the
    // remaining deletes go on.
    RegDeleteKeyA(HKEY_CLASSES_ROOT, keyPath.c_str());
}

}  // namespace

LSTATUS WriteClassesRootValue(const std::string& keyPath, const char* subKey, const char* valueName, DWORD type,
                              const char* data)
{
    std::string fullPath = keyPath;
    if (subKey) fullPath.append(kKeySeparator).append(subKey);

    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExA(HKEY_CLASSES_ROOT, fullPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return status;
    if (data) {
        std::string_view text(data);
        status = RegSetValueExA(key, valueName, 0, type, reinterpret_cast<const BYTE*>(data),
                                static_cast<DWORD>(text.size() + 1));
    }
    RegCloseKey(key);
    return status;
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
        std::string modulePath;
        if (!ModulePath(modulePath)) return E_UNEXPECTED;
        std::string typeLibPath = TypeLibPathFor(modulePath);
        std::string libId = GuidText(LIBID_QivXmlLib);
        std::string classId = GuidText(CLSID_CQivXml);
        if (libId.empty() || classId.empty()) return E_UNEXPECTED;

        // Every step goes ahead; the first failure is the answer.
        FirstFailure failure;
        std::string typeLibKey = kTypeLibKeyPrefix + libId;
        failure.Note(WriteClassesRootDefault(typeLibKey, nullptr, kTypeLibDescription));
        failure.Note(WriteClassesRootDefault(typeLibKey, kTypeLibVersionKey, typeLibPath.c_str()));

        std::string classKey = kClassKeyPrefix + classId;
        failure.Note(WriteClassesRootDefault(kProgId, nullptr, kClassDescription));
        failure.Note(WriteClassesRootDefault(kProgId, kClsidKey, classId.c_str()));
        failure.Note(WriteClassesRootDefault(kLegacyProgId, nullptr, kClassDescription));
        failure.Note(WriteClassesRootDefault(kLegacyProgId, kClsidKey, classId.c_str()));
        failure.Note(WriteClassesRootDefault(classKey, nullptr, kClassDescription));
        failure.Note(WriteClassesRootDefault(classKey, kProgIdKey, kLegacyProgId));
        failure.Note(WriteClassesRootDefault(classKey, kInprocServerKey, modulePath.c_str()));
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
        // An identifier that cannot be formatted would name the wrong keys:
        // its group is then left alone.
        std::string classId = GuidText(CLSID_CQivXml);
        std::string libId = GuidText(LIBID_QivXmlLib);
        auto under = [](const std::string& key, const char* subKey) { return key + kKeySeparator + subKey; };
        const std::string progId = kProgId;
        const std::string legacyProgId = kLegacyProgId;

        // Deepest first: a key with sub-keys cannot be deleted.
        if (!classId.empty()) {
            std::string classKey = kClassKeyPrefix + classId;
            DeleteClassesRootKey(under(progId, kClsidKey));
            DeleteClassesRootKey(progId);
            DeleteClassesRootKey(under(legacyProgId, kClsidKey));
            DeleteClassesRootKey(legacyProgId);
            DeleteClassesRootKey(under(classKey, kProgIdKey));
            DeleteClassesRootKey(under(classKey, kTypeLibKey));
            DeleteClassesRootKey(under(classKey, kInprocServerKey));
            DeleteClassesRootKey(classKey);
        }
        if (!libId.empty()) {
            std::string typeLibKey = kTypeLibKeyPrefix + libId;
            DeleteClassesRootKey(under(typeLibKey, kTypeLibVersionKey));
            DeleteClassesRootKey(under(typeLibKey, kTypeLibVersionLocaleKey));
            DeleteClassesRootKey(under(typeLibKey, kTypeLibVersionOnlyKey));
            DeleteClassesRootKey(typeLibKey);
        }
        return S_OK;
    });
}
