/*
 * Builds the FUNCDESC and TYPEATTR structures that clients receive, and frees them again. Each
 * description starts a private block that also holds the pointers to its side arrays, so the
 * client's pointer is enough to find and free everything. The builders count what they need,
 * allocate arrays of that size, then fill them while a cursor moves through the shared array of
 * type levels. Counting and filling must apply the same filters, or the cursor runs past that
 * array.
 */
#include "automation/type_info_descs.h"

#include <comkit/error_boundary.h>
#include <standin/automation_api.h>
#include <standin/diagnostics.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

namespace standin::typelib {
namespace {

// The description comes first, so the pointer handed out is the block's.
struct FuncDescBlock {
    FUNCDESC desc;
    ELEMDESC* params;
    // One array shared by the return type and the parameters. The lptdesc pointers lead into it
    // and are not freed one by one.
    TYPEDESC* levels;
    PARAMDESCEX* defaults;
    // Entries filled so far, not the size of the array, so that FreeBlock clears completed
    // defaults only.
    size_t defaultCount;
};
// Standard layout puts the first member at the block's own address, which the cast in
// DeleteFuncDesc depends on.
static_assert(std::is_standard_layout_v<FuncDescBlock>, "FUNCDESC must start its block");

struct TypeAttrBlock {
    TYPEATTR attr;
    TYPEDESC* levels;
};
static_assert(std::is_standard_layout_v<TypeAttrBlock>, "TYPEATTR must start its block");

// Writes chain[from...] into top, taking the inner levels from pool.
void FillTypeDesc(const TypeChain& chain, size_t from, TYPEDESC& top, TYPEDESC*& pool) noexcept
{
    TYPEDESC* at = &top;
    for (size_t i = from; i < chain.size(); ++i) {
        std::memset(at, 0, sizeof(*at));
        at->vt = chain[i].vt;
        if (chain[i].vt == VT_USERDEFINED) {
            at->hreftype = chain[i].href;
        } else if ((chain[i].vt == VT_PTR || chain[i].vt == VT_SAFEARRAY) && i + 1 < chain.size()) {
            // The next level goes into a pool slot and the loop carries on there. A chain of
            // VT_PTR, VT_PTR, VT_I4 read from 0 writes the first into top and takes two slots, as
            // InnerLevels counted: 3 - 0 - 1 = 2.
            at->lptdesc = pool++;
            at = at->lptdesc;
            continue;
        }
        break;
    }
}

// The most pool slots FillTypeDesc can take, as the first level is stored in top. The comparison
// also keeps the unsigned subtraction from wrapping on an empty chain.
size_t InnerLevels(const TypeChain& chain, size_t from) noexcept
{
    return chain.size() > from + 1 ? chain.size() - from - 1 : 0;
}

}  // namespace

HRESULT DefaultToVariant(const DefaultValue& value, VARIANT& out) noexcept
{
    std::memset(&out, 0, sizeof(out));
    if (value.vt == VT_BSTR) {
        // Building the string can throw, and this function is noexcept. A null result is reported
        // as out of memory.
        out.bstrVal = comkit::Boundary(comkit::AnswerAlways<BSTR>{nullptr}, [&] {
            std::u16string text(value.text.begin(), value.text.end());
            return SysAllocStringLen(text.data(), UINT(text.size()));
        });
        if (!out.bstrVal) return E_OUTOFMEMORY;
    } else {
        out.ullVal = value.bits;
    }
    // Set last, so a failed string allocation leaves out as VT_EMPTY, which is harmless to clear.
    out.vt = value.vt;
    return S_OK;
}

namespace {

// Also takes a half-built block: arrays not yet allocated are null and defaultCount is still 0,
// because the block is created zeroed.
void FreeBlock(FuncDescBlock* block) noexcept
{
    for (size_t i = 0; i < block->defaultCount; ++i) VariantClear(&block->defaults[i].varDefaultValue);
    delete[] block->defaults;
    delete[] block->levels;
    delete[] block->params;
    delete block;
}

}  // namespace

int RetvalIndex(const FuncModel& func) noexcept
{
    for (size_t i = 0; i < func.params.size(); ++i) {
        if (func.params[i].flags & PARAMFLAG_FRETVAL) return int(i);
    }
    return -1;
}

HRESULT NewFuncDesc(const TypeLibModel&, const FuncModel& func, bool dispatchForm, FUNCDESC** out) noexcept
{
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (StandinShouldFail(STANDIN_FAULT_ALLOCATION)) return E_OUTOFMEMORY;

    // In the stored form -1 keeps the declared return type, and a [retval] stays an ordinary
    // parameter.
    const int retval = dispatchForm ? RetvalIndex(func) : -1;
    const TypeChain& returnChain = retval >= 0 ? func.params[size_t(retval)].type : func.returnType;
    // For example, a [retval] of VT_PTR, VT_BSTR read from 1 gives a VT_BSTR return type.
    const size_t returnFrom = retval >= 0 ? 1 : 0;  // a [retval] loses its pointer level
    size_t paramCount = 0;
    size_t levelCount = InnerLevels(returnChain, returnFrom);
    size_t defaultCount = 0;
    for (const ParamModel& param : func.params) {
        // The filling loop below must skip exactly the same parameters.
        if (dispatchForm && !IsCallerParam(param)) continue;
        ++paramCount;
        levelCount += InnerLevels(param.type, 0);
        if (param.hasDefault) ++defaultCount;
    }

    auto* block = new (std::nothrow) FuncDescBlock{};
    if (!block) return E_OUTOFMEMORY;
    if (paramCount) block->params = new (std::nothrow) ELEMDESC[paramCount]();
    if (levelCount) block->levels = new (std::nothrow) TYPEDESC[levelCount]();
    if (defaultCount) block->defaults = new (std::nothrow) PARAMDESCEX[defaultCount]();
    if ((paramCount && !block->params) || (levelCount && !block->levels) || (defaultCount && !block->defaults)) {
        FreeBlock(block);
        return E_OUTOFMEMORY;
    }

    FUNCDESC& desc = block->desc;
    TYPEDESC* pool = block->levels;
    desc.memid = func.memid;
    desc.funckind = dispatchForm ? FUNC_DISPATCH : func.funcKind;
    desc.invkind = func.invokeKind;
    desc.callconv = func.callConv;
    desc.cParams = SHORT(paramCount);
    // A negative count passes unchanged. Others are capped, since dispatch form may have dropped
    // parameters: 3 optional with 2 left gives 2.
    desc.cParamsOpt =
        func.optionalCount < 0 ? func.optionalCount : SHORT(std::min<size_t>(size_t(func.optionalCount), paramCount));
    // A byte offset: slot 7 gives 56 with 8-byte pointers.
    desc.oVft = func.slot >= 0 ? SHORT(func.slot * int(sizeof(void*))) : 0;
    desc.wFuncFlags = func.flags;
    desc.lprgelemdescParam = block->params;
    FillTypeDesc(returnChain, returnFrom, desc.elemdescFunc.tdesc, pool);
    if (dispatchForm && retval < 0 && desc.elemdescFunc.tdesc.vt == VT_HRESULT) desc.elemdescFunc.tdesc.vt = VT_VOID;

    size_t p = 0;
    for (const ParamModel& param : func.params) {
        if (dispatchForm && !IsCallerParam(param)) continue;
        ELEMDESC& elem = block->params[p++];
        FillTypeDesc(param.type, 0, elem.tdesc, pool);
        elem.paramdesc.wParamFlags = param.flags;
        if (param.hasDefault) {
            PARAMDESCEX& ex = block->defaults[block->defaultCount];
            ex.cBytes = sizeof(PARAMDESCEX);
            // The entry is not counted yet, so on failure FreeBlock clears the earlier defaults
            // and skips this one.
            if (FAILED(DefaultToVariant(param.defaultValue, ex.varDefaultValue))) {
                FreeBlock(block);
                return E_OUTOFMEMORY;
            }
            ++block->defaultCount;
            // The address stays good because the array was allocated at its full size and does not
            // move.
            elem.paramdesc.pparamdescex = &ex;
        }
    }
    *out = &block->desc;
    return S_OK;
}

// Accepts null, or a pointer that NewFuncDesc made; the cast is wrong for a FUNCDESC from
// elsewhere.
void DeleteFuncDesc(FUNCDESC* desc) noexcept
{
    if (desc) FreeBlock(reinterpret_cast<FuncDescBlock*>(desc));
}

HRESULT NewTypeAttr(const TypeView& view, TYPEATTR** out) noexcept
{
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (StandinShouldFail(STANDIN_FAULT_ALLOCATION)) return E_OUTOFMEMORY;
    const TypeInfoModel& type = view.Type();
    const size_t levelCount = InnerLevels(type.aliasType, 0);
    auto* block = new (std::nothrow) TypeAttrBlock{};
    if (!block) return E_OUTOFMEMORY;
    if (levelCount) {
        block->levels = new (std::nothrow) TYPEDESC[levelCount]();
        if (!block->levels) {
            delete block;
            return E_OUTOFMEMORY;
        }
    }
    TYPEATTR& attr = block->attr;
    attr.guid = type.guid;
    attr.lcid = view.lib->lcid;
    attr.memidConstructor = MEMBERID_NIL;
    attr.memidDestructor = MEMBERID_NIL;
    attr.cbSizeInstance = type.instanceSize;
    // Kind, counts, table size and flags come from the view, because they differ between the two
    // views of a dual interface.
    attr.typekind = view.Kind();
    attr.cFuncs = WORD(view.FuncCount());
    attr.cVars = type.varCount;
    attr.cImplTypes = WORD(view.ImplTypeCount());
    attr.cbSizeVft = view.VtableBytes();
    attr.cbAlignment = type.alignment;
    attr.wTypeFlags = view.TypeFlags();
    attr.wMajorVerNum = type.majorVersion;
    attr.wMinorVerNum = type.minorVersion;
    // Without an alias, tdescAlias keeps the zeros the block was created with.
    if (!type.aliasType.empty()) {
        TYPEDESC* pool = block->levels;
        FillTypeDesc(type.aliasType, 0, attr.tdescAlias, pool);
    }
    *out = &block->attr;
    return S_OK;
}

void DeleteTypeAttr(TYPEATTR* attr) noexcept
{
    if (!attr) return;
    auto* block = reinterpret_cast<TypeAttrBlock*>(attr);
    delete[] block->levels;
    delete block;
}

}  // namespace standin::typelib
