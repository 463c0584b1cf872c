// The system's one view of its platform. On Windows these are the SDK
// headers; on Linux the same names resolve to the stand-in runtime.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <ocidl.h>
#include <msxml.h>
