// DispInvoke and ITypeInfo::Invoke: DISPPARAMS to a call of the method
// table. Arguments arrive last-first in rgvarg, named ones at the front;
// each one is coerced into a slot of its own that the frame clears on every
// path, and only then is the method called.
#include "automation/dispatch_invoke.h"

#include <comkit/early_return.h>
#include <comkit/error_boundary.h>
#include <standin/automation_api.h>

#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "automation/dispatch_call.h"
#include "automation/dispatch_params.h"
#include "automation/type_info_descs.h"

namespace standin::typelib {
namespace {

// A few entries in place, more on the heap: a call's parameters fit in
// place, so a late-bound call allocates nothing of its own. Entries are
// default-initialised, and only those in use: a slot's members give their
// own starting values, and arrays of plain values are written before they
// are read.
template <class T>
class FrameArray {
    static_assert(std::is_trivially_destructible_v<T>, "entries are never destroyed one by one");

public:
    explicit FrameArray(size_t count) : m_size(count)
    {
        if (count > kInPlace) {
            m_heap.reset(new T[count]);
            m_data = m_heap.get();
        } else {
            m_data = reinterpret_cast<T*>(m_inPlace);
            for (size_t i = 0; i < count; ++i) new (m_data + i) T;
        }
    }
    FrameArray(const FrameArray&) = delete;
    FrameArray& operator=(const FrameArray&) = delete;

    T& operator[](size_t i) noexcept { return m_data[i]; }
    const T& operator[](size_t i) const noexcept { return m_data[i]; }
    T* Data() noexcept { return m_data; }
    size_t Size() const noexcept { return m_size; }

private:
    static constexpr size_t kInPlace = 8;

    alignas(T) unsigned char m_inPlace[kInPlace * sizeof(T)];
    std::unique_ptr<T[]> m_heap;
    T* m_data;
    size_t m_size;
};

// One parameter's value on its way into the call.
struct ArgSlot {
    VARIANT value{};               // a coerced copy, or room for an [out] value
    bool borrowed = false;         // value is the caller's argument itself, which the caller owns
    int source = -1;               // the rgvarg entry that supplies it; -1 none
    void* pointer = nullptr;       // what a pointer parameter receives
    VARIANT* writeBack = nullptr;  // VT_BYREF|VT_VARIANT that takes `value` after success
    LCID lcid = 0;
};

class ArgFrame {
public:
    explicit ArgFrame(size_t count) : m_slots(count) {}
    ArgFrame(const ArgFrame&) = delete;
    ArgFrame& operator=(const ArgFrame&) = delete;
    ~ArgFrame()
    {
        for (size_t i = 0; i < m_slots.Size(); ++i) {
            ArgSlot& slot = m_slots[i];
            if (!slot.borrowed && slot.value.vt != VT_EMPTY) VariantClear(&slot.value);
        }
    }
    ArgSlot& operator[](size_t i) noexcept { return m_slots[i]; }
    size_t Size() const noexcept { return m_slots.Size(); }

private:
    FrameArray<ArgSlot> m_slots;
};

// A failed coercion is a type mismatch unless it says more.
HRESULT CoercionStatus(HRESULT hr) noexcept
{
    if (hr == E_OUTOFMEMORY || hr == DISP_E_OVERFLOW) return hr;
    return DISP_E_TYPEMISMATCH;
}

void* ValueAddress(VARIANT& v, VARTYPE vt) noexcept
{
    return vt == VT_VARIANT ? static_cast<void*>(&v) : static_cast<void*>(&v.llVal);
}

// Room for an [out] value of this type: a VARIANT parameter is filled in
// by the callee, any other is a typed VARIANT holding a zero value.
void PrepareOutValue(VARIANT& value, VARTYPE vt) noexcept
{
    if (vt != VT_VARIANT) value.vt = vt;
}

// Fills `out` with the value of `arg` as a parameter of type `vt` passed by
// value (VT_VARIANT: a copy; VT_ARRAY|x: the array itself).
HRESULT CoerceValue(const VARIANT& arg, VARTYPE vt, VARIANT& out) noexcept
{
    if ((arg.vt & VT_BYREF) && !arg.byref) return DISP_E_TYPEMISMATCH;
    VARIANT source;
    VariantInit(&source);
    HRESULT hr = VariantCopyInd(&source, &arg);
    if (FAILED(hr)) return CoercionStatus(hr);

    if (vt == VT_VARIANT) {
        out = source;
        return S_OK;
    }
    if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
        // Interface parameters take either kind of interface, and null for
        // an empty argument; an IUnknown is asked for IDispatch.
        hr = S_OK;
        if (source.vt == VT_EMPTY || source.vt == VT_NULL) {
            out.punkVal = nullptr;
        } else if (source.vt == VT_DISPATCH || (source.vt == VT_UNKNOWN && vt == VT_UNKNOWN)) {
            out.punkVal = source.punkVal;
            source.vt = VT_EMPTY;  // the reference moves to out
        } else if (source.vt == VT_UNKNOWN) {
            out.pdispVal = nullptr;
            if (source.punkVal) {
                hr = source.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&out.pdispVal));
                if (FAILED(hr)) out.pdispVal = nullptr;
            }
        } else {
            hr = DISP_E_TYPEMISMATCH;
        }
        VariantClear(&source);
        if (FAILED(hr)) return hr == E_OUTOFMEMORY ? hr : DISP_E_TYPEMISMATCH;
        out.vt = vt;
        return S_OK;
    }
    if (vt & VT_ARRAY) {
        if (source.vt != vt) {
            VariantClear(&source);
            return DISP_E_TYPEMISMATCH;
        }
        out = source;
        return S_OK;
    }
    if (source.vt == vt) {
        out = source;
        return S_OK;
    }
    hr = VariantChangeType(&out, &source, 0, vt);
    VariantClear(&source);
    if (FAILED(hr)) {
        VariantInit(&out);
        return CoercionStatus(hr);
    }
    return S_OK;
}

