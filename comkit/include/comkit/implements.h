// QueryInterface, AddRef and Release generated from one list of interfaces.
//
//   class Document final : public comkit::Implements<Document, comkit::CreatorOwns,
//                                                    IXMLDocument, IPersistStreamInit> { ... };
//
// Each entry of the list is an interface, or a class that implements part
// of one and names it as its member type Interface; the object derives
// from every entry. QueryInterface compares identifiers in a fixed order:
// IUnknown first, then each entry's interfaces from the one below IUnknown
// down to the entry's own, skipping those an earlier entry answers. Every
// interface is handed out through the entry that brought it first, so an
// ancestor that several entries share (IUnknown, IDispatch) always has the
// same address: the object's identity.
//
// The Policy (reference_count.h) gives the starting count and the answer to
// a null out-pointer. The last Release calls Derived::FinalRelease, which
// deletes the object unless Derived declares its own; a Derived whose
// destructor or FinalRelease is private befriends Implements.
#pragma once

#include <type_traits>

#include "comkit/com_headers.h"
#include "comkit/com_ptr.h"
#include "comkit/interface_id.h"
#include "comkit/reference_count.h"

namespace comkit {

// An entry that answers the identifier declared for the object's own class
// (COMKIT_INTERFACE_ID) with the object's address, so that code of its own
// module can tell its objects from others' and reach them (ImplementationOf).
// The answer carries a reference, like every other.
struct SelfIdentity {};

namespace detail {

template <class Entry, class = void>
struct EntryInterface {
    using Type = Entry;
};
template <class Entry>
struct EntryInterface<Entry, std::void_t<typename Entry::Interface>> {
    using Type = typename Entry::Interface;
};
template <class Entry>
using InterfaceOf = typename EntryInterface<Entry>::Type;

template <class Interface, class... Entries>
constexpr bool kAnsweredByAny = (std::is_base_of_v<Interface, InterfaceOf<Entries>> || ...);

template <class... Types>
struct TypeList {};

// The interfaces of one entry, from the one below IUnknown down to
// Interface, that no earlier entry answers.
template <class Object, class Entry, class Interface, class... Earlier>
void* FindInChain(Object* self, REFIID riid) noexcept
{
    if constexpr (std::is_same_v<Interface, IUnknown>) {
        return nullptr;
    } else {
        if (void* found = FindInChain<Object, Entry, typename InterfaceBase<Interface>::Type, Earlier...>(self, riid)) {
            return found;
        }
        if constexpr (kAnsweredByAny<Interface, Earlier...>) {
            return nullptr;
        } else {
            if (!IsEqualIID(riid, IidOf<Interface>())) return nullptr;
            return static_cast<Interface*>(static_cast<Entry*>(self));
        }
    }
}

template <class Object, class Entry, class... Earlier>
void* FindInEntry(Object* self, REFIID riid) noexcept
{
    if constexpr (std::is_same_v<Entry, SelfIdentity>) {
        return IsEqualIID(riid, IidOf<Object>()) ? static_cast<void*>(self) : nullptr;
    } else {
        return FindInChain<Object, Entry, InterfaceOf<Entry>, Earlier...>(self, riid);
    }
}

template <class Object, class EarlierList, class... Rest>
struct EntryWalk;

template <class Object, class... Earlier>
struct EntryWalk<Object, TypeList<Earlier...>> {
    static void* Find(Object*, REFIID) noexcept { return nullptr; }
};

template <class Object, class... Earlier, class Entry, class... Rest>
struct EntryWalk<Object, TypeList<Earlier...>, Entry, Rest...> {
    static void* Find(Object* self, REFIID riid) noexcept
    {
        if (void* found = FindInEntry<Object, Entry, Earlier...>(self, riid)) return found;
        return EntryWalk<Object, TypeList<Earlier..., Entry>, Rest...>::Find(self, riid);
    }
};

template <class First, class... Rest>
struct FirstOf {
    using Type = First;
};

}  // namespace detail

// The comparisons of one interface list, for Implements and for a class
// that keeps its own count (and so its own AddRef and Release).
template <class... Entries>
struct InterfaceTable {
    static_assert(sizeof...(Entries) > 0, "an object implements at least one interface");
    using First = typename detail::FirstOf<Entries...>::Type;
    static_assert(!std::is_same_v<First, SelfIdentity>, "the first entry is an interface: it gives IUnknown");

    // The interface pointer for riid, or null; no reference taken.
    template <class Object>
    static void* Find(Object* self, REFIID riid) noexcept
    {
        if (IsEqualIID(riid, IID_IUnknown)) {
            return static_cast<IUnknown*>(static_cast<detail::InterfaceOf<First>*>(static_cast<First*>(self)));
        }
        return detail::EntryWalk<Object, detail::TypeList<>, Entries...>::Find(self, riid);
    }

    // QueryInterface's contract: the out-pointer is cleared on failure and
    // carries a new reference on success.
    template <class Object>
    static HRESULT Query(Object* self, REFIID riid, void** ppv, HRESULT nullOutPointer = E_POINTER) noexcept
    {
        if (!ppv) return nullOutPointer;
        *ppv = Find(self, riid);
        if (!*ppv) return E_NOINTERFACE;
        self->AddRef();
        return S_OK;
    }
};

template <class Derived, class Policy, class... Entries>
class Implements : public Entries... {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) noexcept override final
    {
        return InterfaceTable<Entries...>::Query(static_cast<Derived*>(this), riid, ppv, Policy::kNullOutPointer);
    }

    ULONG STDMETHODCALLTYPE AddRef() noexcept override final { return m_references.Increment(); }

    ULONG STDMETHODCALLTYPE Release() noexcept override final
    {
        const ULONG remaining = m_references.Decrement();
        if constexpr (Policy::Counter::kCounts) {
            if (remaining == 0) {
                m_references.Pin();
                Derived::FinalRelease(static_cast<Derived*>(this));
            }
        }
        return remaining;
    }

protected:
    Implements() noexcept = default;
    ~Implements() = default;
    Implements(const Implements&) = delete;
    Implements& operator=(const Implements&) = delete;

    // What the last Release does, unless Derived hides it with its own.
    static void FinalRelease(Derived* object) noexcept { delete object; }

    // For an object whose last reference takes others with it.
    typename Policy::Counter& References() noexcept { return m_references; }
    const typename Policy::Counter& References() const noexcept { return m_references; }

private:
    typename Policy::Counter m_references;
};

// The object of class Object behind any interface of it, with a reference
// of its own; null for any other object. Object lists SelfIdentity.
template <class Object>
ComPtr<Object> ImplementationOf(IUnknown* unknown) noexcept
{
    if (!unknown) return nullptr;
    void* found = nullptr;
    if (FAILED(unknown->QueryInterface(IidOf<Object>(), &found)) || !found) return nullptr;
    return ComPtr<Object>::Attach(static_cast<Object*>(found));
}

}  // namespace comkit
