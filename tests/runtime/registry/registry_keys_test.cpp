// Creating, opening, enumerating, deleting and closing keys.
#include "registry_test_keys.h"
#include "support/temporary_registry.h"

#include <gtest/gtest.h>

#include <vector>
#include "support/live_objects.h"

using namespace qiv::test;

namespace {

// Exercises the registry calls that create, open, list, delete and close keys, each through the
// status it answers and the state it leaves. GoogleTest builds a new fixture object for each test,
// so each one gets its own TemporaryRegistry, and the tests that compare the full list of names
// under HKEY_CLASSES_ROOT rely on finding no other keys there. Most handles sit in an OwnedKey,
// which closes its old key whenever Put() hands out the slot again. The last test holds raw
// handles instead, because it counts the closes itself.
class RegistryKeys : public ::testing::Test {
protected:
    TemporaryRegistry m_registry;
};

// Asks for index 0, 1, 2 and so on until the call answers ERROR_NO_MORE_ITEMS, so the order of the
// result is the order of enumeration. Another error marks the test as failed and returns the names
// read so far, which keeps the loop from running on.
std::vector<std::string> SubKeyNames(HKEY key)
{
    std::vector<std::string> names;
    for (DWORD index = 0;; ++index) {
        char name[256];
        // The length goes in as the buffer's capacity and comes out as the name's length without
        // its terminator, so it has to be set again on each round. Left alone, a short name would
        // shrink the room offered to the next one.
        DWORD length = sizeof name;
        LONG status = RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) return names;
        if (status != ERROR_SUCCESS) {
            ADD_FAILURE() << "RegEnumKeyExA answered " << status;
            return names;
        }
        EXPECT_EQ(length, std::string(name).size());
        names.push_back(name);
    }
}

