// Typed scalar values at property paths. Numbers are stored as decimal text
// and read back through the automation runtime's conversion; a string with a
// byte outside the printable range is stored as base64 text and its element
// marked ENCODED="YES".
#include <cstdint>
#include <string>
#include <string_view>

#include "encoding/base64.h"
#include "object/element_text.h"
#include "object/number_text.h"
#include "object/property_store.h"
#include "platform/number_conversion.h"
#include "platform/variant.h"
#include "platform/working_string.h"

namespace qiv {
namespace {

constexpr char kEncodedMarkerValue[] = "YES";
// Plain ASCII paths up to this long are narrowed on the stack.
constexpr size_t kShortPath = 128;

// _ismbcprint on each byte on its own, sign-extended: only 0x20 to 0x7E pass.
// Fixed here so that the host's locale cannot change it.
bool IsPrintable(char c) noexcept
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte <= 0x7E;
}

bool AllPrintable(const std::string& value) noexcept
{
    for (char c : value) {
        if (!IsPrintable(c)) return false;
    }
    return true;
}

// The element a setter writes to (created along the path when missing), or
// that a getter reads. A success without an element means the path ends
// nowhere.
HRESULT ResolveValue(PropertyStore& store, BSTR path, bool create, ComPtr<IXMLElement>& element)
{
    // Plain ASCII is its own working string in every code page: such a path
    // needs no string of its own (a new block on the heap for most paths).
    const UINT length = SysStringLen(path);
    char shortPath[kShortPath];
    const bool narrowed = length <= kShortPath && NarrowAsciiPrefix(path, length, shortPath) == length;
    const HRESULT status = narrowed ? store.ResolvePath(std::string_view(shortPath, length), element.Put(), create)
                                    : store.ResolvePath(ToWorkingString(path), element.Put(), create);
    RETURN_IF_FAILED(status);
    return element ? status : E_FAIL;
}

// Plain text replaces whatever an earlier encoded write left, so its marker
// goes too, since GetString would decode plain text under it. It goes only
// once the text is in: a write that is refused (an element with several
// children) must leave the element as it was, marker included.
HRESULT WritePlainText(PropertyStore& store, IXMLElement* element, BSTR markerName, const std::string& text)
{
    const HRESULT status = store.WriteElementText(element, text);
    RETURN_IF_FAILED(status);
    RETURN_IF_FAILED(element->removeAttribute(markerName));
    return status;
}

HRESULT SetNumber(PropertyStore& store, BSTR path, BSTR markerName, const NumberText& number)
{
    RETURN_HR_IF_NULL(E_INVALIDARG, path);
    ComPtr<IXMLElement> element;
    RETURN_IF_FAILED(ResolveValue(store, path, true, element));
    return WritePlainText(store, element.Get(), markerName, std::string(number.View()));
}

template <class T>
struct NumberType;
template <>
struct NumberType<SHORT> {
    static constexpr VARTYPE kVariantType = VT_I2;
    static SHORT From(const VARIANT& v) noexcept { return v.iVal; }
};
template <>
struct NumberType<LONG> {
    static constexpr VARTYPE kVariantType = VT_I4;
    static LONG From(const VARIANT& v) noexcept { return v.lVal; }
};
template <>
struct NumberType<FLOAT> {
    static constexpr VARTYPE kVariantType = VT_R4;
    static FLOAT From(const VARIANT& v) noexcept { return v.fltVal; }
};
template <>
struct NumberType<DOUBLE> {
    static constexpr VARTYPE kVariantType = VT_R8;
    static DOUBLE From(const VARIANT& v) noexcept { return v.dblVal; }
};

// The caller's variable is written only when the conversion succeeds.
template <class T>
HRESULT GetNumber(PropertyStore& store, BSTR path, T* value)
{
    RETURN_HR_IF(E_INVALIDARG, !path || !value);
    ComPtr<IXMLElement> element;
    RETURN_IF_FAILED(ResolveValue(store, path, false, element));
    std::string text;
    RETURN_IF_FAILED(store.ReadElementText(element.Get(), text));

    Variant number = Variant::FromBstr(ToBstr(text).Detach());
    const HRESULT status = ChangeTextToNumber(*number, NumberType<T>::kVariantType);
    RETURN_IF_FAILED(status);
    *value = NumberType<T>::From(*number);
    return status;
}

}  // namespace

