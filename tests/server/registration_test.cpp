// Self-registration of the loaded module: the keys and values it writes
// under HKEY_CLASSES_ROOT, and what unregistration removes.
#include <gtest/gtest.h>

#include <standin/diagnostics.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "object/qiv_xml_interface.h"
#include "platform/bstr.h"
#include "platform/com_ptr.h"
#include "server/self_registration.h"
#include "server_test_support.h"
#include "support/live_objects.h"

namespace qiv::test {
namespace {

namespace fs = std::filesystem;

// Loads the built module as a host would, calls its registration exports and compares everything
// under HKEY_CLASSES_ROOT with the expected tables. The fixture gives each test a temporary
// registry, so whole key sets can be compared exactly. AllKeys lists the keys, StoredValue reads
// one value byte for byte, and ExpectRegisteredFor and ExpectNoTableKeys build the two main
// verdicts on them. Later tests vary the module's path or inject faults to see what a failed call
// leaves behind.
const std::string kClsid = "{8F529DE4-3370-45B6-B497-391A5F4EC2D4}";
const std::string kLibid = "{74F71C57-7094-46E5-A344-CC15162227DE}";
// Globals in one file are initialised in the order they are defined, so these must stay below the
// two ids and above the key set built from them.
const std::string kClassKey = "CLSID\\" + kClsid;
const std::string kTypeLibKey = "TypeLib\\" + kLibid;

// Every key of both tables, the implicit ones of the type-library version
// included.
const std::set<std::string> kTableKeys = {
    kTypeLibKey,
    kTypeLibKey + "\\1.0",
    kTypeLibKey + "\\1.0\\0",
    kTypeLibKey + "\\1.0\\0\\win32",
    "Qiv.Xml",
    "Qiv.Xml\\CLSID",
    "Calderway.ORN.Xml",
    "Calderway.ORN.Xml\\CLSID",
    kClassKey,
    kClassKey + "\\ProgID",
    kClassKey + "\\InprocServer32",
    kClassKey + "\\TypeLib",
};

// Folders above the table's keys that registration creates on the way.
const std::set<std::string> kParentKeys = {"CLSID", "TypeLib"};

// Walks the tree depth first and adds each key's full path. A key that cannot be opened is still
// listed, but without its sub keys.
void CollectKeys(HKEY key, const std::string& path, std::set<std::string>& keys)
{
    for (DWORD index = 0;; ++index) {
        char name[256] = {};
        // Reset on every round, because the call replaces the buffer's size with the length of the
        // name it found.
        DWORD length = sizeof(name);
        if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        // The empty path stands for the root, so top-level keys get no leading backslash:
        // "TypeLib" first, then "TypeLib\" and the id.
        std::string child = path.empty() ? std::string(name) : path + "\\" + name;
        keys.insert(child);
        HKEY sub = nullptr;
        if (RegOpenKeyExA(key, name, 0, KEY_READ, &sub) == ERROR_SUCCESS) {
            CollectKeys(sub, child, keys);
            RegCloseKey(sub);
        }
    }
}

std::set<std::string> AllKeys()
{
    std::set<std::string> keys;
    CollectKeys(HKEY_CLASSES_ROOT, std::string(), keys);
    return keys;
}

// A string value as stored, terminating zero included; "<missing>" when the
// key or value is not there.
std::string StoredValue(const std::string& keyPath, const char* valueName = nullptr, DWORD* type = nullptr)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<missing>";
    char data[1024] = {};
    // Goes in as the buffer's capacity and comes back as the number of bytes stored. A value over
    // 1024 bytes fails the query and reads as missing.
    DWORD size = sizeof(data);
    DWORD valueType = 0;
    LSTATUS status = RegQueryValueExA(key, valueName, nullptr, &valueType, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return "<missing>";
    // Written only on success, so callers preset REG_NONE and a missing value fails their type
    // check too.
    if (type) *type = valueType;
    // Built from the size rather than up to the first zero, so a missing or doubled terminator
    // shows up in the comparison.
    return std::string(data, size);
}

// The zero is added as a one-character string, since appending the literal "\0" would add nothing.
// "Both" becomes five bytes, and no result can equal "<missing>", which has no zero at its end.
std::string Sz(const std::string& text) { return text + std::string(1, '\0'); }

std::string WithTypeLibExtension(const std::string& modulePath)
{
    // Cuts at the last dot, so dots in folder names survive: "/a.b/QivXml.so" gives
    // "/a.b/QivXml.tlb".
    return modulePath.substr(0, modulePath.rfind('.')) + ".tlb";
}

// Demands the exact key set, so an extra key fails as surely as a missing one. It therefore holds
// only in a registry with nothing else under HKEY_CLASSES_ROOT.
void ExpectRegisteredFor(const std::string& modulePath)
{
    std::set<std::string> expectedKeys = kTableKeys;
    expectedKeys.insert(kParentKeys.begin(), kParentKeys.end());
    EXPECT_EQ(AllKeys(), expectedKeys);

    const std::map<std::string, std::string> defaults = {
        {kTypeLibKey, "Q!IV XML Components"},
        {kTypeLibKey + "\\1.0\\0\\win32", WithTypeLibExtension(modulePath)},
        {"Qiv.Xml", "Q!IV XML Helper Object"},
        {"Qiv.Xml\\CLSID", kClsid},
        {"Calderway.ORN.Xml", "Q!IV XML Helper Object"},
        {"Calderway.ORN.Xml\\CLSID", kClsid},
        {kClassKey, "Q!IV XML Helper Object"},
        {kClassKey + "\\ProgID", "Calderway.ORN.Xml"},
        {kClassKey + "\\InprocServer32", modulePath},
        {kClassKey + "\\TypeLib", kLibid},
    };
    for (const auto& [key, text] : defaults) {
        DWORD type = REG_NONE;
        EXPECT_EQ(StoredValue(key, nullptr, &type), Sz(text)) << key;
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ)) << key;
    }
    // The key set above has shown that these two exist; "<missing>" here means that they carry no
    // default value.
    for (const std::string& key : {kTypeLibKey + "\\1.0", kTypeLibKey + "\\1.0\\0"})
        EXPECT_EQ(StoredValue(key), "<missing>") << key;
    DWORD type = REG_NONE;
    EXPECT_EQ(StoredValue(kClassKey + "\\InprocServer32", "ThreadingModel", &type), Sz("Both"));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
}

