// Classes that the stand-in serves without a registered server. The library
// hands them in when it loads (runtime/src/built_in_classes.cpp), so that
// the component runtime does not depend on the subsystems that implement
// them.
#pragma once

#include <standin/unknown.h>

namespace standin::com {

using ClassObjectSource = HRESULT (*)(REFIID riid, void** ppv);

// Serves the class through source from now on. Called while the library
// loads, before any thread can ask for a class object.
void ServeBuiltInClass(REFCLSID clsid, ClassObjectSource source);

// The source of a built-in class, or null when the class is not built in.
ClassObjectSource BuiltInClassSource(REFCLSID clsid) noexcept;

}  // namespace standin::com
