// Every test checks that the stand-in's live objects (strings, arrays,
// streams, nodes, type infos, ...) are back to their starting count when it
// ends. The listener in live_objects.cpp is installed for every test binary.
#pragma once

#include <standin/diagnostics.h>

namespace qiv::test {

// Turns the per-test check off for the current test (for a test that keeps
// objects alive on purpose across its end).
void SkipLiveObjectCheckForThisTest();

}  // namespace qiv::test
