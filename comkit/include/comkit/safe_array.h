// Owning SAFEARRAY: destroyed with its elements.
#pragma once

#include "comkit/com_headers.h"
#include "comkit/handle.h"

namespace comkit {

struct SafeArrayTraits {
    using Type = SAFEARRAY*;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type value) noexcept { return value != nullptr; }
    static void Close(Type value) noexcept { SafeArrayDestroy(value); }
};

using SafeArray = Handle<SafeArrayTraits>;

}  // namespace comkit
