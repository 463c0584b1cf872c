/*
 * Diverts HKEY_CLASSES_ROOT for as long as the object lives: on Windows to a volatile key,
 * elsewhere to a file in a new folder under /tmp. The constructor sets the diversion up and marks
 * it active only when every step worked; the destructor undoes it and does nothing if it was never
 * made.
 */
#include "host/temporary_registry.h"

#include <utility>

#include "platform/platform.h"

#ifndef _WIN32
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#endif

namespace qivhost {

#ifdef _WIN32

// Points this process's HKEY_CLASSES_ROOT at a volatile key of the user's.
TemporaryRegistry::TemporaryRegistry()
{
    char folder[MAX_PATH] = {};
    DWORD length = GetTempPathA(MAX_PATH, folder);
    m_folder = length ? std::string(folder, length) : std::string(".\\");
    qiv::RegistryKey key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\QivXml\\DemoClassesRoot", 0, nullptr, REG_OPTION_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, key.Put(), nullptr) == ERROR_SUCCESS &&
        RegOverridePredefKey(HKEY_CLASSES_ROOT, key.Get()) == ERROR_SUCCESS) {
        m_active = true;
        m_overrideKey = std::move(key);
        m_description = "HKEY_CURRENT_USER\\Software\\QivXml\\DemoClassesRoot (volatile)";
        return;
    }
    m_description = "the real registry (no temporary one could be made)";
}

TemporaryRegistry::~TemporaryRegistry()
{
    // The key is kept only after the override succeeded, so an empty one means there is nothing to
    // undo.
    if (!m_overrideKey) return;
    RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
    // Closed before its tree goes.
    m_overrideKey.Reset();
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\QivXml\\DemoClassesRoot");
}

#else

// The stand-in keeps HKEY_CLASSES_ROOT in the file that QIV_REGISTRY_FILE names.
TemporaryRegistry::TemporaryRegistry()
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/qivxml-demo-XXXXXX";
    if (!mkdtemp(folder)) return;
    m_folder = std::string(folder) + "/";
    std::string file = m_folder + "registry.reg";
    setenv("QIV_REGISTRY_FILE", file.c_str(), 1);
    m_active = true;
    m_description = file;
}

TemporaryRegistry::~TemporaryRegistry()
{
    if (!m_active) return;
    std::string command = "rm -rf '" + m_folder + "'";
    // A failed removal is only reported, since a destructor has no result to return.
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "qivxml demo: could not remove %s\n", m_folder.c_str());
    unsetenv("QIV_REGISTRY_FILE");
}

#endif

}  // namespace qivhost
