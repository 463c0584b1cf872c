// Owning VARIANT: initialised on construction, cleared on destruction.
// Detach() hands the value to an [out] parameter and leaves VT_EMPTY.
#pragma once

#include "comkit/com_headers.h"
#include "comkit/handle.h"

namespace comkit {

struct VariantTraits {
    using Type = VARIANT;
    // VT_EMPTY with its reserved words cleared, as VariantInit leaves it,
    // built in place.
    static Type Invalid() noexcept
    {
        VARIANT value{};
        value.vt = VT_EMPTY;
        return value;
    }
    // VT_EMPTY holds nothing to clear.
    static bool IsValid(const Type& value) noexcept { return value.vt != VT_EMPTY; }
    static void Close(Type& value) noexcept { VariantClear(&value); }
};

class Variant : public Handle<VariantTraits> {
public:
    using Handle::Handle;
    Variant() noexcept = default;

    static Variant FromLong(LONG value) noexcept
    {
        Variant result;
        result->vt = VT_I4;
        result->lVal = value;
        return result;
    }

    // Takes ownership of the string.
    static Variant FromBstr(BSTR value) noexcept
    {
        Variant result;
        result->vt = VT_BSTR;
        result->bstrVal = value;
        return result;
    }

    VARIANT& operator*() noexcept { return *Get(); }
    const VARIANT& operator*() const noexcept { return *Get(); }
    VARIANT* operator->() noexcept { return Get(); }
    const VARIANT* operator->() const noexcept { return Get(); }
    VARTYPE Type() const noexcept { return Get()->vt; }
};

}  // namespace comkit
