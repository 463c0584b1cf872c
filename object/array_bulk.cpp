// Bulk transfer between typed one-dimensional arrays and runs of an
// existing array's items. The setters format the caller's whole run first
// and only then touch the document; the getters read the items' texts and
// convert them into a new array that the caller owns.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "object/item_index.h"
#include "object/number_text.h"
#include "object/pass_status.h"
#include "object/property_store.h"
#include "platform/number_conversion.h"
#include "platform/safe_array.h"
#include "platform/variant.h"
#include "platform/working_string.h"

namespace qiv {
namespace {

// LONG is the platform's 32-bit integer, not the C type long.
bool FitsLong(std::int64_t value) noexcept
{
    return value >= std::numeric_limits<LONG>::min() && value <= std::numeric_limits<LONG>::max();
}

// The array's storage must match the type its VARIANT claims: a fetch
// copies whole elements into a variable of the claimed type, and a string
// element taken from an array of numbers would be a wild pointer.
bool StorageMatches(SAFEARRAY* array, VARTYPE elementType, UINT elementSize) noexcept
{
    if (SafeArrayGetElemsize(array) != elementSize) return false;
    if (elementType != VT_BSTR) return true;
    VARTYPE stored = VT_EMPTY;
    return FAILED(SafeArrayGetVartype(array, &stored)) || stored == VT_BSTR;
}

template <class Value>
HRESULT FetchElement(SAFEARRAY* array, VARTYPE elementType, LONG index, Value& value) noexcept
{
    if (!StorageMatches(array, elementType, sizeof(Value))) return E_FAIL;
    return SafeArrayGetElement(array, &index, &value);
}

// A caller's element as its item text: "%d" for integers, "%g" for reals.
HRESULT FormatElement(SAFEARRAY* array, VARTYPE elementType, LONG index, std::string& text)
{
    switch (elementType) {
    case VT_I2: {
        SHORT value = 0;
        RETURN_HR_IF(E_FAIL, FAILED(FetchElement(array, elementType, index, value)));
        text = NumberText::Decimal(value).View();
        return S_OK;
    }
    case VT_I4: {
        LONG value = 0;
        RETURN_HR_IF(E_FAIL, FAILED(FetchElement(array, elementType, index, value)));
        text = NumberText::Decimal(value).View();
        return S_OK;
    }
    case VT_R4: {
        FLOAT value = 0;
        RETURN_HR_IF(E_FAIL, FAILED(FetchElement(array, elementType, index, value)));
        text = NumberText::General(value).View();
        return S_OK;
    }
    case VT_R8: {
        DOUBLE value = 0;
        RETURN_HR_IF(E_FAIL, FAILED(FetchElement(array, elementType, index, value)));
        text = NumberText::General(value).View();
        return S_OK;
    }
    case VT_BSTR: {
        Bstr value;
        RETURN_HR_IF(E_FAIL, FAILED(FetchElement(array, elementType, index, *value.Put())));
        text = ToWorkingString(value.Get());
        return S_OK;
    }
    default: return E_FAIL;
    }
}

// Finds the items firstItem to firstItem+count-1 as the child lookup finds
// each, with the same statuses, but with one scan of the array's children
// for the whole run: those children do not change while a bulk call runs,
// only the items' own children do.
class ItemLookup {
public:
    ItemLookup(IXMLElement* array, LONG firstItem, LONG count, IQivElementValue* values) noexcept
        : m_array(array), m_firstItem(firstItem), m_count(count), m_values(values)
    {}

