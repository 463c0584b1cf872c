// Which interfaces the helper object answers to, and how it counts
// references.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core_object_fixture.h"

namespace qiv::test {
namespace {

// Exercises QueryInterface, reference counting and the reserved method. The count is read from
// what AddRef and Release return, and the probes pair the two so that they leave it as it was. A
// table of interface ids drives the query test: a supported id gives the object's pointer and one
// reference, any other a null result and no reference. Some tests build CQivXml by hand, to watch
// g_lockCount follow its construction and destruction.
void* const kUntouched = reinterpret_cast<void*>(0x1234);

struct QueryCase {
    const char* name;
    const IID* iid;
    HRESULT status;
};

// Shown by name in test listings.
void PrintTo(const QueryCase& c, std::ostream* out) { *out << c.name; }

class QueryInterfaceTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(QueryInterfaceTest, AnswersItsFourInterfacesWithOnePointer)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    const QueryCase& c = GetParam();

    // Not null at the start, so a refused query has to clear it to pass.
    void* result = kUntouched;
    // AddRef returns the count after adding, so with the one reference held here this is 2 - 1 =
    // 1.
    ULONG countBefore = object->AddRef() - 1;
    object->Release();
    EXPECT_EQ(object->QueryInterface(*c.iid, &result), c.status);
    if (c.status == S_OK) {
        // The same address for every supported interface holds while they form one inheritance
        // chain; a second base with its own method table would have another address.
        EXPECT_EQ(result, static_cast<void*>(object.Get()));
        // The query added exactly one reference.
        EXPECT_EQ(object->Release(), countBefore);
    } else {
        EXPECT_EQ(result, nullptr);
        EXPECT_EQ(object->AddRef(), countBefore + 1);
        object->Release();
    }
}

// The case names become part of the test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Identity, QueryInterfaceTest,
                         ::testing::Values(QueryCase{"IUnknown", &IID_IUnknown, S_OK},
                                           QueryCase{"IDispatch", &IID_IDispatch, S_OK},
                                           QueryCase{"IQivXml", &IID_IQivXml, S_OK},
                                           QueryCase{"IQivXml2", &IID_IQivXml2, S_OK},
                                           QueryCase{"IClassFactory", &IID_IClassFactory, E_NOINTERFACE},
                                           QueryCase{"ITypeInfo", &IID_ITypeInfo, E_NOINTERFACE},
                                           QueryCase{"IPersistStreamInit", &IID_IPersistStreamInit, E_NOINTERFACE},
                                           QueryCase{"IXMLDocument", &IID_IXMLDocument, E_NOINTERFACE},
                                           QueryCase{"IID_NULL", &IID_NULL, E_NOINTERFACE}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(QueryInterface, NullResultPointerIsInvalidArgument)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_INVALIDARG);
    // Nothing else happened: the count is still the one reference we hold.
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
}

TEST(ReferenceCount, ConstructionCountsInTheModuleAndStartsAtZero)
{
    // Compared with a starting value instead of zero, as other live objects may be counted too.
    LONG locksBefore = g_lockCount;
    CQivXml* object = new CQivXml();
    EXPECT_EQ(g_lockCount, locksBefore + 1);
    HRESULT hr = object->Initialize();
    if (FAILED(hr)) {
        // No reference has been taken yet, so the object is deleted directly rather than through
        // Release.
        delete object;
        FAIL() << "Initialize answered 0x" << std::hex << hr;
    }

    EXPECT_EQ(object->AddRef(), 1u);
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(g_lockCount, locksBefore + 1);
    // The last Release destroys the object, which the module count shows; the pointer must not be
    // used after this.
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(g_lockCount, locksBefore);
}

TEST(ReferenceCount, ObjectThatNeverInitialisedIsDestroyedDirectly)
{
    LONG locksBefore = g_lockCount;
    delete new CQivXml();
    EXPECT_EQ(g_lockCount, locksBefore);
}

TEST(ReferenceCount, ConcurrentCountingLosesNoChange)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    constexpr int kThreads = 8;
    constexpr int kRoundsPerThread = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Capturing by reference is fine because the threads are joined before object goes out of
        // scope.
        threads.emplace_back([&object] {
            for (int i = 0; i < kRoundsPerThread; ++i) {
                // 8 threads make 20000 pairs each, 160000 in all. The reference held by the test
                // keeps the count above zero unless an update is lost.
                object->AddRef();
                object->Release();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
}

TEST(ReservedMethod, IsNotImplementedWhateverItsArgument)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    std::string before = XmlOf(object.Get());
    // Zero, both signs and the two ends of the 32-bit range.
    for (LONG argument : {0, 1, -1, 0x7FFFFFFF, static_cast<LONG>(0x80000000)}) {
        EXPECT_EQ(object->ReservedMethod(argument), E_NOTIMPL) << argument;
    }
    EXPECT_EQ(XmlOf(object.Get()), before);
}

}  // namespace
}  // namespace qiv::test
