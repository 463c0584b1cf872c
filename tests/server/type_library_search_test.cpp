// Where Initialize finds the type library: through the registry, or by the
// file's bare name; and what creation answers when it is in neither place.
// Each test runs in a copy of this binary outside the build folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "object/module_state.h"
#include "object/qiv_xml.h"
#include "platform/working_string.h"
#include "relocated_run.h"
#include "server/module_exports.h"
#include "server_test_support.h"

namespace qiv::test {
namespace {

namespace fs = std::filesystem;

void* const kUntouched = reinterpret_cast<void*>(0x1234);

// In the build folder's binary, the test only runs its relocated copy.
#define QIV_RUN_RELOCATED()                                                            \
    do {                                                                               \
        if (!InRelocatedRun()) {                                                       \
            std::string relocatedOutput;                                               \
            EXPECT_EQ(RunCurrentTestRelocated(relocatedOutput), 0) << relocatedOutput; \
            return;                                                                    \
        }                                                                              \
    } while (0)

// A copy of the module as name.so, with its type library beside it as
// name.tlb; answers the module's path.
std::string InstallModule(const TempFolder& folder, const std::string& name)
{
    const std::string modulePath = folder.File(name + ".so");
    fs::copy_file(BuiltModulePath(), modulePath);
    fs::copy_file(BuiltTypeLibraryPath(), folder.File(name + ".tlb"));
    return modulePath;
}

ComPtr<IClassFactory> FactoryOf(LoadedModule& module)
{
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(module.GetClassObject(CLSID_CQivXml, IID_IClassFactory, factory.PutVoid()), S_OK);
    return factory;
}

TEST(TypeLibrarySearch, WithoutATypeLibraryCreationFailsWithTheLoadsStatus)
{
    QIV_RUN_RELOCATED();
    TemporaryRegistry registry;  // nothing registered
    TempFolder empty;
    ScopedWorkingFolder inEmpty(empty.Path());

    ComPtr<ITypeLib> library;
    Bstr bareName = ToBstr("QivXml.tlb");
    HRESULT loadStatus = LoadTypeLib(bareName.Get(), library.Put());
    ASSERT_TRUE(FAILED(loadStatus)) << "the type library is still found by its bare name";

    ComPtr<IClassFactory> factory;
    ASSERT_EQ(DllGetClassObject(CLSID_CQivXml, IID_IClassFactory, factory.PutVoid()), S_OK);
    LONG locksBefore = g_lockCount;
    void* result = kUntouched;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IQivXml2, &result), loadStatus);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(g_lockCount, locksBefore);
}

TEST(TypeLibrarySearch, TheRegisteredTypeLibraryIsFoundOffTheSearchPath)
{
    QIV_RUN_RELOCATED();
    TemporaryRegistry registry;
    // Module and type library side by side in a folder of their own, which
    // registration names; the objects are made by this program's own
    // factory, which has no type library beside it, from an empty working
    // folder.
    TempFolder installed;
    TempFolder empty;
    ScopedWorkingFolder inEmpty(empty.Path());

    LoadedModule module(InstallModule(installed, "QivXml"));
    ASSERT_TRUE(module.IsLoaded());
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(DllGetClassObject(CLSID_CQivXml, IID_IClassFactory, factory.PutVoid()), S_OK);

    ComPtr<IQivXml2> object;
    EXPECT_TRUE(FAILED(factory->CreateInstance(nullptr, IID_IQivXml2, object.PutVoid())));
    ASSERT_EQ(module.RegisterServer(), S_OK);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IQivXml2, object.PutVoid()), S_OK);
    EXPECT_TRUE(object);
    object.Reset();
    ASSERT_EQ(module.UnregisterServer(), S_OK);
    EXPECT_TRUE(FAILED(factory->CreateInstance(nullptr, IID_IQivXml2, object.PutVoid())));
}

// Unregistered, a module finds the type library beside itself by its own
// path, whatever its file is called and wherever the process works; the
// fallback writes nothing into the registry.
TEST(TypeLibrarySearch, UnregisteredAModuleFindsTheTypeLibraryBesideItself)
{
    QIV_RUN_RELOCATED();
    for (const std::string name : {"QivXml", "Renamed"}) {
        TemporaryRegistry registry;
        TempFolder installed;
        TempFolder empty;
        ScopedWorkingFolder inEmpty(empty.Path());

        LoadedModule module(InstallModule(installed, name));
        ASSERT_TRUE(module.IsLoaded());
        ComPtr<IClassFactory> factory = FactoryOf(module);
        ASSERT_TRUE(factory);
        ComPtr<IQivXml2> object;
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IQivXml2, object.PutVoid()), S_OK) << name;
        EXPECT_TRUE(object) << name;
        EXPECT_EQ(registry.Text(), "") << name;
    }
}

// The file beside the module comes before the bare name's search, which
// still follows when there is none.
TEST(TypeLibrarySearch, TheTypeLibraryBesideTheModuleComesBeforeTheBareNameSearch)
{
    QIV_RUN_RELOCATED();
    TemporaryRegistry registry;
    TempFolder installed;
    TempFolder working;
    WriteWholeFile(working.File("QivXml.tlb"), std::string("MSFT") + std::string(200, '\x7F'));
    ScopedWorkingFolder inWorking(working.Path());

    LoadedModule module(InstallModule(installed, "QivXml"));
    ASSERT_TRUE(module.IsLoaded());
    ComPtr<IClassFactory> factory = FactoryOf(module);
    ASSERT_TRUE(factory);
    ComPtr<IQivXml2> object;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IQivXml2, object.PutVoid()), S_OK);
    object.Reset();
    fs::remove(installed.File("QivXml.tlb"));
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IQivXml2, object.PutVoid()), TYPE_E_INVDATAREAD);
}

}  // namespace
}  // namespace qiv::test
