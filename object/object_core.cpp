// CQivXml's identity, reference counting, late-bound dispatch and its
// two-stage construction.
#include "object/module_state.h"
#include "object/qiv_xml.h"
#include "object/reference_count.h"
#include "object/type_library_source.h"
#include "platform/error_boundary.h"
#include "platform/working_string.h"

namespace {

constexpr char kTemplateXml[] = "<?xml version = \"1.0\"?><DOCUMENT></DOCUMENT>";
// The closing zero is needed: SysAllocString copies up to the first NUL.
constexpr OLECHAR kEncodedAttrName[] = {'E', 'N', 'C', 'O', 'D', 'E', 'D', 0};

}  // namespace

// The count starts at zero, so the creator has to take the first reference. Until it does, an
// AddRef and Release pair on the object brings the count back to zero and deletes it, also while
// Initialize runs.
CQivXml::CQivXml() noexcept : m_refCount(0)
{
    // Counted before anything can fail, so the destructor's decrement balances it also for an
    // object whose Initialize failed.
    InterlockedIncrement(&g_lockCount);
    // The constructor cannot fail: when memory runs out here the strings stay
    // empty and Initialize answers E_OUTOFMEMORY, so the factory discards the
    // object.
    try {
        m_templateXml = kTemplateXml;
    } catch (...) {
        m_templateXml.clear();
    }
    // SysAllocString reports exhausted memory as null and does not throw, so it stands outside the
    // try; Initialize tests for the null.
    m_encodedAttrName = qiv::Bstr::Attach(SysAllocString(kEncodedAttrName));
}

CQivXml::~CQivXml()
{
    InterlockedDecrement(&g_lockCount);
    m_encodedAttrName.Reset();
    m_typeInfo.Reset();
    m_document.Reset();
    m_templateXml.clear();
}

HRESULT CQivXml::Initialize() noexcept
{
    // A step that fails returns at once and leaves what earlier steps stored in the members; the
    // destructor releases it.
    return qiv::CallNoThrow([&]() -> HRESULT {
        if (m_templateXml.empty() || m_encodedAttrName.IsNull()) return E_OUTOFMEMORY;

        // The library reference is released on every path; the type
        // information keeps one of its own.
        qiv::ComPtr<ITypeLib> library;
        HRESULT hr = qiv::LoadOwnTypeLibrary(library);
        if (FAILED(hr)) return hr;

        // GetIDsOfNames and Invoke both work from this description, so it must be that of the
        // interface whose pointer Invoke hands to DispInvoke.
        hr = library->GetTypeInfoOfGuid(IID_IQivXml2, m_typeInfo.Put());
        if (FAILED(hr)) return hr;

        hr = CoCreateInstance(CLSID_XMLDocument, nullptr, CLSCTX_ALL, IID_IXMLDocument, m_document.PutVoid());
        if (FAILED(hr)) return hr;

        qiv::Bstr templateText = qiv::ToBstr(m_templateXml);
        IQivXml2* self = this;
        // Comes last because loading needs m_document; its status becomes the answer of
        // Initialize.
        return self->LoadXml(templateText.Get());
    });
}

HRESULT STDMETHODCALLTYPE CQivXml::QueryInterface(REFIID riid, void** ppvObject)
{
    return qiv::CallNoThrow([&]() -> HRESULT {
        if (!ppvObject) return E_INVALIDARG;
        *ppvObject = nullptr;
        // A fixed order of comparison, all 16 bytes each; one pointer serves
        // all four interfaces (single inheritance).
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IQivXml) ||
            IsEqualIID(riid, IID_IQivXml2)) {
            IQivXml2* self = this;
            *ppvObject = self;
            self->AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    });
}

ULONG STDMETHODCALLTYPE CQivXml::AddRef()
{
    return qiv::AddReference(&m_refCount);
}

ULONG STDMETHODCALLTYPE CQivXml::Release()
{
    // Kept in a local because no member may be read once the object is deleted.
    ULONG remaining = qiv::DropReference(&m_refCount);
    if (remaining == 0) delete this;
    return remaining;
}

HRESULT STDMETHODCALLTYPE CQivXml::GetTypeInfoCount(UINT* pctinfo)
{
    return qiv::CallNoThrow([&]() -> HRESULT {
        if (!pctinfo) return E_POINTER;
        *pctinfo = m_typeInfo ? 1 : 0;
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE CQivXml::GetTypeInfo(UINT iTInfo, LCID /*lcid*/, ITypeInfo** ppTInfo)
{
    return qiv::CallNoThrow([&]() -> HRESULT {
        // The index is checked first: a nonzero index with a null ppTInfo answers DISP_E_BADINDEX,
        // not E_POINTER.
        if (iTInfo != 0) return DISP_E_BADINDEX;
        if (!ppTInfo) return E_POINTER;
        m_typeInfo.CopyTo(ppTInfo);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE CQivXml::GetIDsOfNames(REFIID /*riid*/, LPOLESTR* rgszNames, UINT cNames, LCID /*lcid*/,
                                                 DISPID* rgDispId)
{
    return qiv::CallNoThrow(
        [&]() -> HRESULT { return DispGetIDsOfNames(m_typeInfo.Get(), rgszNames, cNames, rgDispId); });
}

HRESULT STDMETHODCALLTYPE CQivXml::Invoke(DISPID dispIdMember, REFIID /*riid*/, LCID /*lcid*/, WORD wFlags,
                                          DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                          UINT* puArgErr)
{
    return qiv::CallNoThrow([&]() -> HRESULT {
        IQivXml2* self = this;
        // DispInvoke calls through the method table of self at the offsets m_typeInfo gives, so
        // the two must describe the same interface.
        return DispInvoke(self, m_typeInfo.Get(), dispIdMember, wFlags, pDispParams, pVarResult, pExcepInfo,
                          puArgErr);
    });
}

HRESULT STDMETHODCALLTYPE CQivXml::ReservedMethod(LONG /*reserved*/)
{
    return qiv::CallNoThrow([]() -> HRESULT { return E_NOTIMPL; });
}
