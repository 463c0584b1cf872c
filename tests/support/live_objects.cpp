/*
 * Fails a test that ends with more or fewer live runtime objects of some kind than it began with.
 * A listener installed before main() stores the counts at each test's start and compares them at
 * its end, unless the test has set the flag to opt out.
 */
#include "support/live_objects.h"

#include <gtest/gtest.h>

#include <string>

namespace qiv::test {
namespace {

bool g_skipThisTest = false;

const char* KindName(int kind)
{
    switch (kind) {
    case STANDIN_OBJECT_BSTR: return "BSTR";
    case STANDIN_OBJECT_SAFEARRAY: return "SAFEARRAY";
    case STANDIN_OBJECT_STREAM: return "stream";
    case STANDIN_OBJECT_GLOBAL_MEMORY: return "global memory";
    case STANDIN_OBJECT_XML_DOCUMENT: return "XML document";
    case STANDIN_OBJECT_XML_NODE: return "XML node";
    case STANDIN_OBJECT_XML_COLLECTION: return "XML collection";
    case STANDIN_OBJECT_TYPELIB: return "type library";
    case STANDIN_OBJECT_TYPEINFO: return "type info";
    case STANDIN_OBJECT_REGISTRY_KEY: return "registry key";
    default: return "object";
    }
}

class LiveObjectListener : public ::testing::EmptyTestEventListener {
    LONG m_before[STANDIN_OBJECT_KIND_COUNT] = {};

    void OnTestStart(const ::testing::TestInfo&) override
    {
        // Cleared at every start, so opting out lasts for one test.
        g_skipThisTest = false;
        for (int kind = 0; kind < STANDIN_OBJECT_KIND_COUNT; ++kind) m_before[kind] = StandinLiveObjects(kind);
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        // Comes before the opt-out check, so a fault left armed by an early return never reaches
        // the next test.
        StandinDisarmAllFaults();
        if (g_skipThisTest) return;
        for (int kind = 0; kind < STANDIN_OBJECT_KIND_COUNT; ++kind) {
            LONG after = StandinLiveObjects(kind);
            if (after != m_before[kind]) {
                ADD_FAILURE() << "live " << KindName(kind) << " objects: " << m_before[kind] << " before the test, "
                              << after << " after it";
            }
        }
    }
};

// Installed before main() runs; the support library is linked whole.
struct Installer {
    // Google Test's listener list takes ownership, so nothing here deletes the listener.
    Installer() { ::testing::UnitTest::GetInstance()->listeners().Append(new LiveObjectListener); }
} g_installer;

}  // namespace

void SkipLiveObjectCheckForThisTest() { g_skipThisTest = true; }

}  // namespace qiv::test
