/*
 * Tells messages where the registry is and which statuses blame the registry itself. Off Windows
 * the file's path comes from the first source that gives one: the program's own variable, the XDG
 * data folder, then the home folder.
 */
#include "host/registry_location.h"

#ifndef _WIN32
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#endif

namespace qivhost {

#ifdef _WIN32

std::string RegistryName() { return "the registry (HKEY_CLASSES_ROOT)"; }

#else

namespace {

const char kRegistryFileVariable[] = "QIV_REGISTRY_FILE";
const char kRelativePath[] = "/qivxml/registry.reg";

std::string RegistryFilePath()
{
    const char* configured = std::getenv(kRegistryFileVariable);
    // A variable that is set but empty counts as unset.
    if (configured && *configured) return configured;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A relative XDG path is passed over, as that convention demands absolute ones.
    if (dataHome && dataHome[0] == '/') return std::string(dataHome) + kRelativePath;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* user = ::getpwuid(::getuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (!home || !*home) return std::string();
    return std::string(home) + "/.local/share" + kRelativePath;
}

}  // namespace

std::string RegistryName()
{
    const std::string path = RegistryFilePath();
    return path.empty() ? "the registry file (no home folder to keep it in)" : "the registry file " + path;
}

#endif

bool IsRegistryFailure(HRESULT status)
{
    if (status == REGDB_E_READREGDB || status == REGDB_E_WRITEREGDB) return true;
    // The code is compared only for failures of the Win32 facility, since the same low bits mean
    // something else in another facility.
    if (HRESULT_FACILITY(status) != FACILITY_WIN32 || !FAILED(status)) return false;
    switch (HRESULT_CODE(status)) {
    case ERROR_BADDB:
    case ERROR_CANTOPEN:
    case ERROR_CANTREAD:
    case ERROR_CANTWRITE: return true;
    default: return false;
    }
}

}  // namespace qivhost