// A by-value argument that already has the parameter's type, or any value
// for a VARIANT parameter, goes to the method as the caller's own bits, as
// the platform passes it: an [in] value stays the caller's, so the copy a
// coercion would make (of a whole string or array) buys nothing. A variant
// by reference is still passed as a copy of the variant it points at.
bool PassesAsItStands(const VARIANT& arg, VARTYPE vt) noexcept
{
    if (arg.vt & VT_BYREF) return false;
    return vt == VT_VARIANT || arg.vt == vt;
}

// Prepares slot for a caller parameter given by `arg`; passed receives the
// address of the C value the method gets.
HRESULT BindArgument(const ParamPlan& plan, USHORT flags, VARIANT& arg, ArgSlot& slot, void*& passed) noexcept
{
    const VARTYPE carried = plan.carried;
    if (carried == VT_EMPTY) return DISP_E_BADVARTYPE;
    if (!plan.byPointer) {
        if (PassesAsItStands(arg, carried)) {
            slot.value = arg;
            slot.borrowed = true;
            passed = ValueAddress(slot.value, carried);
            return S_OK;
        }
        const HRESULT hr = CoerceValue(arg, carried, slot.value);
        passed = ValueAddress(slot.value, carried);
        return hr;
    }

    const VARTYPE byref = VARTYPE(VT_BYREF | carried);
    passed = &slot.pointer;
    if (arg.vt == byref) {
        if (!arg.byref) return DISP_E_TYPEMISMATCH;
        slot.pointer = arg.byref;
        return S_OK;
    }
    if (arg.vt == (VT_BYREF | VT_VARIANT)) {
        // A variant by reference stands for a variable of any type: the
        // method works on a value of its own type, which goes back into the
        // variant when the call succeeds.
        if (!arg.pvarVal) return DISP_E_TYPEMISMATCH;
        if (flags & PARAMFLAG_FIN) {
            RETURN_IF_FAILED(CoerceValue(*arg.pvarVal, carried, slot.value));
        } else {
            PrepareOutValue(slot.value, carried);
        }
        slot.pointer = ValueAddress(slot.value, carried);
        slot.writeBack = arg.pvarVal;
        return S_OK;
    }
    if (flags & PARAMFLAG_FOUT) return DISP_E_TYPEMISMATCH;
    // An [in]-only pointer gets the address of a coerced copy.
    const HRESULT hr = CoerceValue(arg, carried, slot.value);
    slot.pointer = ValueAddress(slot.value, carried);
    return hr;
}

