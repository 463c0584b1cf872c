// IQivElementValue: the requests that reading or writing an element's value
// makes through IXMLElement (its children, the only child, its type, its
// text, a new text node), answered from the tree in one call. Every fault
// point that those requests pass stays on the way, in their order: the
// children's collection, the text's automation string, the new node.
#include <climits>
#include <cstdint>

#include "xml/child_index.h"
#include "xml/document.h"
#include "xml/element_value.h"
#include "xml/xml_platform.h"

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

// get_children's collection, made for an element that has children.
bool CollectionFails() noexcept { return StandinShouldFail(STANDIN_FAULT_ALLOCATION) != FALSE; }

}  // namespace

HRESULT STDMETHODCALLTYPE Document::ReadSingleText(IXMLElement* element, char* buffer, UINT capacity, UINT* length,
                                                   HRESULT* answer)
{
    if (!length || !answer || (!buffer && capacity > 0)) return E_POINTER;
    *length = 0;
    *answer = S_OK;
    ComPtr<Node> node = Node::FromInterface(element);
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
    ComPtr<Node> node = Node::FromInterface(element);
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
        ComPtr<Node> made = ComPtr<Node>::Attach(Node::Create(NodeType::Text));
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
    ComPtr<Node> node = Node::FromInterface(array);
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
        LONG number = 0;
        if (!ItemNumber(tag, number)) continue;
        const int64_t offset = static_cast<int64_t>(number) - first;
        if (offset < 0 || offset >= count || items[offset]) continue;
        child->AddRef();
        items[offset] = child;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Document::AppendNamedElement(IXMLElement* parent, const char* name, UINT length,
                                                       IXMLElement** element, HRESULT* answer)
{
    if (!element || !answer || (!name && length > 0)) return E_POINTER;
    *element = nullptr;
    *answer = S_OK;
    ComPtr<Node> node = Node::FromInterface(parent);
    if (!node) return kStatusValueDeclined;
    return CallNoThrow([&] {
        WideAscii wide;
        if (!wide.Assign(name, length)) return kStatusValueDeclined;
        ComPtr<Node> made = ComPtr<Node>::Attach(Node::Create(NodeType::Element));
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

}  // namespace standin::xml
