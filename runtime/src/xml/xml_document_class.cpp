/*
 * Hands out one static class factory that makes documents, and tells whether the module may
 * unload. Each CreateInstance call makes a new document, while server locks go through LockModule
 * and the unload answer comes from ModuleUsage.
 */
#include "xml/xml_document_class.h"

#include "xml/com_support.h"
#include "xml/document.h"
#include "xml/live_object.h"

namespace standin::xml {
namespace {

// A static object, as long-lived as the module: AddRef and Release do not
// count.
class DocumentClassFactory final : public Implements<DocumentClassFactory, NotCounted, IClassFactory> {
public:
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override
    {
        if (!ppvObject) return E_POINTER;
        *ppvObject = nullptr;
        if (pUnkOuter) return CLASS_E_NOAGGREGATION;
        // The ComPtr takes over the reference from Create and drops it on return, so the document
        // lives on only through the reference QueryInterface gave the caller.
        ComPtr<Document> document = ComPtr<Document>::Attach(Document::Create());
        if (!document) return E_OUTOFMEMORY;
        return document->QueryInterface(riid, ppvObject);
    }

    HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override
    {
        LockModule(fLock != FALSE);
        return S_OK;
    }
};

DocumentClassFactory g_factory;

}  // namespace
}  // namespace standin::xml

HRESULT StandinGetXmlDocumentClassObject(REFIID riid, void** ppv)
{
    return standin::xml::g_factory.QueryInterface(riid, ppv);
}

bool StandinXmlDocumentCanUnload() { return standin::xml::ModuleUsage() == 0; }
