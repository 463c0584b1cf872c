// A registry that lives only for the demo, so the tour leaves no trace.
#pragma once

#include <string>

#include "platform/kernel_handles.h"

namespace qivhost {

class TemporaryRegistry {
public:
    TemporaryRegistry();
    ~TemporaryRegistry();
    TemporaryRegistry(const TemporaryRegistry&) = delete;
    TemporaryRegistry& operator=(const TemporaryRegistry&) = delete;

    bool Active() const { return m_active; }
    const std::string& Description() const { return m_description; }
    // A folder for the demo's files.
    const std::string& Folder() const { return m_folder; }

private:
    bool m_active = false;
    std::string m_description;
    std::string m_folder;
    // The key HKEY_CLASSES_ROOT is pointed at, on Windows.
    qiv::RegistryKey m_overrideKey;
};

}  // namespace qivhost