// Prepares slot for a caller parameter that no argument supplies.
HRESULT BindMissing(const ParamModel& param, const ParamPlan& plan, ArgSlot& slot, void*& passed) noexcept
{
    VARIANT stand{};
    if (param.hasDefault) {
        RETURN_IF_FAILED(DefaultToVariant(param.defaultValue, stand));
    } else if (param.flags & PARAMFLAG_FOPT) {
        if (plan.carried != VT_VARIANT) return DISP_E_PARAMNOTOPTIONAL;
        // The platform's marker for an omitted optional argument.
        stand.vt = VT_ERROR;
        stand.scode = DISP_E_PARAMNOTFOUND;
    } else {
        return DISP_E_BADPARAMCOUNT;
    }
    const USHORT inOnly = USHORT((param.flags | PARAMFLAG_FIN) & ~PARAMFLAG_FOUT);
    const HRESULT hr = BindArgument(plan, inOnly, stand, slot, passed);
    if (slot.borrowed) {
        // The stand-in value is the frame's own: it goes with the frame.
        slot.borrowed = false;
        return hr;
    }
    VariantClear(&stand);
    return hr;
}

HRESULT BindRetval(const ParamPlan& plan, ArgSlot& slot, void*& passed) noexcept
{
    if (plan.carried == VT_EMPTY) return DISP_E_BADVARTYPE;
    PrepareOutValue(slot.value, plan.carried);
    slot.pointer = ValueAddress(slot.value, plan.carried);
    passed = &slot.pointer;
    return S_OK;
}

// Which rgvarg entry supplies each parameter of func: the positional
// arguments go to the caller's parameters in order, the named ones to the
// parameters they name.
HRESULT MapArguments(const FuncModel& func, const PreparedCall& call, const DISPPARAMS& params, ArgFrame& frame,
                     UINT* argErr)
{
    const UINT positional = params.cArgs - params.cNamedArgs;
    if (positional > call.callerCount) return DISP_E_BADPARAMCOUNT;
    UINT next = 0;
    for (size_t i = 0; i < func.params.size() && next < positional; ++i) {
        if (call.params[i].role == ParamPlan::Role::Caller) frame[i].source = int(params.cArgs - 1 - next++);
    }
    if (params.cNamedArgs == 0) return S_OK;

    FrameArray<size_t> caller(call.callerCount);
    size_t callerCount = 0;
    for (size_t i = 0; i < func.params.size(); ++i) {
        if (call.params[i].role == ParamPlan::Role::Caller) caller[callerCount++] = i;
    }
    const bool put = (func.invokeKind & (INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF)) != 0;
    for (UINT n = 0; n < params.cNamedArgs; ++n) {
        const DISPID id = params.rgdispidNamedArgs[n];
        size_t index = callerCount;
        if (id == DISPID_PROPERTYPUT && put && callerCount > 0) {
            index = callerCount - 1;
        } else if (id >= 0 && size_t(id) < callerCount) {
            index = size_t(id);
        }
        if (index == callerCount || frame[caller[index]].source >= 0) {
            if (argErr) *argErr = n;
            return DISP_E_PARAMNOTFOUND;
        }
        frame[caller[index]].source = int(n);
    }
    return S_OK;
}

void StoreResult(VARIANT& from, VARIANT* result) noexcept
{
    if (!result) return;
    *result = from;
    VariantInit(&from);
}

