// The ITypeInfo of one view of a typeinfo (see type_info_view.h). It holds
// a reference to its library, which owns the model it reads.
#pragma once

#include <comkit/com_ptr.h>

#include "automation/dispatch_members.h"
#include "automation/type_info_view.h"
#include "automation/typelib_object.h"

namespace standin::typelib {

// Pairs a counted pointer to the library with a view held by value. The view reads the model
// through a bare pointer, so it is good only while the library lives. Objects reached through
// GetRefTypeInfo are given the same library, so each can outlive the one it came from.
class TypeInfoObject final : public comkit::Implements<TypeInfoObject, comkit::CreatorOwns, ITypeInfo> {
public:
    // Writes out without checking it, so it must not be null; on failure it is left null.
    static HRESULT Create(TypeLibObject* library, size_t index, bool vtableView, ITypeInfo** out) noexcept;

    HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR** ppTypeAttr) override;
    HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp** ppTComp) override;
    HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) override;
    HRESULT STDMETHODCALLTYPE GetVarDesc(UINT index, VARDESC** ppVarDesc) override;
    HRESULT STDMETHODCALLTYPE GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) override;
    HRESULT STDMETHODCALLTYPE GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) override;
    HRESULT STDMETHODCALLTYPE GetImplTypeFlags(UINT index, INT* pImplTypeFlags) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) override;
    HRESULT STDMETHODCALLTYPE Invoke(PVOID pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams,
                                     VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
    HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                               DWORD* pdwHelpContext, BSTR* pBstrHelpFile) override;
    HRESULT STDMETHODCALLTYPE GetDllEntry(MEMBERID memid, INVOKEKIND invKind, BSTR* pBstrDllName, BSTR* pBstrName,
                                          WORD* pwOrdinal) override;
    HRESULT STDMETHODCALLTYPE GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) override;
    HRESULT STDMETHODCALLTYPE AddressOfMember(MEMBERID memid, INVOKEKIND invKind, PVOID* ppv) override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, PVOID* ppvObj) override;
    HRESULT STDMETHODCALLTYPE GetMops(MEMBERID memid, BSTR* pBstrMops) override;
    HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) override;
    // Uses no state of the object, so any TypeInfoObject can free a description that another one
    // made.
    void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR* pTypeAttr) override;
    void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC* pFuncDesc) override;
    void STDMETHODCALLTYPE ReleaseVarDesc(VARDESC* pVarDesc) override;

private:
    // Opens the private constructor and destructor to the base class; other outside code can
    // neither construct nor delete an object directly.
    friend Implements;

    TypeInfoObject(TypeLibObject* library, TypeView view) noexcept;
    ~TypeInfoObject();

    comkit::ComPtr<TypeLibObject> m_library;
    // Points into the model that m_library owns. Declared after it, so it is destroyed first.
    TypeView m_view;
    // Passed to InvokeMember on each Invoke. The name lookups work from the view alone.
    MemberLookup m_members;
};

}  // namespace standin::typelib
