// A tiny in-process server for the component runtime's tests: a factory and
// objects that count themselves, so the tests can see the runtime release
// what it creates and unload the module once nothing is alive.
#include "test_com_server.h"

#include <comkit/implements.h>

#include <atomic>
#include <new>

using qiv::test::kTestObjectClass;

namespace {

std::atomic<LONG> g_live{0};
std::atomic<LONG> g_locks{0};

// Counts itself among the module's live objects.
class Live {
protected:
    Live() noexcept { ++g_live; }
    ~Live() { --g_live; }
};

class TestObject final : public comkit::Implements<TestObject, comkit::CountedFrom<0>, IUnknown>, private Live {};

class TestFactory final : public comkit::Implements<TestFactory, comkit::CountedFrom<0>, IClassFactory>, private Live {
public:
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (ppv) *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* object = new (std::nothrow) TestObject;
        if (!object) return E_OUTOFMEMORY;
        object->AddRef();
        HRESULT hr = object->QueryInterface(riid, ppv);
        object->Release();
        return hr;
    }

    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        g_locks += lock ? 1 : -1;
        return S_OK;
    }
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv)
{
    if (!IsEqualCLSID(rclsid, kTestObjectClass)) return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) TestFactory;
    if (!factory) return E_OUTOFMEMORY;
    factory->AddRef();
    HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    return g_live == 0 && g_locks == 0 ? S_OK : S_FALSE;
}

__attribute__((visibility("default"))) LONG TestComServerLiveObjects() { return g_live; }

}  // extern "C"
