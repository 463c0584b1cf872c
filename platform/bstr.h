// The owning automation string, from the toolkit.
#pragma once

#include <comkit/bstr.h>

#include "platform/platform.h"

namespace qiv {

using comkit::Bstr;

}  // namespace qiv
