// Bulk transfer between typed one-dimensional arrays and runs of an
// existing array's items. The setters format the caller's whole run first
// and only then touch the document; the getters read the items' texts and
// convert them into a new array that the caller owns.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "object/item_index.h"
#include "object/pass_status.h"
#include "object/qiv_xml.h"
#include "platform/error_boundary.h"
#include "platform/number_conversion.h"
#include "platform/variant.h"
#include "platform/working_string.h"

namespace {

// "%g" and "%d" as the C locale writes them, whatever the process locale:
// to_chars in the general format with precision 6 is "%g" by definition.
std::string FormatInteger(LONG value)
{
    char text[16];
    std::to_chars_result done = std::to_chars(text, text + sizeof text, value);
    return std::string(text, done.ptr);
}

std::string FormatReal(double value)
{
    char text[32];
    std::to_chars_result done = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    if (done.ec != std::errc()) throw std::bad_alloc();
    return std::string(text, done.ptr);
}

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

HRESULT FormatElement(SAFEARRAY* array, VARTYPE elementType, LONG index, std::string& text)
{
    switch (elementType) {
    case VT_I2: {
        SHORT value = 0;
        if (FAILED(FetchElement(array, elementType, index, value))) return E_FAIL;
        text = FormatInteger(value);
        return S_OK;
    }
    case VT_I4: {
        LONG value = 0;
        if (FAILED(FetchElement(array, elementType, index, value))) return E_FAIL;
        text = FormatInteger(value);
        return S_OK;
    }
    case VT_R4: {
        FLOAT value = 0;
        if (FAILED(FetchElement(array, elementType, index, value))) return E_FAIL;
        text = FormatReal(value);
        return S_OK;
    }
    case VT_R8: {
        DOUBLE value = 0;
        if (FAILED(FetchElement(array, elementType, index, value))) return E_FAIL;
        text = FormatReal(value);
        return S_OK;
    }
    case VT_BSTR: {
        qiv::Bstr value;
        if (FAILED(FetchElement(array, elementType, index, *value.Put()))) return E_FAIL;
        text = qiv::ToWorkingString(value.Get());
        return S_OK;
    }
    default:
        return E_FAIL;
    }
}

// Finds the items firstItem to firstItem+count-1 as the child lookup finds
// each, with the same statuses, but with one scan of the array's children
// for the whole run: those children do not change while a bulk call runs,
// only the items' own children do.
class ItemLookup {
public:
    ItemLookup(IXMLElement* array, LONG firstItem, LONG count) noexcept
        : m_array(array), m_firstItem(firstItem), m_count(count)
    {
    }

