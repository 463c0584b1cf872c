// Where LoadTypeLib looks for a file and LoadRegTypeLib for its key. A bare
// name is searched in the current folder, the executable's folder, then
// PATH; this test binary sits in the build folder beside QivXml.tlb.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "object/qiv_xml_interface.h"
#include "support/temp_folder.h"
#include "support/temporary_registry.h"
#include "typelib_test_support.h"

namespace qiv::test {
namespace {

namespace fs = std::filesystem;

// Bytes that start like a type library and then make no sense: a file that
// is found but does not load, told apart from one that is not found.
const std::string kDamaged = std::string("MSFT") + std::string(200, '\x7F');

class LoadTypeLibSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousFolder = fs::current_path();
        const char* path = std::getenv("PATH");
        m_hadPath = path != nullptr;
        if (path) m_previousPath = path;
        fs::current_path(m_here.Path());
        SetPath("/nonexistent-folder:" + m_onPath.Path());
    }

    void TearDown() override
    {
        fs::current_path(m_previousFolder);
        if (m_hadPath) {
            setenv("PATH", m_previousPath.c_str(), 1);
        } else {
            unsetenv("PATH");
        }
    }

    static void SetPath(const std::string& value) { setenv("PATH", value.c_str(), 1); }
    static void CopyLibraryTo(const std::string& path) { fs::copy_file(QivXmlTypeLibPath(), path); }

    static HRESULT Load(const std::string& name)
    {
        ComPtr<ITypeLib> library;
        const HRESULT hr = LoadTypeLibFile(name, library);
        EXPECT_EQ(SUCCEEDED(hr), bool(library)) << name;
        return hr;
    }

    TempFolder m_here;
    TempFolder m_onPath;
    fs::path m_previousFolder;
    std::string m_previousPath;
    bool m_hadPath = false;
};

