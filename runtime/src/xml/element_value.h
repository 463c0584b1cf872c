// The component's own access to element values (declared in the toolkit,
// comkit/element_value.h, with its contract).
#pragma once

#include <comkit/element_value.h>

#include "xml/com_support.h"

namespace standin::xml {

// A request the component declines; the caller goes through IXMLElement.
constexpr HRESULT kStatusValueDeclined = E_NOTIMPL;

}  // namespace standin::xml
