// Small COM objects for the automation tests: they count their references
// so tests can see interfaces being AddRef'd and released, and the dispatch
// one answers its value property.
#pragma once

#include <comkit/implements.h>
#include <oleauto.h>

namespace qiv::test {

// An object that only has IUnknown. Lives on the test's stack: the count
// is observed, never used to delete.
class CountedUnknown : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        return comkit::InterfaceTable<IUnknown>::Query(this, riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }
    ULONG Refs() const { return m_refs; }

private:
    ULONG m_refs = 1;
};

// A dispatch object whose value property (DISPID_VALUE) is a long.
class ValueDispatch : public IDispatch {
public:
    explicit ValueDispatch(LONG value) : m_value(value) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        return comkit::InterfaceTable<IDispatch>::Query(this, riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }
    ULONG Refs() const { return m_refs; }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT*) override
    {
        if (id != DISPID_VALUE || !(flags & DISPATCH_PROPERTYGET) || params->cArgs != 0) {
            return DISP_E_MEMBERNOTFOUND;
        }
        result->vt = VT_I4;
        result->lVal = m_value;
        return S_OK;
    }

private:
    ULONG m_refs = 1;
    LONG m_value;
};

}  // namespace qiv::test
