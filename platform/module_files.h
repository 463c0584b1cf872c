// A loaded module's files by their full paths, in UTF-16: the platform's
// own form of a path, which holds every path whatever the ANSI code page.
#pragma once

#include <cstddef>
#include <string>

#include "platform/platform.h"

namespace qiv {

using WidePath = std::basic_string<WCHAR>;

// The platform's longest path, in UTF-16 units.
constexpr size_t kLongestPath = 32767;

// The module that holds this code, whatever its file is called; null when
// it cannot be told.
HMODULE ThisModule() noexcept;

// The full path of a loaded module, when it has one of at most maxLength
// units (a longer one is not cut short: false). Throws std::bad_alloc.
bool ModuleFilePath(HMODULE module, size_t maxLength, WidePath& path);

// The type-library file beside a module: the module's path with the file
// name's extension ("." and what follows) replaced by ".tlb", or with ".tlb"
// appended when the file name has none. Throws std::bad_alloc.
WidePath TypeLibraryPathBeside(const WidePath& modulePath);

}  // namespace qiv
