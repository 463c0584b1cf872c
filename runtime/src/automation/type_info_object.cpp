/*
 * Answers ITypeInfo calls for one view of one typeinfo. Most methods check their output pointer
 * and pass the view to helpers that build descriptions, look up names or invoke members.
 * GetRefTypeInfo creates further objects of this class over the same library, which is how a
 * caller walks to base types or reaches the method-table view of a dual interface. Several
 * unsupported methods clear their outputs and answer E_NOTIMPL.
 */
#include "automation/type_info_object.h"

#include <comkit/early_return.h>
#include <standin/diagnostics.h>

#include <new>

#include "automation/dispatch_invoke.h"
#include "automation/dispatch_names.h"
#include "automation/type_info_descs.h"
#include "automation/typelib_strings.h"

namespace standin::typelib {

// The tracked count rises here and falls in the destructor, so an object whose allocation failed
// does not enter it.
TypeInfoObject::TypeInfoObject(TypeLibObject* library, TypeView view) noexcept : m_library(library), m_view(view)
{
    StandinTrackObject(STANDIN_OBJECT_TYPEINFO, +1);
}

TypeInfoObject::~TypeInfoObject() { StandinTrackObject(STANDIN_OBJECT_TYPEINFO, -1); }

HRESULT TypeInfoObject::Create(TypeLibObject* library, size_t index, bool vtableView, ITypeInfo** out) noexcept
{
    *out = nullptr;
    if (StandinShouldFail(STANDIN_FAULT_ALLOCATION)) return E_OUTOFMEMORY;
    // vtableView is only a request: it takes effect for a dual type and is dropped for others, so
    // callers need not check first. The index is used without a range check and must be valid for
    // the model.
    const TypeView view{&library->Model(), index, vtableView && library->Model().types[index].IsDual()};
    auto* info = new (std::nothrow) TypeInfoObject(library, view);
    if (!info) return E_OUTOFMEMORY;
    *out = info;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TypeInfoObject::GetTypeAttr(TYPEATTR** ppTypeAttr) { return NewTypeAttr(m_view, ppTypeAttr); }

void STDMETHODCALLTYPE TypeInfoObject::ReleaseTypeAttr(TYPEATTR* pTypeAttr) { DeleteTypeAttr(pTypeAttr); }

HRESULT STDMETHODCALLTYPE TypeInfoObject::GetTypeComp(ITypeComp** ppTComp)
{
    if (ppTComp) *ppTComp = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TypeInfoObject::GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc)
{
    if (!ppFuncDesc) return E_INVALIDARG;
    *ppFuncDesc = nullptr;
    // The index counts within the view. In the dispatch view of a dual it runs through the
    // inherited functions before the type's own.
    const FuncModel* func = m_view.Func(index);
    if (!func) return TYPE_E_ELEMENTNOTFOUND;
    return NewFuncDesc(*m_view.lib, *func, m_view.DispatchForm(), ppFuncDesc);
}

void STDMETHODCALLTYPE TypeInfoObject::ReleaseFuncDesc(FUNCDESC* pFuncDesc) { DeleteFuncDesc(pFuncDesc); }

// Variables (enum constants, record fields) are counted in TYPEATTR but not
// described.
HRESULT STDMETHODCALLTYPE TypeInfoObject::GetVarDesc(UINT index, VARDESC** ppVarDesc)
{
    if (!ppVarDesc) return E_INVALIDARG;
    *ppVarDesc = nullptr;
    // Tells a variable that exists from one that does not: with varCount 3, index 2 answers
    // E_NOTIMPL and index 3 TYPE_E_ELEMENTNOTFOUND.
    return index < m_view.Type().varCount ? E_NOTIMPL : TYPE_E_ELEMENTNOTFOUND;
}

// Nothing to free, since GetVarDesc hands out no description.
void STDMETHODCALLTYPE TypeInfoObject::ReleaseVarDesc(VARDESC*) {}

HRESULT STDMETHODCALLTYPE TypeInfoObject::GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames)
{
    return FindNames(m_view, memid, rgBstrNames, cMaxNames, pcNames);
}

HRESULT STDMETHODCALLTYPE TypeInfoObject::GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType)
{
    if (!pRefType) return E_INVALIDARG;
    // An index of -1 arrives as the largest UINT and is handled by the view. The resulting handle
    // is meant for GetRefTypeInfo.
    return m_view.ImplType(index, *pRefType);
}

HRESULT STDMETHODCALLTYPE TypeInfoObject::GetImplTypeFlags(UINT index, INT* pImplTypeFlags)
{
    if (!pImplTypeFlags) return E_INVALIDARG;
    return m_view.ImplTypeFlags(index, *pImplTypeFlags);
}

