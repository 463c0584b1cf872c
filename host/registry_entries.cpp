/*
 * Names the registry keys that belong to the component and tells which of them exist. The class
 * and type-library keys are built from the identifiers in the interface header, so they follow it
 * when it changes. PresentKeys and MissingKeys split a list between them by the same test, and
 * both keep its order.
 */
#include "host/registry_entries.h"

#include "object/qiv_xml_interface.h"
#include "platform/kernel_handles.h"
#include "platform/platform.h"

namespace qivhost {
namespace {

// Ample for a GUID in braces, which takes 38 characters and a terminator.
constexpr int kGuidTextLength = 64;

std::string GuidText(REFGUID guid)
{
    OLECHAR wide[kGuidTextLength] = {};
    char narrow[kGuidTextLength] = {};
    if (StringFromGUID2(guid, wide, kGuidTextLength) <= 0 ||
        WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, kGuidTextLength, nullptr, nullptr) <= 0)
        return std::string();
    return narrow;
}

bool KeyExists(const std::string& path)
{
    qiv::RegistryKey key;
    // Only a key that opens for reading counts as present; every other answer counts as absent.
    return RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.Put()) == ERROR_SUCCESS;
}

std::vector<std::string> Filtered(const std::vector<std::string>& keys, bool present)
{
    std::vector<std::string> kept;
    for (const std::string& key : keys) {
        if (KeyExists(key) == present) kept.push_back(key);
    }
    return kept;
}

}  // namespace

std::vector<std::string> ComponentKeys()
{
    return {"Qiv.Xml", "Calderway.ORN.Xml", "CLSID\\" + GuidText(CLSID_CQivXml),
            "TypeLib\\" + GuidText(LIBID_QivXmlLib)};
}

std::vector<std::string> PresentKeys(const std::vector<std::string>& keys) { return Filtered(keys, true); }

std::vector<std::string> MissingKeys(const std::vector<std::string>& keys) { return Filtered(keys, false); }

std::string JoinedNames(const std::vector<std::string>& names)
{
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        // With three names, the second is preceded by a comma and the third by "and"; a single
        // name gets neither.
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

}  // namespace qivhost
