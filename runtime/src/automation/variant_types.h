// Which VARTYPEs a VARIANT may carry, shared by the VARIANT and SAFEARRAY code.
#pragma once

#include <standin/automation_types.h>
#include <standin/hresults.h>

namespace standin {

// S_OK when vt may stand in a VARIANT's type field, else DISP_E_BADVARTYPE.
// Base types run from VT_EMPTY to VT_UINT, less the unassigned 15, plus
// VT_RECORD; VT_ARRAY and VT_BYREF may qualify any but VT_EMPTY and VT_NULL,
// and VT_VARIANT only exists so qualified.
inline HRESULT ValidateVariantType(VARTYPE vt)
{
    VARTYPE base = vt & VT_TYPEMASK;
    VARTYPE flags = vt & ~VT_TYPEMASK;
    if (flags & ~(VT_ARRAY | VT_BYREF)) return DISP_E_BADVARTYPE;
    bool known = (base <= VT_UINT && base != 15) || base == VT_RECORD;
    if (!known) return DISP_E_BADVARTYPE;
    if (flags && base <= VT_NULL) return DISP_E_BADVARTYPE;
    if (!flags && base == VT_VARIANT) return DISP_E_BADVARTYPE;
    return S_OK;
}

}  // namespace standin
