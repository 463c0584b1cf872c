// ProgID to class identifier, through HKCR\<ProgID>\CLSID.
#include "com/classes_root_text.h"
#include "com/guid_text.h"

#include <comkit/early_return.h>
#include <comkit/error_boundary.h>
#include <standin/com_api.h>

#include <string>

using namespace standin::com;

namespace {

// ProgIDs are plain ASCII without back-slashes (which would walk into
// sub-keys); anything else names no class.
bool NarrowProgId(LPCOLESTR progId, std::string& narrow)
{
    narrow.clear();
    for (const OLECHAR* c = progId; *c; ++c) {
        if (*c >= 0x80 || *c == u'\\') return false;
        narrow.push_back(static_cast<char>(*c));
    }
    return !narrow.empty();
}

HRESULT LookUpProgId(LPCOLESTR lpszProgID, LPCLSID lpclsid)
{
    std::string progId;
    if (!NarrowProgId(lpszProgID, progId)) return CO_E_CLASSSTRING;
    std::string text;
    HRESULT hr = ReadClassesRootDefault(progId + "\\CLSID", text);
    if (hr == S_FALSE) return CO_E_CLASSSTRING;  // the platform's answer for an unknown ProgID
    RETURN_IF_FAILED(hr);
    std::u16string wide(text.begin(), text.end());
    return ParseGuidText(wide.c_str(), *lpclsid) ? S_OK : CO_E_CLASSSTRING;
}

}  // namespace

extern "C" HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid)
{
    if (!lpszProgID || !lpclsid) return E_INVALIDARG;
    return comkit::CallNoThrow([&] { return LookUpProgId(lpszProgID, lpclsid); });
}
