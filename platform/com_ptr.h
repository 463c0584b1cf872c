// The owning interface reference, from the toolkit.
#pragma once

#include <comkit/com_ptr.h>

#include "platform/interface_id.h"

namespace qiv {

using comkit::ComPtr;
using comkit::QueryTo;

}  // namespace qiv
