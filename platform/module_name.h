// File name of the component's module, as the registration code looks it
// up among the loaded modules, and of its type library beside it.
#pragma once

namespace qiv {

#ifdef _WIN32
inline constexpr const char kModuleFileName[] = "QivXml.dll";
#else
inline constexpr const char kModuleFileName[] = "QivXml.so";
#endif

inline constexpr const char kTypeLibraryFileName[] = "QivXml.tlb";

}  // namespace qiv
