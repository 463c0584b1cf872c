// The module's class-object and unloading exports.
#include "server/module_exports.h"

#include <memory>
#include <new>

#include "object/qiv_xml.h"
#include "server/class_factory.h"

using CQivXmlFactory = CQIVClassFactoryTemplate<CQivXml>;

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    return qiv::CallNoThrow([&]() -> HRESULT {
        RETURN_HR_IF(CLASS_E_CLASSNOTAVAILABLE, !IsEqualCLSID(rclsid, CLSID_CQivXml));
        // Until it is handed out its count is 0: a failure discards it
        // without Release.
        std::unique_ptr<CQivXmlFactory> factory(new (std::nothrow) CQivXmlFactory());
        RETURN_IF_NULL_ALLOC(factory);
        RETURN_IF_FAILED(factory->QueryInterface(riid, ppv));
        factory.release();  // owned by the caller's reference now
        return S_OK;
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
