// Typed scalar values at property paths. Numbers are stored as decimal text
// and read back through the automation runtime's conversion; a string with a
// byte outside the printable range is stored as base64 text and its element
// marked ENCODED="YES".
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "encoding/base64.h"
#include "object/element_text.h"
#include "object/qiv_xml.h"
#include "platform/error_boundary.h"
#include "platform/number_conversion.h"
#include "platform/variant.h"
#include "platform/working_string.h"

namespace {

constexpr char kEncodedMarkerValue[] = "YES";
constexpr int kFixedDecimals = 6;

// Room for "%f" of the largest double: 309 integer digits, sign, point and
// six decimals.
constexpr size_t kNumberTextCapacity = 512;

class NumberText {
public:
    // "%d": optional minus sign and decimal digits.
    explicit NumberText(LONG value) noexcept
    {
        m_end = std::to_chars(m_text, m_text + sizeof m_text, value).ptr;
    }

    // "%f" as the C locale writes it: six decimals, "." as the point, no
    // exponent, and "inf", "-inf", "nan" or "-nan" for the special values.
    // Formatted without printf so that a locale the host sets does not change
    // the stored text.
    explicit NumberText(double value) noexcept
    {
        m_end = std::to_chars(m_text, m_text + sizeof m_text, value, std::chars_format::fixed, kFixedDecimals).ptr;
    }

