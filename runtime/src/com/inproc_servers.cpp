#include "com/inproc_servers.h"

#include <standin/com_api.h>

#include <dlfcn.h>
#include <map>
#include <mutex>

namespace standin::com {
namespace {

struct LoadedServer {
    void* handle = nullptr;
    LPFNGETCLASSOBJECT getClassObject = nullptr;
    LPFNCANUNLOADNOW canUnloadNow = nullptr;
};

// Recursive: a module's DllGetClassObject or DllCanUnloadNow may itself ask
// the runtime for a class object. Holding the lock across those calls keeps
// another thread from unloading a module while it runs.
struct ServerTable {
    std::recursive_mutex mutex;
    std::map<std::string, LoadedServer> servers;
};

ServerTable& Servers()
{
    static ServerTable* table = new ServerTable;  // modules stay loaded at exit
    return *table;
}

HRESULT LoadServer(const std::string& path, LoadedServer& server)
{
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return CO_E_DLLNOTFOUND;
    auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(::dlsym(handle, "DllGetClassObject"));
    if (!getClassObject) {
        ::dlclose(handle);
        return CO_E_ERRORINDLL;
    }
    server.handle = handle;
    server.getClassObject = getClassObject;
    server.canUnloadNow = reinterpret_cast<LPFNCANUNLOADNOW>(::dlsym(handle, "DllCanUnloadNow"));
    return S_OK;
}

}  // namespace

HRESULT GetInprocServerClassObject(const std::string& path, REFCLSID rclsid, REFIID riid, void** ppv)
{
    ServerTable& table = Servers();
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    auto it = table.servers.find(path);
    if (it == table.servers.end()) {
        LoadedServer server;
        HRESULT hr = LoadServer(path, server);
        if (FAILED(hr)) return hr;
        try {
            it = table.servers.emplace(path, server).first;
        } catch (...) {
            ::dlclose(server.handle);
            throw;
        }
    }
    return it->second.getClassObject(rclsid, riid, ppv);
}

void FreeUnusedInprocServers()
{
    ServerTable& table = Servers();
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    for (auto it = table.servers.begin(); it != table.servers.end();) {
        LoadedServer& server = it->second;
        if (server.canUnloadNow && server.canUnloadNow() == S_OK) {
            ::dlclose(server.handle);
            it = table.servers.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace standin::com
