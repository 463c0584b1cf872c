// The registry's write fault point: every change refused, nothing written.
#include "registry_test_keys.h"
#include "support/temporary_registry.h"

#include <gtest/gtest.h>
#include "support/live_objects.h"

using namespace qiv::test;

namespace {

class RegistryWriteFault : public ::testing::Test {
protected:
    TemporaryRegistry m_registry;
    // Declared after the registry, so it is destroyed first, while the registry is still in place.
    OwnedKey m_key;

    void SetUp() override
    {
        ASSERT_EQ(CreateClassesRootKey("Existing\\Leaf", m_key), ERROR_SUCCESS);
        ASSERT_EQ(SetString(m_key.Get(), nullptr, "before"), ERROR_SUCCESS);
    }
};

TEST_F(RegistryWriteFault, EveryWritingCallFailsAndTheFileStaysAsItWas)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    const std::string before = m_registry.Text();
    // With TRUE the fault starts at the first write and stays on, so the writes below fail one
    // after another.
    StandinArmFault(STANDIN_FAULT_REGISTRY_WRITE, 1, TRUE);

    OwnedKey key;
    EXPECT_EQ(CreateClassesRootKey("New", key), ERROR_CANTWRITE);
    EXPECT_EQ(key.Get(), nullptr);
    // This key exists already, yet creating it still counts as a write and is refused.
    EXPECT_EQ(CreateClassesRootKey("Existing", key), ERROR_CANTWRITE);
    EXPECT_EQ(SetString(m_key.Get(), nullptr, "after"), ERROR_CANTWRITE);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Existing\\Leaf"), ERROR_CANTWRITE);
    // Two creates, one value and one delete make four.
    EXPECT_EQ(StandinFaultsInjected(STANDIN_FAULT_REGISTRY_WRITE), 4);

    // Reading is not a write.
    EXPECT_EQ(QueryString(m_key.Get(), nullptr), "before");
    EXPECT_TRUE(ClassesRootKeyExists("Existing\\Leaf"));
    EXPECT_EQ(m_registry.Text(), before);
}

TEST_F(RegistryWriteFault, OnlyTheArmedCallFails)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    // With 2 and FALSE the fault fires once, at the second write after arming. The writes in SetUp
    // came earlier and do not count, so First passes, Second is refused and Third passes again.
    StandinArmFault(STANDIN_FAULT_REGISTRY_WRITE, 2, FALSE);
    EXPECT_EQ(SetString(m_key.Get(), "First", "1"), ERROR_SUCCESS);
    EXPECT_EQ(SetString(m_key.Get(), "Second", "2"), ERROR_CANTWRITE);
    EXPECT_EQ(SetString(m_key.Get(), "Third", "3"), ERROR_SUCCESS);
    EXPECT_EQ(QueryString(m_key.Get(), "First"), "1");
    EXPECT_EQ(QueryString(m_key.Get(), "Second"), "");
    EXPECT_EQ(QueryString(m_key.Get(), "Third"), "3");
}

}  // namespace
