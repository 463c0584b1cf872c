/*
 * Carries the tests' calls to the XML component and turns its COM results into plain strings,
 * numbers and smart pointers. Text goes in and out through memory streams: loading writes the
 * bytes to a stream and rewinds it, saving copies out what the component wrote. The tree helpers
 * check the status of most calls with EXPECT, so an unexpected one fails the running test without
 * stopping it. AsSaved adapts expected text to the process's code page, so one set of expectations
 * serves both Windows-1252 and UTF-8.
 */
#include "xml_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/error_boundary.h"
#include "support/code_page.h"

namespace qiv::test::xml {

ComPtr<IXMLDocument> NewDocument()
{
    ComPtr<IXMLDocument> document;
    HRESULT hr = CoCreateInstance(CLSID_XMLDocument, nullptr, CLSCTX_ALL, IID_IXMLDocument, document.PutVoid());
    EXPECT_EQ(hr, S_OK);
    return document;
}

// Returns the first failing status instead of checking it, so a caller can also expect a load to
// fail.
HRESULT LoadText(IXMLDocument* document, std::string_view bytes)
{
    ComPtr<IPersistStreamInit> persist;
    RETURN_IF_FAILED(QueryTo(document, persist));
    ComPtr<IStream> stream;
    RETURN_IF_FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()));
    // Empty input skips the write and reaches Load as an empty stream.
    if (!bytes.empty()) RETURN_IF_FAILED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr));
    LARGE_INTEGER zero{};
    // Writing left the position at the end; without this rewind Load would find nothing to read.
    RETURN_IF_FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr));
    return persist->Load(stream.Get());
}

ComPtr<IXMLDocument> DocumentFrom(std::string_view bytes)
{
    ComPtr<IXMLDocument> document = NewDocument();
    EXPECT_EQ(LoadText(document.Get(), bytes), S_OK) << bytes;
    return document;
}

std::string SaveText(IXMLDocument* document)
{
    ComPtr<IPersistStreamInit> persist;
    EXPECT_EQ(QueryTo(document, persist), S_OK);
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), S_OK);
    HRESULT hr = persist->Save(stream.Get(), TRUE);
    EXPECT_EQ(hr, S_OK);
    if (FAILED(hr)) return {};
    HGLOBAL memory = nullptr;
    EXPECT_EQ(GetHGlobalFromStream(stream.Get(), &memory), S_OK);
    // The length comes from the stream position, since the memory block can be larger than what
    // was written. Moving by zero from the current position reports where Save stopped.
    ULARGE_INTEGER size{};
    LARGE_INTEGER zero{};
    EXPECT_EQ(stream->Seek(zero, STREAM_SEEK_CUR, &size), S_OK);
    const char* data = static_cast<const char*>(GlobalLock(memory));
    // Copied out while the block is locked; the pointer must not be used after the unlock.
    std::string text(data, static_cast<size_t>(size.QuadPart));
    GlobalUnlock(memory);
    return text;
}