TEST_F(LoadTypeLibSearch, PathWithAFolderIsOpenedAsGiven)
{
    CopyLibraryTo(m_here.File("local.tlb"));
    fs::create_directory(m_here.File("sub"));
    CopyLibraryTo(m_onPath.File("sub.tlb"));
    EXPECT_EQ(Load(m_here.File("local.tlb")), S_OK);
    EXPECT_EQ(Load("./local.tlb"), S_OK);
    // Not searched for elsewhere, not even in the current folder.
    EXPECT_EQ(Load("sub/local.tlb"), TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(Load("sub/sub.tlb"), TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(Load(m_here.File("sub")), TYPE_E_CANTLOADLIBRARY);  // a folder
    EXPECT_EQ(Load(m_here.File("missing.tlb")), TYPE_E_CANTLOADLIBRARY);
}

TEST_F(LoadTypeLibSearch, BareNameIsFoundInTheCurrentFolderFirst)
{
    WriteWholeFile(m_here.File("probe.tlb"), kDamaged);
    CopyLibraryTo(m_onPath.File("probe.tlb"));
    EXPECT_EQ(Load("probe.tlb"), TYPE_E_INVDATAREAD);  // the first file found is the answer
    fs::remove(m_here.File("probe.tlb"));
    EXPECT_EQ(Load("probe.tlb"), S_OK);
}

TEST_F(LoadTypeLibSearch, ExecutablesFolderComesBeforePath)
{
    // The executable's folder holds QivXml.tlb; PATH holds a damaged one.
    WriteWholeFile(m_onPath.File("QivXml.tlb"), kDamaged);
    EXPECT_EQ(Load("QivXml.tlb"), S_OK);
    WriteWholeFile(m_here.File("QivXml.tlb"), kDamaged);
    EXPECT_EQ(Load("QivXml.tlb"), TYPE_E_INVDATAREAD);
}

TEST_F(LoadTypeLibSearch, PathIsSearchedInOrder)
{
    TempFolder later;
    CopyLibraryTo(later.File("onpath.tlb"));
    WriteWholeFile(m_onPath.File("onpath.tlb"), kDamaged);
    SetPath(later.Path() + ":" + m_onPath.Path());
    EXPECT_EQ(Load("onpath.tlb"), S_OK);
    SetPath(m_onPath.Path() + ":" + later.Path());
    EXPECT_EQ(Load("onpath.tlb"), TYPE_E_INVDATAREAD);
    EXPECT_EQ(Load("nowhere.tlb"), TYPE_E_CANTLOADLIBRARY);
    unsetenv("PATH");
    EXPECT_EQ(Load("onpath.tlb"), TYPE_E_CANTLOADLIBRARY);
}

TEST_F(LoadTypeLibSearch, NonAsciiNamesReachTheFileSystemAsUtf8)
{
    CopyLibraryTo(
        m_here.File("b\xC3\xBC"
                    "cher.tlb"));  // "bücher.tlb"
    ComPtr<ITypeLib> library;
    EXPECT_EQ(LoadTypeLib(u"b\u00FCcher.tlb", library.Put()), S_OK);
    EXPECT_TRUE(library);
}

// LoadTypeLibEx searches as LoadTypeLib does and, like it, registers
// nothing; registering as it loads is what the stand-in does not offer.
TEST_F(LoadTypeLibSearch, LoadTypeLibExLoadsAsLoadTypeLibDoesAndRegistersNothing)
{
    TemporaryRegistry registry;
    CopyLibraryTo(m_here.File("ex.tlb"));
    WriteWholeFile(m_onPath.File("damaged.tlb"), kDamaged);
    struct Case {
        const char16_t* name;
        HRESULT expected;
    };
    const Case cases[] = {
        {u"ex.tlb", S_OK},
        {u"./ex.tlb", S_OK},
        {u"damaged.tlb", TYPE_E_INVDATAREAD},
        {u"missing.tlb", TYPE_E_CANTLOADLIBRARY},
    };
    for (REGKIND kind : {REGKIND_DEFAULT, REGKIND_NONE}) {
        for (const Case& c : cases) {
            ComPtr<ITypeLib> library;
            EXPECT_EQ(LoadTypeLibEx(c.name, kind, library.Put()), c.expected) << Narrow(c.name) << " " << kind;
            EXPECT_EQ(bool(library), c.expected == S_OK) << Narrow(c.name);
        }
    }
    ComPtr<ITypeLib> library;
    EXPECT_EQ(LoadTypeLibEx(u"ex.tlb", REGKIND_REGISTER, library.Put()), E_NOTIMPL);
    EXPECT_FALSE(library);
    EXPECT_EQ(LoadTypeLibEx(u"ex.tlb", static_cast<REGKIND>(7), library.Put()), E_INVALIDARG);
    EXPECT_EQ(LoadTypeLibEx(nullptr, REGKIND_NONE, library.Put()), E_INVALIDARG);
    EXPECT_EQ(LoadTypeLibEx(u"ex.tlb", REGKIND_NONE, nullptr), E_INVALIDARG);
    EXPECT_EQ(registry.Text(), "");
}

// The stand-in's modules hold no type library: a module's own path, which
// the platform would look into, does not load.
TEST_F(LoadTypeLibSearch, AModuleFileIsNoTypeLibrary)
{
    ComPtr<ITypeLib> library;
    EXPECT_EQ(LoadTypeLibEx(Wide(QIV_BUILD_DIR "/QivXml.so").c_str(), REGKIND_NONE, library.Put()),
              TYPE_E_CANTLOADLIBRARY);
    EXPECT_FALSE(library);
}

TEST(LoadTypeLibArguments, MissingArgumentsAreRejected)
{
    ComPtr<ITypeLib> library;
    EXPECT_EQ(LoadTypeLib(nullptr, library.Put()), E_INVALIDARG);
    EXPECT_EQ(LoadTypeLib(u"QivXml.tlb", nullptr), E_INVALIDARG);
    EXPECT_EQ(LoadTypeLib(u"", library.Put()), TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(LoadRegTypeLib(LIBID_QivXmlLib, 1, 0, 0, nullptr), E_INVALIDARG);
}

class LoadRegTypeLibKeys : public ::testing::Test {
protected:
    // Writes HKCR\TypeLib\{LIBID}\<version>\<lcid>\win32 = path.
    static void Register(const char* version, const char* lcid, const std::string& path, bool countTerminator = true)
    {
        const std::string key =
            std::string("TypeLib\\{74F71C57-7094-46E5-A344-CC15162227DE}\\") + version + "\\" + lcid + "\\win32";
        HKEY handle = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr),
                  ERROR_SUCCESS);
        const DWORD bytes = DWORD(path.size() + (countTerminator ? 1 : 0));
        EXPECT_EQ(RegSetValueExA(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()), bytes),
                  ERROR_SUCCESS);
        RegCloseKey(handle);
    }

    static HRESULT LoadRegistered(WORD major, WORD minor, LCID lcid)
    {
        ComPtr<ITypeLib> library;
        const HRESULT hr = LoadRegTypeLib(LIBID_QivXmlLib, major, minor, lcid, library.Put());
        if (SUCCEEDED(hr)) {
            TLIBATTR* attr = nullptr;
            EXPECT_EQ(library->GetLibAttr(&attr), S_OK);
            EXPECT_TRUE(IsEqualGUID(attr->guid, LIBID_QivXmlLib));
            library->ReleaseTLibAttr(attr);
        }
        return hr;
    }

    TemporaryRegistry m_registry;
};

