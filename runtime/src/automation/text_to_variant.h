// The conversion of a text to a number or a Boolean that VariantChangeType
// makes from a VT_BSTR (flags 0, any locale): for other parts of the
// stand-in that hold the text without an automation string, so that they
// get exactly its answers.
#pragma once

#include <standin/automation_types.h>

#include <string_view>

namespace standin {

// out receives the value of type vt (an integer type, VT_R4, VT_R8 or
// VT_BOOL) that text names, and is written only on success; the statuses
// are VariantChangeType's (DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW). The text
// ends at its first NUL. Throws std::bad_alloc.
HRESULT TextToVariant(std::u16string_view text, VARTYPE vt, VARIANT& out);

}  // namespace standin
