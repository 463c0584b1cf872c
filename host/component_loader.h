// Creating the helper object as any host would: by ProgID through the
// component runtime and the registry, or from a module file directly
// through its DllGetClassObject.
#pragma once

#include <string>

#include "platform/com_ptr.h"

namespace qivhost {

// Initialises the component runtime for the thread while it lives.
class ComRuntimeScope {
public:
    ComRuntimeScope() noexcept;
    ~ComRuntimeScope();
    ComRuntimeScope(const ComRuntimeScope&) = delete;
    ComRuntimeScope& operator=(const ComRuntimeScope&) = delete;
    HRESULT Status() const noexcept { return m_status; }

private:
    HRESULT m_status;
};

// A module loaded by path; freed when the last object from it is gone.
class LoadedModule {
public:
    LoadedModule() noexcept = default;
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    HRESULT Load(const std::string& path) noexcept;
    HMODULE Handle() const noexcept { return m_module; }
    FARPROC Export(const char* name) const noexcept;

    // An export as a function of the given type (null when absent).
    template <class Function>
    Function ExportAs(const char* name) const noexcept
    {
        // Through a generic function pointer type: the platform hands exports
        // out untyped.
        return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(Export(name)));
    }

private:
    HMODULE m_module = nullptr;
};

HRESULT CreateByProgId(const std::string& progId, qiv::ComPtr<IDispatch>& object);
HRESULT CreateFromModule(const LoadedModule& module, qiv::ComPtr<IDispatch>& object);

// The module next to this executable (QivXml.so / QivXml.dll).
std::string DefaultModulePath();

// A sentence for a creation failure, naming `qivxml register` where the
// class is not registered.
std::string CreationFailureHint(HRESULT status);

}  // namespace qivhost
