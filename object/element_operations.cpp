// Direct element work for clients: add a named element with a text, find a
// named child, read an element's text. Elements cross the interface as the
// document component's own objects.
#include "object/module_state.h"
#include "object/qiv_xml.h"
#include "platform/error_boundary.h"
#include "platform/variant.h"
#include "platform/working_string.h"

namespace {

constexpr LONG kElementNode = 0;
constexpr LONG kTextNode = 1;
constexpr LONG kAppend = -1;
constexpr LONG kFirstChild = 0;
constexpr LONG kReserved = -1;

}  // namespace

HRESULT CQivXml::AddElement(IDispatch* parent, BSTR name, BSTR text, IDispatch** element)
{
    if (element) *element = nullptr;
    return qiv::CallNoThrow([&]() -> HRESULT {
        if (!m_document) return E_FAIL;

        qiv::ComPtr<IXMLElement> parentElement;
        HRESULT status = parent ? qiv::QueryTo(parent, parentElement) : m_document->get_root(parentElement.Put());
        if (FAILED(status)) return status;
        // A document without a root has nowhere to put the element.
        if (!parentElement) return E_FAIL;

        qiv::ComPtr<IXMLElement> newElement;
        status = m_document->createElement(qiv::LongVariant(kElementNode), g_emptyVariant, newElement.Put());
        if (FAILED(status)) return status;
        if (!newElement) return E_FAIL;
        // Named before it is attached: a name the component refuses leaves
        // the document as it was.
        status = newElement->put_tagName(name);
        if (FAILED(status)) return status;
        status = parentElement->addChild(newElement.Get(), kAppend, kReserved);
        if (FAILED(status)) return status;

        qiv::ComPtr<IXMLElement> textNode;
        status = m_document->createElement(qiv::LongVariant(kTextNode), g_emptyVariant, textNode.Put());
        if (FAILED(status)) return status;
        if (!textNode) return E_FAIL;
        status = textNode->put_text(text);
        if (FAILED(status)) return status;
        status = newElement->addChild(textNode.Get(), kFirstChild, kReserved);
        if (FAILED(status)) return status;

        if (element) {
            qiv::ComPtr<IDispatch> dispatch;
            status = newElement.As(dispatch);
            if (FAILED(status)) return status;
            *element = dispatch.Detach();
        }
        return status;
    });
}

HRESULT CQivXml::AppendElement(IDispatch* parent, BSTR name, BSTR text)
{
    // Through the method table, as a client would call it.
    return static_cast<IQivXml2*>(this)->AddElement(parent, name, text, nullptr);
}

HRESULT CQivXml::GetElementText(IDispatch* element, BSTR* text)
{
    if (!text) return E_INVALIDARG;
    *text = nullptr;
    if (!element) return E_INVALIDARG;
    return qiv::CallNoThrow([&]() -> HRESULT {
        qiv::ComPtr<IXMLElement> target;
        HRESULT status = qiv::QueryTo(element, target);
        if (FAILED(status)) return status;

        std::string value;
        status = ReadElementText(target.Get(), value);
        if (FAILED(status)) return status;
        *text = qiv::ToBstr(value).Detach();
        return status;
    });
}

HRESULT CQivXml::FindElement(IDispatch* parent, BSTR name, IDispatch** element)
{
    return qiv::CallNoThrow([&]() -> HRESULT {
        // Every exception here, memory exhaustion included, is answered as
        // E_UNEXPECTED; the owners release what was obtained.
        try {
            qiv::ComPtr<IXMLElement> parentElement;
            if (parent) {
                HRESULT status = qiv::QueryTo(parent, parentElement);
                if (FAILED(status)) return status;
            }
            if (element) *element = nullptr;

            qiv::ComPtr<IXMLElement> found;
            HRESULT status = FindChildElement(parentElement.Get(), qiv::ToWorkingString(name), found.Put(), false);
            if (FAILED(status)) return status;
            if (found && element) {
                qiv::ComPtr<IDispatch> dispatch;
                status = found.As(dispatch);
                *element = dispatch.Detach();
            }
            return status;
        } catch (...) {
            return E_UNEXPECTED;
        }
    });
}
