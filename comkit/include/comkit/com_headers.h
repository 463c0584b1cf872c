// The platform headers the toolkit is written against: the Windows SDK's on
// Windows, the Linux stand-in's under the same names. Only what these three
// give on both is used.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
