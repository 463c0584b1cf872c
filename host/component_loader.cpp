/*
 * Gets the helper object by two routes that both end in an IDispatch pointer: the registry and
 * component runtime, or a class factory asked for directly from a loaded module. The by-ProgID
 * route needs a live ComRuntimeScope. An object from CreateFromModule runs code in the
 * LoadedModule, so it must be released before that module is destroyed.
 */
#include "host/component_loader.h"

#include "host/registry_location.h"
#include "host/status_names.h"
#include "object/qiv_xml_interface.h"
#include "platform/error_boundary.h"
#include "platform/module_name.h"

namespace qivhost {

ComRuntimeScope::ComRuntimeScope() noexcept : m_status(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}

ComRuntimeScope::~ComRuntimeScope()
{
    // Only a successful initialisation is balanced; S_FALSE, for a thread already initialised,
    // counts as success and needs its own CoUninitialize.
    if (SUCCEEDED(m_status)) CoUninitialize();
}

LoadedModule::~LoadedModule()
{
    if (m_module) FreeLibrary(m_module);
}

HRESULT LoadedModule::Load(const std::string& path) noexcept
{
    m_module = LoadLibraryA(path.c_str());
    if (!m_module) {
        DWORD error = GetLastError();
        // An error of 0 would convert to S_OK and pass for a loaded module, so a fixed failure
        // code stands in.
        return error ? HRESULT_FROM_WIN32(error) : CO_E_DLLNOTFOUND;
    }
    return S_OK;
}

FARPROC LoadedModule::Export(const char* name) const noexcept
{
    return m_module ? GetProcAddress(m_module, name) : nullptr;
}

HRESULT CreateByProgId(const std::string& progId, qiv::ComPtr<IDispatch>& object)
{
    std::u16string wide(progId.begin(), progId.end());
    CLSID clsid;
    RETURN_IF_FAILED(CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(wide.c_str()), &clsid));
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.PutVoid());
}

HRESULT CreateFromModule(const LoadedModule& module, qiv::ComPtr<IDispatch>& object)
{
    auto getClassObject = module.ExportAs<LPFNGETCLASSOBJECT>("DllGetClassObject");
    if (!getClassObject) return CO_E_ERRORINDLL;
    qiv::ComPtr<IClassFactory> factory;
    RETURN_IF_FAILED(getClassObject(CLSID_CQivXml, IID_IClassFactory, factory.PutVoid()));
    return factory->CreateInstance(nullptr, IID_IDispatch, object.PutVoid());
}

std::string DefaultModulePath()
{
    char path[4096] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A length equal to the buffer size means the path was cut; it is then dropped, and the folder
    // becomes ".".
    std::string exe(path, length < sizeof path ? length : 0);
    size_t slash = exe.find_last_of("/\\");
    std::string folder = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
#ifdef _WIN32
    return folder + "\\" + qiv::kModuleFileName;
#else
    return folder + "/" + qiv::kModuleFileName;
#endif
}

std::string CreationFailureHint(HRESULT status)
{
    // Registry trouble is ruled out first, since registering again would not help there.
    if (IsRegistryFailure(status)) return RegistryName() + " cannot be used: " + StatusSentence(status);
    if (status == REGDB_E_CLASSNOTREG || status == CO_E_CLASSSTRING)
        return "The class is not registered in " + RegistryName() + ": run `qivxml register` first.";
    if (status == CO_E_DLLNOTFOUND || status == HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND))
        return "The registered module could not be loaded: run `qivxml register` again.";
    return "The helper object could not be created.";
}

}  // namespace qivhost
