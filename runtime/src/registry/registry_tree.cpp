/*
 * Holds a registry root as a tree of owned keys: each key maps the folded names of its children to
 * the child keys and keeps its values in a plain list. SplitKeyPath turns a caller's text into a
 * checked KeyPath, and FindKey walks that path down from a root through FindChild. Children are
 * found by map lookup and values by a linear scan, both on folded names, while the name as first
 * given stays in the key or value.
 */
#include "registry/registry_tree.h"

#include <comkit/ascii_case.h>

#include <algorithm>

namespace standin::registry {

std::string FoldName(const std::string& name)
{
    std::string folded = name;
    for (char& c : folded) c = comkit::FoldAsciiCase(c);
    return folded;
}

bool SameName(const std::string& a, const std::string& b) { return FoldName(a) == FoldName(b); }

RegistryKey::~RegistryKey()
{
    // Each child's own children move up here before it goes, so it goes
    // with none; map nodes move as they are, so nothing is allocated.
    while (!m_children.empty()) {
        // Moved out first, so the erase below destroys an empty pointer and not a whole subtree.
        std::unique_ptr<RegistryKey> child = std::move(m_children.begin()->second);
        m_children.erase(m_children.begin());
        while (!child->m_children.empty()) Adopt(child->m_children.extract(child->m_children.begin()));
    }
}

void RegistryKey::Adopt(ChildMap::node_type node) noexcept
{
    ChildMap* into = &m_children;
    for (;;) {
        // A failed insert hands the node back, and the walk goes on below the key that holds its
        // name. With A\B and B under this key, taking A apart finds B taken and hangs A's B below
        // it. That misplaces keys, which only a tree being destroyed can afford.
        auto placed = into->insert(std::move(node));
        if (placed.inserted) return;
        node = std::move(placed.node);
        into = &placed.position->second->m_children;
    }
}

RegistryKey* RegistryKey::FindChild(const std::string& name) const
{
    auto it = m_children.find(FoldName(name));
    return it == m_children.end() ? nullptr : it->second.get();
}

RegistryKey& RegistryKey::ChildFor(const std::string& name, bool& created)
{
    // A new name starts with a null pointer, filled below; a name differing only in ASCII case
    // finds the existing key.
    auto [entry, isNew] = m_children.try_emplace(FoldName(name));
    created = isNew;
    if (created) {
        // No name stays behind without its key when memory runs out.
        try {
            entry->second = std::make_unique<RegistryKey>(name);
        } catch (...) {
            m_children.erase(entry);
            throw;
        }
    }
    return *entry->second;
}

bool RegistryKey::RemoveChild(const std::string& name) { return m_children.erase(FoldName(name)) != 0; }

std::vector<const RegistryKey*> RegistryKey::Children() const
{
    std::vector<const RegistryKey*> children;
    children.reserve(m_children.size());
    for (const auto& entry : m_children) children.push_back(entry.second.get());
    return children;
}

const RegistryValue* RegistryKey::FindValue(const std::string& name) const
{
    auto it = std::find_if(m_values.begin(), m_values.end(),
                           [&](const RegistryValue& value) { return SameName(value.name, name); });
    return it == m_values.end() ? nullptr : &*it;
}

void RegistryKey::SetValue(const std::string& name, DWORD type, std::vector<BYTE> data)
{
    auto it = std::find_if(m_values.begin(), m_values.end(),
                           [&](const RegistryValue& value) { return SameName(value.name, name); });
    if (it == m_values.end()) {
        m_values.push_back(RegistryValue{name, type, std::move(data)});
        return;
    }
    // The value keeps its place in the list and the case of its first name.
    it->type = type;
    it->data = std::move(data);
}

bool RegistryKey::RemoveValue(const std::string& name)
{
    auto it = std::find_if(m_values.begin(), m_values.end(),
                           [&](const RegistryValue& value) { return SameName(value.name, name); });
    if (it == m_values.end()) return false;
    m_values.erase(it);
    return true;
}

bool SplitKeyPath(const char* text, KeyPath& path)
{
    path.clear();
    if (!text || !*text) return true;
    std::string component;
    for (const char* p = text;; ++p) {
        if (*p == '\\' || *p == '\0') {
            // Leading, doubled and trailing back-slashes all fail here as an empty component.
            // Depth is tested before the push, so component 512 goes in and a 513th fails; path
            // then keeps what was split so far.
            if (component.empty() || component.size() > kMaxKeyNameLength || path.size() == kMaxKeyDepth) return false;
            path.push_back(std::move(component));
            component.clear();
            if (*p == '\0') return true;
        } else {
            component.push_back(*p);
        }
    }
}

bool WithinDepth(const KeyPath& base, const KeyPath& sub) { return base.size() + sub.size() <= kMaxKeyDepth; }

const RegistryKey* FindKey(const RegistryKey& root, const KeyPath& path)
{
    const RegistryKey* key = &root;
    for (const std::string& component : path) {
        key = key->FindChild(component);
        if (!key) return nullptr;
    }
    return key;
}

RegistryKey* FindKey(RegistryKey& root, const KeyPath& path)
{
    return const_cast<RegistryKey*>(FindKey(static_cast<const RegistryKey&>(root), path));
}

}  // namespace standin::registry
