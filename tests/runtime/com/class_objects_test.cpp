// Class objects and instances of in-process servers found through the
// registry, loaded once and unloaded when they allow it.
#include "registered_classes.h"
#include "support/temporary_registry.h"
#include "test_com_server.h"

#include <gtest/gtest.h>

using namespace qiv::test;

namespace {

// Starts out unknown to the registry; the failure cases that need an entry for it write one
// themselves with a module path that suits the case.
const CLSID kUnregisteredClass = {0x0BADC0DE, 0x0000, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};

// gtest builds a new fixture for each test, so m_registry exists before SetUp writes the class
// entry into it and is destroyed after TearDown has made its last check. A test that leaks an
// object or leaves the server locked therefore fails in its own TearDown and not in a later test.
class InprocServers : public ::testing::Test {
protected:
    TemporaryRegistry m_registry;

    void SetUp() override { ASSERT_TRUE(RegisterInprocServer(kTestObjectClass, QIV_TEST_COM_SERVER)); }

    // Every test leaves the server unloaded for the next.
    void TearDown() override
    {
        // Has to come before the check: releasing the last object does not unload the module, it
        // merely lets the module agree to go when asked.
        CoFreeUnusedLibraries();
        EXPECT_FALSE(ServerLoaded());
    }

    // GetModuleHandleA takes no reference, so asking does not itself keep the server in memory.
    static bool ServerLoaded() { return GetModuleHandleA(kTestServerFileName) != nullptr; }

    // Looks the export up on each call, because the module may have been unloaded and loaded again
    // since the last one. The -1 for a missing export can't be mistaken for a real count, so the
    // comparison in the test fails instead of crashing on a null call.
    static LONG ServerLiveObjects()
    {
        auto count = reinterpret_cast<TestServerLiveObjectsFunction>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleA(kTestServerFileName), kTestServerLiveObjectsExport)));
        return count ? count() : -1;
    }
};

TEST_F(InprocServers, CoCreateInstanceLoadsTheRegisteredModuleAndReleasesItsFactory)
{
    IUnknown* object = nullptr;
    ASSERT_EQ(CoCreateInstance(kTestObjectClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(ServerLoaded());
    EXPECT_EQ(ServerLiveObjects(), 1);  // the object, not the factory
    // Zero means this was the last reference. The module is still loaded at this point, which is
    // why its counter can be read once more below.
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(ServerLiveObjects(), 0);
}

TEST_F(InprocServers, TheModuleIsLoadedOnceAndUnloadedWhenItSaysItMayBe)
{
    IUnknown* first = nullptr;
    IUnknown* second = nullptr;
    ASSERT_EQ(CoCreateInstance(kTestObjectClass, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&first)),
              S_OK);
    ASSERT_EQ(CoCreateInstance(kTestObjectClass, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&second)),
              S_OK);
    // Two objects and nothing else: a factory still held from either creation would raise the
    // count.
    EXPECT_EQ(ServerLiveObjects(), 2);

    // Objects alive: the module answers S_FALSE and stays.
    CoFreeUnusedLibraries();
    EXPECT_TRUE(ServerLoaded());
    EXPECT_EQ(ServerLiveObjects(), 2);
    first->Release();
    second->Release();

    // One unload call suffices: a second load would have left a reference.
    CoFreeUnusedLibraries();
    EXPECT_FALSE(ServerLoaded());

    // Creating after the unload shows that no stale handle or factory from the first load is
    // reused. The count of 1 comes from the newly loaded module.
    IUnknown* again = nullptr;
    ASSERT_EQ(CoCreateInstance(kTestObjectClass, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&again)),
              S_OK);
    EXPECT_EQ(ServerLiveObjects(), 1);
    again->Release();
}

