/*
 * Works out which VARTYPE a parameter's value has inside a VARIANT. PlanParam takes the role from
 * the flags, checks the head of the type chain for a pointer, and hands CarriedType the position
 * to start at. CarriedType reads one link there, or two for a SAFEARRAY, and answers VT_EMPTY for
 * a type it does not list.
 */
#include "automation/dispatch_params.h"

namespace standin::typelib {
namespace {

bool IsVariantScalar(VARTYPE vt) noexcept
{
    switch (vt) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_I8:
    case VT_UI8:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR:
    case VT_ERROR:
    case VT_BOOL:
    case VT_DISPATCH:
    case VT_UNKNOWN: return true;
    default: return false;
    }
}

}  // namespace

VARTYPE CarriedType(const TypeChain& chain, size_t at) noexcept
{
    if (at >= chain.size()) return VT_EMPTY;
    const VARTYPE vt = chain[at].vt;
    if (vt == VT_SAFEARRAY) {
        if (at + 1 >= chain.size()) return VT_EMPTY;
        const VARTYPE element = chain[at + 1].vt;
        return IsVariantScalar(element) || element == VT_VARIANT ? VARTYPE(VT_ARRAY | element) : VARTYPE(VT_EMPTY);
    }
    return IsVariantScalar(vt) || vt == VT_VARIANT ? vt : VARTYPE(VT_EMPTY);
}

ParamPlan PlanParam(const ParamModel& param) noexcept
{
    ParamPlan plan;
    plan.flags = param.flags;
    if (param.flags & PARAMFLAG_FLCID) {
        plan.role = ParamPlan::Role::Lcid;
    } else if (param.flags & PARAMFLAG_FRETVAL) {
        plan.role = ParamPlan::Role::Retval;
    }
    // A chain of VT_PTR, VT_BSTR is by pointer, so reading starts at 1 and gives VT_BSTR; with a
    // second VT_PTR at 1 it gives VT_EMPTY.
    plan.byPointer = !param.callType.empty() && param.callType[0].vt == VT_PTR;
    // A [retval] is always the pointee of its parameter.
    plan.carried = CarriedType(param.callType, plan.byPointer || plan.role == ParamPlan::Role::Retval ? 1 : 0);
    return plan;
}

}  // namespace standin::typelib
