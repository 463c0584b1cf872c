// The IUnknown of a type-library object that exposes one interface:
// references counted from one, and QueryInterface answering IUnknown and
// that interface alone. The last Release destroys the Derived object, which
// befriends this base for that.
#pragma once

#include <atomic>

#include <standin/automation_types.h>
#include <standin/guid.h>

namespace standin::typelib {

template <class Derived, class Interface, const IID& kInterfaceId>
class SingleInterfaceObject : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override
    {
        if (!ppvObject) return E_POINTER;
        *ppvObject = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, kInterfaceId)) return E_NOINTERFACE;
        AddRef();
        *ppvObject = static_cast<Interface*>(this);
        return S_OK;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refCount; }

    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG count = --m_refCount;
        if (count == 0) delete static_cast<Derived*>(this);
        return count;
    }

protected:
    SingleInterfaceObject() noexcept = default;
    ~SingleInterfaceObject() = default;

private:
    std::atomic<ULONG> m_refCount{1};
};

}  // namespace standin::typelib
