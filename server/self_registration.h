// Writing one registry value under HKEY_CLASSES_ROOT, the building block of
// the module's self-registration.
#pragma once

#include <string>

#include "platform/platform.h"

namespace qiv {

// Opens or creates keyPath (with "\" and subKey appended when subKey is not
// null) and, when data is not null, sets the value valueName (null: the
// key's default value) to data, stored with its terminating zero. Answers
// ERROR_SUCCESS, or the status of the first registry call that failed; a key
// that cannot be created gets no value.
LSTATUS WriteClassesRootValue(const std::string& keyPath, const char* subKey, const char* valueName, DWORD type,
                              const char* data);

// The key's default value, as a string.
LSTATUS WriteClassesRootDefault(const std::string& keyPath, const char* subKey, const char* data);

}  // namespace qiv
