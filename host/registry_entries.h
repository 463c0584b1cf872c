// The component's own keys under HKEY_CLASSES_ROOT, as the host checks them
// after a registration call: the export's status alone does not say whether
// the registry changed.
#pragma once

#include <string>
#include <vector>

namespace qivhost {

// The keys that registration writes and unregistration removes, by their
// top names: the two ProgIDs, the class key and the type-library key.
std::vector<std::string> ComponentKeys();

// Those of keys that are in the registry now.
std::vector<std::string> PresentKeys(const std::vector<std::string>& keys);

// Those of keys that are not.
std::vector<std::string> MissingKeys(const std::vector<std::string>& keys);

// "a, b and c".
std::string JoinedNames(const std::vector<std::string>& names);

}  // namespace qivhost
