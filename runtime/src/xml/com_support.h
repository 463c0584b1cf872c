// The small COM toolkit of the XML document component: interface
// identifiers as a trait, a QueryInterface driven by a list of exposed
// interfaces, an owning reference, owners for BSTRs and VARIANTs, and the
// error boundary every interface method runs in. The component builds
// without the system's platform folder, so it carries its own.
#pragma once

#include <atomic>
#include <climits>
#include <new>
#include <utility>

#include "xml/compact_string.h"
#include "xml/xml_platform.h"
#include "xml/xml_statuses.h"

namespace standin::xml {

template <class Interface>
struct InterfaceIdOf;  // no generic definition: an interface without one does not compile

#define STANDIN_XML_INTERFACE_ID(Interface, iid)             \
    template <>                                              \
    struct InterfaceIdOf<Interface> {                        \
        static const IID& Get() noexcept { return iid; }     \
    }

STANDIN_XML_INTERFACE_ID(IUnknown, IID_IUnknown);
STANDIN_XML_INTERFACE_ID(IDispatch, IID_IDispatch);
STANDIN_XML_INTERFACE_ID(IClassFactory, IID_IClassFactory);
STANDIN_XML_INTERFACE_ID(IPersist, IID_IPersist);
STANDIN_XML_INTERFACE_ID(IPersistStreamInit, IID_IPersistStreamInit);
STANDIN_XML_INTERFACE_ID(IXMLDocument, IID_IXMLDocument);
STANDIN_XML_INTERFACE_ID(IXMLElement, IID_IXMLElement);
STANDIN_XML_INTERFACE_ID(IXMLElementCollection, IID_IXMLElementCollection);
STANDIN_XML_INTERFACE_ID(IXMLError, IID_IXMLError);

// One exposed interface, reached through the base class Via: an interface
// that several bases share (IUnknown, IDispatch) is always handed out
// through the same one, which keeps the object's identity.
template <class Interface, class Via = Interface>
struct Exposes {
    template <class Object>
    static bool Match(Object* self, REFIID riid, void** ppv) noexcept
    {
        if (!IsEqualIID(riid, InterfaceIdOf<Interface>::Get())) return false;
        *ppv = static_cast<Interface*>(static_cast<Via*>(self));
        return true;
    }
};

// QueryInterface over a fixed list of Exposes<> entries; the first entry's
// interface is the one AddRef'd on a match.
template <class... Entries, class Object>
HRESULT QueryInterfaceFromList(Object* self, REFIID riid, void** ppv) noexcept
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    bool found = (Entries::Match(self, riid, ppv) || ...);
    if (!found) return E_NOINTERFACE;
    static_cast<IUnknown*>(*ppv)->AddRef();
    return S_OK;
}

// The atomic reference count of one object. Objects start at one reference,
// owned by their creator.
class RefCount {
public:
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

private:
    std::atomic<ULONG> m_count{1};
};

// Owning reference to an object with AddRef and Release.
template <class T>
class Ref {
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    // Adopts a reference the caller already owns.
    static Ref Adopt(T* p) noexcept
    {
        Ref result;
        result.m_ptr = p;
        return result;
    }
    // Takes a reference of its own.
    static Ref Share(T* p) noexcept
    {
        if (p) p->AddRef();
        return Adopt(p);
    }
    Ref(const Ref& other) noexcept : m_ptr(other.m_ptr)
    {
        if (m_ptr) m_ptr->AddRef();
    }
    Ref(Ref&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
    Ref& operator=(Ref other) noexcept
    {
        std::swap(m_ptr, other.m_ptr);
        return *this;
    }
    ~Ref() { Reset(); }

    T* Get() const noexcept { return m_ptr; }
    T* operator->() const noexcept { return m_ptr; }
    T& operator*() const noexcept { return *m_ptr; }
    explicit operator bool() const noexcept { return m_ptr != nullptr; }
    T* Detach() noexcept { return std::exchange(m_ptr, nullptr); }
    // Null before Release: a Release that re-enters sees an empty slot.
    void Reset() noexcept
    {
        if (T* p = std::exchange(m_ptr, nullptr)) p->Release();
    }
    T** Put() noexcept
    {
        Reset();
        return &m_ptr;
    }

private:
    T* m_ptr = nullptr;
};

// Owning automation string.
class BstrOwner {
public:
    BstrOwner() noexcept = default;
    BstrOwner(const BstrOwner&) = delete;
    BstrOwner& operator=(const BstrOwner&) = delete;
    ~BstrOwner() { Reset(); }
    BSTR Get() const noexcept { return m_str; }
    BSTR* Put() noexcept
    {
        Reset();
        return &m_str;
    }
    BSTR Detach() noexcept { return std::exchange(m_str, nullptr); }
    void Reset() noexcept
    {
        if (BSTR s = std::exchange(m_str, nullptr)) SysFreeString(s);
    }

private:
    BSTR m_str = nullptr;
};

// Owning VARIANT: initialised on construction, cleared on destruction.
class VariantOwner {
public:
    VariantOwner() noexcept { VariantInit(&m_value); }
    VariantOwner(const VariantOwner&) = delete;
    VariantOwner& operator=(const VariantOwner&) = delete;
    ~VariantOwner() { VariantClear(&m_value); }
    VARIANT* Get() noexcept { return &m_value; }
    const VARIANT* Get() const noexcept { return &m_value; }

private:
    VARIANT m_value;
};

// A copy of text as a new BSTR; E_OUTOFMEMORY when none could be made.
inline HRESULT CopyToBstr(XmlStringView text, BSTR* out) noexcept
{
    // An automation string's length is a 32-bit count of bytes: a longer
    // text is refused rather than cut to what the count's low bits say.
    constexpr size_t kLongestBstr = (UINT_MAX - sizeof(DWORD) - sizeof(OLECHAR)) / sizeof(OLECHAR);
    *out = nullptr;
    if (text.size() > kLongestBstr) return kStatusTooLarge;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The text of a BSTR; a null BSTR is the empty text.
inline XmlStringView ViewOf(BSTR text) noexcept
{
    return text ? XmlStringView(text, SysStringLen(text)) : XmlStringView();
}

// The boundary of every interface method: no exception crosses it.
template <class Body>
HRESULT Guarded(Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// IDispatch for objects that publish no type information: late binding is
// left to the component's clients' own type libraries.
template <class Interface>
class NoTypeInfoDispatch : public Interface {
public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override
    {
        if (!pctinfo) return E_POINTER;
        *pctinfo = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override
    {
        if (ppTInfo) *ppTInfo = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
};

}  // namespace standin::xml