    // May throw std::bad_alloc.
    HRESULT Find(LONG number, ComPtr<IXMLElement>& item)
    {
        item.Reset();
        if (!m_built) {
            m_index.Build(m_array, m_firstItem, m_count, m_values);
            m_built = true;
        }
        const ItemIndex::Entry* entry = m_index.Find(number);
        if (!entry) return m_index.MissStatus();
        item = entry->element;
        return entry->status;
    }

private:
    IXMLElement* m_array;
    LONG m_firstItem;
    LONG m_count;
    IQivElementValue* m_values;
    bool m_built = false;
    ItemIndex m_index;
};

// The array element of a run of items, found below the root without being
// created, once the run is known to lie within the array's count (which
// GetCount answers through the object's method table, as its clients see
// it); a run past the count answers pastTheCount.
HRESULT FindRunArray(IQivXml2& object, PropertyStore& store, BSTR path, LONG firstItem, LONG count,
                     HRESULT pastTheCount, ComPtr<IXMLElement>& array)
{
    LONG itemCount = 0;
    RETURN_IF_FAILED(object.GetCount(path, &itemCount));
    RETURN_HR_IF(pastTheCount, static_cast<std::int64_t>(firstItem) + count > itemCount);
    const HRESULT status = store.FindChildElement(nullptr, ToWorkingString(path), array.Put(), false);
    // A success without an element means it is not there.
    if (SUCCEEDED(status) && !array) return E_FAIL;
    return status;
}

// Writes list entries 0 to count-1 into the items firstItem onwards. With
// an attribute name, each item written also loses that attribute.
HRESULT WriteRun(IQivXml2& object, PropertyStore& store, BSTR path, LONG firstItem, LONG count,
                 const std::vector<std::string>& list, BSTR attributeToRemove)
{
    RETURN_HR_IF(E_INVALIDARG, count < 0 || list.size() < static_cast<size_t>(count));

    ComPtr<IXMLElement> array;
    const HRESULT status = FindRunArray(object, store, path, firstItem, count, E_FAIL, array);
    RETURN_IF_FAILED(status);

    // firstItem + i stays below firstItem + count <= itemCount: no overflow.
    ItemLookup items(array.Get(), firstItem, count, store.Capabilities().elementValue.Get());
    PassStatus loop(status);
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IXMLElement> item;
        HRESULT pass = items.Find(firstItem + i, item);
        if (FAILED(pass) || !item) {
            if (!loop.Record(pass)) break;
            continue;
        }
        pass = store.WriteElementText(item.Get(), list[static_cast<size_t>(i)]);
        if (SUCCEEDED(pass) && attributeToRemove) {
            const HRESULT removed = item->removeAttribute(attributeToRemove);
            if (FAILED(removed)) pass = removed;
        }
        if (!loop.Record(pass)) break;
    }
    return loop.Result();
}

// The texts of a run of items as ReadValueRange reads them, kept for the
// items that exist only: a run that a loaded document's COUNT makes two
// billion long costs what its items cost, not what its length would.
class RunTexts {
public:
    // ReadValueRange's checks, lookups, passes and answer; given numbers,
    // the passes may be made by the component, which then hands the run's
    // numbers over instead of its texts. May throw std::bad_alloc.
    HRESULT Read(IQivXml2& object, PropertyStore& store, BSTR path, LONG firstItem, LONG count,
                 ItemNumbers* numbers = nullptr)
    {
        m_texts.clear();
        m_passesRan = false;
        RETURN_HR_IF(E_INVALIDARG, !path || count < 0);
        ComPtr<IXMLElement> array;
        const HRESULT status = FindRunArray(object, store, path, firstItem, count, E_INVALIDARG, array);
        RETURN_IF_FAILED(status);

        m_passesRan = true;
        PassStatus loop(status);
        if (count == 0) return loop.Result();
        ItemIndex items;
        items.Build(array.Get(), firstItem, count, store.Capabilities().elementValue.Get(), numbers);
        if (numbers && numbers->read) {
            (void)loop.Record(numbers->answer);
            return loop.Result();
        }
        // The passes in run order: those over missing items between two
        // that exist all answer the index's miss status, once is enough.
        LONG next = 0;
        std::vector<LONG> found = items.NumbersDescending();
        for (auto number = found.rbegin(); number != found.rend(); ++number) {
            const LONG position = *number - firstItem;
            if (position > next && !loop.Record(items.MissStatus())) return loop.Result();
            std::string text;
            const HRESULT pass = store.ReadElementText(items.Find(*number)->element.Get(), text);
            if (SUCCEEDED(pass)) m_texts.emplace_back(position, std::move(text));
            if (!loop.Record(pass)) return loop.Result();
            next = position + 1;
        }
        if (next < count) (void)loop.Record(items.MissStatus());
        return loop.Result();
    }

    // Whether the passes ran, after the checks; a read that failed in them
    // still holds the texts it could read.
    bool PassesRan() const noexcept { return m_passesRan; }

    // The texts by run position, in ascending order: run positions that
    // are not here read as the empty text.
    const std::vector<std::pair<LONG, std::string>>& Texts() const noexcept { return m_texts; }

    // Walks the run from position 0 up, giving each position's text.
    class Cursor {
    public:
        explicit Cursor(const RunTexts& run) noexcept : m_texts(run.m_texts) {}
        const std::string& TextAt(LONG position) noexcept
        {
            if (m_next < m_texts.size() && m_texts[m_next].first == position) return m_texts[m_next++].second;
            return m_empty;
        }

