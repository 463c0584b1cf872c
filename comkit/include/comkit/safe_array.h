// Owning SAFEARRAY: destroyed with its elements.
#pragma once

#include "comkit/com_headers.h"
#include "comkit/handle.h"

namespace comkit {

struct SafeArrayTraits : NullIsInvalid<SAFEARRAY*> {
    static void Close(Type value) noexcept { SafeArrayDestroy(value); }
};

using SafeArray = Handle<SafeArrayTraits>;

}  // namespace comkit
