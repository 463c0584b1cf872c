// The module's class-object and unloading exports.
#include "server/module_exports.h"

#include "object/qiv_xml.h"
#include "server/class_factory.h"

using CQivXmlFactory = CQIVClassFactoryTemplate<CQivXml>;

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    return qiv::CallNoThrow([&]() -> HRESULT {
        if (!IsEqualCLSID(rclsid, CLSID_CQivXml)) return CLASS_E_CLASSNOTAVAILABLE;
        CQivXmlFactory* factory = new (std::nothrow) CQivXmlFactory();
        if (!factory) return E_OUTOFMEMORY;
        HRESULT hr = factory->QueryInterface(riid, ppv);
        // Not handed out, count still 0: discarded without Release.
        if (FAILED(hr)) delete factory;
        return hr;
    });
}

STDAPI DllCanUnloadNow()
{
    return qiv::CallNoThrow([]() -> HRESULT {
        // An atomic read: objects may come and go on other threads meanwhile.
        LONG locks = InterlockedCompareExchange(&g_lockCount, 0, 0);
        return locks == 0 ? S_OK : S_FALSE;
    });
}
