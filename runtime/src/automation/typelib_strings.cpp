/*
 * Builds BSTRs from single-byte text by widening bytes directly, so 0xE9 becomes U+00E9 whatever
 * the code page, with allocation failure reported as null or E_OUTOFMEMORY.
 */
#include "automation/typelib_strings.h"

#include <comkit/error_boundary.h>

#include <new>
#include <string>

namespace standin::typelib {

BSTR NewBstr(std::string_view text) noexcept
{
    return comkit::Boundary(comkit::AnswerAlways<BSTR>{nullptr}, [&] {
        std::u16string wide(text.size(), u'\0');
        for (size_t i = 0; i < text.size(); ++i) wide[i] = static_cast<unsigned char>(text[i]);
        return SysAllocStringLen(wide.data(), UINT(wide.size()));
    });
}

HRESULT StringOut(std::string_view text, bool emptyAsNull, comkit::Bstr& out) noexcept
{
    // out is untouched here, so it must arrive empty.
    if (emptyAsNull && text.empty()) return S_OK;
    out.Reset(NewBstr(text));
    return out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace standin::typelib
