// The policy of every registry function at the toolkit's one boundary: no
// exception leaves a registry function; exhausted memory answers
// ERROR_OUTOFMEMORY, anything else ERROR_INVALID_PARAMETER.
#pragma once

#include <comkit/error_boundary.h>
#include <standin/hresults.h>

namespace standin::registry {

inline constexpr comkit::Win32Error<LONG> kRegistryFailure{ERROR_OUTOFMEMORY, ERROR_INVALID_PARAMETER};

}  // namespace standin::registry