TEST_F(InprocServers, ALockedFactoryKeepsTheModuleLoaded)
{
    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(kTestObjectClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    // The lock outlives the factory that took it. After the Release below the test holds no
    // pointer into the server, so the lock alone must keep the module from being unloaded.
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    factory->Release();
    CoFreeUnusedLibraries();
    EXPECT_TRUE(ServerLoaded());

    ASSERT_EQ(CoGetClassObject(kTestObjectClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    // Undone through a newly fetched factory, which works because the lock is counted for the
    // server and not for one factory object. Without this step TearDown would find the module
    // still loaded.
    ASSERT_EQ(factory->LockServer(FALSE), S_OK);
    factory->Release();
}

TEST_F(InprocServers, TheServersAnswersArePassedOn)
{
    // A deliberately wrong non-null start value, never dereferenced: the null check after the
    // failed call then proves that the call cleared the pointer.
    IUnknown* object = reinterpret_cast<IUnknown*>(this);
    EXPECT_EQ(CoCreateInstance(kTestObjectClass, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&object)),
              E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(ServerLiveObjects(), 0);  // neither object nor factory left behind

    // Here registry lookup and loading succeed and the refusal comes from the server itself, so
    // its own status must reach the caller instead of REGDB_E_CLASSNOTREG.
    ASSERT_TRUE(RegisterInprocServer(kTestForeignClass, QIV_TEST_COM_SERVER));
    EXPECT_EQ(CoCreateInstance(kTestForeignClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              CLASS_E_CLASSNOTAVAILABLE);
}

struct FailureCase {
    const char* label;
    // Null and empty differ: null writes no entry and gives REGDB_E_CLASSNOTREG, while ""
    // registers the class with an empty path and gives CO_E_DLLNOTFOUND.
    const char* modulePath;  // null: class not registered
    DWORD context;
    HRESULT expected;
};

class ClassObjectFailures : public ::testing::TestWithParam<FailureCase> {
protected:
    TemporaryRegistry m_registry;
};

// Runs each case through both entry points, which must agree on the status and must both overwrite
// the junk start value with null.
TEST_P(ClassObjectFailures, AnswerThePlatformsStatusAndNoObject)
{
    const FailureCase& failure = GetParam();
    if (failure.modulePath) {
        ASSERT_TRUE(RegisterInprocServer(kUnregisteredClass, failure.modulePath));
    }
    IUnknown* object = reinterpret_cast<IUnknown*>(&m_registry);
    EXPECT_EQ(
        CoCreateInstance(kUnregisteredClass, nullptr, failure.context, IID_IUnknown, reinterpret_cast<void**>(&object)),
        failure.expected);
    EXPECT_EQ(object, nullptr);
    IClassFactory* factory = reinterpret_cast<IClassFactory*>(&m_registry);
    EXPECT_EQ(CoGetClassObject(kUnregisteredClass, failure.context, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              failure.expected);
    EXPECT_EQ(factory, nullptr);
}

// The lambda turns each label into the last part of the test name, as in
// Cases/ClassObjectFailures.AnswerThePlatformsStatusAndNoObject/NotRegistered, so labels must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassObjectFailures,
    ::testing::Values(FailureCase{"NotRegistered", nullptr, CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
                      FailureCase{"ModuleMissing", "/nonexistent/Missing.so", CLSCTX_INPROC_SERVER, CO_E_DLLNOTFOUND},
                      FailureCase{"EmptyModulePath", "", CLSCTX_INPROC_SERVER, CO_E_DLLNOTFOUND},
                      // A real shared object without DllGetClassObject.
                      FailureCase{"NoEntryPoint", "libm.so.6", CLSCTX_INPROC_SERVER, CO_E_ERRORINDLL},
                      // Only in-process servers exist, so other kinds find none.
                      FailureCase{"OutOfProcessOnly", QIV_TEST_COM_SERVER, CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
                                  REGDB_E_CLASSNOTREG}),
    [](const ::testing::TestParamInfo<FailureCase>& caseInfo) { return std::string(caseInfo.param.label); });

TEST(ClassObjects, NullResultPointersAreRefused)
{
    // The two functions refuse a null result pointer with different codes. This test registers
    // nothing, so the answers also show that the pointer is checked before the class is looked up.
    EXPECT_EQ(CoCreateInstance(kTestObjectClass, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr), E_POINTER);
    EXPECT_EQ(CoGetClassObject(kTestObjectClass, CLSCTX_ALL, nullptr, IID_IClassFactory, nullptr), E_INVALIDARG);
}

TEST(ClassObjects, TheXmlDocumentComponentIsBuiltInAndNeedsNoRegistration)
{
    TemporaryRegistry registry;
    IUnknown* document = nullptr;
    // Asks for IXMLDocument but keeps it as IUnknown, which is valid because a COM interface
    // begins with the IUnknown methods.
    ASSERT_EQ(
        CoCreateInstance(CLSID_XMLDocument, nullptr, CLSCTX_ALL, IID_IXMLDocument, reinterpret_cast<void**>(&document)),
        S_OK);
    ASSERT_NE(document, nullptr);
    document->Release();
    // Still empty afterwards, so the class was neither found through the registry nor written to
    // it.
    EXPECT_TRUE(registry.Text().empty());
}

}  // namespace
