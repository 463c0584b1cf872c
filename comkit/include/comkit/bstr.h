// Owning automation string. Detach() hands the string to an [out]
// parameter.
#pragma once

#include "comkit/com_headers.h"
#include "comkit/handle.h"

namespace comkit {

struct BstrTraits : NullIsInvalid<BSTR> {
    static void Close(Type value) noexcept { SysFreeString(value); }
};

class Bstr : public Handle<BstrTraits> {
public:
    using Handle::Handle;
    Bstr() noexcept = default;

    static Bstr Attach(BSTR str) noexcept { return Bstr(str); }

    // Copies text; a null result for non-null text means memory ran out.
    static Bstr CopyNoThrow(const OLECHAR* text, UINT length) noexcept
    {
        return Attach(SysAllocStringLen(text, length));
    }

    UINT Length() const noexcept { return SysStringLen(Get()); }
    bool IsNull() const noexcept { return !IsValid(); }
};

}  // namespace comkit
