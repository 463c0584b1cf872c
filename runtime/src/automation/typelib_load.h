// Loading a type library from a file; the search rules are in
// typelib_load.cpp.
#pragma once

#include <standin/automation_types.h>

#include <string>

namespace standin::typelib {

// name is a file-system path (UTF-8) or a bare file name to search for.
HRESULT LoadTypeLibFromPath(const std::string& name, ITypeLib** library) noexcept;

}  // namespace standin::typelib
