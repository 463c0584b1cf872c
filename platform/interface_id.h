// Interface identifiers as a trait, from the toolkit, with those of the
// persistence and XML document interfaces the component uses.
#pragma once

#include <comkit/document_interfaces.h>
#include <comkit/interface_id.h>

#include "platform/platform.h"

namespace qiv {

using comkit::IidOf;
using comkit::InterfaceId;

}  // namespace qiv
