// A test's own registry: QIV_REGISTRY_FILE points into a fresh temporary
// folder for the owner's lifetime and is put back afterwards.
#pragma once

#include "support/temp_folder.h"

#include <string>

namespace qiv::test {

class TemporaryRegistry {
public:
    TemporaryRegistry();
    TemporaryRegistry(const TemporaryRegistry&) = delete;
    TemporaryRegistry& operator=(const TemporaryRegistry&) = delete;
    ~TemporaryRegistry();

    // The registry file (it exists once something was written).
    const std::string& FilePath() const noexcept { return m_file; }
    // Names another registry file from now on, until the owner goes.
    void PointAt(const std::string& path);
    // The file's text; empty while nothing was written.
    std::string Text() const;
    const TempFolder& Folder() const noexcept { return m_folder; }

private:
    TempFolder m_folder;
    std::string m_file;
    std::string m_previous;
    bool m_hadPrevious = false;
};

}  // namespace qiv::test
