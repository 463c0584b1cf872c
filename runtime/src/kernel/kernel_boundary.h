// The policy of the kernel's functions at the toolkit's one boundary: what
// their own work throws (exhausted memory, in practice) becomes the thread's
// last error, and the function answers its failure value.
#pragma once

#include <comkit/error_boundary.h>
#include <standin/hresults.h>

namespace standin::kernel {

// The last error for an exception in flight.
inline constexpr comkit::Win32Error<DWORD> kFailureCode{ERROR_NOT_ENOUGH_MEMORY, ERROR_INVALID_PARAMETER};

// Sets that last error and answers failed.
template <class Result>
constexpr comkit::LastErrorAnswering<Result> FailingWith(Result failed) noexcept
{
    return {failed, kFailureCode};
}

}  // namespace standin::kernel
