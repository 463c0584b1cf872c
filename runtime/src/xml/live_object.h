// Every object of the component derives from one LiveObject: it counts the
// object in the stand-in's live-object diagnostics (for the tests' leak
// checks) and in the module's usage, which tells a Windows server when it
// may unload. It adds nothing to the object's size.
#pragma once

#include "xml/xml_platform.h"

namespace standin::xml {

void CountModuleObject(int kind, LONG delta) noexcept;

template <int Kind>
class LiveObject {
protected:
    LiveObject() noexcept { CountModuleObject(Kind, 1); }
    ~LiveObject() { CountModuleObject(Kind, -1); }
    LiveObject(const LiveObject&) = delete;
    LiveObject& operator=(const LiveObject&) = delete;
};

// Live objects plus server locks.
LONG ModuleUsage() noexcept;
void LockModule(bool lock) noexcept;

}  // namespace standin::xml
