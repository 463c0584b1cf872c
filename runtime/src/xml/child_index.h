// The children of one element by tag name, for the component's child
// lookup: for each tag (ASCII letter case aside) the first child element in
// document order that bears it, and how many do. Built once an element
// holds more than a handful of children and is looked up; from then on kept
// current by every change to those children (added, removed, renamed), so
// that a lookup costs the same whatever the number of siblings.
//
// Only plain ASCII tags are keyed. A tag with any other unit (or a NUL) is
// compared by the helper object after its conversion to the ANSI code page,
// which can make it match an ASCII name; while such a child is among the
// children, the lookup declines and the caller scans.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "xml/child_list.h"
#include "xml/compact_string.h"

namespace standin::xml {

class Node;

// Whether a tag is one the index keys: not empty, every unit ASCII other
// than NUL.
bool IsPlainAsciiTag(XmlStringView tag) noexcept;

class ChildIndex {
public:
    // Children up to this many are scanned where they lie; more get an index.
    static constexpr size_t kScanUpTo = 8;

    // The index of children as they are now. Throws std::bad_alloc.
    explicit ChildIndex(const ChildList& children);
    ChildIndex(const ChildIndex&) = delete;
    ChildIndex& operator=(const ChildIndex&) = delete;

    // The first child element named name (plain ASCII), or null. Only while
    // no child has a tag that is not plain ASCII (HasOtherTags).
    Node* Find(XmlStringView name) const noexcept;
    bool HasOtherTags() const noexcept { return m_otherTags > 0; }

    // A child now at position in children; after it was inserted, or after
    // it was renamed in place.
    void Added(Node* child, size_t position, const ChildList& children) noexcept;
    // A child at position in children, before it goes or is renamed.
    void Removing(const Node* child, size_t position, const ChildList& children) noexcept;
    // An update could not get memory: the index no longer tells the truth
    // and is made again before the next lookup.
    bool Stale() const noexcept { return m_stale; }
    void MarkStale() noexcept { m_stale = true; }

private:
    // One name's slot: the first child that bears it (whose name is the
    // key: a child leaves the index before its name changes or it goes),
    // how many do, and the name's hash. Slots lie in one block, probed in
    // turn from the hash's place; a null first marks a free slot.
    struct Slot {
        Node* first;
        uint32_t count;
        uint32_t hash;
    };
    static uint32_t HashOf(XmlStringView name) noexcept;
    // The slot holding name, or the free slot where it would go.
    Slot& SlotOf(XmlStringView name, uint32_t hash) const noexcept;
    // Room for one more name; false when memory runs out.
    bool Reserve() noexcept;
    bool Resize(size_t capacity) noexcept;
    void Erase(Slot& slot) noexcept;

    std::unique_ptr<Slot[]> m_slots;
    size_t m_mask = 0;  // capacity - 1, a power of two less one
    size_t m_used = 0;
    uint32_t m_otherTags = 0;
    bool m_stale = false;
};

// What a lookup of the children of an element finds.
enum class LookupAnswer {
    Found,      // match holds the first child element with the name
    NotFound,   // no child matches
    Childless,  // there are no children at all
    Declined,   // a tag that is not plain ASCII could match: scan instead
};

// The first child element of parent named name (plain ASCII, not empty), as
// a scan in document order would find it; builds or renews the index of a
// parent with many children. Throws std::bad_alloc.
LookupAnswer LookUpChild(const Node& parent, XmlStringView name, Node*& match);

}  // namespace standin::xml
