#include "com/inproc_servers.h"

#include <comkit/early_return.h>
#include <comkit/handle.h>
#include <standin/com_api.h>

#include <dlfcn.h>
#include <map>
#include <mutex>
#include <utility>

namespace standin::com {
namespace {

// A module that dlopen loaded; closing the owner unloads it.
struct SharedObjectTraits : comkit::NullIsInvalid<void*> {
    static void Close(Type handle) noexcept { ::dlclose(handle); }
};
using SharedObject = comkit::Handle<SharedObjectTraits>;

struct LoadedServer {
    SharedObject module;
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
    SharedObject module(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!module) return CO_E_DLLNOTFOUND;
    auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(::dlsym(module.Get(), "DllGetClassObject"));
    if (!getClassObject) return CO_E_ERRORINDLL;
    server.getClassObject = getClassObject;
    server.canUnloadNow = reinterpret_cast<LPFNCANUNLOADNOW>(::dlsym(module.Get(), "DllCanUnloadNow"));
    server.module = std::move(module);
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
        RETURN_IF_FAILED(LoadServer(path, server));
        it = table.servers.emplace(path, std::move(server)).first;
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
            it = table.servers.erase(it);  // unloads the module
        } else {
            ++it;
        }
    }
}

}  // namespace standin::com
