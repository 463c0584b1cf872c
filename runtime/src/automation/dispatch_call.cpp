// The libffi side of late-bound calls. Interface methods here are ordinary
// C++ virtual functions under the x86-64 System V ABI: `this` first, then
// the arguments. A VARIANT (24 bytes, trivially copyable) travels by value
// in memory on the stack, which is what libffi does with a struct of three
// 64-bit words: anything over 16 bytes is classified MEMORY, as g++ does.
//
// Most methods take only integers and pointers, few enough that every one
// travels in a register; those are called directly through a function
// pointer of that many words, which is what libffi would do for them after
// classifying every argument anew on every call.
#include "automation/dispatch_call.h"

#include <comkit/error_boundary.h>
#include <ffi.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

namespace standin::typelib {
namespace {

// How a value of an integer class sits in its register: the C type it is
// read as, widened to a full word as the caller must.
enum class WordKind : uint8_t { None, Int8, UInt8, Int16, UInt16, Int32, UInt32, Word };

#if defined(__x86_64__) && !defined(_WIN32)
// rdi, rsi, rdx, rcx, r8, r9: `this` and up to five parameters.
constexpr size_t kRegisterWords = 6;
#else
// Elsewhere every call goes through libffi.
constexpr size_t kRegisterWords = 0;
#endif
// An array of that many words, never of none.
constexpr size_t kRegisterArrayWords = kRegisterWords > 0 ? kRegisterWords : 1;

}  // namespace

struct CallPlanCache {
    // Set once the plan is kept; until then the first calls make it under
    // the lock, and afterwards a call only reads it.
    std::atomic<bool> prepared{false};
    std::mutex preparing;
    HRESULT status = E_UNEXPECTED;
    std::vector<ParamPlan> params;
    size_t callerCount = 0;
    ffi_cif cif{};
    std::vector<ffi_type*> argTypes;  // `this`, then the parameters
    // The VARIANT struct type belongs to the plan, so no two threads ever
    // let libffi complete the same ffi_type at once.
    ffi_type variantType{};
    ffi_type* variantElements[4] = {};

