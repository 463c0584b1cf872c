// The component's own lookup of an element's children by tag name
// (declared in the toolkit, comkit/child_lookup.h, with its contract), and
// the status with which it declines.
#pragma once

#include <comkit/child_lookup.h>

#include "xml/com_support.h"

namespace standin::xml {

// A lookup the component declines; the caller scans instead.
constexpr HRESULT kStatusLookupDeclined = E_NOTIMPL;

}  // namespace standin::xml
