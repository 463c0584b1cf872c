// Calls a method of an automation object by name: GetIDsOfNames, then
// Invoke with the arguments in the order the method declares them.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace qivhost {

// Answers the method's own status: for DISP_E_EXCEPTION the status the
// method raised (EXCEPINFO.scode). The arguments stay the caller's.
HRESULT InvokeByName(IDispatch* object, const std::string& method, std::vector<VARIANT>& arguments,
                     VARIANT* result);

}  // namespace qivhost
