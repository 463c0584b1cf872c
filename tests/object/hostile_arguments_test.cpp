// Every method with hostile arguments: null pointers where they are
// allowed, numbers at and past the edges, texts with control characters,
// names no element can have, and VARIANTs of the wrong type. Each answers
// its status, and a refused call leaves the document as it was.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "hostile_input_fixture.h"

namespace qiv::test {
namespace {

using T = const HostileTarget&;

// LONG is the platform's 32-bit integer, not the C type long.
constexpr LONG kLongMax = std::numeric_limits<LONG>::max();
// Has no positive counterpart in 32 bits: negating it, or subtracting 1 from it, overflows.
constexpr LONG kLongMin = std::numeric_limits<LONG>::min();

// Rows keep the result in a named local so that the pointer from Get() stays good for the whole
// call. The text ends at its first zero byte and must not be null, so rows that want a null string
// pass nullptr to the method itself.
Bstr B(const char* text) { return MakeBstr(std::string(text)); }

// A VARIANT holding a one-dimensional array of three longs, or of another
// element type, lower bound, rank, or wrapped by reference.
class ArrayValue {
public:
    // The defaults give three longs at indexes 0 to 2. Pass 1 or 2 for dims, since the bounds
    // below have just two entries.
    explicit ArrayValue(VARTYPE type = VT_I4, LONG lower = 0, UINT dims = 1)
    {
        // A bound is the element count, then the lowest index. SafeArrayCreate reads the first
        // dims entries, so {2, 0} counts only when dims is 2, giving 3 by 2 elements.
        SAFEARRAYBOUND bounds[2] = {{3, lower}, {2, 0}};
        m_array = SafeArrayCreate(type, dims, bounds);
        m_value.vt = VT_ARRAY | type;
        // The VARIANT borrows the array that m_array owns. Calling VariantClear on m_value or on a
        // copy of it would free the array before the destructor does.
        m_value.parray = m_array;
    }
    // A copy would hold the same SAFEARRAY pointer, and the two destructors would free it twice.
    ArrayValue(const ArrayValue&) = delete;
    ArrayValue& operator=(const ArrayValue&) = delete;
    ~ArrayValue() { SafeArrayDestroy(m_array); }
    // A shallow copy: it points at this object's array, so the ArrayValue must outlive the call it
    // is passed to.
    VARIANT Plain() const { return m_value; }
    // Hands out the address of m_array itself, which is why it is not const.
    VARIANT ByReference()
    {
        VARIANT v = m_value;
        v.vt |= VT_BYREF;
        // pparray shares its storage with parray, so this replaces the array pointer in the copy
        // with a pointer to that pointer, as VT_BYREF requires. m_value keeps the plain form.
        v.pparray = &m_array;
        return v;
    }
    // Changes the type the VARIANT claims while the array keeps the element type it was created
    // with. That gets a mismatched array past a check of vt alone, so the method has to find the
    // mismatch in the array.
    VARIANT Relabelled(VARTYPE claimed) const
    {
        VARIANT v = m_value;
        v.vt = VT_ARRAY | claimed;
        return v;
    }

private:
    SAFEARRAY* m_array;
    VARIANT m_value;
};

// Serves two cases: VT_EMPTY for a value that is no array, and VT_ARRAY with an element type for
// one that claims an array but has none. The pointer is written out because VariantInit promises
// no more than the type.
VARIANT NoArray(VARTYPE type)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = type;
    v.parray = nullptr;
    return v;
}

// Calls a member the way a script host would. DISPPARAMS wants the last argument first, so
// SetLong(path, 1) is written {Long(1), Text(path)}. The VARIANTs are copied shallowly, and the
// caller goes on owning their strings and objects.
HRESULT InvokeWith(IQivXml2* object, DISPID member, std::initializer_list<VARIANT> rightToLeft,
                   UINT* argError = nullptr)
{
    std::vector<VARIANT> arguments(rightToLeft);
    // No named arguments are passed. An empty list gives a null pointer with a count of 0.
    DISPPARAMS params = {arguments.empty() ? nullptr : arguments.data(), nullptr, static_cast<UINT>(arguments.size()),
                         0};
    VARIANT result;
    VariantInit(&result);
    UINT error = 0;
    HRESULT status =
        object->Invoke(member, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, argError ? argError : &error);
    // The result belongs to this function and is released here. The arguments are borrowed and
    // must not be cleared.
    VariantClear(&result);
    return status;
}

VARIANT Long(LONG value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// Borrows the BSTR: the Bstr it came from must live until the call returns, and VariantClear must
// not be called on this value.
VARIANT Text(BSTR text)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = text;
    return v;
}

// These numbers must stay in step with the object's dispatch ids, or the Invoke rows below would
// test some other member.
constexpr DISPID kSetLong = 14;
constexpr DISPID kGetLong = 15;

// A row gives its name, the call, the status expected and whether the document may change. Null is
// not answered alike everywhere: a null output is E_INVALIDARG from GetLong but E_POINTER from
// GetCount, and some nulls are accepted with S_OK. The rows pin these differences, so a change
// that makes the statuses uniform fails here.
const HostileCase kNullPointers[] = {
    {"query_interface_null_out", [](T t) { return t.object->QueryInterface(IID_IUnknown, nullptr); }, E_INVALIDARG,
     Document::Unchanged},
    {"type_info_count_null", [](T t) { return t.object->GetTypeInfoCount(nullptr); }, E_POINTER, Document::Unchanged},
    {"type_info_null", [](T t) { return t.object->GetTypeInfo(0, 0, nullptr); }, E_POINTER, Document::Unchanged},
    {"type_info_bad_index",
     [](T t) {
         ITypeInfo* info = nullptr;
         // The output pointer is valid, so the index 1 is the one thing wrong and the status must
         // come from it.
         return t.object->GetTypeInfo(1, 0, &info);
     },
     DISP_E_BADINDEX, Document::Unchanged},
    {"ids_of_names_null_names",
     [](T t) {
         DISPID id = 0;
         return t.object->GetIDsOfNames(IID_NULL, nullptr, 1, 0, &id);
     },
     E_INVALIDARG, Document::Unchanged},
    {"ids_of_names_null_ids",
     [](T t) {
         Bstr n = B("SetLong");
         LPOLESTR names[] = {n.Get()};
         return t.object->GetIDsOfNames(IID_NULL, names, 1, 0, nullptr);
     },
     E_INVALIDARG, Document::Unchanged},
    {"invoke_null_parameters",
     [](T t) { return t.object->Invoke(kSetLong, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr); },
     E_INVALIDARG, Document::Unchanged},
    {"create_item_null_path", [](T t) { return t.object->CreateItem(nullptr); }, S_OK, Document::Unchanged},
    {"get_document_null", [](T t) { return t.object->GetDocument(nullptr); }, E_POINTER, Document::Unchanged},
    {"set_string_null_path",
     [](T t) {
         Bstr v = B("x");
         return t.object->SetString(nullptr, v.Get());
     },
     E_INVALIDARG, Document::Unchanged},
    {"set_string_null_value",
     [](T t) {
         Bstr p = B("N");
         // By COM convention a null BSTR stands for an empty string, so this is a write like any
         // other and may change the document.
         return t.object->SetString(p.Get(), nullptr);
     },
     S_OK, Document::MayChange},
    {"get_string_null_out",
     [](T t) {
         Bstr p = B("N");
         return t.object->GetString(p.Get(), nullptr);
     },
     E_INVALIDARG, Document::Unchanged},
    {"get_string_null_path",
     [](T t) {
         BSTR v = nullptr;
         return t.object->GetString(nullptr, &v);
     },
     E_INVALIDARG, Document::Unchanged},
    {"set_long_null_path", [](T t) { return t.object->SetLong(nullptr, 1); }, E_INVALIDARG, Document::Unchanged},
    {"get_short_null_out",
     [](T t) {
         Bstr p = B("N");
         return t.object->GetShort(p.Get(), nullptr);
     },
     E_INVALIDARG, Document::Unchanged},
    {"get_long_null_out",
     [](T t) {
         Bstr p = B("N");
         return t.object->GetLong(p.Get(), nullptr);
     },
     E_INVALIDARG, Document::Unchanged},
    {"get_float_null_out",
     [](T t) {
         Bstr p = B("N");
         return t.object->GetFloat(p.Get(), nullptr);
     },
     E_INVALIDARG, Document::Unchanged},
    {"get_double_null_out",
     [](T t) {
         Bstr p = B("N");
         return t.object->GetDouble(p.Get(), nullptr);
     },
     E_INVALIDARG, Document::Unchanged},
    {"get_count_null_out",
     [](T t) {
         Bstr p = B("L");
         return t.object->GetCount(p.Get(), nullptr);
     },
     E_POINTER, Document::Unchanged},
    {"get_count_null_name_is_root",
     [](T t) {
         LONG c = 0;
         // Unlike GetString, which answers a null path with E_INVALIDARG, this expects E_FAIL: the
         // null name is accepted as an address and the count fails afterwards.
         return t.object->GetCount(nullptr, &c);
     },
     E_FAIL, Document::Unchanged},
    {"get_array_null_out",
     [](T t) {
         Bstr p = B("L");
         return t.object->GetLongArray(p.Get(), 0, 3, nullptr);
     },
     E_INVALIDARG, Document::Unchanged},
    {"get_array_null_path",
     [](T t) {
         Variant v;
         return t.object->GetStringArray(nullptr, 0, 1, v.Get());
     },
     E_INVALIDARG, Document::Unchanged},
    {"set_array_null_path_is_root",
     [](T t) {
         ArrayValue a;
         return t.object->SetLongArray(nullptr, 0, 0, 1, a.Plain());
     },
     E_FAIL, Document::Unchanged},
    {"save_to_file_null_name", [](T t) { return t.object->SaveToFile(nullptr); }, E_UNEXPECTED, Document::Unchanged},
    {"get_xml_null_out", [](T t) { return t.object->GetXml(nullptr); }, E_POINTER, Document::Unchanged},
    {"add_element_null_name",
     [](T t) {
         Bstr v = B("t");
         IDispatch* out = nullptr;
         return t.object->AddElement(nullptr, nullptr, v.Get(), &out);
     },
     E_INVALIDARG, Document::Unchanged},
    {"add_element_null_text_and_out",
     [](T t) {
         Bstr n = B("New");
         // The null parent, the null text and the null output are all accepted;
         // add_element_null_name shows that the name is what cannot be left out.
         return t.object->AddElement(nullptr, n.Get(), nullptr, nullptr);
     },
     S_OK, Document::MayChange},
    {"get_element_text_null_element",
     [](T t) {
         BSTR v = nullptr;
         return t.object->GetElementText(nullptr, &v);
     },
     E_INVALIDARG, Document::Unchanged},
    {"get_element_text_null_out", [](T t) { return t.object->GetElementText(t.textElement, nullptr); }, E_INVALIDARG,
     Document::Unchanged},
    {"find_element_null_out",
     [](T t) {
         Bstr n = B("C");
         return t.object->FindElement(t.element, n.Get(), nullptr);
     },
     S_OK, Document::Unchanged},
    {"find_element_null_name_is_parent",
     [](T t) {
         ComPtr<IDispatch> found;
         HRESULT status = t.object->FindElement(t.element, nullptr, found.Put());
         // Success without an element would look like a pass if the status alone were returned, so
         // it is turned into E_UNEXPECTED.
         return found.Get() ? status : E_UNEXPECTED;
     },
     S_OK, Document::Unchanged},
};

// In the array rows GetLongArray takes the first item and then the count, while SetLongArray takes
// the offset into the caller's array, the first item and then the count.
const HostileCase kNumbers[] = {
    {"set_count_negative",
     [](T t) {
         Bstr p = B("L");
         return t.object->SetCount(p.Get(), -1);
     },
     E_INVALIDARG, Document::Unchanged},
    {"set_count_smallest",
     [](T t) {
         Bstr p = B("New");
         return t.object->SetCount(p.Get(), kLongMin);
     },
     E_INVALIDARG, Document::Unchanged},
    {"get_array_run_past_count",
     [](T t) {
         Bstr p = B("L");
         Variant v;
         // Asks for items 2 and 3, so the row needs L in the prepared document to have fewer than
         // four items.
         return t.object->GetLongArray(p.Get(), 2, 2, v.Get());
     },
     E_INVALIDARG, Document::Unchanged},
    {"get_array_first_item_largest",
     [](T t) {
         Bstr p = B("L");
         Variant v;
         // The end of this run, 2147483647 + 1, does not fit a LONG. A sum that wrapped to a
         // negative number would pass a test against the count.
         return t.object->GetLongArray(p.Get(), kLongMax, 1, v.Get());
     },
     E_INVALIDARG, Document::Unchanged},
    {"get_array_count_largest",
     [](T t) {
         Bstr p = B("L");
         Variant v;
         return t.object->GetLongArray(p.Get(), 0, kLongMax, v.Get());
     },
     E_INVALIDARG, Document::Unchanged},
    {"get_array_count_negative",
     [](T t) {
         Bstr p = B("L");
         Variant v;
         return t.object->GetLongArray(p.Get(), 0, -1, v.Get());
     },
     E_INVALIDARG, Document::Unchanged},
    {"get_array_negative_first_item_reads_no_items",
     [](T t) {
         Bstr p = B("L");
         Variant v;
         // The run covers items -3, -2 and -1 and ends at 0, so it is not past the count. The
         // failure comes later, when a missing item has to become a long, hence a type mismatch
         // and not E_INVALIDARG.
         return t.object->GetLongArray(p.Get(), -3, 3, v.Get());
     },
     DISP_E_TYPEMISMATCH, Document::Unchanged},
    {"get_string_array_negative_first_item_gives_empty_texts",
     [](T t) {
         Bstr p = B("L");
         Variant v;
         // Covers items -2, -1 and 0. A missing item can be given as a text, so the same kind of
         // run that fails for longs succeeds here. The row checks the status and not the texts.
         return t.object->GetStringArray(p.Get(), -2, 3, v.Get());
     },
     S_OK, Document::Unchanged},
    {"set_array_run_past_count",
     [](T t) {
         Bstr p = B("L");
         ArrayValue a;
         // The source run, offsets 0 to 2, fits the three elements exactly. What does not fit is
         // the target, items 1 to 3 of L.
         return t.object->SetLongArray(p.Get(), 0, 1, 3, a.Plain());
     },
     E_FAIL, Document::Unchanged},
    {"set_array_source_offset_negative",
     [](T t) {
         Bstr p = B("L");
         ArrayValue a;
         return t.object->SetLongArray(p.Get(), -1, 0, 1, a.Plain());
     },
     E_FAIL, Document::Unchanged},
    {"set_array_source_offset_largest",
     [](T t) {
         Bstr p = B("L");
         ArrayValue a;
         // Offset plus count is 2147483648, one more than a LONG holds.
         return t.object->SetLongArray(p.Get(), kLongMax, 0, 1, a.Plain());
     },
     E_FAIL, Document::Unchanged},
    {"set_array_source_offset_smallest",
     [](T t) {
         Bstr p = B("L");
         ArrayValue a;
         return t.object->SetLongArray(p.Get(), kLongMin, 0, 1, a.Plain());
     },
     E_FAIL, Document::Unchanged},
    // A run from far below the caller's array: it fits the end test, but
    // no element of it can be fetched, whatever its length.
    {"set_array_source_offset_smallest_longest_run",
     [](T t) {
         Bstr p = B("L");
         ArrayValue a;
         // The sum -2147483648 + 2147483647 is -1: nothing overflows and the end lies below any
         // real upper bound, so the start of the run must be tested as well.
         return t.object->SetLongArray(p.Get(), kLongMin, 0, kLongMax, a.Plain());
     },
     E_FAIL, Document::Unchanged},
    {"set_array_count_negative",
     [](T t) {
         Bstr p = B("L");
         ArrayValue a;
         return t.object->SetLongArray(p.Get(), 0, 0, -1, a.Plain());
     },
     E_INVALIDARG, Document::Unchanged},
    {"set_array_lower_bound_at_top",
     [](T t) {
         Bstr p = B("L");
         // The elements would sit at 2147483646, 2147483647 and 2147483648, and the last index
         // does not fit a LONG. Adding the lower bound to an offset of 2 overflows.
         ArrayValue a(VT_I4, kLongMax - 1);
         return t.object->SetLongArray(p.Get(), 0, 0, 3, a.Plain());
     },
     E_FAIL, Document::Unchanged},
    {"index_out_of_range",
     [](T t) {
         // The index is larger than a LONG can hold, so reading the number fails before any item
         // is looked up.
         Bstr p = B("L[99999999999]");
         LONG v = 0;
         return t.object->GetLong(p.Get(), &v);
     },
     DISP_E_OVERFLOW, Document::Unchanged},
    {"index_smallest",
     [](T t) {
         // This is exactly kLongMin, so unlike the row above the number itself can be read. The
         // failure is E_FAIL for an item that does not exist.
         Bstr p = B("L[-2147483648]");
         LONG v = 0;
         return t.object->GetLong(p.Get(), &v);
     },
     E_FAIL, Document::Unchanged},
    {"get_short_of_too_large",
     [](T t) {
         Bstr p = B("N");
         Bstr v = B("40000");
         // Stores a number above 32767, the largest SHORT. This write is why the row is marked
         // MayChange; the read that follows is what is tested.
         t.object->SetString(p.Get(), v.Get());
         SHORT s = 0;
         return t.object->GetShort(p.Get(), &s);
     },
     DISP_E_OVERFLOW, Document::MayChange},
    {"reserved_method_any_argument", [](T t) { return t.object->ReservedMethod(kLongMin); }, E_NOTIMPL,
     Document::Unchanged},
};

// SetString and AddElement differ on control characters: the first takes them, the second refuses
// them. Names are held to the XML rules, under which a blank, a control character, a leading digit
// or markup is not allowed.
const HostileCase kTextsAndNames[] = {
    {"set_string_control_characters_is_encoded",
     [](T t) {
         Bstr p = B("N");
         Bstr v = B("\x01\x02\x1f\x7f");
         // XML 1.0 has no way to write characters such as 0x01, so the text has to be stored in an
         // encoded form. The reload at the end of RunHostileCase would fail if they were written
         // as they are.
         return t.object->SetString(p.Get(), v.Get());
     },
     S_OK, Document::MayChange},
    {"set_long_name_with_blank",
     [](T t) {
         Bstr p = B("a b");
         return t.object->SetLong(p.Get(), 1);
     },
     E_INVALIDARG, Document::Unchanged},
    {"set_long_name_with_control",
     [](T t) {
         // The escape ends at y, which is not a hex digit; a letter from a to f there would become
         // part of it. The first step, A, is a legal name, and the row allows a change to the
         // document before the second step is refused.
         Bstr p = B("A.x\x01y");
         return t.object->SetLong(p.Get(), 1);
     },
     E_INVALIDARG, Document::MayChange},
    {"set_long_name_starting_with_digit",
     [](T t) {
         Bstr p = B("1st");
         return t.object->SetLong(p.Get(), 1);
     },
     E_INVALIDARG, Document::Unchanged},
    {"set_long_name_with_markup",
     [](T t) {
         Bstr p = B("<x>");
         return t.object->SetLong(p.Get(), 1);
     },
     E_INVALIDARG, Document::Unchanged},
    {"create_item_bad_index",
     [](T t) {
         Bstr p = B("L[x]");
         return t.object->CreateItem(p.Get());
     },
     DISP_E_TYPEMISMATCH, Document::Unchanged},
    {"set_count_bad_name",
     [](T t) {
         Bstr p = B("&x");
         return t.object->SetCount(p.Get(), 2);
     },
     E_INVALIDARG, Document::Unchanged},
    {"add_element_bad_name",
     [](T t) {
         Bstr n = B("a b");
         Bstr v = B("t");
         return t.object->AddElement(nullptr, n.Get(), v.Get(), nullptr);
     },
     E_INVALIDARG, Document::Unchanged},
    {"add_element_text_with_control",
     [](T t) {
         Bstr n = B("X");
         Bstr v = B("a\x01");
         // The name is good and the text is not. MayChange leaves open whether an element remains
         // after the refusal.
         return t.object->AddElement(nullptr, n.Get(), v.Get(), nullptr);
     },
     E_INVALIDARG, Document::MayChange},
    {"add_element_under_foreign_object",
     [](T t) {
         Bstr n = B("X");
         Bstr v = B("t");
         // The object is a valid IDispatch but not an element of a document, so it is told apart
         // from a null parent, which is allowed.
         return t.object->AddElement(t.object, n.Get(), v.Get(), nullptr);
     },
     E_NOINTERFACE, Document::Unchanged},
    {"find_element_under_foreign_object",
     [](T t) {
         Bstr n = B("X");
         ComPtr<IDispatch> e;
         return t.object->FindElement(t.object, n.Get(), e.Put());
     },
     E_NOINTERFACE, Document::Unchanged},
    {"get_element_text_of_foreign_object",
     [](T t) {
         BSTR v = nullptr;
         return t.object->GetElementText(t.object, &v);
     },
     E_NOINTERFACE, Document::Unchanged},
    {"get_element_text_two_children",
     [](T t) {
         Bstr v = B("x");
         // The one string serves as both name and text. The fixture has already found C under this
         // element, so the new child makes at least two and there is no single text to return.
         t.object->AppendElement(t.element, v.Get(), v.Get());
         BSTR text = nullptr;
         return t.object->GetElementText(t.element, &text);
     },
     E_FAIL, Document::MayChange},
    {"save_to_missing_folder",
     [](T t) {
         Bstr f = B("/nonexistent-folder-qiv/x.xml");
         return t.object->SaveToFile(f.Get());
     },
     E_UNEXPECTED, Document::Unchanged},
    {"load_from_missing_file",
     [](T t) {
         Bstr f = B("/nonexistent-folder-qiv/x.xml");
         // The exact failure is left open: whatever is not S_OK becomes E_FAIL, and S_OK would
         // fail the row.
         return t.object->LoadFromFile(f.Get()) == S_OK ? S_OK : E_FAIL;
     },
     E_FAIL, Document::Unchanged},
};

// Two stages show in the statuses. A VARIANT whose type is not the array type the method wants is
// E_INVALIDARG. One with the right type but an array that is null, has two dimensions or holds
// other elements is E_FAIL.
const HostileCase kVariantTypes[] = {
    {"set_array_scalar",
     [](T t) {
         Bstr p = B("L");
         return t.object->SetLongArray(p.Get(), 0, 0, 1, Long(5));
     },
     E_INVALIDARG, Document::Unchanged},
    {"set_array_empty",
     [](T t) {
         Bstr p = B("L");
         return t.object->SetLongArray(p.Get(), 0, 0, 1, NoArray(VT_EMPTY));
     },
     E_INVALIDARG, Document::Unchanged},
    {"set_array_of_variants",
     [](T t) {
         Bstr p = B("L");
         ArrayValue a(VT_VARIANT);
         // Refused by the array's type, whatever its elements could be converted to.
         return t.object->SetLongArray(p.Get(), 0, 0, 1, a.Plain());
     },
     E_INVALIDARG, Document::Unchanged},
    {"set_array_by_reference",
     [](T t) {
         Bstr p = B("L");
         ArrayValue a;
         // The array behind the reference is a good one of longs; the added VT_BYREF alone makes
         // the type wrong.
         return t.object->SetLongArray(p.Get(), 0, 0, 1, a.ByReference());
     },
     E_INVALIDARG, Document::Unchanged},
    {"set_array_other_element_type",
     [](T t) {
         Bstr p = B("L");
         ArrayValue a(VT_I2);
         return t.object->SetLongArray(p.Get(), 0, 0, 1, a.Plain());
     },
     E_INVALIDARG, Document::Unchanged},
    {"set_array_null_array",
     [](T t) {
         Bstr p = B("L");
         return t.object->SetLongArray(p.Get(), 0, 0, 1, NoArray(VT_ARRAY | VT_I4));
     },
     E_FAIL, Document::Unchanged},
    {"set_array_two_dimensions",
     [](T t) {
         Bstr p = B("L");
         ArrayValue a(VT_I4, 0, 2);
         return t.object->SetLongArray(p.Get(), 0, 0, 1, a.Plain());
     },
     E_FAIL, Document::Unchanged},
    {"set_string_array_holding_longs",
     [](T t) {
         Bstr p = B("L");
         ArrayValue a(VT_I4);
         return t.object->SetStringArray(p.Get(), 0, 0, 1, a.Relabelled(VT_BSTR));
     },
     E_FAIL, Document::Unchanged},
    {"set_double_array_holding_shorts",
     [](T t) {
         Bstr p = B("L");
         ArrayValue a(VT_I2);
         // Three shorts take 6 bytes, less than a single 8-byte double. Trusting the claimed type
         // would read past the end of the array.
         return t.object->SetDoubleArray(p.Get(), 0, 0, 1, a.Relabelled(VT_R8));
     },
     E_FAIL, Document::Unchanged},
    {"invoke_text_for_a_long",
     [](T t) {
         Bstr p = B("N");
         Bstr v = B("abc");
         // The value comes first and the path second. Swapping them would try to convert the path
         // "N" and no longer test "abc".
         return InvokeWith(t.object, kSetLong, {Text(v.Get()), Text(p.Get())});
     },
     DISP_E_TYPEMISMATCH, Document::Unchanged},
    {"invoke_too_few_arguments",
     [](T t) {
         Bstr p = B("N");
         return InvokeWith(t.object, kSetLong, {Text(p.Get())});
     },
     DISP_E_BADPARAMCOUNT, Document::Unchanged},
    {"invoke_too_many_arguments",
     [](T t) {
         Bstr p = B("N");
         return InvokeWith(t.object, kGetLong, {Long(1), Long(2), Text(p.Get())});
     },
     DISP_E_BADPARAMCOUNT, Document::Unchanged},
    {"invoke_unknown_member", [](T t) { return InvokeWith(t.object, 999, {}); }, DISP_E_MEMBERNOTFOUND,
     Document::Unchanged},
    {"invoke_object_for_a_path",
     [](T t) {
         VARIANT v;
         VariantInit(&v);
         v.vt = VT_DISPATCH;
         // Borrowed without AddRef, so v must not be cleared; the fixture holds the reference.
         v.pdispVal = t.element;
         return InvokeWith(t.object, kSetLong, {Long(1), v});
     },
     DISP_E_TYPEMISMATCH, Document::Unchanged},
};

// A class for each table keeps the tables in separate suites. With a shared class, each
// instantiation would run every TEST_P of that class.
class HostileNullPointers : public ::testing::TestWithParam<HostileCase> {};
class HostileNumbers : public ::testing::TestWithParam<HostileCase> {};
class HostileTextsAndNames : public ::testing::TestWithParam<HostileCase> {};
class HostileVariantTypes : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileNullPointers, AnswerTheirStatus) { RunHostileCase(GetParam()); }
TEST_P(HostileNumbers, AnswerTheirStatus) { RunHostileCase(GetParam()); }
TEST_P(HostileTextsAndNames, AnswerTheirStatus) { RunHostileCase(GetParam()); }
TEST_P(HostileVariantTypes, AnswerTheirStatus) { RunHostileCase(GetParam()); }

// GoogleTest needs the generated names to be unique within a suite and made of letters, digits and
// underscores, so a new row needs a name that keeps to this.
INSTANTIATE_TEST_SUITE_P(Calls, HostileNullPointers, ::testing::ValuesIn(kNullPointers), HostileCaseName);
INSTANTIATE_TEST_SUITE_P(Calls, HostileNumbers, ::testing::ValuesIn(kNumbers), HostileCaseName);
INSTANTIATE_TEST_SUITE_P(Calls, HostileTextsAndNames, ::testing::ValuesIn(kTextsAndNames), HostileCaseName);
INSTANTIATE_TEST_SUITE_P(Calls, HostileVariantTypes, ::testing::ValuesIn(kVariantTypes), HostileCaseName);

}  // namespace
}  // namespace qiv::test
