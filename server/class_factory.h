// The class object that makes the component's objects. Factories are not
// shared or cached and do not count in g_lockCount: a client that keeps one
// between calls keeps the module loaded with LockServer. A factory's count
// starts at 0: DllGetClassObject hands it out through QueryInterface.
#pragma once

#include <memory>
#include <new>

#include "object/module_state.h"
#include "platform/error_boundary.h"
#include "platform/implements.h"

template <class T>
class CQIVClassFactoryTemplate final
    : public qiv::Implements<CQIVClassFactoryTemplate<T>, qiv::CountedFrom<0>, IClassFactory> {
public:
    CQIVClassFactoryTemplate() noexcept = default;
    // Public so that DllGetClassObject can discard a factory that was never
    // handed out (its count is still 0) without going through Release.
    ~CQIVClassFactoryTemplate() = default;

    // The object is never aggregated: a call with an outer object is served
    // like one without.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* /*pUnkOuter*/, REFIID riid, void** ppvObject) noexcept override
    {
        return qiv::CallNoThrow([&]() -> HRESULT {
            RETURN_HR_IF_NULL(E_POINTER, ppvObject);
            *ppvObject = nullptr;
            // Until the caller holds its reference, the object has count 0
            // and is destroyed directly on failure; its destructor gives
            // back its lock.
            std::unique_ptr<T> object(new (std::nothrow) T());
            RETURN_IF_NULL_ALLOC(object);
            RETURN_IF_FAILED(object->Initialize());
            RETURN_IF_FAILED(object->QueryInterface(riid, ppvObject));
            object.release();  // owned by the caller's reference now
            return S_OK;
        });
    }

    // Clients balance their calls; an unmatched unlock is not caught.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) noexcept override
    {
        if (fLock) InterlockedIncrement(&g_lockCount);
        else InterlockedDecrement(&g_lockCount);
        return S_OK;
    }
};
