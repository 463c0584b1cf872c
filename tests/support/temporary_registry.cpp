/*
 * Redirects the registry variable while the object lives; the destructor tells a variable that was
 * unset from one that was set but empty.
 */
#include "support/temporary_registry.h"

#include <cstdlib>

namespace qiv::test {
namespace {
const char kRegistryFileVariable[] = "QIV_REGISTRY_FILE";
}

TemporaryRegistry::TemporaryRegistry() : m_file(m_folder.File("registry.reg"))
{
    if (const char* previous = std::getenv(kRegistryFileVariable)) {
        m_hadPrevious = true;
        // Copied at once, since the setenv below may invalidate the pointer getenv gave.
        m_previous = previous;
    }
    setenv(kRegistryFileVariable, m_file.c_str(), 1);
}

TemporaryRegistry::~TemporaryRegistry()
{
    if (m_hadPrevious) {
        setenv(kRegistryFileVariable, m_previous.c_str(), 1);
    } else {
        unsetenv(kRegistryFileVariable);
    }
}

void TemporaryRegistry::PointAt(const std::string& path)
{
    m_file = path;
    setenv(kRegistryFileVariable, m_file.c_str(), 1);
}

std::string TemporaryRegistry::Text() const { return ReadWholeFile(m_file); }

}  // namespace qiv::test
