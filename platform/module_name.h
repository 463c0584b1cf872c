// Internal linkage on purpose: an inline variable would become a unique
// symbol that keeps the module from ever unloading.
// File name of the component's module, as the registration code looks it
// up among the loaded modules, and of its type library beside it.
#pragma once

namespace qiv {

#ifdef _WIN32
constexpr const char kModuleFileName[] = "QivXml.dll";
#else
constexpr const char kModuleFileName[] = "QivXml.so";
#endif

constexpr const char kTypeLibraryFileName[] = "QivXml.tlb";

}  // namespace qiv
