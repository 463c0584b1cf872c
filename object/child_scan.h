// The one scan of an element's children that every lookup by name makes:
// FindChildElement for one name, ItemIndex for a whole run of item names.
// It makes the lookup's requests in document order and hands each child
// that tells its tag name to a visitor, and it answers what the lookup
// answers when nothing matches.
//
// A single lookup asks the document component first: one that offers the
// child lookup (platform/child_lookup.h) answers from its own tree what the
// scan would answer, in time that does not grow with the siblings; where it
// has none or cannot tell, the scan decides.
#pragma once

#include <string>
#include <string_view>

#include "object/module_state.h"
#include "platform/bstr.h"
#include "platform/child_lookup.h"
#include "platform/com_ptr.h"
#include "platform/platform.h"
#include "platform/variant.h"

namespace qiv {

struct ChildScan {
    // The last request's answer: the failure that ended the scan, or else
    // the status of the last request made.
    HRESULT status = S_OK;
    // A request failed in a way that ends every lookup reaching it: the
    // children, their count or a child could not be had, or memory ran out.
    bool ended = false;
    // A child was passed over because its interface or its tag name could
    // not be had.
    bool passedOver = false;
};

// visit(child, tag, tagStatus) sees each child whose tag name could be
// had, with that request's status, and answers true to stop the scan there
// (it may take the child). A child whose interface or tag name cannot be
// had is passed over, unless memory ran out: passing over then could make
// a lookup miss an element that is there (and append a twin of it).
template <class Visit>
ChildScan ScanChildren(IXMLElement* parent, Visit&& visit)
{
    ChildScan scan;
    // Ends the scan with the failed request's status.
    const auto end = [&scan]() {
        scan.ended = true;
        return scan;
    };
    ComPtr<IXMLElementCollection> children;
    scan.status = parent->get_children(children.Put());
    if (FAILED(scan.status)) return end();
    LONG length = 0;
    if (children) {
        scan.status = children->get_length(&length);
        if (FAILED(scan.status)) return end();
    }
    for (LONG index = 0; index < length; ++index) {
        ComPtr<IDispatch> item;
        scan.status = children->item(LongVariant(index), g_emptyVariant, item.Put());
        if (FAILED(scan.status)) return end();
        if (!item) continue;

        ComPtr<IXMLElement> child;
        scan.status = item.As(child);
        if (FAILED(scan.status)) {
            if (scan.status == E_OUTOFMEMORY) return end();
            scan.passedOver = true;
            continue;
        }
        if (!child) continue;
        Bstr tag;
        scan.status = child->get_tagName(tag.Put());
        if (FAILED(scan.status)) {
            if (scan.status == E_OUTOFMEMORY) return end();
            scan.passedOver = true;
            continue;
        }
        if (tag.IsNull()) continue;
        if (visit(child, tag.Get(), scan.status)) return scan;
    }
    return scan;
}

// Whether the tag, taken as the working string it converts to, equals the
// wanted name without regard to ASCII case; an empty tag matches nothing
// (the wanted name is never empty). May throw std::bad_alloc.
bool TagMatches(BSTR tag, std::string_view wanted);

// The scan for the first child of parent whose tag matches name: found and
// the scan's answer.
ChildScan ScanForChildElement(IXMLElement* parent, std::string_view name, ComPtr<IXMLElement>& found);

// The same lookup answered by the document's component, when document
// offers the child lookup and can tell: then true, with what the scan would
// give (found, and the scan's status; such a scan never ends early or
// passes a child over). False when the caller must scan. The number form
// looks up the item element ItemName(number).
bool LookUpChildElement(IXMLDocument* document, IXMLElement* parent, std::string_view name, ComPtr<IXMLElement>& found,
                        HRESULT& status);
bool LookUpItemElement(IXMLDocument* document, IXMLElement* parent, LONG number, ComPtr<IXMLElement>& found,
                       HRESULT& status);

// The document's child lookup, or null when its component has none; the
// forms below take it, for callers that make many lookups in a row.
ComPtr<IQivChildLookup> ChildLookupOf(IXMLDocument* document) noexcept;
bool LookUpChildElement(IQivChildLookup* lookup, IXMLElement* parent, std::string_view name, ComPtr<IXMLElement>& found,
                        HRESULT& status);
bool LookUpItemElement(IQivChildLookup* lookup, IXMLElement* parent, LONG number, ComPtr<IXMLElement>& found,
                       HRESULT& status);

}  // namespace qiv
