// IQivElementValue: the requests that reading or writing an element's value
// makes through IXMLElement (its children, the only child, its type, its
// text, a new text node), answered from the tree in one call. Every fault
// point that those requests pass stays on the way, in their order: the
// children's collection, the text's automation string, the new node.
#include <climits>
#include <cstdint>
#include <new>
#include <vector>

#include "xml/child_index.h"
#include "xml/document.h"
#include "xml/element_value.h"
#include "xml/xml_platform.h"

#if STANDIN_XML_CONVERTS_NUMBERS
#include "automation/text_to_variant.h"
#endif

namespace standin::xml {
namespace {

constexpr OLECHAR kFirstNonAscii = 0x80;
// addChild's position for a value's new text node, and for a new element.
constexpr LONG kFirstChild = 0;
constexpr LONG kAppend = -1;
// Texts up to this long are widened on the stack.
constexpr size_t kShortText = 64;

// A text or a name in plain ASCII without NUL, widened: the units that the
// automation string converted from it would hold in every code page.
class WideAscii {
public:
    // False when a byte is not plain ASCII or is NUL. Throws std::bad_alloc.
    bool Assign(const char* text, UINT length)
    {
        OLECHAR* units = m_short;
        if (length > kShortText) {
            m_long.resize(length);
            units = m_long.data();
        }
        for (UINT i = 0; i < length; ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if (byte == 0 || byte >= kFirstNonAscii) return false;
            units[i] = static_cast<OLECHAR>(byte);
        }
        m_view = XmlStringView(units, length);
        return true;
    }
    XmlStringView View() const noexcept { return m_view; }

private:
    OLECHAR m_short[kShortText];
    XmlString m_long;
    XmlStringView m_view;
};

bool IsPlainAsciiText(XmlStringView text) noexcept
{
    for (OLECHAR unit : text) {
        if (unit == 0 || unit >= kFirstNonAscii) return false;
    }
    return true;
}

// The number that an item tag names: "value" in any case and the plain
// decimal of a LONG (no leading zero, no "-0"), as the item names are spelt.
bool ItemNumber(XmlStringView tag, LONG& number) noexcept
{
    static constexpr char kPrefix[] = "value";
    constexpr size_t kPrefixLength = sizeof(kPrefix) - 1;
    constexpr size_t kMostDigits = 10;
    if (tag.size() <= kPrefixLength) return false;
    for (size_t i = 0; i < kPrefixLength; ++i) {
        const OLECHAR unit = tag[i];
        const OLECHAR folded = unit >= 'A' && unit <= 'Z' ? unit + ('a' - 'A') : unit;
        if (folded != static_cast<OLECHAR>(kPrefix[i])) return false;
    }
    size_t at = kPrefixLength;
    const bool negative = tag[at] == '-';
    if (negative) ++at;
    const size_t digits = tag.size() - at;
    if (digits == 0 || digits > kMostDigits) return false;
    if (tag[at] == '0' && (digits > 1 || negative)) return false;
    int64_t magnitude = 0;
    for (; at < tag.size(); ++at) {
        if (tag[at] < '0' || tag[at] > '9') return false;
        magnitude = magnitude * 10 + (tag[at] - '0');
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) return false;
    number = static_cast<LONG>(value);
    return true;
}

// Where in the run of count items from first the item that a tag names
// stands; false for a tag that names no item of the run.
bool RunPosition(XmlStringView tag, LONG first, size_t count, size_t& position) noexcept
{
    LONG number = 0;
    if (!ItemNumber(tag, number)) return false;
    const int64_t offset = static_cast<int64_t>(number) - first;
    if (offset < 0 || offset >= static_cast<int64_t>(count)) return false;
    position = static_cast<size_t>(offset);
    return true;
}

// get_children's collection, made for an element that has children.
bool CollectionFails() noexcept { return StandinShouldFail(STANDIN_FAULT_ALLOCATION) != FALSE; }

#if STANDIN_XML_CONVERTS_NUMBERS
// A converted number stored as the element of its array type (one of the
// four the caller checked).
void StoreNumber(const VARIANT& number, VARTYPE type, void* values, size_t position) noexcept
{
    switch (type) {
    case VT_I2: static_cast<SHORT*>(values)[position] = number.iVal; break;
    case VT_I4: static_cast<LONG*>(values)[position] = number.lVal; break;
    case VT_R4: static_cast<FLOAT*>(values)[position] = number.fltVal; break;
    default: static_cast<DOUBLE*>(values)[position] = number.dblVal; break;
    }
}

// The tag requests of an item scan: how many it makes, and the last one
// that finds an item of the run (a scan that fails after it has found all).
struct TagRequests {
    size_t made = 0;
    size_t lastFinding = 0;
};

// The items of a run of count numbers from first, each the first child in
// document order with its name, with the tag requests that the item scan
// makes for them; false when a tag is not plain ASCII or an item is missing.
bool FindWholeRun(const ChildList& children, LONG first, size_t count, std::vector<const Node*>& items,
                  TagRequests& tagRequests)
{
    items.assign(count, nullptr);
    tagRequests = TagRequests();
    size_t found = 0;
    for (const Node* child : children) {
        if (child->Type() != NodeType::Element) continue;
        const XmlStringView tag = child->Name();
        if (tag.empty()) continue;
        if (!IsPlainAsciiTag(tag)) return false;
        ++tagRequests.made;
        size_t position = 0;
        if (!RunPosition(tag, first, count, position) || items[position]) continue;
        items[position] = child;
        tagRequests.lastFinding = tagRequests.made;
        ++found;
    }
    return found == count;
}

// The single plain ASCII text that ReadSingleText would copy out of an
// item, or false for any other shape.
bool SingleAsciiText(const Node& item, XmlStringView& text) noexcept
{
    const ChildList& children = item.Children();
    if (children.Size() != 1 || children[0]->Type() != NodeType::Text) return false;
    text = children[0]->Text();
    return text.size() <= UINT_MAX && IsPlainAsciiText(text);
}

// The requests of a whole run's read, once the run is known to succeed:
// the item scan's collection and tags, each item's collection and text,
// and the automation string that each text was converted from. True when
// one of them ran out of memory where the read would fail; a tag request
// that fails once every item is found ends the scan, not the read.
bool RunRequestsFail(const TagRequests& tagRequests, size_t items) noexcept
{
    if (CollectionFails()) return true;
    for (size_t i = 1; i <= tagRequests.made; ++i) {
        if (!StandinShouldFail(STANDIN_FAULT_ALLOCATION)) continue;
        if (i <= tagRequests.lastFinding) return true;
        break;
    }
    for (size_t i = 0; i < items; ++i) {
        if (CollectionFails() || StandinShouldFail(STANDIN_FAULT_ALLOCATION)) return true;
    }
    for (size_t i = 0; i < items; ++i) {
        if (StandinShouldFail(STANDIN_FAULT_ALLOCATION)) return true;
    }
    return false;
}
#endif

}  // namespace

HRESULT STDMETHODCALLTYPE Document::ReadSingleText(IXMLElement* element, char* buffer, UINT capacity, UINT* length,
                                                   HRESULT* answer)
{
    if (!length || !answer || (!buffer && capacity > 0)) return E_POINTER;
    *length = 0;
    *answer = S_OK;
    Node* node = Node::Borrowed(element);
    if (!node) return kStatusValueDeclined;
    const ChildList& children = node->Children();
    if (children.Empty()) {
        *answer = S_FALSE;
        return S_OK;
    }
    const Node* child = children.Size() == 1 ? children[0] : nullptr;
    const bool isText = child && child->Type() == NodeType::Text;
    XmlStringView text = isText ? child->Text() : XmlStringView();
    if (isText) {
        if (text.size() > UINT_MAX || !IsPlainAsciiText(text)) return kStatusValueDeclined;
        if (text.size() > capacity) {
            *length = static_cast<UINT>(text.size());
            return S_FALSE;
        }
    }
    if (CollectionFails()) {
        *answer = E_OUTOFMEMORY;
        return S_OK;
    }
    if (!child) {
        *answer = E_FAIL;
        return S_OK;
    }
    if (!isText) return S_OK;
    // get_text's string.
    if (StandinShouldFail(STANDIN_FAULT_ALLOCATION)) {
        *answer = E_OUTOFMEMORY;
        return S_OK;
    }
    for (size_t i = 0; i < text.size(); ++i) buffer[i] = static_cast<char>(text[i]);
    *length = static_cast<UINT>(text.size());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Document::WriteSingleText(IXMLElement* element, const char* text, UINT length,
                                                    HRESULT* answer)
{
    if (!answer || (!text && length > 0)) return E_POINTER;
    *answer = S_OK;
    Node* node = Node::Borrowed(element);
    if (!node) return kStatusValueDeclined;
    return CallNoThrow([&] {
        WideAscii wide;
        if (!wide.Assign(text, length)) return kStatusValueDeclined;
        const ChildList& children = node->Children();
        if (!children.Empty()) {
            if (CollectionFails()) {
                *answer = E_OUTOFMEMORY;
                return S_OK;
            }
            Node* child = children.Size() == 1 ? children[0] : nullptr;
            const bool takesText = child && (child->Type() == NodeType::Text || child->Type() == NodeType::Element);
            *answer = takesText ? CallNoThrow([&] { return child->PutText(wide.View()); }) : E_FAIL;
            return S_OK;
        }
        ComPtr<Node> made = ComPtr<Node>::Attach(Node::CreateEdited(NodeType::Text, m_madeNodes));
        if (!made) {
            *answer = E_OUTOFMEMORY;
            return S_OK;
        }
        *answer = CallNoThrow([&] {
            RETURN_IF_FAILED(made->PutText(wide.View()));
            return node->AddChild(made.Get(), kFirstChild);
        });
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE Document::FindItemRun(IXMLElement* array, LONG first, UINT count, IXMLElement** items,
                                                HRESULT* answer)
{
    if (!answer || (!items && count > 0)) return E_POINTER;
    *answer = S_OK;
    Node* node = Node::Borrowed(array);
    if (!node) return kStatusValueDeclined;
    const ChildList& children = node->Children();
    if (children.Empty()) return kStatusValueDeclined;
    // Handed back only once the whole answer is known.
    const auto dropFound = [&] {
        for (UINT i = 0; i < count; ++i) {
            if (items[i]) items[i]->Release();
            items[i] = nullptr;
        }
    };
    if (CollectionFails()) {
        *answer = E_OUTOFMEMORY;
        return S_OK;
    }
    for (Node* child : children) {
        if (child->Type() != NodeType::Element) continue;
        const XmlStringView tag = child->Name();
        if (tag.empty()) continue;
        if (!IsPlainAsciiTag(tag)) {
            dropFound();
            return kStatusValueDeclined;
        }
        // get_tagName's string.
        if (StandinShouldFail(STANDIN_FAULT_ALLOCATION)) {
            *answer = E_OUTOFMEMORY;
            return S_OK;
        }
        size_t position = 0;
        if (!RunPosition(tag, first, count, position) || items[position]) continue;
        child->AddRef();
        items[position] = child;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Document::AppendNamedElement(IXMLElement* parent, const char* name, UINT length,
                                                       IXMLElement** element, HRESULT* answer)
{
    if (!element || !answer || (!name && length > 0)) return E_POINTER;
    *element = nullptr;
    *answer = S_OK;
    Node* node = Node::Borrowed(parent);
    if (!node) return kStatusValueDeclined;
    return CallNoThrow([&] {
        WideAscii wide;
        if (!wide.Assign(name, length)) return kStatusValueDeclined;
        ComPtr<Node> made = ComPtr<Node>::Attach(Node::CreateEdited(NodeType::Element, m_madeNodes));
        if (!made) {
            *answer = E_OUTOFMEMORY;
            return S_OK;
        }
        *answer = CallNoThrow([&] { return made->PutTagName(wide.View()); });
        if (FAILED(*answer)) return S_OK;
        *answer = CallNoThrow([&] { return node->AddChild(made.Get(), kAppend); });
        *element = made.Detach();
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE Document::ReadItemNumbers(IXMLElement* array, LONG first, UINT count, VARTYPE type,
                                                    void* values, HRESULT* answer)
{
    if (!answer || (!values && count > 0)) return E_POINTER;
    *answer = S_OK;
#if STANDIN_XML_CONVERTS_NUMBERS
    if (count == 0 || (type != VT_I2 && type != VT_I4 && type != VT_R4 && type != VT_R8)) return kStatusValueDeclined;
    Node* node = Node::Borrowed(array);
    if (!node) return kStatusValueDeclined;
    const ChildList& children = node->Children();
    // A run longer than the children has missing items.
    if (count > children.Size()) return kStatusValueDeclined;
    try {
        std::vector<const Node*> items;
        TagRequests tagRequests;
        if (!FindWholeRun(children, first, count, items, tagRequests)) return kStatusValueDeclined;
        // Every number first: a refused text leaves the whole run to the
        // caller before any request has been made.
        for (size_t i = 0; i < items.size(); ++i) {
            XmlStringView text;
            if (!SingleAsciiText(*items[i], text)) return kStatusValueDeclined;
            VARIANT number;
            number.vt = VT_EMPTY;
            if (FAILED(standin::TextToVariant(text, type, number))) return kStatusValueDeclined;
            StoreNumber(number, type, values, i);
        }
        if (RunRequestsFail(tagRequests, items.size())) *answer = E_OUTOFMEMORY;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return kStatusValueDeclined;
    }
#else
    (void)array;
    (void)first;
    (void)count;
    (void)type;
    (void)values;
    return kStatusValueDeclined;
#endif
}

}  // namespace standin::xml
