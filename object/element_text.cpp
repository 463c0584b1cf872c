// A value lives in its element's single text child. Only that shape is read
// or written; an element with several children, or with a comment or a
// processing instruction as its only child, is refused untouched.
#include "object/element_text.h"

#include "object/module_state.h"
#include "object/qiv_xml.h"
#include "platform/variant.h"
#include "platform/working_string.h"

namespace {

constexpr LONG kElementNode = 0;
constexpr LONG kTextNode = 1;
constexpr LONG kFirstChild = 0;
constexpr LONG kReserved = -1;

// The element's only child; none, with S_FALSE, when it has another number
// of children. A null collection is left for the caller, who treats it as
// "no children".
HRESULT OnlyChild(IXMLElementCollection* children, qiv::ComPtr<IXMLElement>& child)
{
    LONG length = 0;
    HRESULT status = children->get_length(&length);
    if (FAILED(status)) return status;
    if (length != 1) return S_FALSE;

    qiv::ComPtr<IDispatch> item;
    status = children->item(qiv::LongVariant(kFirstChild), g_emptyVariant, item.Put());
    if (FAILED(status)) return status;
    return qiv::QueryTo(item.Get(), child);
}

}  // namespace

namespace qiv {

HRESULT FindTextTarget(IXMLElement* element, ComPtr<IXMLElement>& child, TextTarget& target)
{
    child.Reset();
    target = TextTarget::NoChild;
    if (!element) return E_INVALIDARG;
    ComPtr<IXMLElementCollection> children;
    HRESULT status = element->get_children(children.Put());
    if (FAILED(status) || !children) return status;

    status = OnlyChild(children.Get(), child);
    if (FAILED(status)) return status;
    if (!child) {
        target = TextTarget::OtherChildCount;
        return S_OK;
    }
    LONG type = kTextNode;
    status = child->get_type(&type);
    if (FAILED(status)) return status;
    if (type != kTextNode && type != kElementNode) {
        child.Reset();
        target = TextTarget::LoneMarkup;
        return S_OK;
    }
    target = TextTarget::OnlyChild;
    return S_OK;
}

}  // namespace qiv

HRESULT CQivXml::ReadElementText(IXMLElement* element, std::string& text)
{
    text.clear();
    if (!element) return E_INVALIDARG;

    qiv::ComPtr<IXMLElementCollection> children;
    HRESULT status = element->get_children(children.Put());
    if (FAILED(status) || !children) return status;

    qiv::ComPtr<IXMLElement> child;
    status = OnlyChild(children.Get(), child);
    if (FAILED(status)) return status;
    if (!child) return E_FAIL;

    LONG type = 0;
    status = child->get_type(&type);
    if (FAILED(status) || type != kTextNode) return status;

    qiv::Bstr value;
    status = child->get_text(value.Put());
    if (FAILED(status) || value.IsNull()) return status;
    text = qiv::ToWorkingString(value.Get());
    return status;
}

HRESULT CQivXml::WriteElementText(IXMLElement* element, const std::string& text)
{
    if (!element) return E_INVALIDARG;
    const qiv::Bstr value = qiv::ToBstr(text);

    qiv::ComPtr<IXMLElement> child;
    qiv::TextTarget target = qiv::TextTarget::NoChild;
    HRESULT status = qiv::FindTextTarget(element, child, target);
    if (FAILED(status)) return status;
    if (target == qiv::TextTarget::OtherChildCount || target == qiv::TextTarget::LoneMarkup) return E_FAIL;
    if (target == qiv::TextTarget::OnlyChild) return child->put_text(value.Get());

    if (!m_document) return E_FAIL;
    qiv::ComPtr<IXMLElement> textNode;
    status = m_document->createElement(qiv::LongVariant(kTextNode), g_emptyVariant, textNode.Put());
    if (FAILED(status)) return status;
    // A success without a node would report a text that was never written.
    if (!textNode) return E_FAIL;
    // Set while the node is still outside the tree.
    status = textNode->put_text(value.Get());
    if (FAILED(status)) return status;
    return element->addChild(textNode.Get(), kFirstChild, kReserved);
}
