/*
 * Answers length and item calls straight from the owner node's child list, holding no copy or
 * cursor. An item argument is first reduced to a LONG by IndexOf, then checked against the list's
 * current size, and the child found is handed out with a reference of its own.
 */
#include "xml/node_collection.h"

namespace standin::xml {
namespace {

// The index that an item argument carries, or a failure status.
HRESULT IndexOf(const VARIANT& var, LONG& index)
{
    switch (var.vt) {
    case VT_I4: index = var.lVal; return S_OK;
    case VT_I2: index = var.iVal; return S_OK;
    case VT_I4 | VT_BYREF: return var.plVal ? (index = *var.plVal, S_OK) : E_INVALIDARG;
    case VT_I2 | VT_BYREF: return var.piVal ? (index = *var.piVal, S_OK) : E_INVALIDARG;
    case VT_VARIANT | VT_BYREF: return var.pvarVal ? IndexOf(*var.pvarVal, index) : E_INVALIDARG;
    default: break;
    }
    // With VT_BYREF masked off, by-reference numbers of the remaining types arrive here too;
    // VariantChangeType follows the pointer. It rounds fractions, so a VT_R8 of 1.7 gives index 2,
    // and a VT_UI4 of 4294967295 overflows LONG and ends as E_INVALIDARG.
    switch (var.vt & ~VT_BYREF) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
    case VT_DECIMAL: {
        Variant converted;
        if (FAILED(VariantChangeType(converted.Get(), const_cast<VARIANT*>(&var), 0, VT_I4))) return E_INVALIDARG;
        index = converted.Get()->lVal;
        return S_OK;
    }
    case VT_BSTR: return E_NOTIMPL;
    // VT_EMPTY lands here, so an empty argument is refused rather than read as index 0.
    default: return E_INVALIDARG;
    }
}

}  // namespace

NodeCollection* NodeCollection::Create(Node* owner) noexcept
{
    if (StandinShouldFail(STANDIN_FAULT_ALLOCATION)) return nullptr;
    return new (std::nothrow) NodeCollection(owner);
}

NodeCollection::NodeCollection(Node* owner) noexcept : m_owner(owner) {}

NodeCollection::~NodeCollection() = default;

HRESULT STDMETHODCALLTYPE NodeCollection::put_length(LONG) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE NodeCollection::get_length(LONG* p)
{
    if (!p) return E_POINTER;
    *p = static_cast<LONG>(m_owner->Children().Size());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE NodeCollection::get__newEnum(IUnknown** ppUnk)
{
    if (ppUnk) *ppUnk = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE NodeCollection::item(VARIANT var1, VARIANT, IDispatch** ppDisp)
{
    if (!ppDisp) return E_POINTER;
    *ppDisp = nullptr;
    return CallNoThrow([&] {
        LONG index = 0;
        RETURN_IF_FAILED(IndexOf(var1, index));
        const ChildList& children = m_owner->Children();
        // With three children, 2 passes and 3 fails; negatives are refused before the cast to an
        // unsigned type.
        if (index < 0 || static_cast<size_t>(index) >= children.Size()) return E_INVALIDARG;
        IDispatch* child = children[static_cast<size_t>(index)];
        // This reference belongs to the caller, who must release it.
        child->AddRef();
        *ppDisp = child;
        return S_OK;
    });
}

}  // namespace standin::xml
