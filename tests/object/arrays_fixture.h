// A helper object on a known document, for the array, bulk and element
// tests: documents are loaded from text and compared as the compact body of
// their root element.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <initializer_list>
#include <string>
#include <vector>

#include "core_object_fixture.h"
#include "platform/variant.h"

namespace qiv::test {

// The root element's text with the component's layout taken out: blanks
// between tags are dropped and <X/> is spelled <X></X>.
inline std::string CompactBody(const std::string& xml)
{
    std::string expanded;
    for (size_t i = 0; i < xml.size();) {
        const size_t close = xml[i] == '<' ? xml.find('>', i) : std::string::npos;
        if (close != std::string::npos && xml[close - 1] == '/' && xml[i + 1] != '?') {
            std::string tag = xml.substr(i + 1, close - 1 - (i + 1));
            while (!tag.empty() && tag.back() == ' ') tag.pop_back();
            expanded += '<' + tag + "></" + tag.substr(0, tag.find(' ')) + '>';
            i = close + 1;
        } else {
            expanded += xml[i++];
        }
    }

    const size_t start = expanded.find("<DOCUMENT");
    const std::string endTag = "</DOCUMENT>";
    const size_t end = expanded.find(endTag);
    if (start == std::string::npos || end == std::string::npos) return xml;

    std::string compact;
    for (size_t i = start; i < end + endTag.size(); ++i) {
        compact += expanded[i];
        if (expanded[i] != '>') continue;
        size_t next = i + 1;
        while (next < expanded.size() && std::isspace(static_cast<unsigned char>(expanded[next]))) ++next;
        if (next < expanded.size() && expanded[next] == '<') i = next - 1;
    }
    return compact;
}

class ArrayDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_object = MakeQivXml();
        ASSERT_TRUE(m_object);
    }

    IQivXml2* Object() const { return m_object.Get(); }
    CQivXml* Impl() const { return static_cast<CQivXml*>(m_object.Get()); }

    // Replaces the document by the root element's content given.
    void Load(const std::string& rootContent)
    {
        Bstr xml = MakeBstr("<?xml version=\"1.0\"?><DOCUMENT>" + rootContent + "</DOCUMENT>");
        ASSERT_EQ(S_OK, m_object->LoadXml(xml.Get()));
    }

    std::string Body() const { return CompactBody(XmlOf(m_object.Get())); }

    static std::string Root(const std::string& content) { return "<DOCUMENT>" + content + "</DOCUMENT>"; }

    // An element found by a property path, or null.
    ComPtr<IXMLElement> At(const std::string& path) const
    {
        ComPtr<IXMLElement> element;
        Impl()->ResolvePath(path, element.Put(), false);
        return element;
    }

private:
    ComPtr<IQivXml2> m_object;
};

// Owns a SAFEARRAY made for a test.
class TestArray {
public:
    explicit TestArray(SAFEARRAY* array = nullptr) : m_array(array) {}
    TestArray(const TestArray&) = delete;
    TestArray& operator=(const TestArray&) = delete;
    ~TestArray()
    {
        if (m_array) SafeArrayDestroy(m_array);
    }
    SAFEARRAY* Get() const { return m_array; }

    // A VARIANT that borrows the array (not to be cleared).
    VARIANT As(VARTYPE type) const
    {
        VARIANT v;
        VariantInit(&v);
        v.vt = type;
        v.parray = m_array;
        return v;
    }

private:
    SAFEARRAY* m_array;
};

template <class Element>
inline SAFEARRAY* MakeVector(VARTYPE elementType, LONG lowerBound, const std::vector<Element>& values)
{
    SAFEARRAYBOUND bound{static_cast<ULONG>(values.size()), lowerBound};
    SAFEARRAY* array = SafeArrayCreate(elementType, 1, &bound);
    if (!array) return nullptr;
    for (size_t i = 0; i < values.size(); ++i) {
        LONG index = lowerBound + static_cast<LONG>(i);
        Element value = values[i];
        SafeArrayPutElement(array, &index, &value);
    }
    return array;
}

// Strings are put as BSTRs; the array keeps copies.
inline SAFEARRAY* MakeStringVector(LONG lowerBound, const std::vector<std::string>& values)
{
    SAFEARRAYBOUND bound{static_cast<ULONG>(values.size()), lowerBound};
    SAFEARRAY* array = SafeArrayCreate(VT_BSTR, 1, &bound);
    if (!array) return nullptr;
    for (size_t i = 0; i < values.size(); ++i) {
        LONG index = lowerBound + static_cast<LONG>(i);
        Bstr value = MakeBstr(values[i]);
        SafeArrayPutElement(array, &index, value.Get());
    }
    return array;
}

// Bounds and elements of a result array, checked against its VARIANT type.
template <class Element>
inline std::vector<Element> ElementsOf(const VARIANT& values, VARTYPE elementType)
{
    std::vector<Element> result;
    EXPECT_EQ(VT_ARRAY | elementType, values.vt);
    if (values.vt != (VT_ARRAY | elementType) || !values.parray) return result;
    EXPECT_EQ(1u, SafeArrayGetDim(values.parray));
    LONG lower = -1;
    LONG upper = -1;
    SafeArrayGetLBound(values.parray, 1, &lower);
    SafeArrayGetUBound(values.parray, 1, &upper);
    EXPECT_EQ(0, lower);
    for (LONG i = lower; i <= upper; ++i) {
        Element value{};
        SafeArrayGetElement(values.parray, &i, &value);
        result.push_back(value);
    }
    return result;
}

inline std::vector<std::string> StringsOf(const VARIANT& values)
{
    std::vector<std::string> result;
    for (BSTR text : ElementsOf<BSTR>(values, VT_BSTR)) {
        Bstr owned = Bstr::Attach(text);
        result.push_back(ToWorkingString(owned.Get()));
    }
    return result;
}

}  // namespace qiv::test
