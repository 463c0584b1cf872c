#include "xml/child_index.h"

#include <memory>
#include <mutex>
#include <new>

#include "xml/node.h"

namespace standin::xml {
namespace {

constexpr OLECHAR kFirstNonAscii = 0x80;

OLECHAR FoldUnit(OLECHAR unit) noexcept { return unit >= 'A' && unit <= 'Z' ? unit + ('a' - 'A') : unit; }

// The key a child is filed under: an element's name; nothing for other
// nodes and unnamed elements, which no lookup can find.
XmlStringView TagOf(const Node* child) noexcept
{
    return child->Type() == NodeType::Element ? child->Name() : XmlStringView();
}

bool EqualFolded(XmlStringView a, XmlStringView b) noexcept
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldUnit(a[i]) != FoldUnit(b[i])) return false;
    }
    return true;
}

// Readers of one tree may run on several threads at once; two of them that
// find the same children without an index must not both make one.
std::mutex g_indexBuild;

// The index of children, made or made again when it is missing or stale.
const ChildIndex& IndexOf(const ChildList& children)
{
    ChildIndex* index = children.Index();
    if (index && !index->Stale()) return *index;
    std::lock_guard<std::mutex> lock(g_indexBuild);
    index = children.Index();
    if (index && !index->Stale()) return *index;
    if (StandinShouldFail(STANDIN_FAULT_ALLOCATION)) throw std::bad_alloc();
    auto fresh = std::make_unique<ChildIndex>(children);
    children.ReplaceIndex(fresh.get());
    return *fresh.release();
}

}  // namespace

LookupAnswer LookUpChild(const Node& parent, XmlStringView name, Node*& match)
{
    match = nullptr;
    const ChildList& children = parent.Children();
    if (children.Empty()) return LookupAnswer::Childless;
    if (children.Size() <= ChildIndex::kScanUpTo) {
        for (Node* child : children) {
            const XmlStringView tag = TagOf(child);
            if (tag.empty()) continue;
            if (!IsPlainAsciiTag(tag)) return LookupAnswer::Declined;
            if (EqualFolded(tag, name)) {
                match = child;
                return LookupAnswer::Found;
            }
        }
        return LookupAnswer::NotFound;
    }
    const ChildIndex& index = IndexOf(children);
    if (index.HasOtherTags()) return LookupAnswer::Declined;
    match = index.Find(name);
    return match ? LookupAnswer::Found : LookupAnswer::NotFound;
}

bool IsPlainAsciiTag(XmlStringView tag) noexcept
{
    if (tag.empty()) return false;
    for (OLECHAR unit : tag) {
        if (unit == 0 || unit >= kFirstNonAscii) return false;
    }
    return true;
}

void DestroyChildIndex(ChildIndex* index) noexcept { delete index; }

size_t ChildIndex::FoldedHash::operator()(XmlStringView text) const
{
    // FNV-1a over the folded units.
    uint64_t hash = 14695981039346656037ull;
    for (OLECHAR unit : text) {
        hash ^= FoldUnit(unit);
        hash *= 1099511628211ull;
    }
    return static_cast<size_t>(hash ^ (hash >> 32));
}

bool ChildIndex::FoldedEqual::operator()(XmlStringView a, XmlStringView b) const noexcept { return EqualFolded(a, b); }

ChildIndex::ChildIndex(const ChildList& children)
{
    m_entries.reserve(children.Size());
    for (Node* child : children) {
        const XmlStringView tag = TagOf(child);
        if (tag.empty()) continue;
        if (!IsPlainAsciiTag(tag)) {
            ++m_otherTags;
            continue;
        }
        // The first of a name stays first.
        auto [entry, added] = m_entries.try_emplace(tag, Entry{child, 0});
        ++entry->second.count;
        (void)added;
    }
}

Node* ChildIndex::Find(XmlStringView name) const noexcept
{
    auto found = m_entries.find(name);
    return found == m_entries.end() ? nullptr : found->second.first;
}

void ChildIndex::Added(Node* child, size_t position, const ChildList& children) noexcept
{
    const XmlStringView tag = TagOf(child);
    if (m_stale || tag.empty()) return;
    if (!IsPlainAsciiTag(tag)) {
        ++m_otherTags;
        return;
    }
    try {
        auto [entry, added] = m_entries.try_emplace(tag, Entry{child, 1});
        if (added) return;
        ++entry->second.count;
        // The new child is first only when it stands before the one that was.
        for (size_t i = 0; i < position; ++i) {
            if (children[i] == entry->second.first) return;
        }
        // The key views the old first child's name: it must view the new one's.
        const Entry updated{child, entry->second.count};
        m_entries.erase(entry);
        m_entries.emplace(tag, updated);
    } catch (...) {
        MarkStale();
    }
}

void ChildIndex::Removing(const Node* child, size_t position, const ChildList& children) noexcept
{
    const XmlStringView tag = TagOf(child);
    if (m_stale || tag.empty()) return;
    if (!IsPlainAsciiTag(tag)) {
        --m_otherTags;
        return;
    }
    auto entry = m_entries.find(tag);
    if (entry == m_entries.end()) return;  // only when a failed update left the index stale
    Entry rest = entry->second;
    --rest.count;
    if (rest.first != child) {
        entry->second = rest;
        return;
    }
    // Its key views the name of the child that goes.
    m_entries.erase(entry);
    if (rest.count == 0) return;
    for (size_t i = position + 1; i < children.Size(); ++i) {
        const XmlStringView next = TagOf(children[i]);
        if (!EqualFolded(next, tag)) continue;
        rest.first = children[i];
        try {
            m_entries.emplace(next, rest);
        } catch (...) {
            MarkStale();
        }
        return;
    }
    MarkStale();  // the count said another was there
}

}  // namespace standin::xml
