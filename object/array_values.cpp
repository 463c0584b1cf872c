// SetCount and GetCount: an array's length, kept in the COUNT attribute of
// its element under the root, and the item elements that follow it.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "object/document_nodes.h"
#include "object/item_index.h"
#include "object/item_name.h"
#include "object/module_state.h"
#include "object/pass_status.h"
#include "object/property_store.h"
#include "platform/variant.h"
#include "platform/working_string.h"

namespace qiv {
namespace {

constexpr char kCountAttribute[] = "COUNT";
// Children behind the first new item's position that inserting each item
// may shift, where that costs less than moving them once.
constexpr LONG kFewShiftedChildren = 32;

// The first failure of a sequence of requests, or the last success.
HRESULT Combine(HRESULT sofar, HRESULT next) noexcept { return FAILED(sofar) ? sofar : next; }

// False when the loop must stop (see PassStatus).
bool RemoveItem(PropertyStore& store, IXMLElement* array, LONG number, PassStatus& loop)
{
    ComPtr<IXMLElement> item;
    HRESULT pass = store.FindChildElement(array, ItemName(number), item.Put(), false);
    if (FAILED(pass) || !item) return loop.Record(pass);
    return loop.Record(array->removeChild(item.Get()));
}

// Removes the items count to oldCount-1 (0 <= count < oldCount), from the
// highest number down. One scan finds every item the per-item lookups
// would find: removing the first VALUEn changes no other name's first
// match. A lookup that misses removes nothing, and with a scan whose every
// request succeeded it answers a success, so only the last pass, whose
// status the loop answers, needs a real lookup when it misses. The time
// thus follows the number of children, not the old count. A scan cut
// short by a failed request leaves the per-item lookups to answer exactly.
void Shrink(PropertyStore& store, IXMLElement* array, LONG oldCount, LONG count, PassStatus& loop)
{
    ItemIndex items;
    items.Build(array, count, static_cast<std::int64_t>(oldCount) - count);
    if (!items.Complete()) {
        for (LONG n = oldCount - 1; n >= count; --n) {
            if (!RemoveItem(store, array, n, loop)) return;
        }
        return;
    }
    for (LONG n : items.NumbersDescending()) {
        if (!loop.Record(array->removeChild(items.Find(n)->element.Get()))) return;
    }
    if (!items.Find(count)) (void)RemoveItem(store, array, count, loop);
}

// Adds the item numbered number at position under array: its pass.
HRESULT AddItem(IXMLDocument* document, IXMLElement* array, LONG number, LONG position, ComPtr<IXMLElement>& item)
{
    const Bstr itemName = ToBstr(ItemName(number));
    return AddNode(document, array, NodeKind::Element, itemName.Get(), position, item);
}

// The number of children, or -1 when it cannot be had.
LONG ChildCount(IXMLElement* element)
{
    ComPtr<IXMLElementCollection> children;
    if (FAILED(element->get_children(children.Put()))) return -1;
    LONG length = 0;
    if (children && FAILED(children->get_length(&length))) return -1;
    return length;
}

// The items oldCount to count-1, each inserted at its own child position,
// which shifts the children behind it.
void InsertEach(IXMLDocument* document, IXMLElement* array, LONG oldCount, LONG count, PassStatus& loop)
{
    for (LONG n = oldCount; n < count; ++n) {
        ComPtr<IXMLElement> item;
        if (!loop.Record(AddItem(document, array, n, n, item))) return;
    }
}

// The same layout as InsertEach, for an array element of length children
// whose last `shifted` ones stand behind the first new item's position:
// inserting each item there would shift them all once per item, the time
// growing with their number times the count. The items are appended
// instead, each with its pass's status, and then the new items and the
// shifted children are taken off the end, the items first, and put back
// items first. Taking off and putting back the last child is quick for the
// component, and once the items are in, the child list has its final size,
// so putting back needs no memory. Should that go wrong (memory for the
// list of what is taken off, a request the component refuses), the items
// stay behind the shifted children, or what was taken off goes back as it
// was, as far as it can: no child is dropped, and the failure is answered.
void AppendThenMoveBehind(IXMLDocument* document, IXMLElement* array, LONG length, LONG oldCount, LONG count,
                          LONG shifted, PassStatus& loop)
{
    LONG added = 0;
    for (LONG n = oldCount; n < count; ++n) {
        ComPtr<IXMLElement> item;
        const HRESULT pass = AddItem(document, array, n, kAppend, item);
        if (SUCCEEDED(pass) && item) ++added;
        if (!loop.Record(pass)) break;
    }
    if (added == 0) return;

    // Off the end: the items in reverse, then the shifted children in
    // reverse; only when the items stand where they were appended.
    ComPtr<IXMLElementCollection> children;
    HRESULT status = array->get_children(children.Put());
    LONG grown = 0;
    if (SUCCEEDED(status) && children) status = children->get_length(&grown);
    if (FAILED(status) || !children || grown != length + added) {
        (void)loop.Record(FAILED(status) ? status : E_FAIL);
        return;
    }
    // Memory for this list runs out before anything is taken off: the items
    // then stay where they were appended.
    std::vector<ComPtr<IXMLElement>> taken;
    taken.reserve(static_cast<size_t>(added) + static_cast<size_t>(shifted));
    for (LONG i = 0; SUCCEEDED(status) && i < added + shifted; ++i) {
        ComPtr<IDispatch> last;
        status = children->item(LongVariant(grown - 1 - i), g_emptyVariant, last.Put());
        ComPtr<IXMLElement> child;
        if (SUCCEEDED(status)) status = QueryTo(last.Get(), child);
        if (SUCCEEDED(status)) status = array->removeChild(child.Get());
        if (SUCCEEDED(status)) taken.push_back(std::move(child));
    }
    const bool allTaken = SUCCEEDED(status) && taken.size() == static_cast<size_t>(added + shifted);
    // Back on: the items, then the shifted children, each in its order; or,
    // when not all could be taken, everything in the order it had.
    const size_t items = allTaken ? static_cast<size_t>(added) : 0;
    for (size_t i = items; i-- > 0;) {
        status = Combine(status, array->addChild(taken[i].Get(), kAppend, kReservedArgument));
    }
    for (size_t i = taken.size(); i-- > items;) {
        status = Combine(status, array->addChild(taken[i].Get(), kAppend, kReservedArgument));
    }
    if (FAILED(status)) (void)loop.Record(status);
}

// Appends the items oldCount to count-1 (0 <= oldCount < count), each made
// new and placed at its own child position.
void Grow(IXMLDocument* document, IXMLElement* array, LONG oldCount, LONG count, PassStatus& loop)
{
    const LONG length = ChildCount(array);
    // An item numbered beyond the children is appended, so the first new
    // item goes where the fewer of the two says.
    const LONG shifted = length - std::min(oldCount, length);
    if (length < 0 || shifted <= kFewShiftedChildren) return InsertEach(document, array, oldCount, count, loop);
    AppendThenMoveBehind(document, array, length, oldCount, count, shifted, loop);
}

}  // namespace

HRESULT PropertyStore::GetCount(BSTR path, LONG* count)
{
    RETURN_HR_IF_NULL(E_POINTER, count);
    *count = -1;
    ComPtr<IXMLElement> array;
    RETURN_IF_FAILED(FindChildElement(nullptr, ToWorkingString(path), array.Put(), false));
    RETURN_HR_IF(E_FAIL, !array);

    const Bstr attributeName = ToBstr(kCountAttribute);
    Variant value;
    RETURN_IF_FAILED(array->getAttribute(attributeName.Get(), value.Put()));
    RETURN_HR_IF(E_FAIL, value.Type() == VT_EMPTY || value.Type() == VT_NULL);

    RETURN_IF_FAILED(VariantChangeType(value.Get(), value.Get(), 0, VT_I4));
    *count = value->lVal;
    return S_OK;
}

HRESULT PropertyStore::SetCount(BSTR path, LONG count)
{
    // Refused before anything is looked up, so not even the array element
    // is made for a count that could never describe items.
    RETURN_HR_IF(E_INVALIDARG, count < 0);
    // A missing array element is appended to the root; one made here stays
    // whatever happens afterwards.
    ComPtr<IXMLElement> array;
    RETURN_IF_FAILED(FindChildElement(nullptr, ToWorkingString(path), array.Put(), true));
    RETURN_HR_IF(E_FAIL, !array);

    const Bstr attributeName = ToBstr(kCountAttribute);
    LONG oldCount = 0;
    {
        Variant oldValue;
        const HRESULT status = array->getAttribute(attributeName.Get(), oldValue.Put());
        RETURN_IF_FAILED(status);
        if (status != S_FALSE) {
            RETURN_IF_FAILED(VariantChangeType(oldValue.Get(), oldValue.Get(), 0, VT_I4));
            oldCount = oldValue->lVal;
            if (oldCount == count) return S_OK;
        }
    }

    Variant newValue = Variant::FromLong(count);
    RETURN_IF_FAILED(VariantChangeType(newValue.Get(), newValue.Get(), 0, VT_BSTR));
    const HRESULT status = array->setAttribute(attributeName.Get(), *newValue);
    RETURN_IF_FAILED(status);

    PassStatus loop(status);
    if (oldCount < count) {
        // A negative old count (possible in a loaded document) grows from
        // item 0: items below 0 have no position to go to.
        Grow(m_document, array.Get(), std::max<LONG>(oldCount, 0), count, loop);
    } else if (oldCount > count) {
        Shrink(*this, array.Get(), oldCount, count, loop);
    }
    return loop.Result();
}

}  // namespace qiv
