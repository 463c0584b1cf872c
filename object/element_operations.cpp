// Direct element work for clients: add a named element with a text, find a
// named child, read an element's text. Elements cross the interface as the
// document component's own objects.
#include "object/document_nodes.h"
#include "object/property_store.h"
#include "platform/working_string.h"

namespace qiv {

HRESULT PropertyStore::AddElement(IDispatch* parent, BSTR name, BSTR text, IDispatch** element)
{
    if (element) *element = nullptr;
    RETURN_HR_IF_NULL(E_FAIL, m_document);

    ComPtr<IXMLElement> parentElement;
    RETURN_IF_FAILED(parent ? QueryTo(parent, parentElement) : m_document->get_root(parentElement.Put()));
    // A document without a root has nowhere to put the element.
    RETURN_HR_IF(E_FAIL, !parentElement);

    ComPtr<IXMLElement> newElement;
    RETURN_IF_FAILED(AddNode(m_document, parentElement.Get(), NodeKind::Element, name, kAppend, newElement));
    RETURN_HR_IF(E_FAIL, !newElement);
    ComPtr<IXMLElement> textNode;
    HRESULT status = AddNode(m_document, newElement.Get(), NodeKind::Text, text, kFirstChild, textNode);
    RETURN_IF_FAILED(status);
    RETURN_HR_IF(E_FAIL, !textNode);

    if (element) {
        ComPtr<IDispatch> dispatch;
        status = newElement.As(dispatch);
        RETURN_IF_FAILED(status);
        *element = dispatch.Detach();
    }
    return status;
}

HRESULT PropertyStore::AppendElement(IDispatch* parent, BSTR name, BSTR text)
{
    // Through the method table, as a client would call it.
    return m_object.AddElement(parent, name, text, nullptr);
}

HRESULT PropertyStore::GetElementText(IDispatch* element, BSTR* text)
{
    RETURN_HR_IF_NULL(E_INVALIDARG, text);
    *text = nullptr;
    RETURN_HR_IF_NULL(E_INVALIDARG, element);
    ComPtr<IXMLElement> target;
    RETURN_IF_FAILED(QueryTo(element, target));

    std::string value;
    const HRESULT status = ReadElementText(target.Get(), value);
    RETURN_IF_FAILED(status);
    *text = ToBstr(value).Detach();
    return status;
}

HRESULT PropertyStore::FindElement(IDispatch* parent, BSTR name, IDispatch** element)
{
    ComPtr<IXMLElement> parentElement;
    if (parent) RETURN_IF_FAILED(QueryTo(parent, parentElement));
    if (element) *element = nullptr;

    ComPtr<IXMLElement> found;
    HRESULT status = FindChildElement(parentElement.Get(), ToWorkingString(name), found.Put(), false);
    RETURN_IF_FAILED(status);
    if (found && element) {
        ComPtr<IDispatch> dispatch;
        status = found.As(dispatch);
        *element = dispatch.Detach();
    }
    return status;
}

}  // namespace qiv
