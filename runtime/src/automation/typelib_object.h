// The ITypeLib of one loaded file. It owns the model; every ITypeInfo it
// hands out holds a reference to it, so the model lives while any of them
// does. Type infos are made on request and not cached: the library holds
// no reference to them and there is no cycle to break.
#pragma once

#include <memory>

#include <comkit/implements.h>

#include "automation/typelib_model.h"

namespace standin::typelib {

class TypeLibObject final : public comkit::Implements<TypeLibObject, comkit::CreatorOwns, ITypeLib> {
public:
    static HRESULT Create(std::shared_ptr<const TypeLibModel> model, ITypeLib** out) noexcept;

    const TypeLibModel& Model() const noexcept { return *m_model; }

    UINT STDMETHODCALLTYPE GetTypeInfoCount() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, ITypeInfo** ppTInfo) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoType(UINT index, TYPEKIND* pTKind) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo) override;
    HRESULT STDMETHODCALLTYPE GetLibAttr(TLIBATTR** ppTLibAttr) override;
    HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp** ppTComp) override;
    HRESULT STDMETHODCALLTYPE GetDocumentation(INT index, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                                               BSTR* pBstrHelpFile) override;
    HRESULT STDMETHODCALLTYPE IsName(LPOLESTR szNameBuf, ULONG lHashVal, BOOL* pfName) override;
    HRESULT STDMETHODCALLTYPE FindName(LPOLESTR szNameBuf, ULONG lHashVal, ITypeInfo** ppTInfo, MEMBERID* rgMemId,
                                       USHORT* pcFound) override;
    void STDMETHODCALLTYPE ReleaseTLibAttr(TLIBATTR* pTLibAttr) override;

private:
    friend Implements;

    explicit TypeLibObject(std::shared_ptr<const TypeLibModel> model) noexcept;
    ~TypeLibObject();

    std::shared_ptr<const TypeLibModel> m_model;
};

}  // namespace standin::typelib
