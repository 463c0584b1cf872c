// The identifiers of the test in-process server (test_server/), shared by
// the server and the tests that load it. Internal linkage on purpose: an
// inline variable would be a unique symbol, which keeps a module from ever
// being unloaded.
#pragma once

#include <windows.h>

namespace qiv::test {

// The one class the server serves; its objects answer IUnknown only.
constexpr CLSID kTestObjectClass = {0x6B1F0C5E, 0x2D47, 0x4C1A, {0x9E, 0x51, 0x3A, 0x7D, 0x0B, 0x62, 0xC4, 0x18}};
// Registered to the server too, which does not serve it.
constexpr CLSID kTestForeignClass = {0x6B1F0C5F, 0x2D47, 0x4C1A, {0x9E, 0x51, 0x3A, 0x7D, 0x0B, 0x62, 0xC4, 0x18}};

// Export of the server: its live factories and objects.
constexpr const char kTestServerLiveObjectsExport[] = "TestComServerLiveObjects";
typedef LONG (*TestServerLiveObjectsFunction)();

constexpr const char kTestServerFileName[] = "TestComServer.so";

}  // namespace qiv::test
