// Late-bound calls routed to the object's method table as a view describes
// it.
#pragma once

#include "automation/dispatch_members.h"
#include "automation/type_info_view.h"

namespace standin::typelib {

// members finds the functions of view; it is kept with the view, so that
// its index is made once.
HRESULT InvokeMember(const TypeView& view, const MemberLookup& members, void* instance, MEMBERID memid, WORD flags,
                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) noexcept;

}  // namespace standin::typelib
