// The keys and values of one registry root, held in memory between reading
// the registry file and writing it back. Names are matched without regard to
// ASCII case and keep the case they were created with.
#pragma once

#include <standin/base_types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace standin::registry {

// Longest key-name component the platform accepts.
inline constexpr size_t kMaxKeyNameLength = 255;
// Deepest key the platform accepts, in levels below the root.
inline constexpr size_t kMaxKeyDepth = 512;

using KeyPath = std::vector<std::string>;

struct RegistryValue {
    std::string name;  // empty: the key's default value
    DWORD type = 0;
    std::vector<BYTE> data;
};

class RegistryKey {
public:
    explicit RegistryKey(std::string name = {}) : m_name(std::move(name)) {}
    RegistryKey(RegistryKey&&) = default;
    RegistryKey& operator=(RegistryKey&&) = default;
    // Takes the tree apart without recursion, so no depth of keys can
    // overflow the stack.
    ~RegistryKey();

    const std::string& Name() const { return m_name; }

    RegistryKey* FindChild(const std::string& name) const;
    // The child of that name, created when missing; created tells which.
    RegistryKey& ChildFor(const std::string& name, bool& created);
    bool RemoveChild(const std::string& name);
    bool HasChildren() const { return !m_children.empty(); }
    // Children in the order enumeration and the file show them.
    std::vector<const RegistryKey*> Children() const;

    const RegistryValue* FindValue(const std::string& name) const;
    void SetValue(const std::string& name, DWORD type, std::vector<BYTE> data);
    bool RemoveValue(const std::string& name);
    const std::vector<RegistryValue>& Values() const { return m_values; }

private:
    using ChildMap = std::map<std::string, std::unique_ptr<RegistryKey>>;  // by folded name

    // Hangs a key taken from below a key that is going somewhere under this
    // one: here, or below the key of the same name, and so on down.
    void Adopt(ChildMap::node_type node) noexcept;

    std::string m_name;
    std::vector<RegistryValue> m_values;
    ChildMap m_children;
};

// Name comparison key: ASCII letters folded to lower case.
std::string FoldName(const std::string& name);
bool SameName(const std::string& a, const std::string& b);

// Splits a sub-key text ("A\B\C") into components. Null and "" give an
// empty path; an empty or over-long component, or more components than the
// deepest key has levels, makes it invalid.
bool SplitKeyPath(const char* text, KeyPath& path);

RegistryKey* FindKey(RegistryKey& root, const KeyPath& path);
const RegistryKey* FindKey(const RegistryKey& root, const KeyPath& path);

// A key at base and then sub is no deeper than the platform allows.
bool WithinDepth(const KeyPath& base, const KeyPath& sub);

}  // namespace standin::registry
