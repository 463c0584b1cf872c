// Reads Windows modules' resources as installers and hosts read them, under
// Wine: the version resource through the version API, and the type library
// inside QivXml.dll through LoadTypeLibEx, compared with the .tlb file.
//
//   module_resources version FILE...   one "FILE: Key=Value" line for each
//                                      version string and the fixed version
//   module_resources typelib DLL TLB   "same type library" when the library
//                                      inside DLL describes what TLB does
//
// Exit code 0 when everything could be read (and, for typelib, matched).
#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/bstr.h"
#include "platform/com_ptr.h"
#include "platform/platform.h"

namespace {

using qiv::Bstr;
using qiv::ComPtr;

// Names looked up in the string table of each file. They go straight into the query path, so they
// must match the resource's key names; a key that a file lacks gives no line and no failure.
const wchar_t* const kVersionStrings[] = {L"CompanyName",      L"FileDescription", L"FileVersion",   L"InternalName",
                                          L"OriginalFilename", L"ProductName",     L"ProductVersion"};

// Converts in two passes, one to measure and one to fill. Text that cannot be converted comes back
// as an empty string.
std::string Utf8(const wchar_t* text)
{
    // The length -1 means the input is null-terminated, and the returned size then counts the
    // terminator too: L"abc" gives 4.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], size, nullptr, nullptr);
    // Drops the terminator that the API wrote, so "abc" ends with size 3 and compares and prints
    // as an ordinary string.
    out.resize(static_cast<size_t>(size - 1));
    return out;
}

// Returns false only when the version block or its translation table cannot be read. Absent fixed
// information or absent strings just leave their lines out.
bool PrintVersion(const wchar_t* file)
{
    const std::string name = Utf8(file);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
    // The pointers that VerQueryValueW hands out below point into this buffer, so it must stay
    // alive and unresized until the last value is printed.
    std::vector<BYTE> block(size);
    if (size == 0 || !GetFileVersionInfoW(file, 0, size, block.data())) {
        std::printf("%s: no version resource (error %lu)\n", name.c_str(), GetLastError());
        return false;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed) {
        // Each DWORD packs two 16-bit parts, high part first: MS 0x00010002 and LS 0x00030004
        // print as 1.2.3.4.
        std::printf("%s: FILEVERSION=%u.%u.%u.%u\n", name.c_str(), unsigned(HIWORD(fixed->dwFileVersionMS)),
                    unsigned(LOWORD(fixed->dwFileVersionMS)), unsigned(HIWORD(fixed->dwFileVersionLS)),
                    unsigned(LOWORD(fixed->dwFileVersionLS)));
        std::printf("%s: PRODUCTVERSION=%u.%u.%u.%u\n", name.c_str(), unsigned(HIWORD(fixed->dwProductVersionMS)),
                    unsigned(LOWORD(fixed->dwProductVersionMS)), unsigned(HIWORD(fixed->dwProductVersionLS)),
                    unsigned(LOWORD(fixed->dwProductVersionLS)));
    }
    // Layout of one entry in the translation table, two WORDs side by side. The table may hold
    // several; only the first is used, and the length check makes sure that one is there.
    struct Translation {
        WORD language;
        WORD codePage;
    }* translation = nullptr;
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) ||
        length < sizeof(Translation)) {
        std::printf("%s: no translation\n", name.c_str());
        return false;
    }
    for (const wchar_t* key : kVersionStrings) {
        wchar_t path[128];
        // The string table is named by language and code page as eight hex digits, so the zero
        // padding matters: 0x0409 and 0x04b0 give \StringFileInfo\040904b0\CompanyName.
        std::swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language, translation->codePage, key);
        wchar_t* value = nullptr;
        if (VerQueryValueW(block.data(), path, reinterpret_cast<void**>(&value), &length) && value)
            std::printf("%s: %s=%s\n", name.c_str(), Utf8(key).c_str(), Utf8(value).c_str());
    }
    return true;
}

