#include "automation/dispatch_members.h"

#include <comkit/error_boundary.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace standin::typelib {

// The functions a call can reach, in the view's order and then stably by
// member id, so that the first of a run of equal ids is the one the walk
// would have met first.
struct MemberLookup::Index {
    struct Entry {
        MEMBERID memid;
        const FuncModel* func;
    };
    std::vector<Entry> entries;
    // The first entry of each small member id, which is what interfaces
    // number their own members with; -1 for an id none has. Larger ids
    // (IUnknown's and IDispatch's) are searched for in the entries.
    std::vector<int> firstOfId;
};

namespace {

bool Reachable(const FuncModel& func, WORD flags) noexcept { return (flags & func.invokeKind) != 0; }

// Direct slots for ids below this many per entry: a crafted library that
// numbers its members sparsely gets few slots, not a slot per number.
constexpr size_t kIdSlotsPerEntry = 4;

}  // namespace

MemberLookup::~MemberLookup() { delete m_index.load(std::memory_order_acquire); }

const MemberLookup::Index* MemberLookup::IndexOf(const TypeView& view) const noexcept
{
    const Index* index = m_index.load(std::memory_order_acquire);
    if (index) return index;
    std::unique_ptr<Index> made(new (std::nothrow) Index);
    if (!made) return nullptr;
    const HRESULT listed = comkit::CallNoThrow([&] {
        made->entries.reserve(view.FuncCount());
        view.FindMember([&](const FuncModel& func) {
            if ((func.flags & FUNCFLAG_FRESTRICTED) == 0) made->entries.push_back({func.memid, &func});
            return false;
        });
        return S_OK;
    });
    if (FAILED(listed)) return nullptr;
    std::stable_sort(made->entries.begin(), made->entries.end(),
                     [](const Index::Entry& a, const Index::Entry& b) { return a.memid < b.memid; });
    const HRESULT slotted = comkit::CallNoThrow([&] {
        const size_t limit = made->entries.size() * kIdSlotsPerEntry;
        size_t slots = 0;
        for (const Index::Entry& entry : made->entries) {
            if (entry.memid >= 0 && size_t(entry.memid) < limit) slots = size_t(entry.memid) + 1;
        }
        made->firstOfId.assign(slots, -1);
        for (size_t i = made->entries.size(); i-- > 0;) {
            const MEMBERID id = made->entries[i].memid;
            if (id >= 0 && size_t(id) < slots) made->firstOfId[size_t(id)] = int(i);
        }
        return S_OK;
    });
    if (FAILED(slotted)) return nullptr;
    // Threads that race here each make one; the first published is kept.
    if (m_index.compare_exchange_strong(index, made.get(), std::memory_order_acq_rel, std::memory_order_acquire)) {
        return made.release();
    }
    return index;
}

const FuncModel* MemberLookup::Find(const TypeView& view, MEMBERID memid, WORD flags) const noexcept
{
    const Index* index = m_index.load(std::memory_order_acquire);
    if (!index) index = IndexOf(view);
    if (!index) {
        return view.FindMember([&](const FuncModel& f) {
            return f.memid == memid && Reachable(f, flags) && (f.flags & FUNCFLAG_FRESTRICTED) == 0;
        });
    }
    auto at = index->entries.end();
    if (memid >= 0 && size_t(memid) < index->firstOfId.size()) {
        const int first = index->firstOfId[size_t(memid)];
        if (first < 0) return nullptr;
        at = index->entries.begin() + first;
    } else {
        at = std::lower_bound(index->entries.begin(), index->entries.end(), memid,
                              [](const Index::Entry& entry, MEMBERID id) { return entry.memid < id; });
    }
    for (; at != index->entries.end() && at->memid == memid; ++at) {
        if (Reachable(*at->func, flags)) return at->func;
    }
    return nullptr;
}

}  // namespace standin::typelib