HRESULT STDMETHODCALLTYPE TypeInfoObject::GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId)
{
    return FindIDsOfNames(m_view, rgszNames, cNames, pMemId);
}

HRESULT STDMETHODCALLTYPE TypeInfoObject::Invoke(PVOID pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams,
                                                 VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr)
{
    return InvokeMember(m_view, m_members, pvInstance, memid, wFlags, pDispParams, pVarResult, pExcepInfo, puArgErr);
}

HRESULT STDMETHODCALLTYPE TypeInfoObject::GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                                           DWORD* pdwHelpContext, BSTR* pBstrHelpFile)
{
    // MEMBERID_NIL asks about the type itself, so its texts are the starting values and a member's
    // replace them.
    const TypeInfoModel& type = m_view.Type();
    std::string_view name = type.name;
    std::string_view doc = type.docString;
    DWORD helpContext = type.helpContext;
    if (memid != MEMBERID_NIL) {
        // The search goes through inherited functions too and stops at the first match, so of
        // several functions sharing a memid, such as a property's get and put, the first one
        // supplies the texts.
        const FuncModel* func = m_view.FindMember([&](const FuncModel& f) { return f.memid == memid; });
        if (!func) return TYPE_E_ELEMENTNOTFOUND;
        name = func->name;
        doc = func->docString;
        helpContext = func->helpContext;
    }
    // The strings are made in locals and handed over once all have succeeded, so a failure leaves
    // the caller's pointers unwritten.
    comkit::Bstr nameOut, docOut, fileOut;
    HRESULT hr = S_OK;
    if (pBstrName) hr = StringOut(name, false, nameOut);
    if (SUCCEEDED(hr) && pBstrDocString) hr = StringOut(doc, true, docOut);
    // The help file belongs to the library, so it is the same for the type and its members.
    if (SUCCEEDED(hr) && pBstrHelpFile) hr = StringOut(m_view.lib->helpFile, true, fileOut);
    RETURN_IF_FAILED(hr);
    Hand(nameOut, pBstrName);
    Hand(docOut, pBstrDocString);
    Hand(fileOut, pBstrHelpFile);
    if (pdwHelpContext) *pdwHelpContext = helpContext;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TypeInfoObject::GetDllEntry(MEMBERID, INVOKEKIND, BSTR* pBstrDllName, BSTR* pBstrName,
                                                      WORD* pwOrdinal)
{
    // Outputs are cleared before refusing, so a caller that overlooks the status finds null and
    // not a stray pointer.
    if (pBstrDllName) *pBstrDllName = nullptr;
    if (pBstrName) *pBstrName = nullptr;
    if (pwOrdinal) *pwOrdinal = 0;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TypeInfoObject::GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo)
{
    if (!ppTInfo) return E_INVALIDARG;
    *ppTInfo = nullptr;
    const TypeLibModel& lib = *m_view.lib;
    // This is the handle ImplType gives for index -1. It names the same typeinfo in its other
    // view, so the index is kept and only the view changes.
    if (hRefType == kDualVtableHref) {
        if (!m_view.Type().IsDual()) return TYPE_E_ELEMENTNOTFOUND;
        return TypeInfoObject::Create(m_library.Get(), m_view.index, true, ppTInfo);
    }
    // A negative result means the handle names no type of this library; the import table then
    // decides which error to answer.
    const int index = ResolveHref(lib, hRefType);
    if (index < 0) {
        // Other libraries are not loaded on behalf of this one.
        return FindImport(lib, hRefType) ? TYPE_E_CANTLOADLIBRARY : TYPE_E_ELEMENTNOTFOUND;
    }
    // A walk up the method-table bases stays in method-table views.
    return TypeInfoObject::Create(m_library.Get(), size_t(index), m_view.Kind() == TKIND_INTERFACE, ppTInfo);
}

HRESULT STDMETHODCALLTYPE TypeInfoObject::AddressOfMember(MEMBERID, INVOKEKIND, PVOID* ppv)
{
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TypeInfoObject::CreateInstance(IUnknown*, REFIID, PVOID* ppvObj)
{
    if (ppvObj) *ppvObj = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TypeInfoObject::GetMops(MEMBERID, BSTR* pBstrMops)
{
    if (pBstrMops) *pBstrMops = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TypeInfoObject::GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex)
{
    if (ppTLib) *ppTLib = nullptr;
    // IUnknown and IDispatch belong to stdole2, which is not loaded.
    if (m_view.Type().builtin) return E_NOTIMPL;
    // Both outputs are optional. The two views of a dual interface share one index, so they answer
    // alike here.
    if (ppTLib) m_library.CopyTo(ppTLib);
    if (pIndex) *pIndex = UINT(m_view.index);
    return S_OK;
}

}  // namespace standin::typelib
