// The reference-counting routine of the helper object: atomic, answering
// the value that this very change produced, so that a Release decides on
// destruction from its own decrement and never from a second read of the
// count.
#pragma once

#include "platform/platform.h"

namespace qiv {

inline ULONG AddReference(LONG volatile* count) noexcept
{
    return static_cast<ULONG>(InterlockedIncrement(count));
}

inline ULONG DropReference(LONG volatile* count) noexcept
{
    return static_cast<ULONG>(InterlockedDecrement(count));
}

}  // namespace qiv