HRESULT Invoke(const TypeLibModel& lib, const FuncModel& func, const PreparedCall& call, void* instance,
               DISPPARAMS& params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr)
{
    ArgFrame frame(func.params.size());
    RETURN_IF_FAILED(MapArguments(func, call, params, frame, argErr));

    // values[0] is `this`, which CallMethod fills in.
    FrameArray<void*> values(func.params.size() + 1);
    int retval = -1;
    for (size_t i = 0; i < func.params.size(); ++i) {
        const ParamPlan& plan = call.params[i];
        ArgSlot& slot = frame[i];
        void*& passed = values[i + 1];
        HRESULT hr;
        if (plan.role == ParamPlan::Role::Lcid) {
            slot.lcid = lib.lcid;
            passed = &slot.lcid;
            continue;
        }
        if (plan.role == ParamPlan::Role::Retval) {
            hr = BindRetval(plan, slot, passed);
            retval = int(i);
        } else if (slot.source >= 0) {
            hr = BindArgument(plan, plan.flags, params.rgvarg[slot.source], slot, passed);
            if ((hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW) && argErr) *argErr = UINT(slot.source);
        } else {
            hr = BindMissing(func.params[i], plan, slot, passed);
        }
        RETURN_IF_FAILED(hr);
    }

    alignas(16) unsigned char returned[kReturnBufferSize] = {};
    CallMethod(func, instance, values.Data(), returned);

    const VARTYPE returnVt = func.returnType.empty() ? VARTYPE(VT_VOID) : func.returnType[0].vt;
    if (returnVt == VT_HRESULT) {
        HRESULT status;
        std::memcpy(&status, returned, sizeof(status));
        if (FAILED(status)) {
            // A failing method is an exception to the caller; its status
            // travels in scode.
            if (!excepInfo) return status;
            std::memset(excepInfo, 0, sizeof(*excepInfo));
            excepInfo->scode = status;
            return DISP_E_EXCEPTION;
        }
    }

    for (size_t i = 0; i < frame.Size(); ++i) {
        ArgSlot& slot = frame[i];
        if (!slot.writeBack) continue;
        VariantClear(slot.writeBack);
        *slot.writeBack = slot.value;
        VariantInit(&slot.value);
    }
    if (result) VariantInit(result);
    if (retval >= 0) {
        StoreResult(frame[size_t(retval)].value, result);
    } else if (returnVt != VT_HRESULT && returnVt != VT_VOID && result) {
        result->vt = returnVt;
        std::memcpy(&result->llVal, returned, sizeof(result->llVal));
    }
    return S_OK;
}

}  // namespace

HRESULT InvokeMember(const TypeView& view, const MemberLookup& members, void* instance, MEMBERID memid, WORD flags,
                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) noexcept
{
    if (!instance || !params) return E_INVALIDARG;
    if (params->cNamedArgs > params->cArgs || (params->cArgs && !params->rgvarg) ||
        (params->cNamedArgs && !params->rgdispidNamedArgs)) {
        return E_INVALIDARG;
    }
    // DISPATCH_METHOD | DISPATCH_PROPERTYGET, as script engines pass it,
    // reaches a method as well as a property get.
    const FuncModel* func = members.Find(view, memid, flags);
    if (!func) return DISP_E_MEMBERNOTFOUND;
    // Pure dispinterface members have no method-table slot to call.
    if (func->slot < 0 || !func->callPlan) return E_NOTIMPL;
    PreparedCall call;
    RETURN_IF_FAILED(PrepareCall(*func, call));
    return comkit::CallNoThrow(
        [&] { return Invoke(*view.lib, *func, call, instance, *params, result, excepInfo, argErr); });
}

}  // namespace standin::typelib

extern "C" HRESULT DispInvoke(void* _this, ITypeInfo* ptinfo, DISPID dispidMember, WORD wFlags, DISPPARAMS* pparams,
                              VARIANT* pvarResult, EXCEPINFO* pexcepinfo, UINT* puArgErr)
{
    if (!ptinfo) return E_INVALIDARG;
    return ptinfo->Invoke(_this, dispidMember, wFlags, pparams, pvarResult, pexcepinfo, puArgErr);
}
