// Reference counts, and the policies that tell an object how it counts and
// what its QueryInterface answers for a null out-pointer.
#pragma once

#include <atomic>

#include "comkit/com_headers.h"

namespace comkit {

// An atomic count that starts at Initial; each change answers the value it
// produced, so that a Release decides on destruction from its own decrement
// and never from a second read.
template <ULONG Initial>
class ReferenceCount {
public:
    static constexpr bool kCounts = true;

    ULONG Increment() noexcept { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG Decrement() noexcept { return m_count.fetch_sub(1, std::memory_order_acq_rel) - 1; }

    // Drops a reference the caller holds and tells whether it was the last.
    // When it is the only one, nobody else can reach the object to change
    // the count, so a plain read (acquiring what the last other holder
    // wrote before letting go) tells, without a locked instruction.
    bool DropIsLast() noexcept
    {
        if (m_count.load(std::memory_order_acquire) == 1) return true;
        return Decrement() == 0;
    }

    // Whether one reference is all there is; only the holder of that one
    // can rely on the answer staying true.
    bool IsSole() const noexcept { return m_count.load(std::memory_order_acquire) == 1; }

    // Once the count reached 0: an object that takes and drops a reference
    // to itself while it is torn down is not destroyed a second time.
    void Pin() noexcept { m_count.store(1, std::memory_order_relaxed); }

private:
    std::atomic<ULONG> m_count{Initial};
};

// For an object that lives as long as its module (a static class object):
// AddRef and Release answer 2 and 1 and never destroy it.
class NoReferenceCount {
public:
    static constexpr bool kCounts = false;

    ULONG Increment() noexcept { return 2; }
    ULONG Decrement() noexcept { return 1; }
};

// The policy of an object that counts from InitialReferences: 1 when the
// creator owns the first reference, 0 when the object is handed out
// through QueryInterface. NullOutPointer is QueryInterface's answer when
// the out-pointer is null.
template <ULONG InitialReferences, HRESULT NullOutPointer = E_POINTER>
struct CountedFrom {
    using Counter = ReferenceCount<InitialReferences>;
    static constexpr HRESULT kNullOutPointer = NullOutPointer;
};

// Objects start at one reference, owned by their creator.
using CreatorOwns = CountedFrom<1>;

struct NotCounted {
    using Counter = NoReferenceCount;
    static constexpr HRESULT kNullOutPointer = E_POINTER;
};

}  // namespace comkit
