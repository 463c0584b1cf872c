// The XML document component's view of the COM toolkit, with what the
// component adds: BSTR copies of its text, and the IDispatch of objects
// that publish no type information.
#pragma once

#include <climits>

#include <comkit/com_ptr.h>
#include <comkit/document_interfaces.h>
#include <comkit/early_return.h>
#include <comkit/error_boundary.h>
#include <comkit/implements.h>
#include <comkit/reference_count.h>
#include <comkit/variant.h>

#include "xml/compact_string.h"
#include "xml/xml_platform.h"
#include "xml/xml_statuses.h"

namespace standin::xml {

using comkit::CallNoThrow;
using comkit::ComPtr;
using comkit::CreatorOwns;
using comkit::Implements;
using comkit::NotCounted;
using comkit::SelfIdentity;
using comkit::Variant;

// A copy of text as a new BSTR; E_OUTOFMEMORY when none could be made.
inline HRESULT CopyToBstr(XmlStringView text, BSTR* out) noexcept
{
    // An automation string's length is a 32-bit count of bytes: a longer
    // text is refused rather than cut to what the count's low bits say.
    constexpr size_t kLongestBstr = (UINT_MAX - sizeof(DWORD) - sizeof(OLECHAR)) / sizeof(OLECHAR);
    *out = nullptr;
    if (text.size() > kLongestBstr) return kStatusTooLarge;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The text of a BSTR; a null BSTR is the empty text.
inline XmlStringView ViewOf(BSTR text) noexcept
{
    return text ? XmlStringView(text, SysStringLen(text)) : XmlStringView();
}

// IDispatch for objects that publish no type information: late binding is
// left to the component's clients' own type libraries. An entry of an
// Implements list, for the interface it names.
template <class DualInterface>
class NoTypeInfoDispatch : public DualInterface {
public:
    using Interface = DualInterface;

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override
    {
        if (!pctinfo) return E_POINTER;
        *pctinfo = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override
    {
        if (ppTInfo) *ppTInfo = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
};

}  // namespace standin::xml
