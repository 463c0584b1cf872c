// FUNCDESC and TYPEATTR as handed to clients: each one a single owned
// block (the description with its ELEMDESC array, TYPEDESC chains and
// default values), freed by the matching Release call.
#pragma once

#include "automation/type_info_view.h"

namespace standin::typelib {

// dispatchForm: [retval] becomes the return type (VT_VOID for none when the
// function answers an HRESULT), [lcid] parameters are dropped, FUNC_DISPATCH.
HRESULT NewFuncDesc(const TypeLibModel& lib, const FuncModel& func, bool dispatchForm, FUNCDESC** out) noexcept;
void DeleteFuncDesc(FUNCDESC* desc) noexcept;

HRESULT NewTypeAttr(const TypeView& view, TYPEATTR** out) noexcept;
void DeleteTypeAttr(TYPEATTR* attr) noexcept;

// A stored default value as a new VARIANT (a BSTR default is allocated).
HRESULT DefaultToVariant(const DefaultValue& value, VARIANT& out) noexcept;

// The index into func.params of the [retval] parameter, or -1.
int RetvalIndex(const FuncModel& func) noexcept;

}  // namespace standin::typelib
