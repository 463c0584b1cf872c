// The class object: how DllGetClassObject hands it out, how it creates
// objects, and when the module may be unloaded.
#include <gtest/gtest.h>

#include <standin/diagnostics.h>

#include "object/module_state.h"
#include "object/qiv_xml.h"
#include "server/class_factory.h"
#include "server/module_exports.h"
#include "server_test_support.h"
#include "support/live_objects.h"

namespace qiv::test {
namespace {

// Calls DllGetClassObject directly, makes objects through the factory it hands out, and checks
// what each call leaves in the result pointer and in the reference counts. The module's
// g_lockCount is state shared by the whole process, so a test that expects an absolute count needs
// every earlier object released. Results start as this non-null address, which is never
// dereferenced, so that a pointer left alone, set to null or filled in can be told apart.
void* const kUntouched = reinterpret_cast<void*>(0x1234);

// A failure is only recorded here and the pointer comes back empty, so callers assert on it before
// use.
ComPtr<IClassFactory> GetFactory()
{
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(DllGetClassObject(CLSID_CQivXml, IID_IClassFactory, factory.PutVoid()), S_OK);
    return factory;
}

TEST(DllGetClassObject, OtherClassesAreNotAvailableAndTheResultIsLeftAlone)
{
    // Another class, an interface id and the null GUID all fail on the class id, which leaves the
    // result alone; an unknown interface of the right class sets it to null instead.
    for (const CLSID* clsid : {&CLSID_XMLDocument, &IID_IQivXml2, &GUID_NULL}) {
        void* result = kUntouched;
        EXPECT_EQ(DllGetClassObject(*clsid, IID_IClassFactory, &result), CLASS_E_CLASSNOTAVAILABLE);
        EXPECT_EQ(result, kUntouched);
    }
}

struct FactoryInterfaceCase {
    const char* name;
    const IID* iid;
    HRESULT status;
};

// Shown by name in test listings.
void PrintTo(const FactoryInterfaceCase& c, std::ostream* out) { *out << c.name; }

class FactoryInterfaceTest : public ::testing::TestWithParam<FactoryInterfaceCase> {};

TEST_P(FactoryInterfaceTest, HandsOutAFactoryWithCountOneOrNothing)
{
    void* result = kUntouched;
    ASSERT_EQ(DllGetClassObject(CLSID_CQivXml, *GetParam().iid, &result), GetParam().status);
    if (GetParam().status != S_OK) {
        EXPECT_EQ(result, nullptr);
        return;
    }
    ASSERT_NE(result, nullptr);
    auto* factory = static_cast<IUnknown*>(result);
    // The caller holds the only reference: AddRef answers 2, then the releases answer 1 and 0.
    // After the last one the raw pointer must not be used.
    EXPECT_EQ(factory->AddRef(), 2u);
    EXPECT_EQ(factory->Release(), 1u);
    EXPECT_EQ(factory->Release(), 0u);
}

// The lambda supplies the last part of each test's name, so the name fields must be unique and
// hold only characters Google Test accepts there.
INSTANTIATE_TEST_SUITE_P(Interfaces, FactoryInterfaceTest,
                         ::testing::Values(FactoryInterfaceCase{"IClassFactory", &IID_IClassFactory, S_OK},
                                           FactoryInterfaceCase{"IUnknown", &IID_IUnknown, S_OK},
                                           FactoryInterfaceCase{"IDispatch", &IID_IDispatch, E_NOINTERFACE},
                                           FactoryInterfaceCase{"IQivXml2", &IID_IQivXml2, E_NOINTERFACE}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(DllGetClassObject, EveryCallMakesANewFactory)
{
    ComPtr<IClassFactory> first = GetFactory();
    ComPtr<IClassFactory> second = GetFactory();
    ASSERT_TRUE(first && second);
    // Both factories are still held here, so a reused address cannot make them look equal.
    EXPECT_NE(first.Get(), second.Get());
}

TEST(DllGetClassObject, WithoutMemoryForAFactoryAnswersOutOfMemory)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    void* result = kUntouched;
    // Only the first allocation fails, once. The fault is disarmed before the checks so that it
    // covers the one call alone.
    StandinArmFault(STANDIN_FAULT_ALLOCATION, 1, FALSE);
    HRESULT hr = DllGetClassObject(CLSID_CQivXml, IID_IClassFactory, &result);
    StandinDisarmAllFaults();
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    EXPECT_EQ(result, kUntouched);
}

TEST(DllCanUnloadNow, FollowsObjectsAndServerLocksButNotFactories)
{
    // The steps below expect absolute counts, so going on from anything but zero would mislead.
    ASSERT_EQ(g_lockCount, 0);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);

    ComPtr<IClassFactory> factory = GetFactory();
    ASSERT_TRUE(factory);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);

    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    // Locks nest: two locks and one unlock still leave one, so the module has to stay until the
    // second unlock.
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);