// The parent folders "CLSID" and "TypeLib" may remain after unregistration, so only the table's
// own keys are looked for.
void ExpectNoTableKeys()
{
    for (const std::string& key : AllKeys()) EXPECT_EQ(kTableKeys.count(key), 0u) << key;
}

// The registry is a fixture member, so it is in place before the test body runs and outlives any
// module loaded there.
class RegistrationTest : public ::testing::Test {
protected:
    TemporaryRegistry m_registry;
};

TEST_F(RegistrationTest, WritesExactlyTheTablesKeysAndValues)
{
    LoadedModule module(BuiltModulePath());
    ASSERT_TRUE(module.IsLoaded());
    EXPECT_EQ(module.RegisterServer(), S_OK);
    // The registered path is expected with symbolic links resolved, which the build folder's own
    // spelling may not be.
    ExpectRegisteredFor(fs::canonical(BuiltModulePath()).string());
}

TEST_F(RegistrationTest, RegisteringTwiceGivesTheSameEntries)
{
    LoadedModule module(BuiltModulePath());
    ASSERT_TRUE(module.IsLoaded());
    EXPECT_EQ(module.RegisterServer(), S_OK);
    // The second run meets the keys of the first and must neither fail on them nor add to them.
    EXPECT_EQ(module.RegisterServer(), S_OK);
    ExpectRegisteredFor(fs::canonical(BuiltModulePath()).string());
}

TEST_F(RegistrationTest, UnregistrationRemovesEveryTableKey)
{
    LoadedModule module(BuiltModulePath());
    ASSERT_TRUE(module.IsLoaded());
    ASSERT_EQ(module.RegisterServer(), S_OK);
    EXPECT_EQ(module.UnregisterServer(), S_OK);
    ExpectNoTableKeys();
    // And again, with nothing left to remove.
    EXPECT_EQ(module.UnregisterServer(), S_OK);
    EXPECT_EQ(module.RegisterServer(), S_OK);
    ExpectRegisteredFor(fs::canonical(BuiltModulePath()).string());
}

TEST_F(RegistrationTest, AForeignSubKeyKeepsOnlyTheClassKey)
{
    LoadedModule module(BuiltModulePath());
    ASSERT_TRUE(module.IsLoaded());
    ASSERT_EQ(module.RegisterServer(), S_OK);
    // Puts a key that is in neither table beneath the class key.
    ASSERT_EQ(WriteClassesRootDefault(kClassKey, "Foreign", "someone else's"), ERROR_SUCCESS);

    EXPECT_EQ(module.UnregisterServer(), S_OK);
    std::set<std::string> keys = AllKeys();
    EXPECT_EQ(keys.count(kClassKey + "\\Foreign"), 1u);
    EXPECT_EQ(StoredValue(kClassKey + "\\Foreign"), Sz("someone else's"));
    // The class key stays because it still has a sub key; the other eleven keys must be gone, its
    // own ProgID, InprocServer32 and TypeLib among them.
    for (const std::string& key : kTableKeys) EXPECT_EQ(keys.count(key), key == kClassKey ? 1u : 0u) << key;
}

