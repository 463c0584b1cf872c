// Module-wide state of the helper objects, defined in module_state.cpp; the
// server reads and moves the count through this header.
#pragma once

#include "platform/platform.h"

// Live CQivXml objects plus outstanding server locks; atomic updates only.
extern LONG volatile g_lockCount;

// VT_EMPTY, made at module start and cleared at unload; passed as the second
// VARIANT of the document component's two-VARIANT calls.
extern VARIANT g_emptyVariant;