TEST_F(LoadRegTypeLibKeys, RegisteredPathIsLoaded)
{
    EXPECT_EQ(LoadRegistered(1, 0, 0), TYPE_E_LIBNOTREGISTERED);
    Register("1.0", "0", QivXmlTypeLibPath());
    EXPECT_EQ(LoadRegistered(1, 0, 0), S_OK);
    EXPECT_EQ(LoadRegistered(1, 1, 0), TYPE_E_LIBNOTREGISTERED);
    EXPECT_EQ(LoadRegistered(2, 0, 0), TYPE_E_LIBNOTREGISTERED);
}

TEST_F(LoadRegTypeLibKeys, LocaleWithoutAKeyFallsBackToNeutral)
{
    Register("1.0", "0", QivXmlTypeLibPath());
    EXPECT_EQ(LoadRegistered(1, 0, 0x409), S_OK);
}

TEST_F(LoadRegTypeLibKeys, VersionsAndLocalesAreHexadecimal)
{
    Register("1.a", "407", QivXmlTypeLibPath(), false);  // no terminator counted
    EXPECT_EQ(LoadRegistered(1, 10, 0x407), S_OK);
    EXPECT_EQ(LoadRegistered(1, 10, 0), TYPE_E_LIBNOTREGISTERED);
}

// The registered path is the file's name as it stands, whatever the ANSI
// code page can hold.
TEST_F(LoadRegTypeLibKeys, TheRegisteredPathNamesTheFileAsItStands)
{
    TempFolder folder;
    for (const char* name : {"caf\xC3\xA9.tlb", "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82.tlb"}) {
        const std::string path = folder.File(name);
        fs::copy_file(QivXmlTypeLibPath(), path);
        Register("1.0", "0", path);
        EXPECT_EQ(LoadRegistered(1, 0, 0), S_OK) << name;
    }
}

TEST_F(LoadRegTypeLibKeys, RegisteredButMissingFileCannotBeLoaded)
{
    TempFolder folder;
    Register("1.0", "0", folder.File("gone.tlb"));
    EXPECT_EQ(LoadRegistered(1, 0, 0), TYPE_E_CANTLOADLIBRARY);
}

}  // namespace
}  // namespace qiv::test