    private:
        const std::vector<std::pair<LONG, std::string>>& m_texts;
        size_t m_next = 0;
        const std::string m_empty;
    };

private:
    std::vector<std::pair<LONG, std::string>> m_texts;
    bool m_passesRan = false;
};

// Opens the data of a new array of count elements. An array that could not
// be made means memory ran out: say so, rather than the access call's
// E_INVALIDARG for a null array.
HRESULT OpenNewArray(const SafeArray& array, LONG count, SafeArrayData& data) noexcept
{
    RETURN_IF_NULL_ALLOC(array.Get());
    RETURN_IF_FAILED(data.Access(array.Get()));
    RETURN_HR_IF(E_OUTOFMEMORY, count > 0 && !data.As<void>());
    return S_OK;
}

// Hands a filled array to the caller's VARIANT.
HRESULT HandOut(SafeArray& array, SafeArrayData& data, VARTYPE elementType, VARIANT& values) noexcept
{
    RETURN_IF_FAILED(data.Unaccess());
    values.vt = VT_ARRAY | elementType;
    values.parray = array.Detach();
    return S_OK;
}

// The five kinds: the array element type and how a getter turns a run's
// texts into the array it hands out.
struct StringKind {
    static constexpr VARTYPE kElementType = VT_BSTR;
    static constexpr size_t kNumberSize = 0;
    // Every position has a string, also a missing item's empty one: the
    // answer itself is as long as the run.
    static HRESULT Make(const RunTexts& run, const ItemNumbers&, LONG count, VARIANT& values)
    {
        SafeArray array(SafeArrayCreateVector(kElementType, 0, static_cast<ULONG>(count)));
        SafeArrayData data;
        RETURN_IF_FAILED(OpenNewArray(array, count, data));
        RunTexts::Cursor texts(run);
        for (LONG i = 0; i < count; ++i) data.As<BSTR>()[i] = ToBstr(texts.TextAt(i)).Detach();
        return HandOut(array, data, kElementType, values);
    }
};

// Numbers are converted before the array is made, so that a run longer
// than its items ends at the first missing one (its empty text is no
// number) having made nothing as long as the run.
template <VARTYPE ElementType, class Element, Element VARIANT::*Field>
struct NumberKind {
    static constexpr VARTYPE kElementType = ElementType;
    static constexpr size_t kNumberSize = sizeof(Element);
    static HRESULT Make(const RunTexts& run, const ItemNumbers& numbers, LONG count, VARIANT& values)
    {
        std::vector<Element> converted;
        if (!numbers.read) {
            converted.reserve(std::min(static_cast<size_t>(count), run.Texts().size()));
            RunTexts::Cursor texts(run);
            for (LONG i = 0; i < count; ++i) {
                Variant value = Variant::FromBstr(ToBstr(texts.TextAt(i)).Detach());
                RETURN_IF_FAILED(ChangeTextToNumber(*value, ElementType));
                converted.push_back((*value).*Field);
            }
        }
        SafeArray array(SafeArrayCreateVector(kElementType, 0, static_cast<ULONG>(count)));
        SafeArrayData data;
        RETURN_IF_FAILED(OpenNewArray(array, count, data));
        if (numbers.read) {
            std::memcpy(data.As<Element>(), numbers.bytes.data(), numbers.bytes.size());
        } else {
            std::copy(converted.begin(), converted.end(), data.As<Element>());
        }
        return HandOut(array, data, kElementType, values);
    }
};

using ShortKind = NumberKind<VT_I2, SHORT, &VARIANT::iVal>;
using LongKind = NumberKind<VT_I4, LONG, &VARIANT::lVal>;
using FloatKind = NumberKind<VT_R4, FLOAT, &VARIANT::fltVal>;
using DoubleKind = NumberKind<VT_R8, DOUBLE, &VARIANT::dblVal>;

// visit(Kind{}) for the kind named.
template <class Visit>
HRESULT WithKind(ArrayKind kind, Visit&& visit)
{
    switch (kind) {
    case ArrayKind::String: return visit(StringKind{});
    case ArrayKind::Short: return visit(ShortKind{});
    case ArrayKind::Long: return visit(LongKind{});
    case ArrayKind::Float: return visit(FloatKind{});
    case ArrayKind::Double: return visit(DoubleKind{});
    }
    return E_INVALIDARG;
}

// Each item written loses the encoded marker: the scalar string getter would
// otherwise decode the plain text written here, numbers included.
template <class Kind>
HRESULT SetRun(IQivXml2& object, PropertyStore& store, BSTR markerToRemove, BSTR path, LONG sourceOffset,
               LONG firstItem, LONG count, const VARIANT& values, StagedAnswer& answer)
{
    // All sixteen bits: by-reference arrays and arrays of VARIANTs are refused.
    RETURN_HR_IF(E_INVALIDARG, values.vt != (VT_ARRAY | Kind::kElementType));
    RETURN_HR_IF(E_INVALIDARG, count < 0);
    std::vector<std::string> list;
    RETURN_IF_FAILED(PropertyStore::ArrayToStrings(sourceOffset, count, values, list, answer));
    return WriteRun(object, store, path, firstItem, count, list, markerToRemove);
}

template <class Kind>
HRESULT GetRun(IQivXml2& object, PropertyStore& store, BSTR path, LONG firstItem, LONG count, VARIANT* values)
{
    RETURN_HR_IF_NULL(E_INVALIDARG, values);
    RETURN_IF_FAILED(VariantClear(values));
    RETURN_HR_IF(E_INVALIDARG, count < 0);
    RunTexts run;
    ItemNumbers numbers;
    numbers.type = Kind::kElementType;
    numbers.elementSize = Kind::kNumberSize;
    RETURN_IF_FAILED(run.Read(object, store, path, firstItem, count, Kind::kNumberSize > 0 ? &numbers : nullptr));
    return Kind::Make(run, numbers, count, *values);
}

}  // namespace