TEST_F(RegistrationTest, UnderAnotherFileNameNothingIsWrittenButUnregistrationWorks)
{
    {
        // The inner scope closes this module before the renamed copy is loaded, while its registry
        // entries stay behind for the copy to remove.
        LoadedModule module(BuiltModulePath());
        ASSERT_TRUE(module.IsLoaded());
        ASSERT_EQ(module.RegisterServer(), S_OK);
    }
    TempFolder folder;
    std::string renamed = folder.File("QivXmlRenamed.so");
    fs::copy_file(BuiltModulePath(), renamed);
    // RTLD_NOLOAD loads nothing and answers a handle only for a library still in the process, so
    // null proves that the first module is gone.
    ASSERT_EQ(dlopen(BuiltModulePath().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "the module under its own name is still loaded";

    LoadedModule module(renamed);
    ASSERT_TRUE(module.IsLoaded());
    ASSERT_EQ(module.UnregisterServer(), S_OK);
    ExpectNoTableKeys();
    // Parent folders may be left over, so the refused registration is compared with this snapshot
    // rather than with an empty registry.
    std::set<std::string> before = AllKeys();
    EXPECT_EQ(module.RegisterServer(), E_UNEXPECTED);
    EXPECT_EQ(AllKeys(), before);
}

TEST_F(RegistrationTest, AModulePathTooLongForItsBufferIsNotRegistered)
{
    TempFolder folder;
    // Grows by 101 characters a step until it reaches 600: a 20-character start ends at 626 after
    // six steps. Several folders are needed because file systems commonly limit a single name to
    // 255 bytes.
    fs::path deep = folder.Path();
    while (deep.string().size() < 600) deep /= std::string(100, 'd');
    fs::create_directories(deep);
    std::string longPath = (deep / "QivXml.so").string();
    fs::copy_file(BuiltModulePath(), longPath);

    LoadedModule module(longPath);
    ASSERT_TRUE(module.IsLoaded());
    EXPECT_EQ(module.RegisterServer(), E_UNEXPECTED);
    // Not even a parent folder exists, so the refusal comes before the first key is created.
    EXPECT_TRUE(AllKeys().empty());
}

// The module's path goes into the registry as the file system spells it,
// whether or not the ANSI code page can hold it, and the type library it
// names then loads through the registry.
TEST_F(RegistrationTest, TheModulesTruePathIsRegisteredWhateverTheCodePageHolds)
{
    const char* const folderNames[] = {
        "plain",
        "Caf\xC3\xA9",                       // in windows-1252
        "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82",  // Cyrillic, outside it
        "\xE6\x97\xA5\xE6\x9C\xAC",          // CJK, outside it
    };
    for (const char* folderName : folderNames) {
        TempFolder folder;
        const fs::path installed = fs::path(folder.Path()) / folderName;
        fs::create_directory(installed);
        // Only the folder is made canonical, since the file does not exist yet and canonical fails
        // on a missing path.
        const std::string modulePath = fs::canonical(installed).string() + "/QivXml.so";
        fs::copy_file(BuiltModulePath(), modulePath);
        // The library must lie where the registered win32 value points, or LoadRegTypeLib below
        // has nothing to open.
        fs::copy_file(BuiltTypeLibraryPath(), WithTypeLibExtension(modulePath));

        LoadedModule module(modulePath);
        ASSERT_TRUE(module.IsLoaded());
        EXPECT_EQ(module.RegisterServer(), S_OK) << folderName;
        ExpectRegisteredFor(modulePath);
        ComPtr<ITypeLib> library;
        // Version 1.0 and locale 0 are what the key path "1.0\0\win32" spells out.
        EXPECT_EQ(LoadRegTypeLib(LIBID_QivXmlLib, 1, 0, 0, library.Put()), S_OK) << folderName;
        // Clears the entries so that the next folder's values cannot be leftovers of this one.
        EXPECT_EQ(module.UnregisterServer(), S_OK);
    }
}

// A path that has no UTF-16 form cannot be registered truly: a failure,
// and nothing written.
TEST_F(RegistrationTest, APathWithoutAUtf16FormIsRefusedWithNothingWritten)
{
    TempFolder folder;
    // The bytes FF and FE occur nowhere in valid UTF-8, so this name cannot be decoded, though the
    // file system accepts it.
    const fs::path installed = fs::path(folder.Path()) / "bad\xFF\xFE";
    fs::create_directory(installed);
    const std::string modulePath = (installed / "QivXml.so").string();
    fs::copy_file(BuiltModulePath(), modulePath);

    LoadedModule module(modulePath);
    ASSERT_TRUE(module.IsLoaded());
    EXPECT_EQ(module.RegisterServer(), E_UNEXPECTED);
    EXPECT_TRUE(AllKeys().empty());
}

TEST_F(RegistrationTest, AFailedWriteIsReportedAndTheOtherStepsStillRun)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    LoadedModule module(BuiltModulePath());
    ASSERT_TRUE(module.IsLoaded());
    // The first registry call creates the type library's key, the second
    // sets its value.
    for (LONG failingCall : {1, 2}) {
        StandinArmFault(STANDIN_FAULT_REGISTRY_WRITE, failingCall, FALSE);
        HRESULT hr = module.RegisterServer();
        StandinDisarmAllFaults();
        // The error of the one failed write is the answer even though later steps succeed.
        EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_CANTWRITE)) << failingCall;
        // Holds for both rounds: whether creating the key or setting its value failed, there is no
        // default value to read.
        EXPECT_EQ(StoredValue(kTypeLibKey), "<missing>") << failingCall;
        // These values belong to later steps, so finding them shows that registration went on
        // after the failure.
        EXPECT_EQ(StoredValue(kClassKey + "\\InprocServer32", "ThreadingModel"), Sz("Both")) << failingCall;
        EXPECT_EQ(StoredValue("Qiv.Xml\\CLSID"), Sz(kClsid)) << failingCall;
        // Without this the second round would find the first round's values and prove nothing.
        ASSERT_EQ(module.UnregisterServer(), S_OK);
    }
}

