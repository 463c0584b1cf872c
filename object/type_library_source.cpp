#include "object/type_library_source.h"

#include "object/qiv_xml_interface.h"
#include "platform/bstr.h"
#include "platform/module_files.h"
#include "platform/module_name.h"
#include "platform/working_string.h"

namespace qiv {
namespace {

constexpr WORD kTypeLibMajorVersion = 1;
constexpr WORD kTypeLibMinorVersion = 0;
constexpr LCID kTypeLibLocale = 0;

}  // namespace

HRESULT LoadOwnTypeLibrary(ComPtr<ITypeLib>& library)
{
    HRESULT hr =
        LoadRegTypeLib(LIBID_QivXmlLib, kTypeLibMajorVersion, kTypeLibMinorVersion, kTypeLibLocale, library.Put());
    if (SUCCEEDED(hr)) return hr;

    // Never LoadTypeLib: given a bare name it registers the library it
    // finds, keys that unregistration does not know and that break every
    // creation once the file they name is gone.
    WidePath modulePath;
    if (ModuleFilePath(ThisModule(), kLongestPath, modulePath)) {
        hr = LoadTypeLibEx(modulePath.c_str(), REGKIND_NONE, library.Put());
        if (SUCCEEDED(hr)) return hr;
        const WidePath beside = TypeLibraryPathBeside(modulePath);
        hr = LoadTypeLibEx(beside.c_str(), REGKIND_NONE, library.Put());
        if (SUCCEEDED(hr)) return hr;
    }
    Bstr fileName = ToBstr(kTypeLibraryFileName);
    return LoadTypeLibEx(fileName.Get(), REGKIND_NONE, library.Put());
}

}  // namespace qiv
