// Every object of the component holds one LiveObject: it counts the object
// in the stand-in's live-object diagnostics (for the tests' leak checks) and
// in the module's usage, which tells a Windows server when it may unload.
#pragma once

#include "xml/xml_platform.h"

namespace standin::xml {

class LiveObject {
public:
    explicit LiveObject(int kind) noexcept;
    ~LiveObject();
    LiveObject(const LiveObject&) = delete;
    LiveObject& operator=(const LiveObject&) = delete;

private:
    int m_kind;
};

// Live objects plus server locks.
LONG ModuleUsage() noexcept;
void LockModule(bool lock) noexcept;

}  // namespace standin::xml
