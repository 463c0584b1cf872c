// Module handles, file names and exports of modules already loaded.
#include <standin/diagnostics.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <climits>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "support/temp_folder.h"

namespace {

const char kRuntimeFileName[] = "libqivstandin.so";
// The first flag makes the name argument an address inside the module. The second takes no
// reference, so the handles got this way need no FreeLibrary.
const DWORD kFromAddress = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;

std::string ExecutablePath()
{
    char path[PATH_MAX];
    // readlink writes no terminator, so the string is built from the length returned.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : "";
}

// Null stands for the main program. A failed call returns 0 and so gives an empty string.
std::string FileNameOf(HMODULE module)
{
    char path[PATH_MAX];
    DWORD length = GetModuleFileNameA(module, path, sizeof path);
    return std::string(path, length);
}

// Does nothing; only its address matters, as a place inside the test program.
void LocalFunction() {}

TEST(ModuleServices, NullNamesTheMainProgram)
{
    HMODULE main = GetModuleHandleA(nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(FileNameOf(nullptr), ExecutablePath());
    EXPECT_EQ(FileNameOf(main), ExecutablePath());
    std::string exe = ExecutablePath();
    // The bare file name of the program finds the same handle as null does.
    EXPECT_EQ(GetModuleHandleA(exe.substr(exe.rfind('/') + 1).c_str()), main);
}

TEST(ModuleServices, ModulesAreFoundByFileNameWithoutRegardToCase)
{
    HMODULE runtime = GetModuleHandleA(kRuntimeFileName);
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(GetModuleHandleA("LibQivStandin.SO"), runtime);
    std::string path = FileNameOf(runtime);
    EXPECT_EQ(path.front(), '/');
    EXPECT_EQ(path.substr(path.rfind('/') + 1), kRuntimeFileName);
    // The full path works as well as the bare file name.
    EXPECT_EQ(GetModuleHandleA(path.c_str()), runtime);

    // The name is not completed: without "lib" and ".so" it matches nothing.
    EXPECT_EQ(GetModuleHandleA("QivStandin"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
}

TEST(ModuleServices, AModuleFindsItsOwnHandleFromAnAddressInside)
{
    HMODULE runtime = GetModuleHandleA(kRuntimeFileName);
    HMODULE fromAddress = nullptr;
    // This function belongs to the runtime library, while LocalFunction below belongs to the main
    // program.
    ASSERT_TRUE(GetModuleHandleExA(kFromAddress, reinterpret_cast<LPCSTR>(&GetModuleFileNameA), &fromAddress));
    EXPECT_EQ(fromAddress, runtime);
    ASSERT_TRUE(GetModuleHandleExA(kFromAddress, reinterpret_cast<LPCSTR>(&LocalFunction), &fromAddress));
    EXPECT_EQ(fromAddress, GetModuleHandleA(nullptr));

    static const int notCode = 0;  // data counts as inside too
    ASSERT_TRUE(GetModuleHandleExA(kFromAddress, reinterpret_cast<LPCSTR>(&notCode), &fromAddress));
    EXPECT_EQ(fromAddress, GetModuleHandleA(nullptr));

    // The address 16 lies in no module. The output still holds the handle from the call before, so
    // the null below shows that failure clears it.
    EXPECT_FALSE(GetModuleHandleExA(kFromAddress, reinterpret_cast<LPCSTR>(16), &fromAddress));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(fromAddress, nullptr);
    // Without a place for the handle the call is refused, even though the module exists.
    EXPECT_FALSE(GetModuleHandleExA(0, kRuntimeFileName, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(ModuleServices, AFileNameThatDoesNotFitIsCutAndTerminated)
{
    HMODULE runtime = GetModuleHandleA(kRuntimeFileName);
    std::string path = FileNameOf(runtime);
    const DWORD length = static_cast<DWORD>(path.size());
    // Size 1 has room for the terminator alone. Size 5 gives the first 4 characters and a
    // terminator. The full length is just one byte short.
    for (DWORD size : {DWORD(1), DWORD(5), length}) {
        // The four extra marks show whether anything is written past the size given.
        std::string buffer(size + 4, '#');
        // Cleared first, so that the code checked below must come from this call.
        SetLastError(ERROR_SUCCESS);
        // A cut name returns the buffer size, while a name that fits returns its length without
        // the terminator.
        EXPECT_EQ(GetModuleFileNameA(runtime, &buffer[0], size), size);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_EQ(buffer.substr(0, size - 1), path.substr(0, size - 1));
        EXPECT_EQ(buffer[size - 1], '\0');
        EXPECT_EQ(buffer[size], '#');
    }
    // One byte more than the name is the smallest buffer that holds it whole.
    std::string exact(length + 1, '#');
    EXPECT_EQ(GetModuleFileNameA(runtime, &exact[0], length + 1), length);
    // c_str() makes the comparison stop at the terminator, which is part of this string.
    EXPECT_EQ(exact.c_str(), path);

    int notAModule = 0;
    // The address of a local variable is no module handle. It must be turned down with a length of
    // 0.
    EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(&notAModule), &exact[0], length + 1), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
}

// The wide name is the narrow one (the file system's bytes) read as UTF-8;
// a name that is no UTF-8 has none.
TEST(ModuleServices, TheWideFileNameIsTheNarrowOneReadAsUtf8)
{
    // Each folder name is given as bytes and as the UTF-16 text expected for them.
    struct Case {
        const char* folder;
        std::u16string wideFolder;  // empty: no wide name
    };
    const Case cases[] = {
        {"plain", u"plain"},
        {"Caf\xC3\xA9", u"Caf\u00E9"},
        {"\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82", u"\u0422\u0435\u0441\u0442"},
        {"music\xF0\x9D\x84\x9E", u"music\U0001D11E"},  // outside the basic plane: a surrogate pair
        {"bad\xFF", u""},
    };
    // A module's file name follows from where it was loaded, so each pass copies the module into a
    // folder of that name and loads it from there.
    for (const Case& c : cases) {
        qiv::test::TempFolder folder;
        const std::filesystem::path installed = std::filesystem::path(folder.Path()) / c.folder;
        std::filesystem::create_directory(installed);
        const std::string modulePath = (installed / "WideNamed.so").string();
        std::filesystem::copy_file(QIV_TEST_COM_SERVER, modulePath);
        void* handle = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        // Found by its bare name, which is the same in each pass. The copy of the pass before must
        // be unloaded by then, and the path check below confirms that this is the new one.
        HMODULE module = GetModuleHandleA("WideNamed.so");
        ASSERT_NE(module, nullptr) << c.folder;
        ASSERT_EQ(FileNameOf(module), modulePath);

        WCHAR wide[PATH_MAX] = {};
        // Cleared so that an error left by an earlier call cannot pass for this one's.
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetModuleFileNameW(module, wide, PATH_MAX);
        if (c.wideFolder.empty()) {
            EXPECT_EQ(length, 0u) << c.folder;
            EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION)) << c.folder;
        } else {
            // Widening byte by byte is right only for ASCII; other UTF-8 text would need decoding.
            const std::u16string folderName(folder.Path().begin(), folder.Path().end());  // ASCII
            // The length counts UTF-16 units, so the character outside the basic plane adds two.
            EXPECT_EQ(std::u16string(wide, length), folderName + u"/" + c.wideFolder + u"/WideNamed.so") << c.folder;
            // Cut to fit and terminated, as the narrow name is.
            WCHAR cut[8];
            // Room for 8 units means 7 from the name and the terminator, and the size itself is
            // returned.
            EXPECT_EQ(GetModuleFileNameW(module, cut, 8), 8u);
            EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
            EXPECT_EQ(std::u16string(cut), std::u16string(wide, 7));
        }
        // Gives back the reference from dlopen, so that the next pass can find its own copy under
        // the same name.
        dlclose(handle);
    }
}

TEST(ModuleServices, GetProcAddressFindsOnlyTheModulesOwnExports)
{
    HMODULE runtime = GetModuleHandleA(kRuntimeFileName);
    // The address looked up must be the very one the program itself calls.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(runtime, "GetModuleFileNameA")),
              reinterpret_cast<void*>(&GetModuleFileNameA));
    // malloc is visible through the module's dependencies but is not its own.
    EXPECT_EQ(GetProcAddress(runtime, "malloc"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(GetProcAddress(runtime, "NoSuchExport"), nullptr);
    // In Win32 so small a value is an ordinal and not a pointer to text. It has to be refused
    // without being read as a string.
    EXPECT_EQ(GetProcAddress(runtime, reinterpret_cast<LPCSTR>(1)), nullptr);
}

TEST(ModuleServices, LoadingAnAlreadyLoadedModuleAnswersItsHandle)
{
    HMODULE runtime = GetModuleHandleA(kRuntimeFileName);
    std::string path = FileNameOf(runtime);
    HMODULE loaded = LoadLibraryA(path.c_str());
    EXPECT_EQ(loaded, runtime);
    // Gives back the reference LoadLibraryA took. The program was using the library before, so it
    // stays loaded and keeps its handle.
    EXPECT_TRUE(FreeLibrary(loaded));
    EXPECT_EQ(GetModuleHandleA(kRuntimeFileName), runtime);

    EXPECT_EQ(LoadLibraryA("/nonexistent/Nothing.so"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    int notAModule = 0;
    // An address that is no module is an invalid handle here, whereas GetModuleFileNameA reports
    // it as a module not found.
    EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(&notAModule)));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

}  // namespace
