// Number texts read into numbers: the automation runtime's conversion, and
// beside it the texts of infinities and NaN, which the platform's runtime
// does not read although C runtimes write them.
#pragma once

#include "platform/platform.h"

namespace qiv {

// Converts value, a VT_BSTR VARIANT, in place to type (flags 0), as
// VariantChangeType does. For VT_R4 and VT_R8 a text that the runtime
// refuses is then taken when it names an infinity or NaN (see
// ReadNonFiniteReal); any other refusal is answered unchanged.
HRESULT ChangeTextToNumber(VARIANT& value, VARTYPE type) noexcept;

// The infinity or NaN that a text names, with its sign: "inf", "infinity"
// and "nan" in any letter case, as C runtimes write them, and "1.#INF",
// "1.#QNAN", "1.#SNAN" and "1.#IND" followed by any number of zeros, as
// the platform's C runtimes wrote them ("1.#INF00" by "%f", "1.#INF" by
// "%g"); each with an optional sign, and blanks around as the runtime's
// conversion allows them. The text ends at its first NUL.
bool ReadNonFiniteReal(const OLECHAR* text, UINT length, double& value) noexcept;

}  // namespace qiv
