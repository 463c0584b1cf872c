// The component runtime's reads of HKEY_CLASSES_ROOT.
#pragma once

#include <standin/hresults.h>

#include <string>

namespace standin::com {

// The default value of HKCR\keyPath as text: S_OK with the text; S_FALSE when
// the key or its default value is missing or not a string; REGDB_E_READREGDB
// when the registry cannot be read. Throws std::bad_alloc.
HRESULT ReadClassesRootDefault(const std::string& keyPath, std::string& text);

}  // namespace standin::com
