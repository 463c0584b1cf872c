// Every test checks that the stand-in's live objects (strings, arrays,
// streams, nodes, type infos, ...) are back to their starting count when it
// ends. The listener in live_objects.cpp is installed for every test binary.
#pragma once

#include <gtest/gtest.h>
#include <standin/diagnostics.h>

// For a test that counts live objects or arms fault points: skipped in a
// build without the stand-in's test instrumentation, where the counts stay
// 0 and no fault fires.
#define QIV_REQUIRE_TEST_INSTRUMENTATION()                                                       \
    do {                                                                                         \
        if (!StandinTestInstrumentation()) GTEST_SKIP() << "built without test instrumentation"; \
    } while (0)

namespace qiv::test {

// Turns the per-test check off for the current test (for a test that keeps
// objects alive on purpose across its end).
void SkipLiveObjectCheckForThisTest();

}  // namespace qiv::test
