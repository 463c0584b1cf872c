// CQivXml, the XML helper object: a typed property store held in one XML
// document. Each group of methods lives in the file named after it:
//   object_core.cpp         identity, counting, dispatch, Initialize
//   document_text.cpp       LoadXml, GetXml, Reset, LoadFromFile, SaveToFile, GetDocument
//   path_resolution.cpp     FindChildElement, ResolvePath, CreateItem
//   element_text.cpp        ReadElementText, WriteElementText
//   scalar_values.cpp       the ten scalar setters and getters
//   array_values.cpp        SetCount, GetCount
//   element_operations.cpp  AddElement, AppendElement, GetElementText, FindElement
//   array_bulk.cpp          ArrayToStrings, WriteValueRange, ReadValueRange, bulk setters and getters
#pragma once

#include <string>
#include <vector>

#include "object/qiv_xml_interface.h"
#include "platform/bstr.h"
#include "platform/com_ptr.h"

class CQivXml final : public IQivXml2 {
public:
    CQivXml() noexcept;
    CQivXml(const CQivXml&) = delete;
    CQivXml& operator=(const CQivXml&) = delete;

    // Second construction stage; the factory destroys the object when it fails.
    HRESULT Initialize() noexcept;

    // The destructor is public so that the factory can destroy an object
    // whose Initialize failed without going through Release.
    ~CQivXml();

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                            DISPID* rgDispId) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                     DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                     UINT* puArgErr) override;

    // IQivXml
    HRESULT STDMETHODCALLTYPE CreateItem(BSTR path) override;
    HRESULT STDMETHODCALLTYPE ReservedMethod(LONG reserved) override;
    HRESULT STDMETHODCALLTYPE GetDocument(IUnknown** document) override;
    HRESULT STDMETHODCALLTYPE SetString(BSTR path, BSTR value) override;
    HRESULT STDMETHODCALLTYPE GetString(BSTR path, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE SetShort(BSTR path, SHORT value) override;
    HRESULT STDMETHODCALLTYPE GetShort(BSTR path, SHORT* value) override;
    HRESULT STDMETHODCALLTYPE SetLong(BSTR path, LONG value) override;
    HRESULT STDMETHODCALLTYPE GetLong(BSTR path, LONG* value) override;
    HRESULT STDMETHODCALLTYPE SetFloat(BSTR path, FLOAT value) override;
    HRESULT STDMETHODCALLTYPE GetFloat(BSTR path, FLOAT* value) override;
    HRESULT STDMETHODCALLTYPE SetDouble(BSTR path, DOUBLE value) override;
    HRESULT STDMETHODCALLTYPE GetDouble(BSTR path, DOUBLE* value) override;
    HRESULT STDMETHODCALLTYPE SetCount(BSTR path, LONG count) override;
    HRESULT STDMETHODCALLTYPE GetCount(BSTR path, LONG* count) override;
    HRESULT STDMETHODCALLTYPE SetStringArray(BSTR path, LONG sourceOffset, LONG firstItem, LONG count,
                                             VARIANT values) override;
    HRESULT STDMETHODCALLTYPE GetStringArray(BSTR path, LONG firstItem, LONG count, VARIANT* values) override;
    HRESULT STDMETHODCALLTYPE SetShortArray(BSTR path, LONG sourceOffset, LONG firstItem, LONG count,
                                            VARIANT values) override;
    HRESULT STDMETHODCALLTYPE GetShortArray(BSTR path, LONG firstItem, LONG count, VARIANT* values) override;
    HRESULT STDMETHODCALLTYPE SetLongArray(BSTR path, LONG sourceOffset, LONG firstItem, LONG count,
                                           VARIANT values) override;
    HRESULT STDMETHODCALLTYPE GetLongArray(BSTR path, LONG firstItem, LONG count, VARIANT* values) override;
    HRESULT STDMETHODCALLTYPE SetFloatArray(BSTR path, LONG sourceOffset, LONG firstItem, LONG count,
                                            VARIANT values) override;
    HRESULT STDMETHODCALLTYPE GetFloatArray(BSTR path, LONG firstItem, LONG count, VARIANT* values) override;
    HRESULT STDMETHODCALLTYPE SetDoubleArray(BSTR path, LONG sourceOffset, LONG firstItem, LONG count,
                                             VARIANT values) override;
    HRESULT STDMETHODCALLTYPE GetDoubleArray(BSTR path, LONG firstItem, LONG count, VARIANT* values) override;
    HRESULT STDMETHODCALLTYPE SaveToFile(BSTR fileName) override;
    HRESULT STDMETHODCALLTYPE LoadFromFile(BSTR fileName) override;
    HRESULT STDMETHODCALLTYPE LoadXml(BSTR xml) override;
    HRESULT STDMETHODCALLTYPE GetXml(BSTR* xml) override;
    HRESULT STDMETHODCALLTYPE Reset() override;

    // IQivXml2
    HRESULT STDMETHODCALLTYPE AddElement(IDispatch* parent, BSTR name, BSTR text, IDispatch** element) override;
    HRESULT STDMETHODCALLTYPE AppendElement(IDispatch* parent, BSTR name, BSTR text) override;
    HRESULT STDMETHODCALLTYPE GetElementText(IDispatch* element, BSTR* text) override;
    HRESULT STDMETHODCALLTYPE FindElement(IDispatch* parent, BSTR name, IDispatch** element) override;

    // Internal operations (not on the interface). They may throw
    // std::bad_alloc from string handling; the interface methods that call
    // them catch it at their boundary.
    HRESULT FindChildElement(IXMLElement* parent, const std::string& name, IXMLElement** element, bool create);
    HRESULT ResolvePath(const std::string& path, IXMLElement** element, bool create);
    HRESULT ReadElementText(IXMLElement* element, std::string& text);
    HRESULT WriteElementText(IXMLElement* element, const std::string& text);
    static HRESULT ArrayToStrings(LONG sourceOffset, LONG count, const VARIANT& values,
                                  std::vector<std::string>& list);
    HRESULT WriteValueRange(BSTR path, LONG firstItem, LONG count, const std::vector<std::string>& list);
    HRESULT ReadValueRange(BSTR path, LONG firstItem, LONG count, std::vector<std::string>& list);

private:
    LONG volatile m_refCount;
    qiv::ComPtr<ITypeInfo> m_typeInfo;
    qiv::ComPtr<IXMLDocument> m_document;
    std::string m_templateXml;
    qiv::Bstr m_encodedAttrName;
};
