// Views of the document for the path, element text and scalar tests: a
// compact outline of a tree, the name chain of an element, and small
// helpers to build and inspect elements directly through the component.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core_object_fixture.h"
#include "object/module_state.h"
#include "object/qiv_xml.h"
#include "platform/variant.h"
#include "platform/working_string.h"

namespace qiv::test {

inline CQivXml* Inner(IQivXml2* object) { return static_cast<CQivXml*>(object); }

inline ComPtr<IXMLDocument> DocumentOf(IQivXml2* object)
{
    ComPtr<IUnknown> unknown;
    ComPtr<IXMLDocument> document;
    if (SUCCEEDED(object->GetDocument(unknown.Put()))) unknown.As(document);
    return document;
}

inline ComPtr<IXMLElement> RootOf(IQivXml2* object)
{
    ComPtr<IXMLElement> root;
    if (ComPtr<IXMLDocument> document = DocumentOf(object)) document->get_root(root.Put());
    return root;
}

inline ComPtr<IXMLElement> ChildAt(IXMLElement* parent, LONG index)
{
    ComPtr<IXMLElementCollection> children;
    ComPtr<IDispatch> item;
    ComPtr<IXMLElement> child;
    if (SUCCEEDED(parent->get_children(children.Put())) && children &&
        SUCCEEDED(children->item(LongVariant(index), g_emptyVariant, item.Put())) && item) {
        item.As(child);
    }
    return child;
}

inline LONG ChildCount(IXMLElement* element)
{
    ComPtr<IXMLElementCollection> children;
    LONG length = 0;
    if (SUCCEEDED(element->get_children(children.Put())) && children) children->get_length(&length);
    return length;
}

// Elements as Name(child child ...), text nodes as 'text', other nodes as
// #type. Attributes are not shown.
inline std::string Outline(IXMLElement* element)
{
    if (!element) return "<null>";
    LONG type = -1;
    element->get_type(&type);
    if (type == XMLELEMTYPE_TEXT) {
        Bstr text;
        element->get_text(text.Put());
        return "'" + ToWorkingString(text.Get()) + "'";
    }
    if (type != XMLELEMTYPE_ELEMENT) return "#" + std::to_string(type);
    Bstr tag;
    element->get_tagName(tag.Put());
    std::string outline = ToWorkingString(tag.Get());
    const LONG count = ChildCount(element);
    if (count > 0) {
        outline += "(";
        for (LONG i = 0; i < count; ++i) {
            if (i > 0) outline += " ";
            outline += Outline(ChildAt(element, i).Get());
        }
        outline += ")";
    }
    return outline;
}

inline std::string OutlineOf(IQivXml2* object) { return Outline(RootOf(object).Get()); }

// The tag names from the root down to the element, joined by "/".
inline std::string Address(IXMLElement* element)
{
    std::string address;
    ComPtr<IXMLElement> current(element);
    while (current) {
        Bstr tag;
        if (FAILED(current->get_tagName(tag.Put())) || tag.IsNull()) break;
        address = address.empty() ? ToWorkingString(tag.Get()) : ToWorkingString(tag.Get()) + "/" + address;
        ComPtr<IXMLElement> parent;
        if (FAILED(current->get_parent(parent.Put()))) break;
        current = std::move(parent);
    }
    return address;
}

inline HRESULT Load(IQivXml2* object, const std::string& xml) { return object->LoadXml(MakeBstr(xml).Get()); }

// A new element appended under parent, named through the component, so
// that names outside the ANSI code page can be made.
inline ComPtr<IXMLElement> AppendNamed(IQivXml2* object, IXMLElement* parent, const std::u16string& name)
{
    ComPtr<IXMLElement> element;
    ComPtr<IXMLDocument> document = DocumentOf(object);
    if (!document || FAILED(document->createElement(LongVariant(XMLELEMTYPE_ELEMENT), g_emptyVariant, element.Put()))) {
        ADD_FAILURE() << "createElement failed";
        return {};
    }
    EXPECT_EQ(element->put_tagName(MakeBstr(name).Get()), S_OK);
    EXPECT_EQ(parent->addChild(element.Get(), -1, -1), S_OK);
    return element;
}

// The attribute's value as a working string, or "<absent>".
inline std::string AttributeOf(IXMLElement* element, const char* name)
{
    Variant value;
    if (element->getAttribute(MakeBstr(std::string(name)).Get(), value.Put()) != S_OK) return "<absent>";
    if (value.Type() != VT_BSTR) return "<not a string>";
    return ToWorkingString(value->bstrVal);
}

inline ComPtr<IXMLElement> Resolve(IQivXml2* object, const std::string& path)
{
    ComPtr<IXMLElement> element;
    EXPECT_TRUE(SUCCEEDED(Inner(object)->ResolvePath(path, element.Put(), false))) << path;
    EXPECT_TRUE(element) << path;
    return element;
}

}  // namespace qiv::test
