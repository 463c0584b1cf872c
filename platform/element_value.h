// The document component's optional access to element values, from the toolkit.
#pragma once

#include <comkit/element_value.h>

#include "platform/interface_id.h"
#include "platform/platform.h"
