// The owning SAFEARRAY, from the toolkit.
#pragma once

#include <comkit/safe_array.h>

#include "platform/platform.h"

namespace qiv {

using comkit::SafeArray;

}  // namespace qiv