    std::string Text() const { return std::string(m_text, static_cast<size_t>(m_end - m_text)); }

private:
    char m_text[kNumberTextCapacity];
    char* m_end = m_text;
};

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

// The element a setter writes to, created along the path when missing. A
// success without an element means the path ends nowhere.
HRESULT ResolveForWrite(CQivXml& object, BSTR path, qiv::ComPtr<IXMLElement>& element)
{
    HRESULT status = object.ResolvePath(qiv::ToWorkingString(path), element.Put(), true);
    if (FAILED(status)) return status;
    return element ? status : E_FAIL;
}

HRESULT ResolveForRead(CQivXml& object, BSTR path, qiv::ComPtr<IXMLElement>& element)
{
    HRESULT status = object.ResolvePath(qiv::ToWorkingString(path), element.Put(), false);
    if (FAILED(status)) return status;
    return element ? status : E_FAIL;
}

// Plain text replaces whatever an earlier encoded write left, so its marker
// goes too, since GetString would decode plain text under it. It goes only
// once the text is in: a write that is refused (an element with several
// children) must leave the element as it was, marker included.
HRESULT WritePlainText(CQivXml& object, IXMLElement* element, BSTR markerName, const std::string& text)
{
    HRESULT status = object.WriteElementText(element, text);
    if (FAILED(status)) return status;
    const HRESULT removed = element->removeAttribute(markerName);
    return FAILED(removed) ? removed : status;
}

HRESULT SetNumber(CQivXml& object, BSTR path, BSTR markerName, const NumberText& number)
{
    if (!path) return E_INVALIDARG;
    return qiv::CallNoThrow([&]() -> HRESULT {
        qiv::ComPtr<IXMLElement> element;
        HRESULT status = ResolveForWrite(object, path, element);
        if (FAILED(status)) return status;
        return WritePlainText(object, element.Get(), markerName, number.Text());
    });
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
HRESULT GetNumber(CQivXml& object, BSTR path, T* value)
{
    if (!path || !value) return E_INVALIDARG;
    return qiv::CallNoThrow([&]() -> HRESULT {
        qiv::ComPtr<IXMLElement> element;
        HRESULT status = ResolveForRead(object, path, element);
        if (FAILED(status)) return status;
        std::string text;
        status = object.ReadElementText(element.Get(), text);
        if (FAILED(status)) return status;

        qiv::Variant number = qiv::Variant::FromBstr(qiv::ToBstr(text).Detach());
        status = qiv::ChangeTextToNumber(*number, NumberType<T>::kVariantType);
        if (FAILED(status)) return status;
        *value = NumberType<T>::From(*number);
        return status;
    });
}

}  // namespace

HRESULT CQivXml::SetString(BSTR path, BSTR value)
{
    if (!path) return E_INVALIDARG;
    return qiv::CallNoThrow([&]() -> HRESULT {
        const std::string text = qiv::ToWorkingString(value);
        qiv::ComPtr<IXMLElement> element;
        HRESULT status = ResolveForWrite(*this, path, element);
        if (FAILED(status)) return status;

        if (AllPrintable(text)) return WritePlainText(*this, element.Get(), m_encodedAttrName.Get(), text);

        const uint64_t capacity = 4 * ((static_cast<uint64_t>(text.size()) + 2) / 3) + 1;
        if (capacity > UINT32_MAX) return E_OUTOFMEMORY;
        std::string encoded(static_cast<size_t>(capacity), '\0');
        const int32_t length = qiv::Base64Encode(reinterpret_cast<const unsigned char*>(text.data()),
                                                 static_cast<uint32_t>(text.size()), encoded.data(),
                                                 static_cast<uint32_t>(capacity));
        if (length < 0) return E_FAIL;
        encoded.resize(static_cast<size_t>(length));

        // A lone comment or processing instruction is refused before the
        // element is marked, so that it stays as it was. Otherwise marked
        // first: a text write that fails leaves the marker over the old
        // text, never encoded text without its marker.
        qiv::ComPtr<IXMLElement> child;
        qiv::TextTarget target = qiv::TextTarget::NoChild;
        status = qiv::FindTextTarget(element.Get(), child, target);
        if (FAILED(status)) return status;
        if (target == qiv::TextTarget::LoneMarkup) return E_FAIL;
        qiv::Variant marker = qiv::Variant::FromBstr(qiv::ToBstr(kEncodedMarkerValue).Detach());
        status = element->setAttribute(m_encodedAttrName.Get(), *marker);
        if (FAILED(status)) return status;
        return WriteElementText(element.Get(), encoded);
    });
}

HRESULT CQivXml::GetString(BSTR path, BSTR* value)
{
    if (!path || !value) return E_INVALIDARG;
    *value = nullptr;
    return qiv::CallNoThrow([&]() -> HRESULT {
        qiv::ComPtr<IXMLElement> element;
        HRESULT status = ResolveForRead(*this, path, element);
        if (FAILED(status)) return status;
        std::string text;
        status = ReadElementText(element.Get(), text);
        if (FAILED(status)) return status;
        if (text.empty()) {
            *value = qiv::ToBstr(text).Detach();
            return status;
        }

        qiv::Variant marker;
        status = element->getAttribute(m_encodedAttrName.Get(), marker.Put());
        // S_FALSE (no marker) and failures alike hand out the stored text.
        if (status != S_OK) {
            *value = qiv::ToBstr(text).Detach();
            return status;
        }
        const bool encoded =
            marker.Type() == VT_BSTR && qiv::ToWorkingString(marker->bstrVal) == kEncodedMarkerValue;
        if (!encoded) {
            *value = qiv::ToBstr(text).Detach();
            return S_OK;
        }

        // The text's own length always holds the bytes, the decoder's spare
        // byte and a zero after them.
        if (text.size() > UINT32_MAX) return E_OUTOFMEMORY;
        std::string decoded(text.size(), '\0');
        const int32_t length = qiv::Base64Decode(text.c_str(), reinterpret_cast<unsigned char*>(decoded.data()),
                                                 static_cast<uint32_t>(text.size()));
        // Text that is not base64 answers as a failed buffer does.
        if (length < 0) return E_OUTOFMEMORY;
        const size_t end = decoded.find('\0');
        if (end != std::string::npos) decoded.resize(end);
        *value = qiv::ToBstr(decoded).Detach();
        return S_OK;
    });
}

HRESULT CQivXml::SetShort(BSTR path, SHORT value)
{
    return SetNumber(*this, path, m_encodedAttrName.Get(), NumberText(static_cast<LONG>(value)));
}

HRESULT CQivXml::GetShort(BSTR path, SHORT* value) { return GetNumber(*this, path, value); }

HRESULT CQivXml::SetLong(BSTR path, LONG value)
{
    return SetNumber(*this, path, m_encodedAttrName.Get(), NumberText(value));
}

HRESULT CQivXml::GetLong(BSTR path, LONG* value) { return GetNumber(*this, path, value); }

HRESULT CQivXml::SetFloat(BSTR path, FLOAT value)
{
    return SetNumber(*this, path, m_encodedAttrName.Get(), NumberText(static_cast<double>(value)));
}

HRESULT CQivXml::GetFloat(BSTR path, FLOAT* value) { return GetNumber(*this, path, value); }

HRESULT CQivXml::SetDouble(BSTR path, DOUBLE value)
{
    return SetNumber(*this, path, m_encodedAttrName.Get(), NumberText(value));
}

HRESULT CQivXml::GetDouble(BSTR path, DOUBLE* value) { return GetNumber(*this, path, value); }
