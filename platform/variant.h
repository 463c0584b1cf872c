// The owning VARIANT, from the toolkit, and the two VARIANTs the component
// builds in place.
#pragma once

#include <comkit/variant.h>

#include "platform/platform.h"

namespace qiv {

using comkit::Variant;

// A VARIANT of type VT_EMPTY, for the second argument of the document
// component's two-VARIANT calls.
// Both are built in place, without the runtime's VariantInit: they are
// passed by value in lookup loops, where a call and a partly written
// VARIANT read back whole would cost more than the lookup's own work.
inline VARIANT EmptyVariant() noexcept
{
    VARIANT v{};
    v.vt = VT_EMPTY;
    return v;
}

inline VARIANT LongVariant(LONG value) noexcept
{
    VARIANT v{};
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

}  // namespace qiv
