/*
 * Works out what one view shows of a stored typeinfo, from the model on each call and with nothing
 * cached. The answers turn on whether the type is dual and which view was chosen. The dispatch
 * view of a dual gathers functions along the type's chain, while other views list the stored
 * entry's own.
 */
#include "automation/type_info_view.h"

namespace standin::typelib {

TYPEKIND TypeView::Kind() const noexcept
{
    if (Type().IsDual()) return vtable ? TKIND_INTERFACE : TKIND_DISPATCH;
    return Type().kind;
}

WORD TypeView::TypeFlags() const noexcept
{
    const WORD flags = Type().typeFlags;
    return IsDispatchOfDual() ? WORD(flags & ~TYPEFLAG_FOLEAUTOMATION) : flags;
}

WORD TypeView::VtableBytes() const noexcept
{
    // The dispatch view reports IDispatch's own table: 7 slots, or 56 bytes with 8-byte pointers.
    if (IsDispatchOfDual()) return WORD(lib->types[size_t(lib->dispatchIndex)].vtableSlots * sizeof(void*));
    return WORD(Type().vtableSlots * sizeof(void*));
}

size_t TypeView::FuncCount() const noexcept
{
    const TypeInfoModel& type = Type();
    if (!IsDispatchOfDual()) return type.funcs.size();
    size_t count = 0;
    for (int level : type.chain) count += lib->types[size_t(level)].funcs.size();
    return count;
}

const FuncModel* TypeView::Func(size_t i) const noexcept
{
    const TypeInfoModel& type = Type();
    if (!IsDispatchOfDual()) return i < type.funcs.size() ? &type.funcs[i] : nullptr;
    for (int level : type.chain) {
        const auto& funcs = lib->types[size_t(level)].funcs;
        if (i < funcs.size()) return &funcs[i];
        // Makes i relative to the next level. With levels of 3, 4 and 2 functions, index 8 becomes
        // 5, then 1: the second function of the last level.
        i -= funcs.size();
    }
    return nullptr;
}

UINT TypeView::ImplTypeCount() const noexcept
{
    const TypeInfoModel& type = Type();
    // A dispinterface, dual or pure, reports IDispatch even where the file
    // leaves its base empty.
    if (Kind() == TKIND_DISPATCH) return 1;
    return UINT(type.implTypes.size());
}

HRESULT TypeView::ImplType(UINT i, HREFTYPE& href) const noexcept
{
    const TypeInfoModel& type = Type();
    // Tested before the range check, which would reject -1 as too large.
    if (i == UINT(-1)) {
        if (!type.IsDual()) return TYPE_E_ELEMENTNOTFOUND;
        href = kDualVtableHref;
        return S_OK;
    }
    if (i >= ImplTypeCount()) return TYPE_E_ELEMENTNOTFOUND;
    if (Kind() == TKIND_DISPATCH) {
        href = lib->dispatchHref;
        return S_OK;
    }
    href = type.implTypes[i].href;
    return S_OK;
}

HRESULT TypeView::ImplTypeFlags(UINT i, INT& flags) const noexcept
{
    if (i >= ImplTypeCount()) return TYPE_E_ELEMENTNOTFOUND;
    // Other kinds answer 0 without touching implTypes, which may be empty for a dispatch type.
    flags = Kind() == TKIND_COCLASS ? Type().implTypes[i].flags : 0;
    return S_OK;
}

}  // namespace standin::typelib
