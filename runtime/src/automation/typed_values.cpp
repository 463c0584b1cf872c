/*
 * Sizes, copies and releases one value whose type is known only at run time. Types that own
 * something have their own cases in both copy and clear, and the others are handled as plain
 * bytes. A new owning type therefore has to be added to OwnsResources, CopyTypedValue and
 * ClearTypedValue together.
 */
#include "automation/typed_values.h"

#include <standin/automation_api.h>

#include <cstring>

namespace standin {

ULONG ElementSize(VARTYPE vt)
{
    switch (vt) {
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR: return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE: return 8;
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
    case VT_INT_PTR:
    case VT_UINT_PTR: return sizeof(void*);
    case VT_DECIMAL: return sizeof(DECIMAL);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
    }
}

bool OwnsResources(VARTYPE vt) { return vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH || vt == VT_VARIANT; }

HRESULT CopyTypedValue(VARTYPE vt, const void* from, void* to)
{
    switch (vt) {
    case VT_BSTR: {
        BSTR source = *static_cast<const BSTR*>(from);
        BSTR copy = nullptr;
        if (source) {
            // Copying by byte length keeps embedded NULs and odd lengths. A null string stays
            // null.
            copy = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(source), SysStringByteLen(source));
            if (!copy) return E_OUTOFMEMORY;
        }
        *static_cast<BSTR*>(to) = copy;
        return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
        IUnknown* unknown = *static_cast<IUnknown* const*>(from);
        if (unknown) unknown->AddRef();
        *static_cast<IUnknown**>(to) = unknown;
        return S_OK;
    }
    case VT_VARIANT: {
        auto* target = static_cast<VARIANT*>(to);
        // The target is raw storage, and VariantCopy clears its destination first, so it would
        // otherwise release garbage.
        VariantInit(target);
        return VariantCopy(target, static_cast<const VARIANT*>(from));
    }
    default: std::memcpy(to, from, ElementSize(vt)); return S_OK;
    }
}

void ClearTypedValue(VARTYPE vt, void* p)
{
    switch (vt) {
    case VT_BSTR: SysFreeString(*static_cast<BSTR*>(p)); break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
        if (IUnknown* unknown = *static_cast<IUnknown**>(p)) unknown->Release();
        break;
    case VT_VARIANT: VariantClear(static_cast<VARIANT*>(p)); break;
    default: break;
    }
    // Leaves null pointers behind, so clearing the same value twice is harmless.
    std::memset(p, 0, ElementSize(vt));
}

}  // namespace standin
