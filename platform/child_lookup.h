// The document component's optional child lookup, from the toolkit.
#pragma once

#include <comkit/child_lookup.h>

#include "platform/interface_id.h"
#include "platform/platform.h"
