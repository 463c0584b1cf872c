// Names to member ids and back, over everything a view reaches.
#pragma once

#include "automation/type_info_view.h"

namespace standin::typelib {

// names[0] is a member, found without regard to case over the bases and
// the type itself, first match winning; names[1...] are parameters of that
// member and get their indices among the caller's parameters. A name that
// is not found gets DISPID_UNKNOWN and the answer is DISP_E_UNKNOWNNAME.
HRESULT FindIDsOfNames(const TypeView& view, LPOLESTR* names, UINT count, MEMBERID* ids) noexcept;

// The member's name, then its parameters' names (the caller's parameters in
// dispatch form), up to the first parameter without a name.
HRESULT FindNames(const TypeView& view, MEMBERID memid, BSTR* names, UINT maxNames, UINT* count) noexcept;

}  // namespace standin::typelib
