// SetCount and GetCount: an array's length, kept in the COUNT attribute of
// its element under the root, and the item elements that follow it.
#include <algorithm>
#include <cstdint>

#include "object/item_index.h"
#include "object/item_name.h"
#include "object/module_state.h"
#include "object/pass_status.h"
#include "object/qiv_xml.h"
#include "platform/error_boundary.h"
#include "platform/variant.h"
#include "platform/working_string.h"

namespace {

constexpr char kCountAttribute[] = "COUNT";
constexpr LONG kElementNode = 0;
constexpr LONG kReserved = -1;

// False when the loop must stop (see PassStatus).
bool RemoveItem(CQivXml& object, IXMLElement* array, LONG number, qiv::PassStatus& loop)
{
    qiv::ComPtr<IXMLElement> item;
    HRESULT pass = object.FindChildElement(array, qiv::ItemName(number), item.Put(), false);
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
void Shrink(CQivXml& object, IXMLElement* array, LONG oldCount, LONG count, qiv::PassStatus& loop)
{
    qiv::ItemIndex items;
    items.Build(array, count, static_cast<std::int64_t>(oldCount) - count);
    if (!items.Complete()) {
        for (LONG n = oldCount - 1; n >= count; --n) {
            if (!RemoveItem(object, array, n, loop)) return;
        }
        return;
    }
    for (LONG n : items.NumbersDescending()) {
        if (!loop.Record(array->removeChild(items.Find(n)->element.Get()))) return;
    }
    if (!items.Find(count)) (void)RemoveItem(object, array, count, loop);
}

// Appends the items oldCount to count-1 (0 <= oldCount < count), each made
// new and inserted at its own child position.
void Grow(IXMLDocument* document, IXMLElement* array, LONG oldCount, LONG count, qiv::PassStatus& loop)
{
    for (LONG n = oldCount; n < count; ++n) {
        qiv::ComPtr<IXMLElement> item;
        VARIANT nodeType = qiv::LongVariant(kElementNode);
        HRESULT pass = document->createElement(nodeType, g_emptyVariant, item.Put());
        if (FAILED(pass) || !item) {
            if (!loop.Record(pass)) return;
            continue;
        }
        qiv::Bstr itemName = qiv::ToBstr(qiv::ItemName(n));
        pass = item->put_tagName(itemName.Get());
        if (FAILED(pass)) {
            // Only memory can make this fail; a nameless item is not added.
            if (!loop.Record(pass)) return;
            continue;
        }
        if (!loop.Record(array->addChild(item.Get(), n, kReserved))) return;
    }
}

}  // namespace

HRESULT CQivXml::GetCount(BSTR path, LONG* count)
{
    if (!count) return E_POINTER;
    *count = -1;
    return qiv::CallNoThrow([&]() -> HRESULT {
        qiv::ComPtr<IXMLElement> array;
        HRESULT status = FindChildElement(nullptr, qiv::ToWorkingString(path), array.Put(), false);
        if (FAILED(status)) return status;
        if (!array) return E_FAIL;

        qiv::Bstr attributeName = qiv::ToBstr(kCountAttribute);
        qiv::Variant value;
        status = array->getAttribute(attributeName.Get(), value.Put());
        if (FAILED(status)) return status;
        if (value.Type() == VT_EMPTY || value.Type() == VT_NULL) return E_FAIL;

        status = VariantChangeType(value.Get(), value.Get(), 0, VT_I4);
        if (FAILED(status)) return status;
        *count = value->lVal;
        return S_OK;
    });
}

HRESULT CQivXml::SetCount(BSTR path, LONG count)
{
    // Refused before anything is looked up, so not even the array element
    // is made for a count that could never describe items.
    if (count < 0) return E_INVALIDARG;
    return qiv::CallNoThrow([&]() -> HRESULT {
        // A missing array element is appended to the root; one made here
        // stays whatever happens afterwards.
        qiv::ComPtr<IXMLElement> array;
        HRESULT status = FindChildElement(nullptr, qiv::ToWorkingString(path), array.Put(), true);
        if (FAILED(status)) return status;
        if (!array) return E_FAIL;

        qiv::Bstr attributeName = qiv::ToBstr(kCountAttribute);
        LONG oldCount = 0;
        {
            qiv::Variant oldValue;
            status = array->getAttribute(attributeName.Get(), oldValue.Put());
            if (FAILED(status)) return status;
            if (status != S_FALSE) {
                status = VariantChangeType(oldValue.Get(), oldValue.Get(), 0, VT_I4);
                if (FAILED(status)) return status;
                oldCount = oldValue->lVal;
                if (oldCount == count) return S_OK;
            }
        }

        qiv::Variant newValue = qiv::Variant::FromLong(count);
        status = VariantChangeType(newValue.Get(), newValue.Get(), 0, VT_BSTR);
        if (FAILED(status)) return status;
        status = array->setAttribute(attributeName.Get(), *newValue);
        if (FAILED(status)) return status;

        qiv::PassStatus loop(status);
        if (oldCount < count) {
            // A negative old count (possible in a loaded document) grows
            // from item 0: items below 0 have no position to go to.
            Grow(m_document.Get(), array.Get(), std::max<LONG>(oldCount, 0), count, loop);
        } else if (oldCount > count) {
            Shrink(*this, array.Get(), oldCount, count, loop);
        }
        return loop.Result();
    });
}
