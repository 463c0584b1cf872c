// Calls into an object's method table by slot: directly where every value
// travels in an integer register, with libffi otherwise. Each function's
// call is prepared once, on first use, and shared by every thread.
#pragma once

#include <memory>

#include "automation/dispatch_params.h"
#include "automation/typelib_model.h"

namespace standin::typelib {

// Per-function storage for the prepared call; made by the reader for every
// method-table function. Throws std::bad_alloc.
std::shared_ptr<CallPlanCache> MakeCallPlanCache();

// What a prepared call tells the binding of its arguments: a plan per
// parameter, in order, and how many of them the caller supplies.
struct PreparedCall {
    const ParamPlan* params = nullptr;
    size_t callerCount = 0;
};

// Prepares the call of func (once) and answers S_OK, DISP_E_BADCALLEE for a
// calling convention other than the platform's, DISP_E_BADVARTYPE for a
// parameter or return type that cannot be passed, E_OUTOFMEMORY (after
// which the next call tries again). prepared is filled in on S_OK and stays
// valid as long as func.
HRESULT PrepareCall(const FuncModel& func, PreparedCall& prepared) noexcept;

// Bytes that hold any return value CallMethod writes.
constexpr size_t kReturnBufferSize = 16;

// Calls func's slot on instance. values has one entry more than func has
// parameters: values[0] is set here to `this`, values[1 + i] points to the
// value of parameter i in its C representation. returnValue receives the
// result. PrepareCall must have answered S_OK.
void CallMethod(const FuncModel& func, void* instance, void** values, void* returnValue) noexcept;

}  // namespace standin::typelib
