/*
 * Finds and classifies elements in the object's XML document without changing it. TakeDocument
 * gets the document from the object; FindPath then walks from its root, one name or index at a
 * time, using FindChild for each step, and ShapeOf tells what form an element has. An element that
 * does not exist is no error: the call returns S_OK and leaves the output empty, so callers must
 * test both the status and the reference. The path helpers at the end work on text alone.
 */
#include "host/document_tree.h"

#include <charconv>

#include "host/late_binding.h"
#include "host/text_output.h"
#include "platform/ascii_case.h"
#include "platform/bstr.h"
#include "platform/variant.h"

namespace qivhost {
namespace {

const char16_t kCountAttribute[] = u"COUNT";
const char16_t kEncodedAttribute[] = u"ENCODED";
const char16_t kEncodedMark[] = u"YES";
const char16_t kItemPrefix[] = u"VALUE";

// Takes the length separately, so neither string has to end at a null character. "Points" matches
// "POINTS", but letters outside ASCII must be identical.
bool SameName(const std::u16string& a, const OLECHAR* b, size_t length)
{
    if (a.size() != length) return false;
    for (size_t i = 0; i < length; ++i)
        if (qiv::FoldAsciiCase(a[i]) != qiv::FoldAsciiCase(static_cast<char16_t>(b[i]))) return false;
    return true;
}

HRESULT ChildAt(IXMLElementCollection* children, LONG index, ElementRef& child)
{
    qiv::ComPtr<IDispatch> item;
    HRESULT status = children->item(qiv::LongVariant(index), qiv::EmptyVariant(), item.Put());
    // A call that succeeds without an item is turned into E_FAIL, so callers can use child without
    // a test whenever the status is a success.
    if (FAILED(status) || !item) return FAILED(status) ? status : E_FAIL;
    return qiv::QueryTo(item.Get(), child);
}

// The attribute's text, or false when the element has none.
bool AttributeText(IXMLElement* element, const std::u16string& name, std::u16string& text)
{
    qiv::Bstr attribute = BstrOf(name);
    qiv::Variant value;
    // Compared with S_OK and not tested with SUCCEEDED, because a missing attribute is answered
    // with S_FALSE, which is a success code.
    if (attribute.IsNull() || element->getAttribute(attribute.Get(), value.Put()) != S_OK) return false;
    // An attribute whose value is no string still counts as present, but text then stays as the
    // caller passed it. ShapeOf needs only the presence for COUNT.
    if (value->vt != VT_BSTR || !value->bstrVal) return value->vt != VT_EMPTY && value->vt != VT_NULL;
    text.assign(reinterpret_cast<const char16_t*>(value->bstrVal), SysStringLen(value->bstrVal));
    return true;
}

// The index text of "[...]" as the object converts it: through the
// runtime's conversion of a string to a 32-bit integer.
HRESULT IndexOf(const std::u16string& text, LONG& index)
{
    qiv::Variant value = qiv::Variant::FromBstr(BstrOf(text).Detach());
    // A null string means the copy could not be allocated.
    if (!value->bstrVal) return E_OUTOFMEMORY;
    // Converts in place. Leading zeros do not matter, so "02" gives 2, and text that is no number,
    // the empty string included, makes the conversion fail.
    HRESULT status = VariantChangeType(value.Get(), value.Get(), 0, VT_I4);
    if (FAILED(status)) return status;
    index = value->lVal;
    return S_OK;
}

// Index 2 gives "VALUE2". Digits are ASCII, so widening them one by one is enough.
std::u16string ItemName(LONG index)
{
    const std::string digits = std::to_string(index);
    return kItemPrefix + std::u16string(digits.begin(), digits.end());
}

}  // namespace

HRESULT TakeDocument(IDispatch* object, qiv::ComPtr<IXMLDocument>& document)
{
    qiv::Variant unknown;
    HRESULT status = InvokeByName(object, "GetDocument", CallArguments(), &unknown);
    if (FAILED(status)) return status;
    // The type is checked before punkVal is used, as that field has a meaning only for some
    // variant types.
    if (unknown->vt != VT_UNKNOWN || !unknown->punkVal) return E_FAIL;
    return qiv::QueryTo(unknown->punkVal, document);
}

std::string TagName(IXMLElement* element)
{
    qiv::Bstr name;
    if (FAILED(element->get_tagName(name.Put())) || name.IsNull()) return std::string();
    return Utf8Of(name.Get());
}

HRESULT FindChild(IXMLElement* parent, const std::u16string& name, ElementRef& child)
{
    child.Reset();
    // An empty name means the parent itself. FindPath depends on this for the "." that follows a
    // "]", where no name stands between the two.
    if (name.empty()) {
        child = ElementRef(parent);
        return S_OK;
    }
    qiv::ComPtr<IXMLElementCollection> children;
    HRESULT status = parent->get_children(children.Put());
    // An element without a collection of children returns the success status, with child left
    // empty.
    if (FAILED(status) || !children) return status;
    LONG length = 0;
    RETURN_IF_FAILED(children->get_length(&length));
    for (LONG i = 0; i < length; ++i) {
        ElementRef candidate;
        RETURN_IF_FAILED(ChildAt(children.Get(), i, candidate));
        qiv::Bstr tag;
        // Nodes such as text have no tag name and are passed over.
        if (FAILED(candidate->get_tagName(tag.Put())) || tag.Length() == 0) continue;
        if (SameName(name, tag.Get(), tag.Length())) {
            child = std::move(candidate);
            return S_OK;
        }
    }
    return S_OK;
}

// Cuts the path at its first "." or "[" until neither is left. "A.Points[2].X" first finds A,
// leaving "Points[2].X"; then Points and its child VALUE2, leaving ".X"; the empty name before the
// dot stays on that item, and X is looked up after the loop. A step that finds nothing ends the
// walk with S_OK and an empty element.
HRESULT FindPath(IXMLDocument* document, const std::u16string& path, ElementRef& element)
{
    element.Reset();
    ElementRef current;
    RETURN_IF_FAILED(document->get_root(current.Put()));
    if (!current || path.empty()) return S_OK;
    std::u16string remaining = path;
    while (true) {
        const size_t dot = remaining.find(u'.');
        const size_t open = remaining.find(u'[');
        if (dot == std::u16string::npos && open == std::u16string::npos) break;
        ElementRef next;
        // True when the next separator is a dot; otherwise a bracket comes first and an index
        // follows the name.
        if (open == std::u16string::npos || (dot != std::u16string::npos && dot < open)) {
            RETURN_IF_FAILED(FindChild(current.Get(), remaining.substr(0, dot), next));
            if (!next) return S_OK;
            remaining.erase(0, dot + 1);
        } else {
            RETURN_IF_FAILED(FindChild(current.Get(), remaining.substr(0, open), next));
            // The name is looked up before the index is converted, so a bad index below a name
            // that does not exist gives no element rather than a failure.
            if (!next) return S_OK;
            const size_t close = remaining.find(u']');
            LONG index = 0;
            // A "]" before the "[" leaves no index text, as does a missing one.
            const std::u16string indexText = close == std::u16string::npos || close < open
                                                 ? std::u16string()
                                                 : remaining.substr(open + 1, close - open - 1);
            RETURN_IF_FAILED(IndexOf(indexText, index));
            ElementRef item;
            RETURN_IF_FAILED(FindChild(next.Get(), ItemName(index), item));
            if (!item) return S_OK;
            next = std::move(item);
            // close is a valid position here, because a missing or misplaced "]" gave an empty
            // index text and the conversion above has already failed.
            remaining.erase(0, close + 1);
        }
        current = std::move(next);
    }
    // Empty when the path ended in "]", as in "Points[2]"; the item reached is then the result.
    if (!remaining.empty()) return FindChild(current.Get(), remaining, element);
    element = std::move(current);
    return S_OK;
}

HRESULT ShapeOf(IXMLElement* element, bool directlyBelowRoot, ElementShape& shape)
{
    shape = ElementShape();
    qiv::ComPtr<IXMLElementCollection> children;
    RETURN_IF_FAILED(element->get_children(children.Put()));
    LONG length = 0;
    if (children) RETURN_IF_FAILED(children->get_length(&length));
    for (LONG i = 0; i < length; ++i) {
        ElementRef child;
        RETURN_IF_FAILED(ChildAt(children.Get(), i, child));
        LONG type = XMLELEMTYPE_OTHER;
        // Text and comment nodes are left out, so an element that holds only text ends up with no
        // children here.
        if (SUCCEEDED(child->get_type(&type)) && type == XMLELEMTYPE_ELEMENT)
            shape.children.push_back(std::move(child));
    }
    std::u16string text;
    // The order of the tests decides. COUNT comes first, so an array without items is still an
    // Array, and it is looked at only directly below the root. Child elements come before ENCODED,
    // so a marked element that holds elements is not Encoded. The mark must be exactly "YES";
    // "yes" leaves the element Plain.
    if (directlyBelowRoot && AttributeText(element, kCountAttribute, text)) shape.form = ElementForm::Array;
    else if (!shape.children.empty()) shape.form = ElementForm::Elements;
    else if (AttributeText(element, kEncodedAttribute, text) && text == kEncodedMark) shape.form = ElementForm::Encoded;
    else shape.form = ElementForm::Plain;
    return S_OK;
}

bool IsRootName(const std::string& path) { return !path.empty() && path.find_first_of(".[") == std::string::npos; }

// For "Points[2]" open is 6 and the size is 9, so one character is taken as digits. "A.Points[2]"
// is refused for the dot in its name, "Points[]" for its missing digits, and "Points[2][3]"
// because "2][3" is not all digits. arrayName may already be changed when the result is false, so
// use it only after true.
bool SplitItemPath(const std::string& path, std::string& arrayName, LONG& index)
{
    const size_t open = path.find('[');
    if (open == std::string::npos || path.empty() || path.back() != ']') return false;
    arrayName = path.substr(0, open);
    const std::string digits = path.substr(open + 1, path.size() - open - 2);
    if (!IsRootName(arrayName) || digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // Digits alone can still be too large for a LONG; from_chars then reports an error and the
    // path is refused.
    auto result = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    return result.ec == std::errc() && result.ptr == digits.data() + digits.size();
}

}  // namespace qivhost
