// The libffi side of late-bound calls. Interface methods here are ordinary
// C++ virtual functions under the x86-64 System V ABI: `this` first, then
// the arguments. A VARIANT (24 bytes, trivially copyable) travels by value
// in memory on the stack, which is what libffi does with a struct of three
// 64-bit words: anything over 16 bytes is classified MEMORY, as g++ does.
#include "automation/dispatch_call.h"

#include <comkit/error_boundary.h>
#include <ffi.h>

#include <mutex>
#include <type_traits>
#include <new>
#include <vector>

namespace standin::typelib {

struct CallPlanCache {
    std::once_flag once;
    HRESULT status = E_UNEXPECTED;
    ffi_cif cif{};
    std::vector<ffi_type*> argTypes;  // `this`, then the parameters
    // The VARIANT struct type belongs to the plan, so no two threads ever
    // let libffi complete the same ffi_type at once.
    ffi_type variantType{};
    ffi_type* variantElements[4] = {};
};

namespace {

static_assert(sizeof(VARIANT) == 3 * sizeof(uint64_t), "a VARIANT is three 64-bit words");
// A class with a non-trivial copy or destructor would travel by hidden
// reference instead (Itanium C++ ABI), and the struct type below would lie.
static_assert(std::is_trivially_copy_constructible_v<VARIANT> && std::is_trivially_destructible_v<VARIANT>,
              "a VARIANT must be passed like a C struct");

ffi_type* ValueType(CallPlanCache& plan, VARTYPE vt) noexcept
{
    switch (vt) {
    case VT_I1: return &ffi_type_sint8;
    case VT_UI1: return &ffi_type_uint8;
    case VT_I2:
    case VT_BOOL: return &ffi_type_sint16;
    case VT_UI2: return &ffi_type_uint16;
    case VT_I4:
    case VT_INT:
    case VT_ERROR:
    case VT_HRESULT: return &ffi_type_sint32;
    case VT_UI4:
    case VT_UINT: return &ffi_type_uint32;
    case VT_I8:
    case VT_CY:
    case VT_INT_PTR: return &ffi_type_sint64;
    case VT_UI8:
    case VT_UINT_PTR: return &ffi_type_uint64;
    case VT_R4: return &ffi_type_float;
    case VT_R8:
    case VT_DATE: return &ffi_type_double;
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN:
    case VT_LPSTR:
    case VT_LPWSTR:
    case VT_PTR:
    case VT_SAFEARRAY: return &ffi_type_pointer;
    case VT_VARIANT: return &plan.variantType;
    default: return nullptr;
    }
}

void Prepare(const FuncModel& func, CallPlanCache& plan) noexcept
{
    if (func.callConv != CC_STDCALL && func.callConv != CC_CDECL) {
        plan.status = DISP_E_BADCALLEE;
        return;
    }
    plan.variantElements[0] = plan.variantElements[1] = plan.variantElements[2] = &ffi_type_uint64;
    plan.variantElements[3] = nullptr;
    plan.variantType.type = FFI_TYPE_STRUCT;
    plan.variantType.elements = plan.variantElements;

    ffi_type* returnType = &ffi_type_void;
    const VARTYPE returnVt = func.returnType.empty() ? VARTYPE(VT_VOID) : func.returnType[0].vt;
    if (returnVt != VT_VOID) {
        // A VARIANT comes back through a hidden pointer; no method needs that.
        returnType = returnVt == VT_VARIANT ? nullptr : ValueType(plan, returnVt);
        if (!returnType) {
            plan.status = DISP_E_BADVARTYPE;
            return;
        }
    }
    const HRESULT listed = comkit::CallNoThrow([&] {
        plan.argTypes.reserve(func.params.size() + 1);
        plan.argTypes.push_back(&ffi_type_pointer);
        for (const ParamModel& param : func.params) {
            ffi_type* type = ValueType(plan, param.callType[0].vt);
            if (!type) return DISP_E_BADVARTYPE;
            plan.argTypes.push_back(type);
        }
        return S_OK;
    });
    if (FAILED(listed)) {
        plan.status = listed;
        return;
    }
    const ffi_status prepared =
        ffi_prep_cif(&plan.cif, FFI_DEFAULT_ABI, unsigned(plan.argTypes.size()), returnType, plan.argTypes.data());
    plan.status = prepared == FFI_OK ? S_OK : DISP_E_BADCALLEE;
}

}  // namespace

std::shared_ptr<CallPlanCache> MakeCallPlanCache() { return std::make_shared<CallPlanCache>(); }

HRESULT PrepareCall(const FuncModel& func) noexcept
{
    CallPlanCache* plan = func.callPlan.get();
    if (!plan) return E_NOTIMPL;
    std::call_once(plan->once, [&] { Prepare(func, *plan); });
    return plan->status;
}

void CallMethod(const FuncModel& func, void* instance, void** values, void* returnValue) noexcept
{
    CallPlanCache& plan = *func.callPlan;
    void* const* table = *static_cast<void* const* const*>(instance);
    void* method = table[func.slot];
    values[0] = &instance;
    ffi_call(&plan.cif, FFI_FN(method), returnValue, values);
}

}  // namespace standin::typelib