    // A call in registers: every parameter's kind, and the return value's
    // (None for void). registerCount is 0 when the call goes through libffi.
    size_t registerCount = 0;
    WordKind registerKinds[kRegisterArrayWords] = {};
    WordKind returnKind = WordKind::None;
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

// The kind of a value that travels in an integer register; None for a
// floating-point value or a struct.
WordKind KindOf(const ffi_type* type) noexcept
{
    if (type == &ffi_type_sint8) return WordKind::Int8;
    if (type == &ffi_type_uint8) return WordKind::UInt8;
    if (type == &ffi_type_sint16) return WordKind::Int16;
    if (type == &ffi_type_uint16) return WordKind::UInt16;
    if (type == &ffi_type_sint32) return WordKind::Int32;
    if (type == &ffi_type_uint32) return WordKind::UInt32;
    if (type == &ffi_type_sint64 || type == &ffi_type_uint64 || type == &ffi_type_pointer) return WordKind::Word;
    return WordKind::None;
}

// Chooses the call in registers when `this`, every parameter and the return
// value are integers or pointers and the parameters fit the registers.
void PlanRegisterCall(const ffi_type* returnType, CallPlanCache& plan) noexcept
{
    const size_t words = plan.argTypes.size();
    if (words > kRegisterWords) return;
    const WordKind returned = returnType == &ffi_type_void ? WordKind::None : KindOf(returnType);
    if (returnType != &ffi_type_void && returned == WordKind::None) return;
    // The kinds count only once registerCount is set.
    for (size_t i = 0; i < words; ++i) {
        plan.registerKinds[i] = KindOf(plan.argTypes[i]);
        if (plan.registerKinds[i] == WordKind::None) return;
    }
    plan.returnKind = returned;
    plan.registerCount = words;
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
        plan.argTypes.clear();
        plan.params.clear();
        plan.callerCount = 0;
        plan.argTypes.reserve(func.params.size() + 1);
        plan.params.reserve(func.params.size());
        plan.argTypes.push_back(&ffi_type_pointer);
        for (const ParamModel& param : func.params) {
            ffi_type* type = ValueType(plan, param.callType[0].vt);
            if (!type) return DISP_E_BADVARTYPE;
            plan.argTypes.push_back(type);
            plan.params.push_back(PlanParam(param));
            if (plan.params.back().role == ParamPlan::Role::Caller) ++plan.callerCount;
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
    if (prepared == FFI_OK) PlanRegisterCall(returnType, plan);
}

using Word = uint64_t;

// The value at `value`, read as its C type and widened to a word.
Word LoadWord(WordKind kind, const void* value) noexcept
{
    switch (kind) {
    case WordKind::Int8: return Word(int64_t(*static_cast<const int8_t*>(value)));
    case WordKind::UInt8: return *static_cast<const uint8_t*>(value);
    case WordKind::Int16: return Word(int64_t(*static_cast<const int16_t*>(value)));
    case WordKind::UInt16: return *static_cast<const uint16_t*>(value);
    case WordKind::Int32: return Word(int64_t(*static_cast<const int32_t*>(value)));
    case WordKind::UInt32: return *static_cast<const uint32_t*>(value);
    case WordKind::Word:
    case WordKind::None: break;
    }
    Word word;
    std::memcpy(&word, value, sizeof(word));
    return word;
}

// A returned register holds its value in its low bits only; the rest is
// widened as libffi widens a small return value.
Word WidenReturn(WordKind kind, Word returned) noexcept
{
    switch (kind) {
    case WordKind::Int8: return Word(int64_t(int8_t(returned)));
    case WordKind::UInt8: return uint8_t(returned);
    case WordKind::Int16: return Word(int64_t(int16_t(returned)));
    case WordKind::UInt16: return uint16_t(returned);
    case WordKind::Int32: return Word(int64_t(int32_t(returned)));
    case WordKind::UInt32: return uint32_t(returned);
    case WordKind::Word:
    case WordKind::None: break;
    }
    return returned;
}

// Calls method with `count` words in the integer registers, as the ABI
// passes integers and pointers of up to a word each.
Word CallWithWords(void* method, const Word* words, size_t count) noexcept
{
    switch (count) {
    case 1: return reinterpret_cast<Word (*)(Word)>(method)(words[0]);
    case 2: return reinterpret_cast<Word (*)(Word, Word)>(method)(words[0], words[1]);
    case 3: return reinterpret_cast<Word (*)(Word, Word, Word)>(method)(words[0], words[1], words[2]);
    case 4: return reinterpret_cast<Word (*)(Word, Word, Word, Word)>(method)(words[0], words[1], words[2], words[3]);
    case 5:
        return reinterpret_cast<Word (*)(Word, Word, Word, Word, Word)>(method)(words[0], words[1], words[2], words[3],
                                                                                words[4]);
    default:
        return reinterpret_cast<Word (*)(Word, Word, Word, Word, Word, Word)>(method)(words[0], words[1], words[2],
                                                                                      words[3], words[4], words[5]);
    }
}

void CallInRegisters(const CallPlanCache& plan, void* method, void* instance, void* const* values,
                     void* returnValue) noexcept
{
    Word words[kRegisterArrayWords];
    words[0] = Word(reinterpret_cast<uintptr_t>(instance));
    for (size_t i = 1; i < plan.registerCount; ++i) words[i] = LoadWord(plan.registerKinds[i], values[i]);
    const Word returned = CallWithWords(method, words, plan.registerCount);
    if (plan.returnKind == WordKind::None) return;
    const Word widened = WidenReturn(plan.returnKind, returned);
    std::memcpy(returnValue, &widened, sizeof(widened));
}

}  // namespace

std::shared_ptr<CallPlanCache> MakeCallPlanCache() { return std::make_shared<CallPlanCache>(); }

HRESULT PrepareCall(const FuncModel& func, PreparedCall& prepared) noexcept
{
    CallPlanCache* plan = func.callPlan.get();
    if (!plan) return E_NOTIMPL;
    if (!plan->prepared.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(plan->preparing);
        if (!plan->prepared.load(std::memory_order_relaxed)) {
            Prepare(func, *plan);
            // Memory that ran out once may be there on the next call, which
            // makes the plan again; any other answer holds for good.
            if (plan->status == E_OUTOFMEMORY) return E_OUTOFMEMORY;
            plan->prepared.store(true, std::memory_order_release);
        }
    }
    prepared.params = plan->params.data();
    prepared.callerCount = plan->callerCount;
    return plan->status;
}

void CallMethod(const FuncModel& func, void* instance, void** values, void* returnValue) noexcept
{
    CallPlanCache& plan = *func.callPlan;
    void* const* table = *static_cast<void* const* const*>(instance);
    void* method = table[func.slot];
    if (plan.registerCount > 0) {
        CallInRegisters(plan, method, instance, values, returnValue);
        return;
    }
    values[0] = &instance;
    ffi_call(&plan.cif, FFI_FN(method), returnValue, values);
}

}  // namespace standin::typelib
