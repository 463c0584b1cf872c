// Scaffolding for the server tests: a working folder of the test's own and
// the component's module loaded by path with its four exports (registries
// of their own come from TemporaryRegistry).
#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "platform/platform.h"
#include "support/temp_folder.h"
#include "support/temporary_registry.h"

namespace qiv::test {

// Runs the test in an empty folder, where no type library can be found by
// its bare name.
class ScopedWorkingFolder {
public:
    explicit ScopedWorkingFolder(const std::string& folder)
    {
        char buffer[4096] = {};
        if (getcwd(buffer, sizeof(buffer))) m_previous = buffer;
        if (chdir(folder.c_str()) != 0) ADD_FAILURE() << "cannot enter " << folder;
    }
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;
    ~ScopedWorkingFolder()
    {
        if (!m_previous.empty() && chdir(m_previous.c_str()) != 0) ADD_FAILURE() << "cannot go back";
    }

private:
    std::string m_previous;
};

// The component's module as a host loads it.
class LoadedModule {
public:
    using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
    using NoArgumentFn = HRESULT (*)();

    explicit LoadedModule(const std::string& path) : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (!m_handle) {
            ADD_FAILURE() << "cannot load " << path << ": " << dlerror();
            return;
        }
        GetClassObject = reinterpret_cast<GetClassObjectFn>(dlsym(m_handle, "DllGetClassObject"));
        CanUnloadNow = reinterpret_cast<NoArgumentFn>(dlsym(m_handle, "DllCanUnloadNow"));
        RegisterServer = reinterpret_cast<NoArgumentFn>(dlsym(m_handle, "DllRegisterServer"));
        UnregisterServer = reinterpret_cast<NoArgumentFn>(dlsym(m_handle, "DllUnregisterServer"));
        if (!GetClassObject || !CanUnloadNow || !RegisterServer || !UnregisterServer)
            ADD_FAILURE() << path << " lacks an export";
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    ~LoadedModule()
    {
        if (m_handle) dlclose(m_handle);
    }

    bool IsLoaded() const noexcept { return m_handle && GetClassObject && RegisterServer && UnregisterServer; }

    GetClassObjectFn GetClassObject = nullptr;
    NoArgumentFn CanUnloadNow = nullptr;
    NoArgumentFn RegisterServer = nullptr;
    NoArgumentFn UnregisterServer = nullptr;

private:
    void* m_handle;
};

inline std::string BuiltModulePath() { return std::string(QIV_BUILD_DIR) + "/QivXml.so"; }

inline std::string BuiltTypeLibraryPath() { return std::string(QIV_BUILD_DIR) + "/QivXml.tlb"; }

}  // namespace qiv::test
