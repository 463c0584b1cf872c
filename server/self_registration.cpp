// DllRegisterServer and DllUnregisterServer: the class key, its two ProgIDs
// and a minimal type-library key, under HKEY_CLASSES_ROOT. The type library
// is registered by these keys alone; no interface keys are written.
#include "server/self_registration.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include "object/qiv_xml_interface.h"
#include "platform/error_boundary.h"
#include "platform/kernel_handles.h"
#include "platform/module_files.h"
#include "platform/module_name.h"
#include "platform/working_string.h"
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

// Registry form of a GUID: braces and upper-case hexadecimal, ASCII that
// every ANSI code page holds as it stands, into text. False when it cannot
// be formatted.
bool FormatGuid(REFGUID guid, char (&text)[kGuidTextBufferSize]) noexcept
{
    OLECHAR wide[kGuidTextBufferSize] = {};
    const int withTerminator = StringFromGUID2(guid, wide, kGuidTextBufferSize);
    if (withTerminator <= 0) return false;
    const size_t length = static_cast<size_t>(withTerminator) - 1;
    if (NarrowAsciiPrefix(wide, length, text) != length) return false;
    text[length] = 0;
    return true;
}

// The same as a string; empty when it cannot be formatted.
std::string GuidText(REFGUID guid)
{
    char text[kGuidTextBufferSize] = {};
    return FormatGuid(guid, text) ? std::string(text) : std::string();
}

// The path of a key that unregistration deletes, built in place: with no
// memory to run out of, every delete goes ahead whatever the heap holds.
class KeyPath {
public:
    // The parts one after the other; empty when they do not fit, so that no
    // wrong key is named.
    explicit KeyPath(std::initializer_list<std::string_view> parts) noexcept
    {
        for (std::string_view part : parts) {
            if (part.size() > kLongestKeyPath - m_size) {
                m_size = 0;
                break;
            }
            part.copy(m_text + m_size, part.size());
            m_size += part.size();
        }
        m_text[m_size] = 0;
    }

    bool IsEmpty() const noexcept { return m_size == 0; }
    const char* Text() const noexcept { return m_text; }

private:
    // Longer than any key the module writes.
    static constexpr size_t kLongestKeyPath = 255;
    char m_text[kLongestKeyPath + 1];
    size_t m_size = 0;
};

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
// cannot be formatted, so that no wrong key is named.
KeyPath IdentifierKey(const char* prefix, REFGUID guid) noexcept
{
    char id[kGuidTextBufferSize] = {};
    if (!FormatGuid(guid, id)) return KeyPath({});
    return KeyPath({prefix, id});
}

// Missing keys and keys that still hold foreign sub-keys stay; the
// remaining deletes go on either way.
void DeleteClassesRootKey(const KeyPath& key) noexcept
{
    if (!key.IsEmpty()) RegDeleteKeyA(HKEY_CLASSES_ROOT, key.Text());
}

void DeleteClassesRootKey(const KeyPath& key, const char* subKey) noexcept
{
    if (!key.IsEmpty()) DeleteClassesRootKey(KeyPath({key.Text(), kKeySeparator, subKey}));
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

    RegistryKey key;
    const LSTATUS status = RegCreateKeyExA(HKEY_CLASSES_ROOT, fullPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           KEY_ALL_ACCESS, nullptr, key.Put(), nullptr);
    if (status != ERROR_SUCCESS) return status;
    return setValue(key.Get());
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
        RETURN_HR_IF(E_UNEXPECTED, !ModulePath(modulePath));
        const WidePath typeLibPath = TypeLibraryPathBeside(modulePath);
        std::string libId = GuidText(LIBID_QivXmlLib);
        std::string classId = GuidText(CLSID_CQivXml);
        RETURN_HR_IF(E_UNEXPECTED, libId.empty() || classId.empty());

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
        const KeyPath classKey = IdentifierKey(kClassKeyPrefix, CLSID_CQivXml);
        const KeyPath typeLibKey = IdentifierKey(kTypeLibKeyPrefix, LIBID_QivXmlLib);
        const KeyPath progIdKey({kProgId});
        const KeyPath legacyProgIdKey({kLegacyProgId});

        // Deepest first: a key with sub-keys cannot be deleted.
        DeleteClassesRootKey(progIdKey, kClsidKey);
        DeleteClassesRootKey(progIdKey);
        DeleteClassesRootKey(legacyProgIdKey, kClsidKey);
        DeleteClassesRootKey(legacyProgIdKey);
        DeleteClassesRootKey(classKey, kProgIdKey);
        DeleteClassesRootKey(classKey, kTypeLibKey);
        DeleteClassesRootKey(classKey, kInprocServerKey);
        DeleteClassesRootKey(classKey);
        DeleteClassesRootKey(typeLibKey, kTypeLibVersionKey);
        DeleteClassesRootKey(typeLibKey, kTypeLibVersionLocaleKey);
        DeleteClassesRootKey(typeLibKey, kTypeLibVersionOnlyKey);
        DeleteClassesRootKey(typeLibKey);
        return S_OK;
    });
}
