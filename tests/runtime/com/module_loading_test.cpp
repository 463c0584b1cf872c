// LoadLibraryA, GetModuleHandleExA and FreeLibrary on a module that nothing
// else holds, so its unloading can be seen.
#include "test_com_server.h"

#include <gtest/gtest.h>

using namespace qiv::test;

namespace {

bool ServerLoaded() { return GetModuleHandleA(kTestServerFileName) != nullptr; }

class ModuleLoading : public ::testing::Test {
protected:
    // The tests here count references, so a module left loaded by something else would falsify
    // them before they start.
    void SetUp() override { ASSERT_FALSE(ServerLoaded()); }
    void TearDown() override { EXPECT_FALSE(ServerLoaded()); }
};

TEST_F(ModuleLoading, EachLoadNeedsItsOwnFree)
{
    HMODULE first = LoadLibraryA(QIV_TEST_COM_SERVER);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetModuleHandleA(kTestServerFileName), first);
    // The second load returns the same handle but adds a reference, hence the two FreeLibrary
    // calls below, of which the first must not unload.
    EXPECT_EQ(LoadLibraryA(QIV_TEST_COM_SERVER), first);

    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_TRUE(ServerLoaded());
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_FALSE(ServerLoaded());
}

TEST_F(ModuleLoading, ExportsAreCallableThroughGetProcAddress)
{
    HMODULE server = LoadLibraryA(QIV_TEST_COM_SERVER);
    ASSERT_NE(server, nullptr);
    auto canUnloadNow =
        reinterpret_cast<LPFNCANUNLOADNOW>(reinterpret_cast<void*>(GetProcAddress(server, "DllCanUnloadNow")));
    ASSERT_NE(canUnloadNow, nullptr);
    EXPECT_EQ(canUnloadNow(), S_OK);

    // The module finds its own handle from an address inside it.
    HMODULE fromAddress = nullptr;
    // With the address flag the name argument is read as an address inside the module. The other
    // flag takes no reference, so the single FreeLibrary below is enough and TearDown finds the
    // module gone.
    const DWORD fromAddressFlags =
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    ASSERT_TRUE(GetModuleHandleExA(fromAddressFlags, reinterpret_cast<LPCSTR>(canUnloadNow), &fromAddress));
    EXPECT_EQ(fromAddress, server);
    EXPECT_TRUE(FreeLibrary(server));
}

TEST_F(ModuleLoading, GetModuleHandleExTakesAReferenceUnlessToldNotTo)
{
    HMODULE server = LoadLibraryA(QIV_TEST_COM_SERVER);
    ASSERT_NE(server, nullptr);
    HMODULE referenced = nullptr;
    // Flags of 0 take a reference, which keeps the module loaded after the first free. The
    // lower-case name also shows that case is ignored in matching.
    ASSERT_TRUE(GetModuleHandleExA(0, "testcomserver.so", &referenced));
    EXPECT_EQ(referenced, server);
    EXPECT_TRUE(FreeLibrary(server));
    EXPECT_TRUE(ServerLoaded());
    EXPECT_TRUE(FreeLibrary(referenced));
}

}  // namespace