HRESULT PropertyStore::SetString(BSTR path, BSTR value)
{
    RETURN_HR_IF_NULL(E_INVALIDARG, path);
    const std::string text = ToWorkingString(value);
    ComPtr<IXMLElement> element;
    RETURN_IF_FAILED(ResolveValue(*this, path, true, element));

    if (AllPrintable(text)) return WritePlainText(*this, element.Get(), m_encodedAttrName, text);

    const uint64_t capacity = 4 * ((static_cast<uint64_t>(text.size()) + 2) / 3) + 1;
    RETURN_HR_IF(E_OUTOFMEMORY, capacity > UINT32_MAX);
    std::string encoded(static_cast<size_t>(capacity), '\0');
    const int32_t length =
        Base64Encode(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()),
                     encoded.data(), static_cast<uint32_t>(capacity));
    RETURN_HR_IF(E_FAIL, length < 0);
    encoded.resize(static_cast<size_t>(length));

    // A lone comment or processing instruction is refused before the
    // element is marked, so that it stays as it was. Otherwise marked
    // first: a text write that fails leaves the marker over the old text,
    // never encoded text without its marker.
    ComPtr<IXMLElement> child;
    TextTarget target = TextTarget::NoChild;
    RETURN_IF_FAILED(FindTextTarget(element.Get(), child, target));
    RETURN_HR_IF(E_FAIL, target == TextTarget::LoneMarkup);
    Variant marker = Variant::FromBstr(ToBstr(kEncodedMarkerValue).Detach());
    RETURN_IF_FAILED(element->setAttribute(m_encodedAttrName, *marker));
    return WriteElementText(element.Get(), encoded);
}

HRESULT PropertyStore::GetString(BSTR path, BSTR* value)
{
    RETURN_HR_IF(E_INVALIDARG, !path || !value);
    *value = nullptr;
    ComPtr<IXMLElement> element;
    RETURN_IF_FAILED(ResolveValue(*this, path, false, element));
    std::string text;
    HRESULT status = ReadElementText(element.Get(), text);
    RETURN_IF_FAILED(status);
    if (text.empty()) {
        *value = ToBstr(text).Detach();
        return status;
    }

    Variant marker;
    status = element->getAttribute(m_encodedAttrName, marker.Put());
    // S_FALSE (no marker) and failures alike hand out the stored text.
    if (status != S_OK) {
        *value = ToBstr(text).Detach();
        return status;
    }
    const bool encoded = marker.Type() == VT_BSTR && ToWorkingString(marker->bstrVal) == kEncodedMarkerValue;
    if (!encoded) {
        *value = ToBstr(text).Detach();
        return S_OK;
    }

    // The text's own length always holds the bytes, the decoder's spare
    // byte and a zero after them.
    RETURN_HR_IF(E_OUTOFMEMORY, text.size() > UINT32_MAX);
    std::string decoded(text.size(), '\0');
    const int32_t length = Base64Decode(text.c_str(), reinterpret_cast<unsigned char*>(decoded.data()),
                                        static_cast<uint32_t>(text.size()));
    // Text that is not base64 answers as a failed buffer does.
    RETURN_HR_IF(E_OUTOFMEMORY, length < 0);
    const size_t end = decoded.find('\0');
    if (end != std::string::npos) decoded.resize(end);
    *value = ToBstr(decoded).Detach();
    return S_OK;
}

HRESULT PropertyStore::SetShort(BSTR path, SHORT value)
{
    return SetNumber(*this, path, m_encodedAttrName, NumberText::Decimal(value));
}

HRESULT PropertyStore::GetShort(BSTR path, SHORT* value) { return GetNumber(*this, path, value); }

HRESULT PropertyStore::SetLong(BSTR path, LONG value)
{
    return SetNumber(*this, path, m_encodedAttrName, NumberText::Decimal(value));
}

HRESULT PropertyStore::GetLong(BSTR path, LONG* value) { return GetNumber(*this, path, value); }

HRESULT PropertyStore::SetFloat(BSTR path, FLOAT value)
{
    return SetNumber(*this, path, m_encodedAttrName, NumberText::Fixed(value));
}

HRESULT PropertyStore::GetFloat(BSTR path, FLOAT* value) { return GetNumber(*this, path, value); }

HRESULT PropertyStore::SetDouble(BSTR path, DOUBLE value)
{
    return SetNumber(*this, path, m_encodedAttrName, NumberText::Fixed(value));
}

HRESULT PropertyStore::GetDouble(BSTR path, DOUBLE* value) { return GetNumber(*this, path, value); }

}  // namespace qiv
