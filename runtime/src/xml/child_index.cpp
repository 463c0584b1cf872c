#include "xml/child_index.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "xml/node.h"

namespace standin::xml {
namespace {

constexpr OLECHAR kFirstNonAscii = 0x80;

OLECHAR FoldUnit(OLECHAR unit) noexcept { return unit >= 'A' && unit <= 'Z' ? unit + ('a' - 'A') : unit; }

// Names are looked at four units at a time, as one 64-bit word.
static_assert(sizeof(OLECHAR) == 2, "a unit is 16 bits");
constexpr size_t kWordUnits = sizeof(uint64_t) / sizeof(OLECHAR);
constexpr uint64_t kEveryUnit = 0x0001000100010001ull;
// ASCII's lower-case bit, the bits of a unit beyond ASCII, and each unit's
// top bit.
constexpr uint64_t kCaseBits = 0x0020 * kEveryUnit;
constexpr uint64_t kBeyondAsciiBits = 0xFF80 * kEveryUnit;
constexpr uint64_t kTopBits = 0x8000 * kEveryUnit;

uint64_t WordAt(const OLECHAR* units) noexcept
{
    uint64_t word;
    std::memcpy(&word, units, sizeof word);
    return word;
}

// Exact whichever values the units hold: the lowest NUL unit always sets
// its top bit here, and no bit is set without one.
bool HasNulUnit(uint64_t word) noexcept { return ((word - kEveryUnit) & ~word & kTopBits) != 0; }

// The key a child is filed under: an element's name; nothing for other
// nodes and unnamed elements, which no lookup can find.
XmlStringView TagOf(const Node* child) noexcept
{
    return child->Type() == NodeType::Element ? child->Name() : XmlStringView();
}

bool EqualFolded(XmlStringView a, XmlStringView b) noexcept
{
    const size_t length = a.size();
    if (length != b.size()) return false;
    size_t i = 0;
    for (; length - i >= kWordUnits; i += kWordUnits) {
        const uint64_t differing = WordAt(a.data() + i) ^ WordAt(b.data() + i);
        if (differing == 0) continue;
        // A letter and its other case differ in the case bit alone; units
        // that differ in any other bit differ folded too.
        if (differing & ~kCaseBits) return false;
        for (size_t k = i; k < i + kWordUnits; ++k) {
            if (FoldUnit(a[k]) != FoldUnit(b[k])) return false;
        }
    }
    for (; i < length; ++i) {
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
    const size_t length = tag.size();
    size_t i = 0;
    for (; length - i >= kWordUnits; i += kWordUnits) {
        const uint64_t word = WordAt(tag.data() + i);
        if ((word & kBeyondAsciiBits) != 0 || HasNulUnit(word)) return false;
    }
    for (; i < length; ++i) {
        if (tag[i] == 0 || tag[i] >= kFirstNonAscii) return false;
    }
    return true;
}

void DestroyChildIndex(ChildIndex* index) noexcept { delete index; }

namespace {

// Slots a new index starts with, and how full the block may get (three
// quarters) before it doubles.
constexpr size_t kFirstCapacity = 16;
bool TooFull(size_t used, size_t capacity) noexcept { return used * 4 > capacity * 3; }

}  // namespace

uint32_t ChildIndex::HashOf(XmlStringView name) noexcept
{
    // Names equal without regard to case are equal with the case bit set in
    // every unit, four units to a step; the probes start from the low bits,
    // which the last mixing makes depend on every unit.
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    const size_t length = name.size();
    uint64_t hash = length;
    size_t i = 0;
    for (; length - i >= kWordUnits; i += kWordUnits)
        hash = (hash ^ (WordAt(name.data() + i) | kCaseBits)) * kMultiplier;
    for (; i < length; ++i) hash = (hash ^ (name[i] | 0x20u)) * kMultiplier;
    hash ^= hash >> 29;
    hash *= kMultiplier;
    return static_cast<uint32_t>(hash ^ (hash >> 32));
}

ChildIndex::Slot& ChildIndex::SlotOf(XmlStringView name, uint32_t hash) const noexcept
{
    for (size_t at = hash & m_mask;; at = (at + 1) & m_mask) {
        Slot& slot = m_slots[at];
        if (!slot.first || (slot.hash == hash && EqualFolded(TagOf(slot.first), name))) return slot;
    }
}

bool ChildIndex::Resize(size_t capacity) noexcept
{
    std::unique_ptr<Slot[]> slots(new (std::nothrow) Slot[capacity]());
    if (!slots) return false;
    const size_t mask = capacity - 1;
    for (size_t i = 0; m_slots && i <= m_mask; ++i) {
        const Slot& slot = m_slots[i];
        if (!slot.first) continue;
        size_t at = slot.hash & mask;
        while (slots[at].first) at = (at + 1) & mask;
        slots[at] = slot;
    }
    m_slots = std::move(slots);
    m_mask = mask;
    return true;
}

bool ChildIndex::Reserve() noexcept
{
    const size_t capacity = m_mask + 1;
    return !TooFull(m_used + 1, capacity) || Resize(capacity * 2);
}

void ChildIndex::Erase(Slot& slot) noexcept
{
    // The slots after it that probed past it move back, so that every name
    // is still found from its own place without a mark left behind.
    size_t hole = static_cast<size_t>(&slot - m_slots.get());
    m_slots[hole].first = nullptr;
    --m_used;
    for (size_t at = (hole + 1) & m_mask; m_slots[at].first; at = (at + 1) & m_mask) {
        const size_t home = m_slots[at].hash & m_mask;
        // Whether home lies cyclically in (hole, at]: then it stays.
        const bool stays = hole <= at ? (hole < home && home <= at) : (hole < home || home <= at);
        if (stays) continue;
        m_slots[hole] = m_slots[at];
        m_slots[at].first = nullptr;
        hole = at;
    }
}

ChildIndex::ChildIndex(const ChildList& children)
{
    size_t capacity = kFirstCapacity;
    while (TooFull(children.Size(), capacity)) capacity *= 2;
    if (!Resize(capacity)) throw std::bad_alloc();
    for (Node* child : children) {
        const XmlStringView tag = TagOf(child);
        if (tag.empty()) continue;
        if (!IsPlainAsciiTag(tag)) {
            ++m_otherTags;
            continue;
        }
        const uint32_t hash = HashOf(tag);
        Slot& slot = SlotOf(tag, hash);
        // The first of a name stays first.
        if (!slot.first) {
            slot = Slot{child, 0, hash};
            ++m_used;
        }
        ++slot.count;
    }
}

Node* ChildIndex::Find(XmlStringView name) const noexcept { return SlotOf(name, HashOf(name)).first; }

void ChildIndex::Added(Node* child, size_t position, const ChildList& children) noexcept
{
    const XmlStringView tag = TagOf(child);
    if (m_stale || tag.empty()) return;
    if (!IsPlainAsciiTag(tag)) {
        ++m_otherTags;
        return;
    }
    const uint32_t hash = HashOf(tag);
    Slot* slot = &SlotOf(tag, hash);
    if (!slot->first) {
        if (!Reserve()) {
            MarkStale();
            return;
        }
        slot = &SlotOf(tag, hash);
        *slot = Slot{child, 1, hash};
        ++m_used;
        return;
    }
    ++slot->count;
    // The new child is first only when it stands before the one that was.
    for (size_t i = 0; i < position; ++i) {
        if (children[i] == slot->first) return;
    }
    slot->first = child;
}

void ChildIndex::Removing(const Node* child, size_t position, const ChildList& children) noexcept
{
    const XmlStringView tag = TagOf(child);
    if (m_stale || tag.empty()) return;
    if (!IsPlainAsciiTag(tag)) {
        --m_otherTags;
        return;
    }
    Slot& slot = SlotOf(tag, HashOf(tag));
    if (!slot.first) return;  // only when a failed update left the index stale
    --slot.count;
    if (slot.first != child) return;
    if (slot.count == 0) {
        Erase(slot);
        return;
    }
    for (size_t i = position + 1; i < children.Size(); ++i) {
        if (!EqualFolded(TagOf(children[i]), tag)) continue;
        slot.first = children[i];
        return;
    }
    MarkStale();  // the count said another was there
}

}  // namespace standin::xml