    ComPtr<IQivXml2> object;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IQivXml2, object.PutVoid()), S_OK);
    // With the factory gone, the remaining count of 1 can only be the object's own.
    factory.Reset();
    EXPECT_EQ(g_lockCount, 1);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    object.Reset();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST(CreateInstance, HandsOutAnObjectWithCountOne)
{
    ComPtr<IClassFactory> factory = GetFactory();
    ASSERT_TRUE(factory);
    void* result = kUntouched;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, &result), S_OK);
    auto* object = static_cast<IDispatch*>(result);
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(g_lockCount, 0);
}

TEST(CreateInstance, WithAnOuterObjectMakesAnOrdinaryObject)
{
    ComPtr<IClassFactory> factory = GetFactory();
    ASSERT_TRUE(factory);
    ComPtr<IQivXml2> outer;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IQivXml2, outer.PutVoid()), S_OK);

    ComPtr<IQivXml2> inner;
    ASSERT_EQ(factory->CreateInstance(outer.Get(), IID_IQivXml2, inner.PutVoid()), S_OK);
    ASSERT_TRUE(inner);
    EXPECT_NE(inner.Get(), outer.Get());
    // Its identity is its own, not the outer object's.
    ComPtr<IUnknown> identity;
    ASSERT_EQ(QueryTo(inner.Get(), identity), S_OK);
    // Compared as plain addresses because the pointer types differ; this relies on the object's
    // IUnknown sharing the address of its IQivXml2 interface.
    EXPECT_EQ(static_cast<void*>(identity.Get()), static_cast<void*>(inner.Get()));
}

TEST(CreateInstance, AnInterfaceTheObjectLacksCreatesNothing)
{
    ComPtr<IClassFactory> factory = GetFactory();
    ASSERT_TRUE(factory);
    LONG locksBefore = g_lockCount;
    void* result = kUntouched;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &result), E_NOINTERFACE);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(g_lockCount, locksBefore);
}

// Memory running out at any allocation of a creation, once or from then on:
// the object, half-built or not, is gone before the call answers.
TEST(CreateInstance, FailedCreationDestroysTheObjectBeforeAnswering)
{
    ComPtr<IClassFactory> factory = GetFactory();
    ASSERT_TRUE(factory);
    const LONG locksBefore = g_lockCount;
    constexpr LONG kEnoughAllocations = 2000;
    for (BOOL persistent : {FALSE, TRUE}) {
        LONG n = 1;
        // Each round fails a later allocation until none is hit. If a creation made three
        // allocations, rounds 1 to 3 would inject a fault and round 4 would end the loop.
        for (; n < kEnoughAllocations; ++n) {
            void* result = kUntouched;
            StandinArmFault(STANDIN_FAULT_ALLOCATION, n, persistent);
            HRESULT hr = factory->CreateInstance(nullptr, IID_IQivXml2, &result);
            LONG injected = StandinFaultsInjected(STANDIN_FAULT_ALLOCATION);
            StandinDisarmAllFaults();
            // Must stop the test before Attach, which would otherwise take 0x1234 for an object
            // and release it.
            ASSERT_NE(result, kUntouched) << n;
            ComPtr<IUnknown> created = ComPtr<IUnknown>::Attach(static_cast<IUnknown*>(result));
            // Success is accepted even when a fault was injected; what matters is that status and
            // pointer agree.
            if (SUCCEEDED(hr)) {
                EXPECT_TRUE(created) << n;
            } else {
                EXPECT_EQ(hr, E_OUTOFMEMORY) << n;
                EXPECT_FALSE(created) << n;
            }
            created.Reset();
            EXPECT_EQ(g_lockCount, locksBefore) << n;
            if (injected == 0) break;
        }
        // Reaching the limit means that no round ran free of faults, so the sweep did not cover a
        // whole creation.
        EXPECT_LT(n, kEnoughAllocations);
    }
}

}  // namespace
}  // namespace qiv::test
