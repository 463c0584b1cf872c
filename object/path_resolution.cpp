// Property paths: "A.B" names child B of child A of the root; "L[2]" names
// the item element VALUE2 of L. Every lookup starts again at the root and
// scans children in document order; nothing is cached.
#include <climits>
#include <string>
#include <string_view>

#include "object/child_scan.h"
#include "object/document_nodes.h"
#include "object/item_name.h"
#include "object/property_store.h"
#include "platform/variant.h"
#include "platform/working_string.h"

namespace qiv {
namespace {

// The new element made, named and attached by the component in one call,
// when it can: the answer and the element are those of AddNode.
bool AppendThroughComponent(IQivElementValue* values, IXMLElement* parent, std::string_view name,
                            ComPtr<IXMLElement>& made, HRESULT& answer)
{
    if (!values || name.size() > UINT_MAX) return false;
    const HRESULT status =
        values->AppendNamedElement(parent, name.data(), static_cast<UINT>(name.size()), made.Put(), &answer);
    if (status == S_OK) return true;
    made.Reset();
    return false;
}

}  // namespace

const DocumentCapabilities& PropertyStore::Capabilities() noexcept
{
    if (!m_capabilities) {
        m_ownCapabilities = DocumentCapabilities::Of(m_document);
        m_capabilities = &m_ownCapabilities;
    }
    return *m_capabilities;
}

HRESULT PropertyStore::FindChildElement(IXMLElement* parent, std::string_view name, IXMLElement** element, bool create)
{
    RETURN_HR_IF_NULL(E_INVALIDARG, element);
    *element = nullptr;

    // A parent given is the caller's to keep alive; only the root is held here.
    ComPtr<IXMLElement> root;
    HRESULT status = S_OK;
    if (!parent) {
        RETURN_HR_IF_NULL(E_FAIL, m_document);
        status = m_document->get_root(root.Put());
        RETURN_IF_FAILED(status);
        parent = root.Get();
    }
    if (!parent) return status;
    if (name.empty()) {
        parent->AddRef();
        *element = parent;
        return status;
    }

    ComPtr<IXMLElement> found;
    ChildScan scan;
    if (!LookUpChildElement(Capabilities().childLookup.Get(), parent, name, found, scan.status)) {
        scan = ScanForChildElement(parent, name, found);
    }
    if (found) {
        *element = found.Detach();
        return scan.status;
    }
    // A search that finds nothing answers its last request.
    if (scan.ended || !create) return scan.status;

    RETURN_HR_IF_NULL(E_FAIL, m_document);
    ComPtr<IXMLElement> newElement;
    if (AppendThroughComponent(Capabilities().elementValue.Get(), parent, name, newElement, status)) {
        *element = newElement.Detach();
        return status;
    }
    const Bstr tagName = ToBstr(name);
    status = AddNode(m_document, parent, NodeKind::Element, tagName.Get(), kAppend, newElement);
    // Handed back also when attaching it failed.
    *element = newElement.Detach();
    return status;
}

HRESULT PropertyStore::ResolvePath(std::string_view path, IXMLElement** element, bool create)
{
    RETURN_HR_IF_NULL(E_POINTER, element);
    *element = nullptr;

    // No current element yet: the first lookup starts at the root.
    ComPtr<IXMLElement> current;
    HRESULT status = S_OK;
    size_t rest = 0;
    // The first "." and the first "[" of the remaining text, each searched
    // again only once the walk has passed it: searching the whole rest at
    // every step made the walk's time grow with the square of the path's
    // length (a path of ten million dots took minutes).
    size_t dot = path.find('.');
    size_t open = path.find('[');
    for (;;) {
        if (dot != std::string_view::npos && dot < rest) dot = path.find('.', rest);
        if (open != std::string_view::npos && open < rest) open = path.find('[', rest);
        if (dot == std::string_view::npos && open == std::string_view::npos) break;

        const size_t stepEnd = dot < open ? dot : open;
        ComPtr<IXMLElement> next;
        status = FindChildElement(current.Get(), path.substr(rest, stepEnd - rest), next.Put(), create);
        // A step made but not attached (its addChild failed) hands back its
        // element with the failure: walking on below it would write into a
        // detached branch and answer the success of the last step.
        if (!next || FAILED(status)) return status;
        current = std::move(next);

        if (dot < open) {
            rest = dot + 1;
            continue;
        }

        // The closing bracket is the first "]" of the remaining text; one that
        // is missing or stands before the "[" leaves the index text empty,
        // which the conversion refuses.
        const size_t close = path.find(']', rest);
        const bool closed = close != std::string_view::npos && close > open;
        const std::string_view indexText = closed ? path.substr(open + 1, close - open - 1) : std::string_view();
        Variant index = Variant::FromBstr(ToBstr(indexText).Detach());
        RETURN_IF_FAILED(VariantChangeType(index.Get(), index.Get(), 0, VT_I4));

        // Item elements are made by the array operations, never here.
        if (!LookUpItemElement(Capabilities().childLookup.Get(), current.Get(), index->lVal, next, status)) {
            status = FindChildElement(current.Get(), ItemName(index->lVal), next.Put(), false);
        }
        if (!next) return status;
        current = std::move(next);
        // Unclosed brackets never get here while the runtime refuses empty
        // text; should one accept it, the walk still ends.
        rest = closed ? close + 1 : path.size();
    }

    if (rest < path.size()) {
        return FindChildElement(current.Get(), path.substr(rest), element, create);
    }
    *element = current.Detach();
    return status;
}

HRESULT PropertyStore::CreateItem(BSTR path)
{
    ComPtr<IXMLElement> element;
    return ResolvePath(ToWorkingString(path), element.Put(), true);
}

}  // namespace qiv
