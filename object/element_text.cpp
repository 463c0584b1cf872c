// A value lives in its element's single text child. Only that shape is read
// or written; an element with several children, or with a comment or a
// processing instruction as its only child, is refused untouched.
#include "object/element_text.h"

#include <climits>

#include "object/document_nodes.h"
#include "object/module_state.h"
#include "object/property_store.h"
#include "platform/variant.h"
#include "platform/working_string.h"

namespace qiv {
namespace {

// The element's only child; none, with S_FALSE, when it has another number
// of children. A null collection is left for the caller, who treats it as
// "no children".
HRESULT OnlyChild(IXMLElementCollection* children, ComPtr<IXMLElement>& child)
{
    LONG length = 0;
    RETURN_IF_FAILED(children->get_length(&length));
    if (length != 1) return S_FALSE;

    ComPtr<IDispatch> item;
    RETURN_IF_FAILED(children->item(LongVariant(kFirstChild), g_emptyVariant, item.Put()));
    return QueryTo(item.Get(), child);
}

// The value read by the component in one call, when it can: the answer and
// the text are those of the requests below.
bool ReadThroughComponent(IQivElementValue* values, IXMLElement* element, std::string& text, HRESULT& answer)
{
    if (!values) return false;
    // The string's own room first, which holds most numbers.
    text.resize(text.capacity());
    UINT length = 0;
    HRESULT status = values->ReadSingleText(element, text.data(), static_cast<UINT>(text.size()), &length, &answer);
    if (status == S_FALSE) {
        text.resize(length);
        status = values->ReadSingleText(element, text.data(), length, &length, &answer);
    }
    if (status != S_OK) {
        text.clear();
        return false;
    }
    text.resize(length);
    return true;
}

// The value written by the component in one call, when it can.
bool WriteThroughComponent(IQivElementValue* values, IXMLElement* element, const std::string& text, HRESULT& answer)
{
    if (!values || text.size() > UINT_MAX) return false;
    return values->WriteSingleText(element, text.data(), static_cast<UINT>(text.size()), &answer) == S_OK;
}

}  // namespace

HRESULT FindTextTarget(IXMLElement* element, ComPtr<IXMLElement>& child, TextTarget& target)
{
    child.Reset();
    target = TextTarget::NoChild;
    RETURN_HR_IF_NULL(E_INVALIDARG, element);
    ComPtr<IXMLElementCollection> children;
    HRESULT status = element->get_children(children.Put());
    if (FAILED(status) || !children) return status;

    RETURN_IF_FAILED(OnlyChild(children.Get(), child));
    if (!child) {
        target = TextTarget::OtherChildCount;
        return S_OK;
    }
    LONG type = kTextNode;
    RETURN_IF_FAILED(child->get_type(&type));
    if (type != kTextNode && type != kElementNode) {
        child.Reset();
        target = TextTarget::LoneMarkup;
        return S_OK;
    }
    target = TextTarget::OnlyChild;
    return S_OK;
}

HRESULT PropertyStore::ReadElementText(IXMLElement* element, std::string& text)
{
    text.clear();
    RETURN_HR_IF_NULL(E_INVALIDARG, element);
    HRESULT answer = S_OK;
    if (ReadThroughComponent(Capabilities().elementValue.Get(), element, text, answer)) return answer;

    ComPtr<IXMLElementCollection> children;
    HRESULT status = element->get_children(children.Put());
    if (FAILED(status) || !children) return status;

    ComPtr<IXMLElement> child;
    RETURN_IF_FAILED(OnlyChild(children.Get(), child));
    RETURN_HR_IF(E_FAIL, !child);

    LONG type = 0;
    status = child->get_type(&type);
    if (FAILED(status) || type != kTextNode) return status;

    Bstr value;
    status = child->get_text(value.Put());
    if (FAILED(status) || value.IsNull()) return status;
    text = ToWorkingString(value.Get());
    return status;
}

HRESULT PropertyStore::WriteElementText(IXMLElement* element, const std::string& text)
{
    RETURN_HR_IF_NULL(E_INVALIDARG, element);
    HRESULT answer = S_OK;
    if (WriteThroughComponent(Capabilities().elementValue.Get(), element, text, answer)) return answer;
    const Bstr value = ToBstr(text);

    ComPtr<IXMLElement> child;
    TextTarget target = TextTarget::NoChild;
    RETURN_IF_FAILED(FindTextTarget(element, child, target));
    if (target == TextTarget::OtherChildCount || target == TextTarget::LoneMarkup) return E_FAIL;
    if (target == TextTarget::OnlyChild) return child->put_text(value.Get());

    RETURN_HR_IF_NULL(E_FAIL, m_document);
    ComPtr<IXMLElement> textNode;
    const HRESULT status = AddNode(m_document, element, NodeKind::Text, value.Get(), kFirstChild, textNode);
    // A success without a node would report a text that was never written.
    if (SUCCEEDED(status) && !textNode) return E_FAIL;
    return status;
}

}  // namespace qiv