    // May throw std::bad_alloc.
    HRESULT Find(LONG number, qiv::ComPtr<IXMLElement>& item)
    {
        item.Reset();
        if (!m_built) {
            m_index.Build(m_array, m_firstItem, m_count);
            m_built = true;
        }
        const qiv::ItemIndex::Entry* entry = m_index.Find(number);
        if (!entry) return m_index.MissStatus();
        item = entry->element;
        return entry->status;
    }

private:
    IXMLElement* m_array;
    LONG m_firstItem;
    LONG m_count;
    bool m_built = false;
    qiv::ItemIndex m_index;
};

// The array element named by a bulk call, found below the root without
// being created. A success without an element means it is not there.
HRESULT FindArrayElement(CQivXml& object, BSTR path, qiv::ComPtr<IXMLElement>& array)
{
    HRESULT status = object.FindChildElement(nullptr, qiv::ToWorkingString(path), array.Put(), false);
    if (SUCCEEDED(status) && !array) return E_FAIL;
    return status;
}

HRESULT CountOf(CQivXml& object, BSTR path, LONG& count)
{
    // Through the method table, as the object answers its clients.
    return static_cast<IQivXml2&>(object).GetCount(path, &count);
}

// The array element of a run of items, once the run is known to lie within
// the array's count; a run past it answers pastTheCount.
HRESULT FindRunArray(CQivXml& object, BSTR path, LONG firstItem, LONG count, HRESULT pastTheCount,
                     qiv::ComPtr<IXMLElement>& array)
{
    LONG itemCount = 0;
    HRESULT status = CountOf(object, path, itemCount);
    if (FAILED(status)) return status;
    if (static_cast<std::int64_t>(firstItem) + count > itemCount) return pastTheCount;
    return FindArrayElement(object, path, array);
}

// Writes list entries 0 to count-1 into the items firstItem onwards. With
// an attribute name, each item written also loses that attribute.
HRESULT WriteRun(CQivXml& object, BSTR path, LONG firstItem, LONG count, const std::vector<std::string>& list,
                 BSTR attributeToRemove)
{
    if (count < 0 || list.size() < static_cast<size_t>(count)) return E_INVALIDARG;

    qiv::ComPtr<IXMLElement> array;
    HRESULT status = FindRunArray(object, path, firstItem, count, E_FAIL, array);
    if (FAILED(status)) return status;

    // firstItem + i stays below firstItem + count <= itemCount: no overflow.
    ItemLookup items(array.Get(), firstItem, count);
    qiv::PassStatus loop(status);
    for (LONG i = 0; i < count; ++i) {
        qiv::ComPtr<IXMLElement> item;
        HRESULT pass = items.Find(firstItem + i, item);
        if (FAILED(pass) || !item) {
            if (!loop.Record(pass)) break;
            continue;
        }
        pass = object.WriteElementText(item.Get(), list[static_cast<size_t>(i)]);
        if (SUCCEEDED(pass) && attributeToRemove) {
            HRESULT removed = item->removeAttribute(attributeToRemove);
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
    // ReadValueRange's checks, lookups, passes and answer. May throw
    // std::bad_alloc.
    HRESULT Read(CQivXml& object, BSTR path, LONG firstItem, LONG count)
    {
        m_texts.clear();
        m_passesRan = false;
        if (!path || count < 0) return E_INVALIDARG;
        qiv::ComPtr<IXMLElement> array;
        HRESULT status = FindRunArray(object, path, firstItem, count, E_INVALIDARG, array);
        if (FAILED(status)) return status;

        m_passesRan = true;
        qiv::PassStatus loop(status);
        if (count == 0) return loop.Result();
        qiv::ItemIndex items;
        items.Build(array.Get(), firstItem, count);
        // The passes in run order: those over missing items between two
        // that exist all answer the index's miss status, once is enough.
        LONG next = 0;
        std::vector<LONG> numbers = items.NumbersDescending();
        for (auto number = numbers.rbegin(); number != numbers.rend(); ++number) {
            const LONG position = *number - firstItem;
            if (position > next && !loop.Record(items.MissStatus())) return loop.Result();
            std::string text;
            const HRESULT pass = object.ReadElementText(items.Find(*number)->element.Get(), text);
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

// Owns a new SAFEARRAY until it is handed to the caller; closes its data
// first when it was opened.
class NewArray {
public:
    explicit NewArray(SAFEARRAY* array) noexcept : m_array(array) {}
    NewArray(const NewArray&) = delete;
    NewArray& operator=(const NewArray&) = delete;
    ~NewArray()
    {
        if (!m_array) return;
        if (m_accessed) SafeArrayUnaccessData(m_array);
        SafeArrayDestroy(m_array);
    }

    // Opens the data of an array of count elements. An array that could not
    // be made means memory ran out: say so, rather than the access call's
    // E_INVALIDARG for a null array.
    HRESULT Access(LONG count, void** data) noexcept
    {
        *data = nullptr;
        if (!m_array) return E_OUTOFMEMORY;
        HRESULT status = SafeArrayAccessData(m_array, data);
        if (FAILED(status)) return status;
        m_accessed = m_array != nullptr;
        if (!m_array || (count > 0 && !*data)) return E_OUTOFMEMORY;
        return status;
    }

    HRESULT Unaccess() noexcept
    {
        m_accessed = false;
        return SafeArrayUnaccessData(m_array);
    }

    SAFEARRAY* Detach() noexcept { return std::exchange(m_array, nullptr); }

private:
    SAFEARRAY* m_array;
    bool m_accessed = false;
};

// The five kinds: the array element type and how a getter turns a run's
// texts into the array it hands out.
struct StringKind {
    static constexpr VARTYPE kElementType = VT_BSTR;
    // Every position has a string, also a missing item's empty one: the
    // answer itself is as long as the run.
    static HRESULT Make(const RunTexts& run, LONG count, VARIANT& values)
    {
        NewArray array(SafeArrayCreateVector(kElementType, 0, static_cast<ULONG>(count)));
        void* data = nullptr;
        HRESULT status = array.Access(count, &data);
        if (FAILED(status)) return status;
        RunTexts::Cursor texts(run);
        for (LONG i = 0; i < count; ++i) static_cast<BSTR*>(data)[i] = qiv::ToBstr(texts.TextAt(i)).Detach();
        status = array.Unaccess();
        if (FAILED(status)) return status;
        values.vt = VT_ARRAY | kElementType;
        values.parray = array.Detach();
        return S_OK;
    }
};

// Numbers are converted before the array is made, so that a run longer
// than its items ends at the first missing one (its empty text is no
// number) having made nothing as long as the run.
template <VARTYPE ElementType, class Element, Element VARIANT::*Field>
struct NumberKind {
    static constexpr VARTYPE kElementType = ElementType;
    static HRESULT Make(const RunTexts& run, LONG count, VARIANT& values)
    {
        std::vector<Element> converted;
        converted.reserve(std::min(static_cast<size_t>(count), run.Texts().size()));
        RunTexts::Cursor texts(run);
        for (LONG i = 0; i < count; ++i) {
            qiv::Variant value = qiv::Variant::FromBstr(qiv::ToBstr(texts.TextAt(i)).Detach());
            HRESULT status = qiv::ChangeTextToNumber(*value, ElementType);
            if (FAILED(status)) return status;
            converted.push_back((*value).*Field);
        }
        NewArray array(SafeArrayCreateVector(kElementType, 0, static_cast<ULONG>(count)));
        void* data = nullptr;
        HRESULT status = array.Access(count, &data);
        if (FAILED(status)) return status;
        std::copy(converted.begin(), converted.end(), static_cast<Element*>(data));
        status = array.Unaccess();
        if (FAILED(status)) return status;
        values.vt = VT_ARRAY | kElementType;
        values.parray = array.Detach();
        return S_OK;
    }
};

using ShortKind = NumberKind<VT_I2, SHORT, &VARIANT::iVal>;
using LongKind = NumberKind<VT_I4, LONG, &VARIANT::lVal>;
using FloatKind = NumberKind<VT_R4, FLOAT, &VARIANT::fltVal>;
using DoubleKind = NumberKind<VT_R8, DOUBLE, &VARIANT::dblVal>;

// Each item written loses the encoded marker: the scalar string getter would
// otherwise decode the plain text written here, numbers included.
template <class Kind>
HRESULT SetArray(CQivXml& object, BSTR path, LONG sourceOffset, LONG firstItem, LONG count, const VARIANT& values,
                 BSTR markerToRemove)
{
    // All sixteen bits: by-reference arrays and arrays of VARIANTs are refused.
    if (values.vt != (VT_ARRAY | Kind::kElementType)) return E_INVALIDARG;
    if (count < 0) return E_INVALIDARG;
    return qiv::CallNoThrow([&]() -> HRESULT {
        std::vector<std::string> list;
        HRESULT status = CQivXml::ArrayToStrings(sourceOffset, count, values, list);
        if (FAILED(status)) return status;
        if (markerToRemove) return WriteRun(object, path, firstItem, count, list, markerToRemove);
        return object.WriteValueRange(path, firstItem, count, list);
    });
}

template <class Kind>
HRESULT GetArray(CQivXml& object, BSTR path, LONG firstItem, LONG count, VARIANT* values)
{
    if (!values) return E_INVALIDARG;
    HRESULT status = VariantClear(values);
    if (FAILED(status)) return status;
    if (count < 0) return E_INVALIDARG;
    return qiv::CallNoThrow([&]() -> HRESULT {
        RunTexts run;
        HRESULT read = run.Read(object, path, firstItem, count);
        if (FAILED(read)) return read;
        return Kind::Make(run, count, *values);
    });
}

}  // namespace

HRESULT CQivXml::ArrayToStrings(LONG sourceOffset, LONG count, const VARIANT& values, std::vector<std::string>& list)
{
    return qiv::CallNoThrow([&]() -> HRESULT {
        if (count < 0) return E_INVALIDARG;
        if ((values.vt & VT_ARRAY) == 0 || (values.vt & VT_BYREF) != 0) return E_FAIL;
        SAFEARRAY* array = values.parray;
        if (!array || SafeArrayGetDim(array) != 1) return E_FAIL;

        LONG lower = 0;
        LONG upper = 0;
        if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper))) {
            return E_FAIL;
        }
        const std::int64_t first = static_cast<std::int64_t>(lower) + sourceOffset;
        if (first + count - 1 > upper) return E_FAIL;
        // A run that starts below the lower bound fails at its first fetch;
        // refused before the list is sized, since a hugely negative offset
        // lets the count reach two billion for an array of a few elements.
        if (count > 0 && first < lower) return E_FAIL;

        list.assign(static_cast<size_t>(count), std::string());
        const VARTYPE elementType = values.vt & VT_TYPEMASK;
        try {
            for (LONG i = 0; i < count; ++i) {
                const std::int64_t index = first + i;
                // An index below the smallest LONG lies below the lower bound: the fetch fails.
                if (!FitsLong(index)) return E_FAIL;
                HRESULT status = FormatElement(array, elementType, static_cast<LONG>(index),
                                               list[static_cast<size_t>(i)]);
                if (FAILED(status)) return status;
            }
        } catch (...) {
            return E_FAIL;
        }
        return S_OK;
    });
}

HRESULT CQivXml::WriteValueRange(BSTR path, LONG firstItem, LONG count, const std::vector<std::string>& list)
{
    return qiv::CallNoThrow([&]() { return WriteRun(*this, path, firstItem, count, list, nullptr); });
}

HRESULT CQivXml::ReadValueRange(BSTR path, LONG firstItem, LONG count, std::vector<std::string>& list)
{
    return qiv::CallNoThrow([&]() -> HRESULT {
        list.clear();
        RunTexts run;
        const HRESULT status = run.Read(*this, path, firstItem, count);
        if (!run.PassesRan()) return status;
        list.assign(static_cast<size_t>(count), std::string());
        for (const auto& text : run.Texts()) list[static_cast<size_t>(text.first)] = text.second;
        return status;
    });
}

HRESULT CQivXml::SetStringArray(BSTR path, LONG sourceOffset, LONG firstItem, LONG count, VARIANT values)
{
    return SetArray<StringKind>(*this, path, sourceOffset, firstItem, count, values, m_encodedAttrName.Get());
}

HRESULT CQivXml::GetStringArray(BSTR path, LONG firstItem, LONG count, VARIANT* values)
{
    return GetArray<StringKind>(*this, path, firstItem, count, values);
}

HRESULT CQivXml::SetShortArray(BSTR path, LONG sourceOffset, LONG firstItem, LONG count, VARIANT values)
{
    return SetArray<ShortKind>(*this, path, sourceOffset, firstItem, count, values, m_encodedAttrName.Get());
}

HRESULT CQivXml::GetShortArray(BSTR path, LONG firstItem, LONG count, VARIANT* values)
{
    return GetArray<ShortKind>(*this, path, firstItem, count, values);
}

HRESULT CQivXml::SetLongArray(BSTR path, LONG sourceOffset, LONG firstItem, LONG count, VARIANT values)
{
    return SetArray<LongKind>(*this, path, sourceOffset, firstItem, count, values, m_encodedAttrName.Get());
}

HRESULT CQivXml::GetLongArray(BSTR path, LONG firstItem, LONG count, VARIANT* values)
{
    return GetArray<LongKind>(*this, path, firstItem, count, values);
}

HRESULT CQivXml::SetFloatArray(BSTR path, LONG sourceOffset, LONG firstItem, LONG count, VARIANT values)
{
    return SetArray<FloatKind>(*this, path, sourceOffset, firstItem, count, values, m_encodedAttrName.Get());
}

HRESULT CQivXml::GetFloatArray(BSTR path, LONG firstItem, LONG count, VARIANT* values)
{
    return GetArray<FloatKind>(*this, path, firstItem, count, values);
}

HRESULT CQivXml::SetDoubleArray(BSTR path, LONG sourceOffset, LONG firstItem, LONG count, VARIANT values)
{
    return SetArray<DoubleKind>(*this, path, sourceOffset, firstItem, count, values, m_encodedAttrName.Get());
}

HRESULT CQivXml::GetDoubleArray(BSTR path, LONG firstItem, LONG count, VARIANT* values)
{
    return GetArray<DoubleKind>(*this, path, firstItem, count, values);
}
