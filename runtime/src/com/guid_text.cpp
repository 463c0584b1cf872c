// GUIDs to text and back.
#include "com/guid_text.h"

#include <standin/com_api.h>

#include <cstdio>

namespace standin::com {
namespace {

// Gives 0 to 15, or -1 for any other character. The terminator counts as one of those, so ReadHex
// cannot run past the end of a short string.
int HexValue(OLECHAR c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Reads digits hexadecimal digits at text[pos].
bool ReadHex(const OLECHAR* text, int& pos, int digits, uint32_t& value)
{
    value = 0;
    for (int i = 0; i < digits; ++i, ++pos) {
        int digit = HexValue(text[pos]);
        if (digit < 0) return false;
        // Digits shift in from the right: "1F" gives 1, then 1 * 16 + 15 = 31. Eight digits, the
        // longest group read here, just fill the 32 bits.
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return true;
}

// Moves pos only on a match, so a terminator is never stepped over.
bool Expect(const OLECHAR* text, int& pos, OLECHAR c)
{
    if (text[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

bool ParseGuidText(const OLECHAR* text, GUID& guid)
{
    if (!text) return false;
    int pos = 0;
    uint32_t part = 0;
    // Filled in locally, so that guid keeps its value unless the whole text matches.
    GUID parsed{};
    if (!Expect(text, pos, u'{') || !ReadHex(text, pos, 8, part)) return false;
    parsed.Data1 = part;
    if (!Expect(text, pos, u'-') || !ReadHex(text, pos, 4, part)) return false;
    parsed.Data2 = static_cast<WORD>(part);
    if (!Expect(text, pos, u'-') || !ReadHex(text, pos, 4, part)) return false;
    parsed.Data3 = static_cast<WORD>(part);
    if (!Expect(text, pos, u'-')) return false;
    for (int i = 0; i < 8; ++i) {
        // The text splits Data4 into two bytes, a dash and six bytes, so the dash is due before
        // the byte at index 2.
        if (i == 2 && !Expect(text, pos, u'-')) return false;
        if (!ReadHex(text, pos, 2, part)) return false;
        parsed.Data4[i] = static_cast<BYTE>(part);
    }
    if (!Expect(text, pos, u'}') || text[pos] != 0) return false;
    guid = parsed;
    return true;
}

namespace {

// Into a buffer of the caller's: StringFromGUID2 allocates nothing, as the
// platform's does not.
void FormatGuidInto(REFGUID guid, char (&text)[kGuidTextLength + 1])
{
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
}

}  // namespace

std::string FormatGuidText(REFGUID guid)
{
    char text[kGuidTextLength + 1];
    FormatGuidInto(guid, text);
    return text;
}

}  // namespace standin::com

using namespace standin::com;

extern "C" {

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax)
{
    // A short buffer gets nothing rather than a cut text: 39 characters are needed, 38 and the
    // terminator.
    if (!lpsz || cchMax < kGuidTextLength + 1) return 0;
    char text[kGuidTextLength + 1];
    FormatGuidInto(rguid, text);
    // The bound is inclusive so that the terminator is copied too. The text is plain ASCII, so
    // widening each character is enough.
    for (int i = 0; i <= kGuidTextLength; ++i) lpsz[i] = static_cast<OLECHAR>(text[i]);
    return kGuidTextLength + 1;
}

HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz)
{
    if (!lplpsz) return E_INVALIDARG;
    *lplpsz = nullptr;
    // The caller owns this memory and frees it with CoTaskMemFree.
    auto text = static_cast<LPOLESTR>(CoTaskMemAlloc((kGuidTextLength + 1) * sizeof(OLECHAR)));
    if (!text) return E_OUTOFMEMORY;
    StringFromGUID2(rclsid, text, kGuidTextLength + 1);
    *lplpsz = text;
    return S_OK;
}

HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid)
{
    if (!lpiid) return E_INVALIDARG;
    // A null string stands for IID_NULL, as on the platform.
    if (!lpsz) {
        *lpiid = IID_NULL;
        return S_OK;
    }
    // On failure *lpiid keeps its old value, whereas CLSIDFromString resets its result to
    // GUID_NULL.
    return ParseGuidText(lpsz, *lpiid) ? S_OK : CO_E_IIDSTRING;
}

HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid)
{
    if (!pclsid) return E_INVALIDARG;
    if (!lpsz || !*lpsz) {
        *pclsid = GUID_NULL;
        return S_OK;
    }
    if (ParseGuidText(lpsz, *pclsid)) return S_OK;
    // The platform also takes a ProgID here.
    if (lpsz[0] != u'{' && SUCCEEDED(CLSIDFromProgID(lpsz, pclsid))) return S_OK;
    *pclsid = GUID_NULL;
    return CO_E_CLASSSTRING;
}

}  // extern "C"
