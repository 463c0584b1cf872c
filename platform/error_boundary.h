// The error boundary of every interface method, from the toolkit: exceptions
// raised inside a method body become statuses there and never cross the
// interface.
#pragma once

#include <comkit/early_return.h>
#include <comkit/error_boundary.h>

#include "platform/platform.h"

namespace qiv {

using comkit::CallNoThrow;
using comkit::CallNoThrowAnswering;
using comkit::HResultError;
using comkit::ThrowIfFailed;
using comkit::TranslateCurrentException;

}  // namespace qiv