TEST_F(RegistrationTest, EveryWriteFailingIsAFailureWithNothingWritten)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    LoadedModule module(BuiltModulePath());
    ASSERT_TRUE(module.IsLoaded());
    // The first write and all later ones fail, so no step can leave a key behind.
    StandinArmFault(STANDIN_FAULT_REGISTRY_WRITE, 1, TRUE);
    HRESULT hr = module.RegisterServer();
    StandinDisarmAllFaults();
    EXPECT_TRUE(FAILED(hr));
    // Any Win32 error will do here; only the kind of status is fixed, not its code.
    EXPECT_EQ(HRESULT_FACILITY(hr), FACILITY_WIN32);
    EXPECT_TRUE(AllKeys().empty());
}

// Memory running out at an allocation, once or from then on: unregistration
// still answers S_OK, and running it again removes whatever it left. The
// first allocations are the component's own; the later ones fall inside the
// registry calls.
TEST_F(RegistrationTest, UnregistrationSucceedsWhenMemoryRunsOut)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    LoadedModule module(BuiltModulePath());
    ASSERT_TRUE(module.IsLoaded());
    LONG runsWithAFault = 0;
    for (BOOL persistent : {FALSE, TRUE}) {
        for (LONG n : {1, 2, 3, 4, 5, 6, 8, 12, 20, 50, 200, 800}) {
            // Registered afresh each round, so that unregistration has a full set of keys to
            // remove when the fault strikes.
            ASSERT_EQ(module.RegisterServer(), S_OK);
            StandinArmFault(STANDIN_FAULT_ALLOCATION, n, persistent);
            HRESULT hr = module.UnregisterServer();
            LONG injected = StandinFaultsInjected(STANDIN_FAULT_ALLOCATION);
            StandinDisarmAllFaults();
            // A large n may lie beyond the last allocation and inject nothing. Such rounds still
            // pass, so the count kept here makes sure that at least one of the 24 was a real test.
            if (injected > 0) ++runsWithAFault;
            EXPECT_EQ(hr, S_OK) << "allocation " << n << (persistent ? " and on" : "");
            // Runs without a fault, to clear whatever the disturbed run left before the keys are
            // checked.
            ASSERT_EQ(module.UnregisterServer(), S_OK);
            ExpectNoTableKeys();
        }
    }
    EXPECT_GT(runsWithAFault, 0);
}

}  // namespace
}  // namespace qiv::test