// What a library describes, as text: its attributes, then each type's name,
// kind, identifier and layout, and each function's identity and slot.
std::string Describe(ITypeLib* library)
{
    std::string text;
    char line[256];
    TLIBATTR* attr = nullptr;
    if (FAILED(library->GetLibAttr(&attr))) return "no library attributes";
    // A GUID in braces takes 38 characters plus the terminator, so 64 is ample. The buffer is
    // reused for each type below.
    wchar_t guid[64];
    StringFromGUID2(attr->guid, guid, 64);
    std::snprintf(line, sizeof line, "library %s %u.%u lcid %lu syskind %d flags %u\n", Utf8(guid).c_str(),
                  attr->wMajorVerNum, attr->wMinorVerNum, static_cast<unsigned long>(attr->lcid), attr->syskind,
                  attr->wLibFlags);
    text += line;
    // The attributes belong to the library and go back through its own release call, after their
    // values have been copied into the text.
    library->ReleaseTLibAttr(attr);

    const UINT count = library->GetTypeInfoCount();
    for (UINT index = 0; index < count; ++index) {
        ComPtr<ITypeInfo> info;
        if (FAILED(library->GetTypeInfo(index, info.Put()))) return text + "no type information\n";
        Bstr name;
        // MEMBERID_NIL asks for the name of the type itself rather than of one of its members. A
        // name left null is printed as empty text.
        info->GetDocumentation(MEMBERID_NIL, name.Put(), nullptr, nullptr, nullptr);
        TYPEATTR* type = nullptr;
        if (FAILED(info->GetTypeAttr(&type))) return text + "no type attributes\n";
        StringFromGUID2(type->guid, guid, 64);
        std::snprintf(line, sizeof line, "type %s %s kind %d funcs %u vars %u impls %u vtable %u flags %u\n",
                      Utf8(name.Get() ? name.Get() : L"").c_str(), Utf8(guid).c_str(), type->typekind, type->cFuncs,
                      type->cVars, type->cImplTypes, type->cbSizeVft, type->wTypeFlags);
        text += line;
        for (UINT f = 0; f < type->cFuncs; ++f) {
            FUNCDESC* func = nullptr;
            if (FAILED(info->GetFuncDesc(f, &func))) return text + "no function description\n";
            Bstr funcName;
            info->GetDocumentation(func->memid, funcName.Put(), nullptr, nullptr, nullptr);
            // The slot is oVft, a byte offset into the vtable and not an index. The result is only
            // the outer VARTYPE, and parameters are compared by count, not by type.
            std::snprintf(line, sizeof line, "  %s id %ld invoke %d params %d optional %d slot %d result %u\n",
                          Utf8(funcName.Get() ? funcName.Get() : L"").c_str(), static_cast<long>(func->memid),
                          func->invkind, func->cParams, func->cParamsOpt, func->oVft, func->elemdescFunc.tdesc.vt);
            text += line;
            info->ReleaseFuncDesc(func);
        }
        info->ReleaseTypeAttr(type);
    }
    return text;
}

// Reduces both libraries to text and compares the strings, so the order of types and functions
// counts as well as their content. On a mismatch both texts are printed for reading side by side.
int CompareTypeLibraries(const wchar_t* module, const wchar_t* file)
{
    ComPtr<ITypeLib> inside;
    ComPtr<ITypeLib> beside;
    // REGKIND_NONE loads without registering, so the registry is left unchanged. Both loads run
    // before either status is checked, which lets the message report both results.
    const HRESULT insideStatus = LoadTypeLibEx(module, REGKIND_NONE, inside.Put());
    const HRESULT besideStatus = LoadTypeLibEx(file, REGKIND_NONE, beside.Put());
    if (FAILED(insideStatus) || FAILED(besideStatus)) {
        std::printf("LoadTypeLibEx: 0x%08lX for %s, 0x%08lX for %s\n", static_cast<unsigned long>(insideStatus),
                    Utf8(module).c_str(), static_cast<unsigned long>(besideStatus), Utf8(file).c_str());
        return 1;
    }
    const std::string insideText = Describe(inside.Get());
    const std::string besideText = Describe(beside.Get());
    if (insideText != besideText) {
        std::printf("the libraries differ\n--- inside %s\n%s--- %s\n%s", Utf8(module).c_str(), insideText.c_str(),
                    Utf8(file).c_str(), besideText.c_str());
        return 1;
    }
    // Every entry ends in one newline, so this counts entries: a library with 2 types of 3
    // functions each gives 1 + 2 + 6 = 9.
    std::printf("same type library (%zu lines)\n",
                static_cast<size_t>(std::count(insideText.begin(), insideText.end(), '\n')));
    return 0;
}

}  // namespace

// Exit code 1 means a read or comparison failed, and 2 means the arguments fit neither mode.
int wmain(int argc, wchar_t** argv)
{
    if (argc >= 3 && std::wcscmp(argv[1], L"version") == 0) {
        bool ok = true;
        // PrintVersion stands before && so that it runs for every file; with ok first, one failure
        // would skip the files after it.
        for (int i = 2; i < argc; ++i) ok = PrintVersion(argv[i]) && ok;
        return ok ? 0 : 1;
    }
    if (argc == 4 && std::wcscmp(argv[1], L"typelib") == 0) {
        if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
        // The COM pointers are locals of the called function, so they are released before
        // CoUninitialize runs. Keep them out of this scope.
        const int result = CompareTypeLibraries(argv[2], argv[3]);
        CoUninitialize();
        return result;
    }
    std::printf("usage: module_resources version FILE... | typelib DLL TLB\n");
    return 2;
}
