// `qivxml register|unregister [MODULE]`: loads the module and calls its
// registration export, as the platform's registration tool does.
#include <iostream>
#include <string>
#include <vector>

#include "host/commands.h"
#include "host/component_loader.h"
#include "host/registry_entries.h"
#include "host/registry_location.h"
#include "host/status_names.h"

namespace qivhost {

// Works in the order parse, load, call the export, check the keys. Each step returns with its own
// message, so the closing success line is reached only when the status and the registry agree.
int RegisterCommand(const Arguments& args, bool unregister)
{
    const char* verb = unregister ? "unregister" : "register";
    CommandLine line;
    int exitCode = kExitOk;
    // A false answer need not be an error: it also comes when help was asked for, and then the
    // path that an absent MODULE stands for is added. The exit code is the one ParseCommand left.
    if (!ParseCommand(verb, args, {}, line, exitCode)) {
        if (line.Has(kHelpOption.name)) std::cout << "The module beside qivxml: " << DefaultModulePath() << "\n";
        return exitCode;
    }
    const Arguments& operands = line.Operands();
    if (operands.size() > 1) return UsageError(verb, "expected at most one MODULE");
    std::string path = operands.empty() ? DefaultModulePath() : operands[0];
    // Stays in scope to the end of the function, because the export called below is code inside
    // this module.
    LoadedModule module;
    HRESULT status = module.Load(path);
    if (FAILED(status)) {
        std::cerr << "qivxml " << verb << ": " << StatusName(status) << ": the module " << path
                  << " could not be loaded.\n";
        return kExitFailure;
    }
    const char* exportName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto entry = module.ExportAs<HRESULT (*)()>(exportName);
    if (!entry) {
        // The module gave no status of its own here, so the message borrows the one that stands
        // for a faulty DLL.
        std::cerr << "qivxml " << verb << ": " << StatusName(CO_E_ERRORINDLL) << ": " << path << " has no "
                  << exportName << ".\n";
        return kExitFailure;
    }
    status = entry();
    // Tested before the general failure below, since this message can name the place of the
    // registry, which the plain status sentence does not.
    if (FAILED(status) && IsRegistryFailure(status)) {
        std::cerr << "qivxml " << verb << ": " << StatusName(status) << ": " << RegistryName()
                  << " cannot be used: " << StatusSentence(status) << "\n";
        return kExitFailure;
    }
    if (FAILED(status)) {
        std::cerr << "qivxml " << verb << ": " << StatusName(status) << ": " << StatusSentence(status)
                  << (status == E_UNEXPECTED && !unregister ? " (Is the module file named as the component expects?)"
                                                            : "")
                  << "\n";
        return kExitFailure;
    }
    // The exports may answer S_OK although the registry could not be
    // changed (unregistration always does): what did not happen is said.
    const std::vector<std::string> keys = ComponentKeys();
    // The keys that contradict the request: after unregistering those still present, after
    // registering those absent. If one of the four is absent after registering, the message reads
    // "... is not in the registry" and the command fails in spite of S_OK.
    const std::vector<std::string> wrong = unregister ? PresentKeys(keys) : MissingKeys(keys);
    if (!wrong.empty()) {
        std::cerr << "qivxml " << verb << ": " << exportName << " answered " << StatusName(status) << ", but "
                  << JoinedNames(wrong) << (wrong.size() == 1 ? " is " : " are ")
                  << (unregister ? "still in the registry" : "not in the registry") << ": " << RegistryName()
                  << " could not be changed (is it or its folder read-only?)"
                  << (unregister ? ", or other keys lie below them." : ".") << "\n";
        return kExitFailure;
    }
    // Quiet drops only this line; the failures above are printed regardless.
    if (!line.Has(kQuietOption.name))
        std::cout << verb << ": " << StatusName(status) << ": " << path
                  << (unregister ? " unregistered from " : " registered in ") << RegistryName() << ".\n";
    return kExitOk;
}

}  // namespace qivhost
