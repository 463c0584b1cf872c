// The class object that makes the component's objects. Factories are not
// shared or cached and do not count in g_lockCount: a client that keeps one
// between calls keeps the module loaded with LockServer.
#pragma once

#include <memory>
#include <new>

#include "object/module_state.h"
#include "object/reference_count.h"
#include "platform/error_boundary.h"

template <class T>
class CQIVClassFactoryTemplate final : public IClassFactory {
public:
    CQIVClassFactoryTemplate() noexcept = default;
    CQIVClassFactoryTemplate(const CQIVClassFactoryTemplate&) = delete;
    CQIVClassFactoryTemplate& operator=(const CQIVClassFactoryTemplate&) = delete;
    // Public so that DllGetClassObject can discard a factory that was never
    // handed out (its count is still 0) without going through Release.
    ~CQIVClassFactoryTemplate() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override
    {
        return qiv::CallNoThrow([&]() -> HRESULT {
            if (!ppvObject) return E_POINTER;
            *ppvObject = nullptr;
            if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
                IClassFactory* self = this;
                *ppvObject = self;
                self->AddRef();
                return S_OK;
            }
            return E_NOINTERFACE;
        });
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return qiv::AddReference(&m_refCount); }

    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG remaining = qiv::DropReference(&m_refCount);
        if (remaining == 0) delete this;
        return remaining;
    }

    // The object is never aggregated: a call with an outer object is served
    // like one without.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* /*pUnkOuter*/, REFIID riid, void** ppvObject) override
    {
        return qiv::CallNoThrow([&]() -> HRESULT {
            if (!ppvObject) return E_POINTER;
            *ppvObject = nullptr;
            // Until the caller holds its reference, the object has count 0
            // and is destroyed directly on failure; its destructor gives
            // back its lock.
            std::unique_ptr<T> object(new (std::nothrow) T());
            if (!object) return E_OUTOFMEMORY;
            HRESULT hr = object->Initialize();
            if (FAILED(hr)) return hr;
            hr = object->QueryInterface(riid, ppvObject);
            if (FAILED(hr)) return hr;
            object.release();  // owned by the caller's reference now
            return S_OK;
        });
    }

    // Clients balance their calls; an unmatched unlock is not caught.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override
    {
        return qiv::CallNoThrow([&]() -> HRESULT {
            if (fLock)
                InterlockedIncrement(&g_lockCount);
            else
                InterlockedDecrement(&g_lockCount);
            return S_OK;
        });
    }

private:
    LONG volatile m_refCount = 0;
};
