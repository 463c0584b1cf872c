/*
 * Answers ITypeLib calls straight from the immutable model, with no state of its own that changes
 * between calls. Indices are checked against fileTypeCount, not the size of the type list, so the
 * built-in IUnknown and IDispatch at its end are not handed out here. Type infos are created anew
 * for each request and are given this object to work from. Output pointers are cleared early in
 * most calls, and attributes and strings go to the caller only once complete. Name search and
 * ITypeComp are not implemented.
 */
#include "automation/typelib_object.h"

#include <comkit/early_return.h>
#include <standin/diagnostics.h>

#include <new>

#include "automation/type_info_object.h"
#include "automation/typelib_strings.h"

namespace standin::typelib {

TypeLibObject::TypeLibObject(std::shared_ptr<const TypeLibModel> model) noexcept : m_model(std::move(model))
{
    StandinTrackObject(STANDIN_OBJECT_TYPELIB, +1);
}

// Balances the +1 of the constructor, so the tracked count equals the number of live library
// objects.
TypeLibObject::~TypeLibObject() { StandinTrackObject(STANDIN_OBJECT_TYPELIB, -1); }

// The new object goes out without a further AddRef, so the caller receives the reference it was
// created with. On failure *out stays null and the model reference is dropped with the parameter.
HRESULT TypeLibObject::Create(std::shared_ptr<const TypeLibModel> model, ITypeLib** out) noexcept
{
    *out = nullptr;
    // Lets a test force the out-of-memory path without exhausting memory.
    if (StandinShouldFail(STANDIN_FAULT_ALLOCATION)) return E_OUTOFMEMORY;
    auto* lib = new (std::nothrow) TypeLibObject(std::move(model));
    if (!lib) return E_OUTOFMEMORY;
    *out = lib;
    return S_OK;
}

UINT STDMETHODCALLTYPE TypeLibObject::GetTypeInfoCount() { return UINT(m_model->fileTypeCount); }

HRESULT STDMETHODCALLTYPE TypeLibObject::GetTypeInfo(UINT index, ITypeInfo** ppTInfo)
{
    if (!ppTInfo) return E_INVALIDARG;
    *ppTInfo = nullptr;
    if (index >= m_model->fileTypeCount) return TYPE_E_ELEMENTNOTFOUND;
    return TypeInfoObject::Create(this, index, false, ppTInfo);
}

HRESULT STDMETHODCALLTYPE TypeLibObject::GetTypeInfoType(UINT index, TYPEKIND* pTKind)
{
    if (!pTKind) return E_INVALIDARG;
    // On a bad index *pTKind is left as the caller had it.
    if (index >= m_model->fileTypeCount) return TYPE_E_ELEMENTNOTFOUND;
    *pTKind = TypeView{m_model.get(), index, false}.Kind();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TypeLibObject::GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo)
{
    if (!ppTinfo) return E_INVALIDARG;
    *ppTinfo = nullptr;
    // Records without a uuid carry GUID_NULL; that is no name to find them by.
    if (IsEqualGUID(guid, GUID_NULL)) return TYPE_E_ELEMENTNOTFOUND;
    // A linear scan in file order: if two records share a GUID, the one with the lower index is
    // returned.
    for (size_t i = 0; i < m_model->fileTypeCount; ++i) {
        if (IsEqualGUID(m_model->types[i].guid, guid)) return TypeInfoObject::Create(this, i, false, ppTinfo);
    }
    return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT STDMETHODCALLTYPE TypeLibObject::GetLibAttr(TLIBATTR** ppTLibAttr)
{
    if (!ppTLibAttr) return E_INVALIDARG;
    *ppTLibAttr = nullptr;
    if (StandinShouldFail(STANDIN_FAULT_ALLOCATION)) return E_OUTOFMEMORY;
    // The caller owns this block and must give it back through ReleaseTLibAttr, whose delete
    // matches this new. The braces zero any field not set below.
    auto* attr = new (std::nothrow) TLIBATTR{};
    if (!attr) return E_OUTOFMEMORY;
    attr->guid = m_model->libid;
    attr->lcid = m_model->lcid;
    attr->syskind = m_model->sysKind;
    attr->wMajorVerNum = m_model->majorVersion;
    attr->wMinorVerNum = m_model->minorVersion;
    attr->wLibFlags = m_model->libFlags;
    *ppTLibAttr = attr;
    return S_OK;
}

void STDMETHODCALLTYPE TypeLibObject::ReleaseTLibAttr(TLIBATTR* pTLibAttr) { delete pTLibAttr; }

HRESULT STDMETHODCALLTYPE TypeLibObject::GetTypeComp(ITypeComp** ppTComp)
{
    // The output is cleared even though the call fails, so a caller that ignores the status does
    // not use a stale pointer.
    if (ppTComp) *ppTComp = nullptr;
    return E_NOTIMPL;
}

// Index -1 asks about the library itself, 0 and up about a type of the file. The help file comes
// from the library in both cases, as types carry none. Each output pointer may be null.
HRESULT STDMETHODCALLTYPE TypeLibObject::GetDocumentation(INT index, BSTR* pBstrName, BSTR* pBstrDocString,
                                                          DWORD* pdwHelpContext, BSTR* pBstrHelpFile)
{
    const TypeLibModel& lib = *m_model;
    std::string_view name = lib.name;
    std::string_view doc = lib.docString;
    DWORD helpContext = lib.helpContext;
    if (index != -1) {
        if (index < 0 || size_t(index) >= lib.fileTypeCount) return TYPE_E_ELEMENTNOTFOUND;
        const TypeInfoModel& type = lib.types[size_t(index)];
        name = type.name;
        doc = type.docString;
        helpContext = type.helpContext;
    }
    // The strings are built in locals first and handed over only when all have succeeded. If a
    // later one fails, the locals free the earlier ones and the caller's variables stay untouched.
    comkit::Bstr nameOut, docOut, fileOut;
    HRESULT hr = S_OK;
    if (pBstrName) hr = StringOut(name, false, nameOut);
    if (SUCCEEDED(hr) && pBstrDocString) hr = StringOut(doc, true, docOut);
    if (SUCCEEDED(hr) && pBstrHelpFile) hr = StringOut(lib.helpFile, true, fileOut);
    RETURN_IF_FAILED(hr);
    Hand(nameOut, pBstrName);
    Hand(docOut, pBstrDocString);
    Hand(fileOut, pBstrHelpFile);
    if (pdwHelpContext) *pdwHelpContext = helpContext;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TypeLibObject::IsName(LPOLESTR, ULONG, BOOL* pfName)
{
    if (pfName) *pfName = FALSE;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TypeLibObject::FindName(LPOLESTR, ULONG, ITypeInfo**, MEMBERID*, USHORT* pcFound)
{
    // A zero count tells the caller that none of the output arrays were filled.
    if (pcFound) *pcFound = 0;
    return E_NOTIMPL;
}

}  // namespace standin::typelib