HRESULT PropertyStore::ArrayToStrings(LONG sourceOffset, LONG count, const VARIANT& values,
                                      std::vector<std::string>& list, StagedAnswer& answer)
{
    RETURN_HR_IF(E_INVALIDARG, count < 0);
    RETURN_HR_IF(E_FAIL, (values.vt & VT_ARRAY) == 0 || (values.vt & VT_BYREF) != 0);
    SAFEARRAY* array = values.parray;
    RETURN_HR_IF(E_FAIL, !array || SafeArrayGetDim(array) != 1);

    LONG lower = 0;
    LONG upper = 0;
    RETURN_HR_IF(E_FAIL, FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper)));
    const std::int64_t first = static_cast<std::int64_t>(lower) + sourceOffset;
    RETURN_HR_IF(E_FAIL, first + count - 1 > upper);
    // A run that starts below the lower bound fails at its first fetch;
    // refused before the list is sized, since a hugely negative offset lets
    // the count reach two billion for an array of a few elements.
    RETURN_HR_IF(E_FAIL, count > 0 && first < lower);

    list.assign(static_cast<size_t>(count), std::string());
    const VARTYPE elementType = values.vt & VT_TYPEMASK;
    // Formatting that runs out of memory fails like a fetch that fails.
    const StagedAnswer::Stage formatting(answer, E_FAIL);
    for (LONG i = 0; i < count; ++i) {
        const std::int64_t index = first + i;
        // An index below the smallest LONG lies below the lower bound: the fetch fails.
        RETURN_HR_IF(E_FAIL, !FitsLong(index));
        RETURN_IF_FAILED(FormatElement(array, elementType, static_cast<LONG>(index), list[static_cast<size_t>(i)]));
    }
    return S_OK;
}

HRESULT PropertyStore::WriteValueRange(BSTR path, LONG firstItem, LONG count, const std::vector<std::string>& list)
{
    return WriteRun(m_object, *this, path, firstItem, count, list, nullptr);
}

HRESULT PropertyStore::ReadValueRange(BSTR path, LONG firstItem, LONG count, std::vector<std::string>& list)
{
    list.clear();
    RunTexts run;
    const HRESULT status = run.Read(m_object, *this, path, firstItem, count);
    if (!run.PassesRan()) return status;
    list.assign(static_cast<size_t>(count), std::string());
    for (const auto& text : run.Texts()) list[static_cast<size_t>(text.first)] = text.second;
    return status;
}

HRESULT PropertyStore::SetArray(ArrayKind kind, BSTR path, LONG sourceOffset, LONG firstItem, LONG count,
                                const VARIANT& values, StagedAnswer& answer)
{
    return WithKind(kind, [&](auto of) {
        return SetRun<decltype(of)>(m_object, *this, m_encodedAttrName, path, sourceOffset, firstItem, count, values,
                                    answer);
    });
}

HRESULT PropertyStore::GetArray(ArrayKind kind, BSTR path, LONG firstItem, LONG count, VARIANT* values)
{
    return WithKind(kind,
                    [&](auto of) { return GetRun<decltype(of)>(m_object, *this, path, firstItem, count, values); });
}

}  // namespace qiv
