// Letter case of ASCII only, from the toolkit: other letters of the code
// page keep their case and match only themselves, whatever locale the host
// sets.
#pragma once

#include <comkit/ascii_case.h>

namespace qiv {

using comkit::EqualIgnoringAsciiCase;
using comkit::FoldAsciiCase;

}  // namespace qiv
