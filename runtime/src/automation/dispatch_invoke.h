// Late-bound calls routed to the object's method table as a view describes
// it.
#pragma once

#include "automation/type_info_view.h"

namespace standin::typelib {

HRESULT InvokeMember(const TypeView& view, void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params,
                     VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) noexcept;

}  // namespace standin::typelib
