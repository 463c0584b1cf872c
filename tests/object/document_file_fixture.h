// Shared by the document file tests: an object holding a known document,
// the entries of a folder, and what lstat says about a name.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core_object_fixture.h"
#include "support/temp_folder.h"

namespace qiv::test {

inline const std::string kPreviousContent = "previous content, not XML";

// Windows-1252 text beyond ASCII: e-acute, the euro sign (0x80), y-diaeresis.
inline const std::string kNonAsciiNarrow = Ansi(u"Caf\u00E9 \u20AC \u00FF");

inline std::string SavedDocumentXml() { return "<DOCUMENT><NAME>" + kNonAsciiNarrow + "</NAME><N>3</N></DOCUMENT>"; }

inline ComPtr<IQivXml2> MakeLoadedObject(const std::string& xml = SavedDocumentXml())
{
    ComPtr<IQivXml2> object = MakeQivXml();
    if (object) {
        EXPECT_EQ(object->LoadXml(MakeBstr(xml).Get()), S_OK);
    }
    return object;
}

inline HRESULT SaveTo(IQivXml2* object, const std::string& path) { return object->SaveToFile(MakeBstr(path).Get()); }
inline HRESULT LoadFrom(IQivXml2* object, const std::string& path)
{
    return object->LoadFromFile(MakeBstr(path).Get());
}

inline std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// lstat of a name; st_mode 0 when there is nothing under it.
inline struct stat StatOf(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) info = {};
    return info;
}

}  // namespace qiv::test
