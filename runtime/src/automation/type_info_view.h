// What one ITypeInfo shows of a typeinfo of the model. A dual interface is
// stored once but seen two ways, as the platform's loader shows it:
//  - the dispatch view (by GUID or index): TKIND_DISPATCH based on
//    IDispatch, listing the IUnknown and IDispatch members, every inherited
//    member and its own, in dispatch form ([retval] as the return type,
//    [lcid] dropped, FUNC_DISPATCH, the method-table offset kept);
//  - the method-table view (GetRefTypeOfImplType(-1)): TKIND_INTERFACE on
//    its real base, listing its own members as stored.
// Every other typeinfo has the one view of its stored form.
#pragma once

#include "automation/typelib_model.h"

namespace standin::typelib {

struct TypeView {
    const TypeLibModel* lib = nullptr;
    size_t index = 0;
    bool vtable = false;  // the method-table view of a dual

    const TypeInfoModel& Type() const noexcept { return lib->types[index]; }
    bool IsDispatchOfDual() const noexcept { return Type().IsDual() && !vtable; }

    TYPEKIND Kind() const noexcept;
    WORD TypeFlags() const noexcept;
    WORD VtableBytes() const noexcept;

    // Functions GetFuncDesc lists, and whether they are shown in dispatch form.
    size_t FuncCount() const noexcept;
    const FuncModel* Func(size_t i) const noexcept;
    bool DispatchForm() const noexcept { return IsDispatchOfDual(); }

    UINT ImplTypeCount() const noexcept;
    // The base or implemented type `i`; index -1 is the method-table view of
    // a dual. Answers TYPE_E_ELEMENTNOTFOUND when there is none.
    HRESULT ImplType(UINT i, HREFTYPE& href) const noexcept;
    HRESULT ImplTypeFlags(UINT i, INT& flags) const noexcept;

    // Calls visit(func) for every function that names and member ids reach
    // through this view, bases first, until visit answers true. Answers the
    // function it stopped at, or null.
    template <class Visit>
    const FuncModel* FindMember(Visit&& visit) const
    {
        const TypeInfoModel& type = Type();
        if (type.chain.empty()) {
            for (const FuncModel& func : type.funcs) {
                if (visit(func)) return &func;
            }
            return nullptr;
        }
        for (int level : type.chain) {
            for (const FuncModel& func : lib->types[size_t(level)].funcs) {
                if (visit(func)) return &func;
            }
        }
        return nullptr;
    }
};

// Parameters that a dispatch caller supplies: neither [lcid] nor [retval].
inline bool IsCallerParam(const ParamModel& param) noexcept
{
    return (param.flags & (PARAMFLAG_FLCID | PARAMFLAG_FRETVAL)) == 0;
}

}  // namespace standin::typelib