TEST_F(RegistryKeys, CreateMakesTheWholePathAndReportsWhetherItWasNew)
{
    OwnedKey key;
    DWORD disposition = 0;
    ASSERT_EQ(CreateClassesRootKey("TypeLib\\{LIB}\\1.0\\0\\win32", key, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
    EXPECT_TRUE(ClassesRootKeyExists("TypeLib\\{LIB}\\1.0"));
    EXPECT_TRUE(ClassesRootKeyExists("TypeLib\\{LIB}\\1.0\\0"));

    OwnedKey again;
    // The same path a second time, while the first handle is still open, must open the key and
    // overwrite the disposition left by the first call.
    ASSERT_EQ(CreateClassesRootKey("TypeLib\\{LIB}\\1.0\\0\\win32", again, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
}

TEST_F(RegistryKeys, OpeningAMissingKeyAnswersFileNotFound)
{
    OwnedKey key;
    EXPECT_EQ(OpenClassesRootKey("Nothing\\Here", key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.Get(), nullptr);
}

TEST_F(RegistryKeys, NamesMatchWithoutRegardToCaseAndKeepTheirCase)
{
    OwnedKey created;
    ASSERT_EQ(CreateClassesRootKey("Qiv.Xml\\CLSID", created), ERROR_SUCCESS);
    ASSERT_EQ(SetString(created.Get(), nullptr, "{ABC}"), ERROR_SUCCESS);

    OwnedKey opened;
    ASSERT_EQ(OpenClassesRootKey("QIV.XML\\clsid", opened), ERROR_SUCCESS);
    EXPECT_EQ(QueryString(opened.Get(), nullptr), "{ABC}");

    OwnedKey other;
    DWORD disposition = 0;
    // A third spelling finds the key made as "Qiv.Xml", so the lists below hold one name each, in
    // the spelling that created it.
    ASSERT_EQ(CreateClassesRootKey("qiv.xml", other, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
    EXPECT_EQ(SubKeyNames(HKEY_CLASSES_ROOT), std::vector<std::string>{"Qiv.Xml"});
    EXPECT_EQ(SubKeyNames(other.Get()), std::vector<std::string>{"CLSID"});
}

TEST_F(RegistryKeys, KeysOpenRelativeToAnOpenKey)
{
    OwnedKey parent;
    ASSERT_EQ(CreateClassesRootKey("CLSID\\{X}", parent), ERROR_SUCCESS);
    OwnedKey child;
    ASSERT_EQ(
        RegCreateKeyExA(parent.Get(), "InprocServer32", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, child.Put(), nullptr),
        ERROR_SUCCESS);
    ASSERT_EQ(SetString(child.Get(), "ThreadingModel", "Both"), ERROR_SUCCESS);

    OwnedKey reopened;
    // The path is looked up below parent, and the different case shows that relative opens ignore
    // case too.
    ASSERT_EQ(RegOpenKeyExA(parent.Get(), "inprocserver32", 0, KEY_READ, reopened.Put()), ERROR_SUCCESS);
    EXPECT_EQ(QueryString(reopened.Get(), "ThreadingModel"), "Both");
}

TEST_F(RegistryKeys, EnumerationListsDirectSubKeysInNameOrder)
{
    // The keys are made out of order and in mixed case. Sorting by byte value would give Alpha,
    // Gamma, beta, since capitals come before small letters; the expected order ignores case.
    // "Deep" must not appear, as it is a grandchild of Root.
    for (const char* path : {"Root\\beta", "Root\\Alpha\\Deep", "Root\\Gamma"}) {
        OwnedKey key;
        ASSERT_EQ(CreateClassesRootKey(path, key), ERROR_SUCCESS);
    }
    OwnedKey root;
    ASSERT_EQ(OpenClassesRootKey("Root", root), ERROR_SUCCESS);
    EXPECT_EQ(SubKeyNames(root.Get()), (std::vector<std::string>{"Alpha", "beta", "Gamma"}));

    // "Alpha" has five characters and needs six bytes with its terminator, so five bytes are one
    // too few.
    char small[5];
    DWORD length = sizeof small;
    EXPECT_EQ(RegEnumKeyExA(root.Get(), 0, small, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    length = 6;
    char exact[6];
    EXPECT_EQ(RegEnumKeyExA(root.Get(), 0, exact, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    // On success the length drops from the capacity of 6 to the 5 characters of the name.
    EXPECT_EQ(length, 5u);
    EXPECT_STREQ(exact, "Alpha");
}

TEST_F(RegistryKeys, DeleteRefusesKeysWithSubKeysAndMissingKeys)
{
    {
        // The scope closes the handle before the deletes start, so the refusal below comes from
        // the subkey and not from an open handle.
        OwnedKey key;
        ASSERT_EQ(CreateClassesRootKey("CLSID\\{X}\\ProgID", key), ERROR_SUCCESS);
    }
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{X}"), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(ClassesRootKeyExists("CLSID\\{X}\\ProgID"));

    // Keys go from the leaf upwards: ProgID first, then {X}, then CLSID, each having lost its last
    // subkey by the time its turn comes.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "clsid\\{x}\\progid"), ERROR_SUCCESS);
    EXPECT_FALSE(ClassesRootKeyExists("CLSID\\{X}\\ProgID"));
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{X}\\ProgID"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Missing\\Parent\\Key"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{X}"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID"), ERROR_SUCCESS);
    EXPECT_TRUE(SubKeyNames(HKEY_CLASSES_ROOT).empty());
}

TEST_F(RegistryKeys, AHandleToADeletedKeyAnswersKeyDeleted)
{
    OwnedKey key;
    ASSERT_EQ(CreateClassesRootKey("Gone", key), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Gone"), ERROR_SUCCESS);
    // The handle outlives its key. Writing through it must fail and must not bring "Gone" back,
    // which the last check confirms.
    EXPECT_EQ(SetString(key.Get(), nullptr, "x"), ERROR_KEY_DELETED);
    OwnedKey child;
    EXPECT_EQ(RegCreateKeyExA(key.Get(), "Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, child.Put(), nullptr),
              ERROR_KEY_DELETED);
    EXPECT_FALSE(ClassesRootKeyExists("Gone"));
}

TEST_F(RegistryKeys, MalformedPathsAndForeignHandlesAreRefused)
{
    OwnedKey key;
    // Each path contains an empty component: before the first separator, between two, or after the
    // last.
    for (const char* path : {"\\Leading", "Double\\\\Separator", "Trailing\\"}) {
        EXPECT_EQ(CreateClassesRootKey(path, key), ERROR_INVALID_PARAMETER) << path;
        EXPECT_EQ(OpenClassesRootKey(path, key), ERROR_INVALID_PARAMETER) << path;
    }
    EXPECT_EQ(CreateClassesRootKey(std::string(256, 'k').c_str(), key), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CreateClassesRootKey(std::string(255, 'k').c_str(), key), ERROR_SUCCESS);

    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, key.Put()), ERROR_INVALID_HANDLE);
    // The address of a local variable is a non-null value that was never handed out as a key.
    int notAKey = 0;
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(&notAKey)), ERROR_INVALID_HANDLE);
    // The predefined root takes a close without complaint.
    EXPECT_EQ(RegCloseKey(HKEY_CLASSES_ROOT), ERROR_SUCCESS);
}

TEST_F(RegistryKeys, HandlesAreCountedAndClosedOnce)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    LONG before = StandinLiveObjects(STANDIN_OBJECT_REGISTRY_KEY);
    // A raw handle, because an OwnedKey would close the key once more on destruction and upset the
    // count.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "Counted", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_REGISTRY_KEY), before + 1);

    // Opening "" below a handle shares it: each open needs its own close.
    HKEY same = nullptr;
    ASSERT_EQ(RegOpenKeyExA(key, "", 0, KEY_READ, &same), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(same), ERROR_SUCCESS);
    // Two opens and one close leave one reference, so the key object still counts as live and the
    // first handle can still write.
    EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_REGISTRY_KEY), before + 1);
    EXPECT_EQ(SetString(key, nullptr, "still open"), ERROR_SUCCESS);

    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_REGISTRY_KEY), before);
    // The last reference went with the close above, so the same handle value is now refused.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

}  // namespace