// Allocates by length, so embedded nulls survive, and the returned Bstr owns the string.
Bstr MakeBstr(std::u16string_view text)
{
    return Bstr::Attach(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
}

std::u16string FromBstr(BSTR text) { return text ? std::u16string(text, SysStringLen(text)) : std::u16string(); }

ComPtr<IXMLElement> Root(IXMLDocument* document)
{
    ComPtr<IXMLElement> root;
    EXPECT_EQ(document->get_root(root.Put()), S_OK);
    return root;
}

LONG ChildCount(IXMLElement* element)
{
    ComPtr<IXMLElementCollection> children;
    HRESULT hr = element->get_children(children.Put());
    // No children is reported as S_FALSE with a null collection, which becomes a count of 0.
    // Below, length starts at -1 so that a value never written cannot pass for a count.
    if (hr == S_FALSE) {
        EXPECT_FALSE(children);
        return 0;
    }
    EXPECT_EQ(hr, S_OK);
    LONG length = -1;
    EXPECT_EQ(children->get_length(&length), S_OK);
    return length;
}

// An index without a child gives null without failing the test. The collection hands out
// IDispatch, so the item is queried for its element interface.
ComPtr<IXMLElement> Child(IXMLElement* element, LONG index)
{
    ComPtr<IXMLElementCollection> children;
    if (element->get_children(children.Put()) != S_OK) return nullptr;
    ComPtr<IDispatch> item;
    if (children->item(LongVariant(index), EmptyVariant(), item.Put()) != S_OK) return nullptr;
    ComPtr<IXMLElement> child;
    EXPECT_EQ(item.As(child), S_OK);
    return child;
}

std::u16string TagName(IXMLElement* element)
{
    Bstr name;
    EXPECT_EQ(element->get_tagName(name.Put()), S_OK);
    return FromBstr(name.Get());
}

std::u16string Text(IXMLElement* element)
{
    Bstr text;
    EXPECT_EQ(element->get_text(text.Put()), S_OK);
    return FromBstr(text.Get());
}

LONG Type(IXMLElement* element)
{
    LONG type = -1;
    EXPECT_EQ(element->get_type(&type), S_OK);
    return type;
}

std::u16string Attribute(IXMLElement* element, std::u16string_view name)
{
    Bstr key = MakeBstr(name);
    Variant value;
    HRESULT hr = element->getAttribute(key.Get(), value.Put());
    if (hr == S_FALSE) {
        EXPECT_EQ(value.Type(), VT_EMPTY);
        // A marker instead of an empty string, so that a missing attribute differs from one whose
        // value is empty.
        return u"<absent>";
    }
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(value.Type(), VT_BSTR);
    return FromBstr(value->bstrVal);
}

// The element comes back named but unattached; the caller places it with addChild.
ComPtr<IXMLElement> NewElement(IXMLDocument* document, std::u16string_view name)
{
    ComPtr<IXMLElement> element;
    EXPECT_EQ(document->createElement(LongVariant(XMLELEMTYPE_ELEMENT), EmptyVariant(), element.Put()), S_OK);
    Bstr tag = MakeBstr(name);
    EXPECT_EQ(element->put_tagName(tag.Get()), S_OK);
    return element;
}

ComPtr<IXMLElement> NewText(IXMLDocument* document, std::u16string_view text)
{
    ComPtr<IXMLElement> node;
    EXPECT_EQ(document->createElement(LongVariant(XMLELEMTYPE_TEXT), EmptyVariant(), node.Put()), S_OK);
    Bstr value = MakeBstr(text);
    EXPECT_EQ(node->put_text(value.Get()), S_OK);
    return node;
}

LoadError LastError(IXMLDocument* document)
{
    ComPtr<IXMLError> error;
    EXPECT_EQ(QueryTo(document, error), S_OK);
    XML_ERROR info;
    // Filled with a pattern so that a number GetErrorInfo leaves unset does not pass for a zero.
    std::memset(&info, 0xCC, sizeof info);
    LoadError result{};
    result.status = error->GetErrorInfo(&info);
    result.line = info._nLine;
    result.column = info._ich;
    result.reason = FromBstr(info._pszFound);
    // The strings belong to the caller; the reason has been copied by now, and SysFreeString
    // accepts null.
    SysFreeString(info._pchBuf);
    SysFreeString(info._pszFound);
    SysFreeString(info._pszExpected);
    return result;
}

std::string Narrow(std::u16string_view text)
{
    std::string out;
    for (char16_t ch : text) out += ch < 0x80 ? static_cast<char>(ch) : '?';
    return out;
}

std::string SavedDeclaration() { return "<?xml version=\"1.0\" encoding=\"" + SavedEncodingName() + "\"?>\r\n"; }

std::string AsSaved(std::string_view windows1252)
{
    // Empty text returns here too, because MultiByteToWideChar treats a length of zero as an
    // error.
    if (!IsUtf8CodePage() || windows1252.empty()) return std::string(windows1252);
    const int length = static_cast<int>(windows1252.size());
    std::u16string wide(windows1252.size(), u'\0');
    auto* units = reinterpret_cast<WCHAR*>(wide.data());
    // Windows-1252 gives one UTF-16 unit per byte, so the buffer is exactly as long as the input
    // and the result must equal that length.
    EXPECT_EQ(MultiByteToWideChar(kWindows1252, 0, windows1252.data(), length, units, length), length);
    std::u16string text;
    for (size_t i = 0; i < wide.size(); ++i) {
        const size_t end = wide.find(u';', i);
        if (wide.compare(i, 2, u"&#") == 0 && end != std::u16string::npos) {
            const std::string digits = Narrow(std::u16string_view(wide).substr(i + 2, end - i - 2));
            const unsigned long code = std::strtoul(digits.c_str(), nullptr, 10);
            // Takes "&#937;mega": end is 5, the digits are 937, one unit U+03A9 is added, and i
            // jumps to the semicolon so the loop goes on at m. "&#13;" is below 0x80 and stays a
            // reference; codes from 0x10000 up do not fit one unit and stay too.
            if (code >= 0x80 && code < 0x10000) {
                text += static_cast<char16_t>(code);
                i = end;
                continue;
            }
        }
        text += wide[i];
    }
    const int size = static_cast<int>(text.size());
    const auto* from = reinterpret_cast<const WCHAR*>(text.data());
    // The first call only measures the UTF-8 length; the second fills a string of that size.
    std::string utf8(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, from, size, nullptr, 0, nullptr, nullptr)),
                     '\0');
    WideCharToMultiByte(CP_UTF8, 0, from, size, utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr);
    return utf8;
}

}  // namespace qiv::test::xml
