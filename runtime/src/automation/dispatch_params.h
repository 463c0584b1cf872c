// How a late-bound call binds each parameter of a function: what the
// caller supplies, and the VARTYPE its value travels as. Worked out once,
// with the function's call, from the parameter's description.
#pragma once

#include <cstddef>
#include <cstdint>

#include "automation/typelib_model.h"

namespace standin::typelib {

struct ParamPlan {
    enum class Role : uint8_t { Caller, Lcid, Retval };
    Role role = Role::Caller;
    bool byPointer = false;  // the method takes a pointer to the value
    // The VARTYPE of the value (of the pointee, by pointer) inside a
    // VARIANT; VT_EMPTY when no VARIANT can carry it.
    VARTYPE carried = VT_EMPTY;
    USHORT flags = 0;  // PARAMFLAG_*
};

ParamPlan PlanParam(const ParamModel& param) noexcept;

// The VARTYPE of a value of this chain (from `at`) inside a VARIANT:
// VT_ARRAY|element for a SAFEARRAY; VT_EMPTY when it cannot be carried.
VARTYPE CarriedType(const TypeChain& chain, size_t at) noexcept;

}  // namespace standin::typelib
