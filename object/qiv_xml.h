// CQivXml, the XML helper object: a typed property store held in one XML
// document. This class is the COM shell: it holds the members, answers the
// identity and dispatch methods, and hands every other method, inside its
// one error boundary, to the plain C++ core, PropertyStore
// (object/property_store.h), made over its members for the call.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "object/property_store.h"
#include "object/qiv_xml_interface.h"
#include "platform/bstr.h"
#include "platform/com_ptr.h"
#include "platform/implements.h"

// Counted from 0: the factory hands the object out through QueryInterface,
// which answers E_INVALIDARG for a null out-pointer. The count stands right
// after the method table, before the members.
class CQivXml final : public qiv::Implements<CQivXml, qiv::CountedFrom<0, E_INVALIDARG>, IQivXml2> {
public:
    CQivXml() noexcept;

    // Second construction stage; the factory destroys the object when it fails.
    HRESULT Initialize() noexcept;

    // The destructor is public so that the factory can destroy an object
    // whose Initialize failed without going through Release.
    ~CQivXml();

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) noexcept override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) noexcept override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                            DISPID* rgDispId) noexcept override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                                     VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) noexcept override;

    // IQivXml
    HRESULT STDMETHODCALLTYPE CreateItem(BSTR path) noexcept override;
    HRESULT STDMETHODCALLTYPE ReservedMethod(LONG reserved) noexcept override;
    HRESULT STDMETHODCALLTYPE GetDocument(IUnknown** document) noexcept override;
    HRESULT STDMETHODCALLTYPE SetString(BSTR path, BSTR value) noexcept override;
    HRESULT STDMETHODCALLTYPE GetString(BSTR path, BSTR* value) noexcept override;
    HRESULT STDMETHODCALLTYPE SetShort(BSTR path, SHORT value) noexcept override;
    HRESULT STDMETHODCALLTYPE GetShort(BSTR path, SHORT* value) noexcept override;
    HRESULT STDMETHODCALLTYPE SetLong(BSTR path, LONG value) noexcept override;
    HRESULT STDMETHODCALLTYPE GetLong(BSTR path, LONG* value) noexcept override;
    HRESULT STDMETHODCALLTYPE SetFloat(BSTR path, FLOAT value) noexcept override;
    HRESULT STDMETHODCALLTYPE GetFloat(BSTR path, FLOAT* value) noexcept override;
    HRESULT STDMETHODCALLTYPE SetDouble(BSTR path, DOUBLE value) noexcept override;
    HRESULT STDMETHODCALLTYPE GetDouble(BSTR path, DOUBLE* value) noexcept override;
    HRESULT STDMETHODCALLTYPE SetCount(BSTR path, LONG count) noexcept override;
    HRESULT STDMETHODCALLTYPE GetCount(BSTR path, LONG* count) noexcept override;
    HRESULT STDMETHODCALLTYPE SetStringArray(BSTR path, LONG sourceOffset, LONG firstItem, LONG count,
                                             VARIANT values) noexcept override;
    HRESULT STDMETHODCALLTYPE GetStringArray(BSTR path, LONG firstItem, LONG count, VARIANT* values) noexcept override;
    HRESULT STDMETHODCALLTYPE SetShortArray(BSTR path, LONG sourceOffset, LONG firstItem, LONG count,
                                            VARIANT values) noexcept override;
    HRESULT STDMETHODCALLTYPE GetShortArray(BSTR path, LONG firstItem, LONG count, VARIANT* values) noexcept override;
    HRESULT STDMETHODCALLTYPE SetLongArray(BSTR path, LONG sourceOffset, LONG firstItem, LONG count,
                                           VARIANT values) noexcept override;
    HRESULT STDMETHODCALLTYPE GetLongArray(BSTR path, LONG firstItem, LONG count, VARIANT* values) noexcept override;
    HRESULT STDMETHODCALLTYPE SetFloatArray(BSTR path, LONG sourceOffset, LONG firstItem, LONG count,
                                            VARIANT values) noexcept override;
    HRESULT STDMETHODCALLTYPE GetFloatArray(BSTR path, LONG firstItem, LONG count, VARIANT* values) noexcept override;
    HRESULT STDMETHODCALLTYPE SetDoubleArray(BSTR path, LONG sourceOffset, LONG firstItem, LONG count,
                                             VARIANT values) noexcept override;
    HRESULT STDMETHODCALLTYPE GetDoubleArray(BSTR path, LONG firstItem, LONG count, VARIANT* values) noexcept override;
    HRESULT STDMETHODCALLTYPE SaveToFile(BSTR fileName) noexcept override;
    HRESULT STDMETHODCALLTYPE LoadFromFile(BSTR fileName) noexcept override;
    HRESULT STDMETHODCALLTYPE LoadXml(BSTR xml) noexcept override;
    HRESULT STDMETHODCALLTYPE GetXml(BSTR* xml) noexcept override;
    HRESULT STDMETHODCALLTYPE Reset() noexcept override;

    // IQivXml2
    HRESULT STDMETHODCALLTYPE AddElement(IDispatch* parent, BSTR name, BSTR text,
                                         IDispatch** element) noexcept override;
    HRESULT STDMETHODCALLTYPE AppendElement(IDispatch* parent, BSTR name, BSTR text) noexcept override;
    HRESULT STDMETHODCALLTYPE GetElementText(IDispatch* element, BSTR* text) noexcept override;
    HRESULT STDMETHODCALLTYPE FindElement(IDispatch* parent, BSTR name, IDispatch** element) noexcept override;

    // Internal operations (not on the interface), as the core has them.
    // The first four may throw std::bad_alloc from string handling; the
    // interface methods that call them catch it at their boundary. The bulk
    // three answer a status for everything.
    HRESULT FindChildElement(IXMLElement* parent, const std::string& name, IXMLElement** element, bool create);
    HRESULT ResolvePath(std::string_view path, IXMLElement** element, bool create);
    HRESULT ReadElementText(IXMLElement* element, std::string& text);
    HRESULT WriteElementText(IXMLElement* element, const std::string& text);
    static HRESULT ArrayToStrings(LONG sourceOffset, LONG count, const VARIANT& values,
                                  std::vector<std::string>& list) noexcept;
    HRESULT WriteValueRange(BSTR path, LONG firstItem, LONG count, const std::vector<std::string>& list) noexcept;
    HRESULT ReadValueRange(BSTR path, LONG firstItem, LONG count, std::vector<std::string>& list) noexcept;

private:
    // The core over this object's members, for one call.
    qiv::PropertyStore Core() noexcept
    {
        return qiv::PropertyStore(*this, m_document.Get(), m_encodedAttrName.Get(), m_templateXml, &m_capabilities);
    }

    qiv::ComPtr<ITypeInfo> m_typeInfo;
    qiv::ComPtr<IXMLDocument> m_document;
    // Of m_document's component, asked for once it is made.
    qiv::DocumentCapabilities m_capabilities;
    std::string m_templateXml;
    qiv::Bstr m_encodedAttrName;
};
