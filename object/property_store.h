// The helper object's work, apart from COM: paths, element text, scalar
// values, arrays, bulk transfer, element operations and the document as
// text and file. CQivXml, the COM shell, holds the members that its layout
// fixes and the one error boundary of each method; for every call it makes
// a PropertyStore over those members and hands the call on. Each group of
// operations lives in the file named after it:
//   path_resolution.cpp     FindChildElement, ResolvePath, CreateItem
//   element_text.cpp        ReadElementText, WriteElementText
//   scalar_values.cpp       the ten scalar setters and getters
//   array_values.cpp        SetCount, GetCount
//   array_bulk.cpp          ArrayToStrings, WriteValueRange, ReadValueRange, bulk setters and getters
//   element_operations.cpp  AddElement, AppendElement, GetElementText, FindElement
//   document_text.cpp       LoadXml, GetXml, Reset, LoadFromFile, SaveToFile, GetDocument
// Every operation answers a status, checks its arguments first, and may
// throw std::bad_alloc from string handling: the boundary above it answers
// that. Nothing here catches.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "object/document_capabilities.h"
#include "object/qiv_xml_interface.h"
#include "platform/com_ptr.h"
#include "platform/error_boundary.h"
#include "platform/platform.h"

namespace qiv {

// The element types of the bulk setters and getters: BSTR, SHORT, LONG,
// FLOAT and DOUBLE.
enum class ArrayKind { String, Short, Long, Float, Double };

class PropertyStore {
public:
    // object is the one whose method table the calls that go through it
    // use: GetCount for a bulk run, LoadXml for Reset, GetXml for a save,
    // AddElement for AppendElement. document may be null (before the
    // object is initialized). capabilities are those of document's
    // component, asked for once by the caller; without them the store asks
    // the document itself, once.
    PropertyStore(IQivXml2& object, IXMLDocument* document, BSTR encodedAttrName, const std::string& templateXml,
                  const DocumentCapabilities* capabilities = nullptr) noexcept
        : m_object(object),
          m_document(document),
          m_capabilities(capabilities),
          m_encodedAttrName(encodedAttrName),
          m_templateXml(templateXml)
    {}

    // The document component's capabilities (null members where it has none).
    const DocumentCapabilities& Capabilities() noexcept;

    // Paths
    HRESULT FindChildElement(IXMLElement* parent, std::string_view name, IXMLElement** element, bool create);
    HRESULT ResolvePath(std::string_view path, IXMLElement** element, bool create);
    HRESULT CreateItem(BSTR path);

    // Element text
    HRESULT ReadElementText(IXMLElement* element, std::string& text);
    HRESULT WriteElementText(IXMLElement* element, const std::string& text);

    // Scalar values
    HRESULT SetString(BSTR path, BSTR value);
    HRESULT GetString(BSTR path, BSTR* value);
    HRESULT SetShort(BSTR path, SHORT value);
    HRESULT GetShort(BSTR path, SHORT* value);
    HRESULT SetLong(BSTR path, LONG value);
    HRESULT GetLong(BSTR path, LONG* value);
    HRESULT SetFloat(BSTR path, FLOAT value);
    HRESULT GetFloat(BSTR path, FLOAT* value);
    HRESULT SetDouble(BSTR path, DOUBLE value);
    HRESULT GetDouble(BSTR path, DOUBLE* value);

    // Arrays
    HRESULT SetCount(BSTR path, LONG count);
    HRESULT GetCount(BSTR path, LONG* count);

    // Bulk transfer. A failure raised while the caller's elements are
    // formatted answers E_FAIL: the setters and ArrayToStrings mark that
    // stage on the answer of their boundary.
    static HRESULT ArrayToStrings(LONG sourceOffset, LONG count, const VARIANT& values, std::vector<std::string>& list,
                                  StagedAnswer& answer);
    HRESULT WriteValueRange(BSTR path, LONG firstItem, LONG count, const std::vector<std::string>& list);
    HRESULT ReadValueRange(BSTR path, LONG firstItem, LONG count, std::vector<std::string>& list);
    HRESULT SetArray(ArrayKind kind, BSTR path, LONG sourceOffset, LONG firstItem, LONG count, const VARIANT& values,
                     StagedAnswer& answer);
    HRESULT GetArray(ArrayKind kind, BSTR path, LONG firstItem, LONG count, VARIANT* values);

    // Element operations
    HRESULT AddElement(IDispatch* parent, BSTR name, BSTR text, IDispatch** element);
    HRESULT AppendElement(IDispatch* parent, BSTR name, BSTR text);
    HRESULT GetElementText(IDispatch* element, BSTR* text);
    HRESULT FindElement(IDispatch* parent, BSTR name, IDispatch** element);

    // The document as text and file
    HRESULT LoadXml(BSTR xml);
    HRESULT GetXml(BSTR* xml);
    HRESULT Reset();
    HRESULT LoadFromFile(BSTR fileName);
    HRESULT SaveToFile(BSTR fileName);
    HRESULT GetDocument(IUnknown** document);

private:
    IQivXml2& m_object;
    IXMLDocument* m_document;
    const DocumentCapabilities* m_capabilities;
    DocumentCapabilities m_ownCapabilities;
    BSTR m_encodedAttrName;
    const std::string& m_templateXml;
};

}  // namespace qiv
