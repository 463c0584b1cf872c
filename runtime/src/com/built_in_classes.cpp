#include "com/built_in_classes.h"

#include <utility>
#include <vector>

namespace standin::com {
namespace {

using BuiltInClasses = std::vector<std::pair<CLSID, ClassObjectSource>>;

// Filled while the library loads and only read afterwards.
BuiltInClasses& Classes()
{
    static BuiltInClasses classes;
    return classes;
}

}  // namespace

void ServeBuiltInClass(REFCLSID clsid, ClassObjectSource source) { Classes().emplace_back(clsid, source); }

ClassObjectSource BuiltInClassSource(REFCLSID clsid) noexcept
{
    for (const auto& [served, source] : Classes())
        if (IsEqualCLSID(served, clsid)) return source;
    return nullptr;
}

}  // namespace standin::com
