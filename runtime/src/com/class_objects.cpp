// Class objects and instances of in-process servers: a built-in class (the
// XML document component), or the module that
// HKCR\CLSID\{clsid}\InprocServer32 names.
#include "com/built_in_classes.h"
#include "com/classes_root_text.h"
#include "com/guid_text.h"
#include "com/inproc_servers.h"

#include <comkit/com_ptr.h>
#include <comkit/early_return.h>
#include <comkit/error_boundary.h>
#include <standin/com_api.h>

using namespace standin::com;

namespace {

HRESULT RegisteredClassObject(REFCLSID rclsid, REFIID riid, void** ppv)
{
    std::string path;
    HRESULT hr = ReadClassesRootDefault("CLSID\\" + FormatGuidText(rclsid) + "\\InprocServer32", path);
    if (hr == S_FALSE) return REGDB_E_CLASSNOTREG;
    RETURN_IF_FAILED(hr);
    if (path.empty()) return CO_E_DLLNOTFOUND;
    return GetInprocServerClassObject(path, rclsid, riid, ppv);
}

}  // namespace

extern "C" {

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, COSERVERINFO*, REFIID riid, LPVOID* ppv)
{
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    // Only in-process servers exist here. Asking for other kinds alone is
    // answered as the platform answers a class with no server of those
    // kinds registered.
    if (!(dwClsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    return comkit::CallNoThrow([&] {
        if (ClassObjectSource builtIn = BuiltInClassSource(rclsid)) return builtIn(riid, ppv);
        return RegisteredClassObject(rclsid, riid, ppv);
    });
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    comkit::ComPtr<IClassFactory> factory;
    RETURN_IF_FAILED(CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, factory.PutVoid()));
    const HRESULT hr = factory->CreateInstance(pUnkOuter, riid, ppv);
    if (FAILED(hr)) *ppv = nullptr;
    return hr;
}

void CoFreeUnusedLibraries() { FreeUnusedInprocServers(); }

}  // extern "C"
