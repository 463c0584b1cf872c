// Property paths: "A.B" names child B of child A of the root; "L[2]" names
// the item element VALUE2 of L. Every lookup starts again at the root and
// scans children in document order; nothing is cached.
#include <string>
#include <string_view>

#include "object/item_name.h"
#include "object/module_state.h"
#include "object/qiv_xml.h"
#include "platform/error_boundary.h"
#include "platform/variant.h"
#include "platform/working_string.h"

namespace {

constexpr LONG kElementNode = 0;
constexpr LONG kAppend = -1;
constexpr LONG kReserved = -1;
constexpr char16_t kFirstNonAscii = 0x80;

// Names match without regard to the case of ASCII letters only, as the C
// locale's case-insensitive comparison does: other letters of the code page
// must match exactly, whatever the host's locale.
constexpr unsigned char FoldAscii(unsigned char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(static_cast<unsigned char>(a[i])) != FoldAscii(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// Whether the tag, taken as the working string it converts to, equals the
// wanted name. Every code page maps ASCII to the same single bytes, so an
// ASCII tag is compared in place; only a tag with another character is
// converted. An empty tag matches nothing (the wanted name is never empty
// here). May throw std::bad_alloc.
bool TagMatches(BSTR tag, const std::string& wanted)
{
    const UINT length = SysStringLen(tag);
    size_t i = 0;
    // The working string ends at the first NUL.
    for (; i < length && tag[i] != 0; ++i) {
        const char16_t c = tag[i];
        if (c >= kFirstNonAscii) return EqualIgnoringAsciiCase(qiv::ToWorkingString(tag), wanted);
        // The ASCII prefix converts to itself, so a difference here is final.
        if (i >= wanted.size() ||
            FoldAscii(static_cast<unsigned char>(c)) != FoldAscii(static_cast<unsigned char>(wanted[i]))) {
            return false;
        }
    }
    return i > 0 && i == wanted.size();
}

}  // namespace

HRESULT CQivXml::FindChildElement(IXMLElement* parent, const std::string& name, IXMLElement** element, bool create)
{
    if (!element) return E_INVALIDARG;
    *element = nullptr;

    qiv::ComPtr<IXMLElement> parentElement(parent);
    HRESULT status = S_OK;
    if (!parent) {
        if (!m_document) return E_FAIL;
        status = m_document->get_root(parentElement.Put());
        if (FAILED(status)) return status;
    }
    if (!parentElement) return status;
    if (name.empty()) {
        *element = parentElement.Detach();
        return status;
    }

    qiv::ComPtr<IXMLElementCollection> children;
    status = parentElement->get_children(children.Put());
    if (FAILED(status)) return status;
    LONG length = 0;
    if (children) {
        status = children->get_length(&length);
        if (FAILED(status)) return status;
    }

    // status always holds the last request's answer: a search that finds
    // nothing answers it.
    for (LONG index = 0; index < length; ++index) {
        qiv::ComPtr<IDispatch> item;
        status = children->item(qiv::LongVariant(index), g_emptyVariant, item.Put());
        if (FAILED(status)) return status;
        if (!item) continue;

        // A child that cannot tell its name is passed over, unless memory ran
        // out: passing over then could append a twin of an existing element.
        qiv::ComPtr<IXMLElement> child;
        status = item.As(child);
        if (status == E_OUTOFMEMORY) return status;
        if (FAILED(status) || !child) continue;
        qiv::Bstr tag;
        status = child->get_tagName(tag.Put());
        if (status == E_OUTOFMEMORY) return status;
        if (FAILED(status) || tag.IsNull()) continue;
        if (TagMatches(tag.Get(), name)) {
            *element = child.Detach();
            return status;
        }
    }
    if (!create) return status;

    if (!m_document) return E_FAIL;
    qiv::ComPtr<IXMLElement> newElement;
    status = m_document->createElement(qiv::LongVariant(kElementNode), g_emptyVariant, newElement.Put());
    if (FAILED(status) || !newElement) return status;
    // Named before it is attached: a name the component refuses leaves the
    // document as it was.
    status = newElement->put_tagName(qiv::ToBstr(name).Get());
    if (FAILED(status)) return status;
    status = parentElement->addChild(newElement.Get(), kAppend, kReserved);
    *element = newElement.Detach();
    return status;
}

HRESULT CQivXml::ResolvePath(const std::string& path, IXMLElement** element, bool create)
{
    if (!element) return E_POINTER;
    *element = nullptr;

    // No current element yet: the first lookup starts at the root.
    qiv::ComPtr<IXMLElement> current;
    HRESULT status = S_OK;
    size_t rest = 0;
    std::string segment;
    // The first "." and the first "[" of the remaining text, each searched
    // again only once the walk has passed it: searching the whole rest at
    // every step made the walk's time grow with the square of the path's
    // length (a path of ten million dots took minutes).
    size_t dot = path.find('.');
    size_t open = path.find('[');
    for (;;) {
        if (dot != std::string::npos && dot < rest) dot = path.find('.', rest);
        if (open != std::string::npos && open < rest) open = path.find('[', rest);
        if (dot == std::string::npos && open == std::string::npos) break;

        const size_t stepEnd = dot < open ? dot : open;
        segment.assign(path, rest, stepEnd - rest);
        qiv::ComPtr<IXMLElement> next;
        status = FindChildElement(current.Get(), segment, next.Put(), create);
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
        const bool closed = close != std::string::npos && close > open;
        const std::string_view indexText =
            closed ? std::string_view(path).substr(open + 1, close - open - 1) : std::string_view();
        qiv::Variant index = qiv::Variant::FromBstr(qiv::ToBstr(indexText).Detach());
        status = VariantChangeType(index.Get(), index.Get(), 0, VT_I4);
        if (FAILED(status)) return status;

        // Item elements are made by the array operations, never here.
        status = FindChildElement(current.Get(), qiv::ItemName(index->lVal), next.Put(), false);
        if (!next) return status;
        current = std::move(next);
        // Unclosed brackets never get here while the runtime refuses empty
        // text; should one accept it, the walk still ends.
        rest = closed ? close + 1 : path.size();
    }

    if (rest < path.size()) {
        segment.assign(path, rest, std::string::npos);
        return FindChildElement(current.Get(), segment, element, create);
    }
    *element = current.Detach();
    return status;
}

HRESULT CQivXml::CreateItem(BSTR path)
{
    return qiv::CallNoThrow([&]() -> HRESULT {
        qiv::ComPtr<IXMLElement> element;
        return ResolvePath(qiv::ToWorkingString(path), element.Put(), true);
    });
}
