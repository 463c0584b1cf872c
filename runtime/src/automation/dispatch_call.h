// Calls into an object's method table by slot with libffi. Each function's
// call interface is prepared once, on first use, and shared by every thread.
#pragma once

#include <memory>

#include "automation/typelib_model.h"

namespace standin::typelib {

// Per-function storage for the prepared call; made by the reader for every
// method-table function. Throws std::bad_alloc.
std::shared_ptr<CallPlanCache> MakeCallPlanCache();

// Prepares the call of func (once) and answers S_OK, DISP_E_BADCALLEE for a
// calling convention other than the platform's, DISP_E_BADVARTYPE for a
// parameter or return type that cannot be passed, E_OUTOFMEMORY.
HRESULT PrepareCall(const FuncModel& func) noexcept;

// Bytes that hold any return value CallMethod writes.
constexpr size_t kReturnBufferSize = 16;

// Calls func's slot on instance. values has one entry more than func has
// parameters: values[0] is set here to `this`, values[1 + i] points to the
// value of parameter i in its C representation. returnValue receives the
// result. PrepareCall must have answered S_OK.
void CallMethod(const FuncModel& func, void* instance, void** values, void* returnValue) noexcept;

}  // namespace standin::typelib
