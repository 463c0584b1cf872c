// Runs of method calls on one helper object, decoded from the fuzz input:
// every method of the interface, early-bound and late-bound, with paths,
// values, counts, names and arrays the input chooses. Whatever the run, each
// call answers a status, out-parameters follow their contracts, the object
// stays usable, its document always saves to text (and to a file) that loads
// back to the same document, and nothing leaks.
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "method_call_decoder.h"
#include "object/module_state.h"
#include "platform/variant.h"
#include "platform/working_string.h"

namespace {

using qivfuzz::CallDecoder;
using qivfuzz::Check;
using qivfuzz::XmlOf;

constexpr size_t kMaxCalls = 48;
constexpr size_t kMaxHandles = 6;
// 0x5A5A is 23130, which SHORT, LONG, FLOAT and DOUBLE hold exactly, so one value can be compared
// in each getter's own type.
constexpr LONG kNumberSentinel = 0x5A5A;
constexpr LONG kMaxRunWithNegativeStart = 256;
constexpr unsigned kMaxDispatchArguments = 6;
constexpr DISPID kFirstDispId = 7;
constexpr DISPID kLastDispId = 40;

const VARTYPE kElementTypes[] = {VT_BSTR, VT_I2, VT_I4, VT_R4, VT_R8};

// What lives through one input. Members are destroyed in reverse order, so the kept elements are
// let go before the object they came from.
struct Session {
    qiv::ComPtr<IQivXml2> object;
    std::vector<qiv::ComPtr<IDispatch>> elements;
    std::string savedFile;
};

qiv::Bstr Text(const std::string& text) { return qiv::ToBstr(text); }

// A path or name argument: now and then a null BSTR, which every method
// must take as the empty text (or refuse).
qiv::Bstr PathArgument(CallDecoder& in)
{
    if (in.Choice(16) == 0) return qiv::Bstr();
    return Text(in.Path());
}

qiv::Bstr NameArgument(CallDecoder& in)
{
    if (in.Choice(16) == 0) return qiv::Bstr();
    return Text(in.Name());
}

// Remembers an element for later calls to use as a parent or target. Null is ignored, so callers
// pass whatever a call handed out without testing it. With six held, the oldest goes before the
// seventh comes in.
void Keep(Session& session, IDispatch* element)
{
    if (!element) return;
    if (session.elements.size() >= kMaxHandles) session.elements.erase(session.elements.begin());
    session.elements.emplace_back(element);
}

// A parent or element argument: null, a kept element, the document, or the
// object itself (which is no element).
qiv::ComPtr<IDispatch> ElementArgument(Session& session, CallDecoder& in)
{
    // The first three choices are fixed and the rest index the kept elements: with two kept the
    // range is 0 to 4, and 3 and 4 mean elements 0 and 1. With none kept the index is never
    // reached.
    const unsigned choice = in.Choice(static_cast<unsigned>(session.elements.size()) + 3);
    if (choice == 0) return {};
    if (choice == 1) return qiv::ComPtr<IDispatch>(session.object.Get());
    if (choice == 2) {
        qiv::ComPtr<IUnknown> document;
        qiv::ComPtr<IDispatch> asDispatch;
        if (SUCCEEDED(session.object->GetDocument(document.Put()))) document.As(asDispatch);
        return asDispatch;
    }
    return session.elements[choice - 3];
}

// A caller's array: mostly of the kind asked for, else another kind, two
// dimensions, another lower bound, by reference, or no array at all.
class ArrayArgument {
public:
    // Builds the array first and wraps it in a VARIANT last. The real element type is drawn apart
    // from kind, so a setter can meet an array of a type it did not ask for; Fill therefore works
    // by type, not by kind.
    ArrayArgument(CallDecoder& in, VARTYPE kind)
    {
        VariantInit(&m_value);
        VARTYPE type = in.Choice(6) == 0 ? kElementTypes[in.Choice(5)] : kind;
        const LONG lower = in.Choice(4) == 0 ? in.Number() : 0;
        const ULONG length = in.Byte() % 24;
        if (in.Choice(12) == 0) {
            SAFEARRAYBOUND bounds[2] = {{length, 0}, {2, lower}};
            m_array = SafeArrayCreate(type, 2, bounds);
        } else {
            m_array = SafeArrayCreateVector(type, lower, length);
        }
        if (!m_array) return;
        // A lower bound near the top of LONG leaves indices that no LONG can name.
        for (ULONG i = 0; i < length && m_array->cDims == 1; ++i) {
            // Computed in 64 bits because lower + i can pass the top of LONG: from 2147483646 the
            // items at 2147483646 and 2147483647 are filled, and the third index ends the loop.
            const int64_t index = static_cast<int64_t>(lower) + i;
            if (index > std::numeric_limits<LONG>::max()) break;
            Fill(in, type, static_cast<LONG>(index));
        }
        switch (in.Choice(10)) {
        case 0:
            m_value.vt = VT_ARRAY | VT_BYREF | type;
            // Points at the member itself, so this object has to stay where it is and outlive the
            // call; a copy would still point at the first one's m_array.
            m_value.pparray = &m_array;
            break;
        case 1: m_value.vt = VT_I4; break;
        default: m_value.vt = VT_ARRAY | type; m_value.parray = m_array;
        }
    }
    ArrayArgument(const ArrayArgument&) = delete;
    ArrayArgument& operator=(const ArrayArgument&) = delete;
    // Frees the array through m_array and leaves m_value alone, because the VARIANT may hold the
    // array, a pointer to m_array, or neither.
    ~ArrayArgument() { SafeArrayDestroy(m_array); }

    const VARIANT& Value() const { return m_value; }

private:
    void Fill(CallDecoder& in, VARTYPE type, LONG index)
    {
        switch (type) {
        case VT_BSTR: {
            qiv::Bstr text = in.Choice(8) == 0 ? qiv::Bstr() : Text(in.Text());
            SafeArrayPutElement(m_array, &index, text.Get());
            break;
        }
        case VT_I2: {
            SHORT value = in.Short();
            SafeArrayPutElement(m_array, &index, &value);
            break;
        }
        case VT_I4: {
            LONG value = in.Number();
            SafeArrayPutElement(m_array, &index, &value);
            break;
        }
        case VT_R4: {
            FLOAT value = static_cast<FLOAT>(in.Real());
            SafeArrayPutElement(m_array, &index, &value);
            break;
        }
        default: {
            DOUBLE value = in.Real();
            SafeArrayPutElement(m_array, &index, &value);
        }
        }
    }

    SAFEARRAY* m_array = nullptr;
    VARIANT m_value;
};

// A run's start and length. A run that starts below 0 passes the range check
// for any length up to the count minus the start; it is kept short so that a
// run cannot ask for billions of items.
void RunArguments(CallDecoder& in, LONG& firstItem, LONG& count)
{
    firstItem = in.Choice(4) == 0 ? in.Number() : static_cast<LONG>(in.Byte() % 42);
    count = in.Count();
    // With a start of -1 and a count of 2147483647 the count becomes 255; a count of 256 stays,
    // and a negative count passes as it is.
    if (firstItem < 0 && count > kMaxRunWithNegativeStart) count %= kMaxRunWithNegativeStart;
}

// Holds an array getter to its contract: on failure an empty VARIANT, on success a one-dimensional
// array of the asked type with indices from 0 to count - 1.
void CheckArrayResult(HRESULT status, const VARIANT& values, VARTYPE kind, LONG count)
{
    if (FAILED(status)) {
        Check(values.vt == VT_EMPTY, "a failed array getter left a value in its VARIANT");
        return;
    }
    Check(values.vt == (VT_ARRAY | kind), "an array getter answered another VARIANT type");
    Check(SafeArrayGetDim(values.parray) == 1, "an array getter answered a array of another rank");
    LONG lower = -1, upper = -1;
    SafeArrayGetLBound(values.parray, 1, &lower);
    SafeArrayGetUBound(values.parray, 1, &upper);
    // A count of 3 needs bounds 0 and 2; a count of 0 needs an upper bound of -1, which is how an
    // empty array reads.
    Check(lower == 0 && upper == count - 1, "an array getter answered another length");
}

// Draws type, name and run, then calls the setter or getter of that type. A setter's status is not
// looked at, since it may refuse odd arguments; a getter's result goes to CheckArrayResult.
void CallArrays(Session& session, CallDecoder& in, bool setter)
{
    const VARTYPE kind = kElementTypes[in.Choice(5)];
    qiv::Bstr path = NameArgument(in);
    LONG firstItem = 0, count = 0;
    RunArguments(in, firstItem, count);
    IQivXml2* object = session.object.Get();
    if (setter) {
        const LONG sourceOffset = in.Choice(4) == 0 ? in.Number() : 0;
        ArrayArgument values(in, kind);
        switch (kind) {
        case VT_BSTR: object->SetStringArray(path.Get(), sourceOffset, firstItem, count, values.Value()); break;
        case VT_I2: object->SetShortArray(path.Get(), sourceOffset, firstItem, count, values.Value()); break;
        case VT_I4: object->SetLongArray(path.Get(), sourceOffset, firstItem, count, values.Value()); break;
        case VT_R4: object->SetFloatArray(path.Get(), sourceOffset, firstItem, count, values.Value()); break;
        default: object->SetDoubleArray(path.Get(), sourceOffset, firstItem, count, values.Value());
        }
        return;
    }
    // The getter clears what the caller's VARIANT held: sometimes a string.
    qiv::Variant values = in.Choice(4) == 0 ? qiv::Variant::FromBstr(Text("given up").Detach()) : qiv::Variant();
    HRESULT status;
    switch (kind) {
    case VT_BSTR: status = object->GetStringArray(path.Get(), firstItem, count, values.Get()); break;
    case VT_I2: status = object->GetShortArray(path.Get(), firstItem, count, values.Get()); break;
    case VT_I4: status = object->GetLongArray(path.Get(), firstItem, count, values.Get()); break;
    case VT_R4: status = object->GetFloatArray(path.Get(), firstItem, count, values.Get()); break;
    default: status = object->GetDoubleArray(path.Get(), firstItem, count, values.Get());
    }
    CheckArrayResult(status, *values, kind, count);
}

// Runs one single-value method by path. Even numbers up to 8 write and odd ones up to 9 read, in
// the order string, short, long, float, double; 10 falls to CreateItem. A numeric getter starts
// from the sentinel, and a failed one must leave it untouched.
void CallScalar(Session& session, CallDecoder& in, unsigned which)
{
    IQivXml2* object = session.object.Get();
    qiv::Bstr path = PathArgument(in);
    switch (which) {
    case 0: {
        qiv::Bstr value = in.Choice(10) == 0 ? qiv::Bstr() : Text(in.Text());
        object->SetString(path.Get(), value.Get());
        break;
    }
    case 1: {
        qiv::Bstr value;
        object->GetString(path.Get(), value.Put());
        break;
    }
    case 2: object->SetShort(path.Get(), in.Short()); break;
    case 3: {
        SHORT value = static_cast<SHORT>(kNumberSentinel);
        if (FAILED(object->GetShort(path.Get(), &value)))
            Check(value == static_cast<SHORT>(kNumberSentinel), "a failed GetShort wrote its value");
        break;
    }
    case 4: object->SetLong(path.Get(), in.Number()); break;
    case 5: {
        LONG value = kNumberSentinel;
        if (FAILED(object->GetLong(path.Get(), &value)))
            Check(value == kNumberSentinel, "a failed GetLong wrote its value");
        break;
    }
    case 6: object->SetFloat(path.Get(), static_cast<FLOAT>(in.Real())); break;
    case 7: {
        FLOAT value = kNumberSentinel;
        if (FAILED(object->GetFloat(path.Get(), &value)))
            Check(value == static_cast<FLOAT>(kNumberSentinel), "a failed GetFloat wrote its value");
        break;
    }
    case 8: object->SetDouble(path.Get(), in.Real()); break;
    case 9: {
        DOUBLE value = kNumberSentinel;
        if (FAILED(object->GetDouble(path.Get(), &value)))
            Check(value == static_cast<DOUBLE>(kNumberSentinel), "a failed GetDouble wrote its value");
        break;
    }
    default: object->CreateItem(path.Get());
    }
}

void CallCount(Session& session, CallDecoder& in, bool setter)
{
    qiv::Bstr name = NameArgument(in);
    if (setter) {
        // Counts stay small: SetCount(2^31-1) is a client asking for two
        // billion items, which the object would try to make.
        LONG count = in.Count();
        // A count of 300 becomes 44; 256 and negative counts go through unchanged, so refusals are
        // still tried.
        if (count > kMaxRunWithNegativeStart) count %= kMaxRunWithNegativeStart;
        session.object->SetCount(name.Get(), count);
        return;
    }
    LONG count = kNumberSentinel;
    const HRESULT status = session.object->GetCount(name.Get(), &count);
    // GetCount differs from the scalar getters: on failure it must overwrite the sentinel with -1.
    if (FAILED(status)) Check(count == -1, "a failed GetCount left its count other than -1");
}

void CallElements(Session& session, CallDecoder& in, unsigned which)
{
    IQivXml2* object = session.object.Get();
    qiv::ComPtr<IDispatch> element = ElementArgument(session, in);
    switch (which) {
    case 0: {
        qiv::Bstr name = NameArgument(in);
        qiv::Bstr text = in.Choice(10) == 0 ? qiv::Bstr() : Text(in.Text());
        qiv::ComPtr<IDispatch> added;
        const bool wantElement = in.Choice(4) != 0;
        const HRESULT status =
            object->AddElement(element.Get(), name.Get(), text.Get(), wantElement ? added.Put() : nullptr);
        // A failed call that still handed out an element goes on to Keep, so later calls use that
        // element too.
        if (FAILED(status) && !added) break;
        Keep(session, added.Get());
        break;
    }
    case 1: {
        qiv::Bstr name = NameArgument(in);
        qiv::Bstr text = Text(in.Text());
        object->AppendElement(element.Get(), name.Get(), text.Get());
        break;
    }
    case 2: {
        qiv::Bstr text;
        const HRESULT status = object->GetElementText(element.Get(), text.Put());
        if (FAILED(status)) Check(text.IsNull(), "a failed GetElementText handed out a text");
        else Check(!text.IsNull(), "GetElementText succeeded without a text");
        break;
    }
    default: {
        qiv::Bstr name = NameArgument(in);
        qiv::ComPtr<IDispatch> found;
        const bool wantElement = in.Choice(4) != 0;
        object->FindElement(element.Get(), name.Get(), wantElement ? found.Put() : nullptr);
        Keep(session, found.Get());
    }
    }
}

void CallDocument(Session& session, CallDecoder& in, unsigned which)
{
    IQivXml2* object = session.object.Get();
    switch (which) {
    case 0: {
        qiv::Bstr xml = in.Choice(12) == 0 ? qiv::Bstr() : Text(in.Bytes(96));
        object->LoadXml(xml.Get());
        break;
    }
    case 1: {
        qiv::Bstr xml;
        if (SUCCEEDED(object->GetXml(xml.Put()))) Check(!xml.IsNull(), "GetXml succeeded without a text");
        break;
    }
    case 2: Check(SUCCEEDED(object->Reset()), "Reset failed"); break;
    case 3: {
        const unsigned target = in.Choice(4);
        qiv::Bstr name = Text(target == 0   ? ""
                              : target == 1 ? session.savedFile + ".missing/x.xml"
                                            : session.savedFile);
        const HRESULT status = object->SaveToFile(name.Get());
        // S_OK is the only success let through: S_FALSE would abort, while a failure code passes.
        Check(status == S_OK || status == E_UNEXPECTED || FAILED(status), "SaveToFile answered another success");
        break;
    }
    case 4: {
        qiv::Bstr name = Text(in.Flag() ? session.savedFile : session.savedFile + ".absent");
        object->LoadFromFile(name.Get());
        break;
    }
    default: {
        qiv::ComPtr<IUnknown> document;
        object->GetDocument(in.Choice(8) == 0 ? nullptr : document.Put());
    }
    }
}

// One argument of a late-bound call, of any well-formed VARIANT type the
// input picks; by-reference ones point into storage the call owns.
struct DispatchArguments {
    // The arguments as Invoke reads them. longs, strings and variants have one slot per argument
    // as targets for by-reference values; the vectors are sized once in the constructor and never
    // grow, because a resize would leave those pointers dangling.
    std::vector<VARIANT> values;
    std::vector<LONG> longs;
    std::vector<BSTR> strings;
    std::vector<VARIANT> variants;

    explicit DispatchArguments(size_t count) : values(count), longs(count), strings(count), variants(count)
    {
        for (size_t i = 0; i < count; ++i) {
            VariantInit(&values[i]);
            VariantInit(&variants[i]);
        }
    }
    DispatchArguments(const DispatchArguments&) = delete;
    DispatchArguments& operator=(const DispatchArguments&) = delete;
    ~DispatchArguments()
    {
        for (size_t i = 0; i < values.size(); ++i) {
            // A by-reference value owns nothing, so it is not cleared itself. The string and
            // variant slots are freed for each argument, used or not, which also covers a value
            // the call put there.
            if (!(values[i].vt & VT_BYREF)) VariantClear(&values[i]);
            SysFreeString(strings[i]);
            VariantClear(&variants[i]);
        }
    }

    // Fills argument i in one of 16 forms. Owned values are detached into the VARIANT, so the
    // destructor's VariantClear becomes their release; by-reference forms first fill the slot of
    // the same index and then point at it. Form 0 leaves VT_EMPTY.
    void Make(size_t i, Session& session, CallDecoder& in)
    {
        VARIANT& v = values[i];
        switch (in.Choice(16)) {
        case 0: break;
        case 1: v.vt = VT_NULL; break;
        case 2:
            v.vt = VT_I2;
            v.iVal = in.Short();
            break;
        case 3:
            v.vt = VT_I4;
            v.lVal = in.Number();
            break;
        case 4:
            v.vt = VT_R4;
            v.fltVal = static_cast<FLOAT>(in.Real());
            break;
        case 5:
            v.vt = VT_R8;
            v.dblVal = in.Real();
            break;
        case 6:
            v.vt = VT_BSTR;
            v.bstrVal = Text(in.Path()).Detach();
            break;
        case 7:
            v.vt = VT_BSTR;
            v.bstrVal = nullptr;
            break;
        case 8:
            v.vt = VT_BOOL;
            v.boolVal = in.Flag() ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case 9:
            v.vt = VT_DISPATCH;
            v.pdispVal = ElementArgument(session, in).Detach();
            break;
        case 10:
            v.vt = VT_ERROR;
            // The usual COM mark for an optional argument the caller left out.
            v.scode = DISP_E_PARAMNOTFOUND;
            break;
        case 11:
            v.vt = VT_ARRAY | VT_I4;
            v.parray = SafeArrayCreateVector(VT_I4, 0, in.Byte() % 4);
            break;
        case 12:
            longs[i] = in.Number();
            v.vt = VT_BYREF | VT_I4;
            v.plVal = &longs[i];
            break;
        case 13:
            strings[i] = Text(in.Name()).Detach();
            v.vt = VT_BYREF | VT_BSTR;
            v.pbstrVal = &strings[i];
            break;
        case 14:
            variants[i].vt = VT_BSTR;
            variants[i].bstrVal = Text(in.Text()).Detach();
            v.vt = VT_BYREF | VT_VARIANT;
            v.pvarVal = &variants[i];
            break;
        default:
            v.vt = VT_UNKNOWN;
            v.punkVal = ElementArgument(session, in).Detach();
            break;
        }
    }
};

// Calls the object as a script host would: about one time in five it looks up names, else it
// invokes a member with a drawn argument list.
void CallThroughDispatch(Session& session, CallDecoder& in)
{
    IQivXml2* object = session.object.Get();
    if (in.Choice(5) == 0) {
        // The vector gets its final size first, so the string pointers collected below stay good
        // until the lookup.
        std::vector<qiv::Bstr> names(1 + in.Choice(3));
        std::vector<LPOLESTR> pointers;
        for (auto& name : names) {
            name = Text(in.Flag() ? in.Name() : "SetLong");
            pointers.push_back(name.Get());
        }
        std::vector<DISPID> ids(names.size(), 0);
        object->GetIDsOfNames(IID_NULL, pointers.data(), static_cast<UINT>(pointers.size()), 0, ids.data());
        return;
    }
    // Mostly 5 to 40, from 7 - 2 + 0 up to 7 - 2 + 35, which takes in two ids below the first; one
    // draw in eight is an unrestricted number, perhaps negative or huge.
    const DISPID member = in.Choice(8) == 0
                              ? in.Number()
                              : kFirstDispId - 2 + static_cast<DISPID>(in.Choice(kLastDispId - kFirstDispId + 3));
    const WORD flagChoices[] = {DISPATCH_METHOD,
                                DISPATCH_PROPERTYGET,
                                DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                                DISPATCH_PROPERTYPUT,
                                0,
                                static_cast<WORD>(in.Byte())};
    // The array above draws its raw byte on each call, picked or not, so the byte read here is the
    // one after it.
    const WORD flags = flagChoices[in.Choice(6)];
    const size_t count = in.Choice(kMaxDispatchArguments + 1);
    DispatchArguments arguments(count);
    for (size_t i = 0; i < count; ++i) arguments.Make(i, session, in);
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params = {count ? arguments.values.data() : nullptr, nullptr, static_cast<UINT>(count), 0};
    // A property put names its new value with DISPID_PROPERTYPUT. Named arguments come first in
    // the list, so the name belongs to values[0]; with no arguments there is nothing to name. The
    // test is for the exact flag, so mixed flags go out without a name.
    if (flags == DISPATCH_PROPERTYPUT && count > 0) {
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    qiv::Variant result;
    EXCEPINFO exception = {};
    // 0xFFFF is above the largest argument count here, 6, so a position that Invoke never wrote
    // fails the check below.
    UINT argumentError = 0xFFFF;
    const HRESULT status = object->Invoke(member, IID_NULL, 0, flags, &params, in.Choice(6) ? result.Put() : nullptr,
                                          &exception, &argumentError);
    if (status == DISP_E_TYPEMISMATCH || status == DISP_E_PARAMNOTFOUND)
        Check(argumentError < count, "a refused argument was not named by its position");
    // The caller owns the strings in EXCEPINFO. They start null, and SysFreeString ignores null,
    // so this also holds when no exception was filled in.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    if (result->vt == VT_DISPATCH) Keep(session, result->pdispVal);
}

// Checks answers that must not depend on the document: the object's identity under QueryInterface,
// the reserved method and the type info count. A null out pointer ends the call early, so the last
// two are skipped then.
void CallIdentity(Session& session, CallDecoder& in)
{
    IQivXml2* object = session.object.Get();
    const IID* choices[] = {&IID_IUnknown,           &IID_IDispatch,     &qiv::IidOf<IQivXml>(),
                            &qiv::IidOf<IQivXml2>(), &IID_IClassFactory, &IID_IXMLElement};
    const IID& wanted = *choices[in.Choice(6)];
    if (in.Choice(10) == 0) {
        Check(object->QueryInterface(wanted, nullptr) == E_INVALIDARG, "QueryInterface took a null out pointer");
        return;
    }
    // A marker that is neither null nor the object, so both outcomes prove that QueryInterface
    // wrote the pointer.
    void* out = reinterpret_cast<void*>(1);
    const HRESULT status = object->QueryInterface(wanted, &out);
    if (SUCCEEDED(status)) {
        Check(out == static_cast<void*>(object), "QueryInterface handed out another pointer");
        // Gives back the reference that QueryInterface added; without it the object would outlive
        // the session and the leak check would abort.
        object->Release();
    } else {
        Check(out == nullptr, "a failed QueryInterface left its out pointer set");
    }
    Check(object->ReservedMethod(in.Number()) == E_NOTIMPL, "ReservedMethod answered other than E_NOTIMPL");
    UINT infos = 0;
    Check(object->GetTypeInfoCount(&infos) == S_OK && infos == 1, "GetTypeInfoCount did not answer one");
}

// QIV_FUZZ_TRACE=1 names each call on stderr, to read what an input does.
bool Tracing()
{
    // Read once and kept; the variable only has to exist, so even an empty value turns tracing on.
    static const bool tracing = std::getenv("QIV_FUZZ_TRACE") != nullptr;
    return tracing;
}

// Picks one of 28 calls by a single byte, so the width of a range is its weight: 11 scalar, 2
// count, 2 array, 4 element, 6 document, 2 dispatch, 1 identity. Subtracting the range's start
// gives the callee its own number, such as 16 - 15 = 1 for AppendElement. The group table for
// tracing repeats the limits and has to change with them.
void CallOne(Session& session, CallDecoder& in)
{
    const unsigned choice = in.Choice(28);
    if (Tracing()) {
        static const char* const kGroups[] = {"scalar",   "count",    "array",   "element",
                                              "document", "dispatch", "identity"};
        const unsigned group = choice < 11   ? 0
                               : choice < 13 ? 1
                               : choice < 15 ? 2
                               : choice < 19 ? 3
                               : choice < 25 ? 4
                               : choice < 27 ? 5
                                             : 6;
        struct rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        std::fprintf(stderr, "qivfuzz: call %u (%s), peak memory so far %ld kB\n", choice, kGroups[group],
                     usage.ru_maxrss);
    }
    if (choice < 11) return CallScalar(session, in, choice);
    if (choice < 13) return CallCount(session, in, choice == 11);
    if (choice < 15) return CallArrays(session, in, choice == 13);
    if (choice < 19) return CallElements(session, in, choice - 15);
    if (choice < 25) return CallDocument(session, in, choice - 19);
    if (choice < 27) return CallThroughDispatch(session, in);
    CallIdentity(session, in);
}

// An element whose only child is an empty text node is saved as <X></X>
// and loads back as <X/>, an element without children: XML has no way to
// write an empty text node. Both read as the empty value, so texts are
// compared with every such pair closed.
std::string WithEmptyElementsClosed(const std::string& text)
{
    // In <r><a></a></r> the pair is found at 5, its tag opens at 3 and the name is a. The text up
    // to 5 is copied, the short ending is added and done moves to 10, which gives <r><a/></r>.
    std::string result;
    size_t done = 0;
    for (size_t pair = text.find("></"); pair != std::string::npos; pair = text.find("></", pair + 1)) {
        const size_t open = text.rfind('<', pair);
        // Skips a pair whose nearest tag lies in text already copied or is itself an end tag, as
        // with the closing tags that follow a nested element.
        if (open == std::string::npos || open < done || text[open + 1] == '/') continue;
        // Stops at the > of the pair at the latest, so attributes are left out of the name and
        // nameEnd is always found.
        const size_t nameEnd = text.find_first_of(" \t\r\n>", open + 1);
        const std::string name = text.substr(open + 1, nameEnd - open - 1);
        // The end tag has to carry the same name. A tag that already closes itself gives a name
        // ending in a slash, which does not match its parent's end tag.
        if (text.compare(pair + 3, name.size() + 1, name + ">") != 0) continue;
        result.append(text, done, pair - done);
        result += "/>";
        done = pair + 3 + name.size() + 1;
    }
    result.append(text, done, std::string::npos);
    return result;
}

void CheckSameDocument(const std::string& saved, HRESULT reloaded, const std::string& reloadedText, const char* what)
{
    const bool same = SUCCEEDED(reloaded) && WithEmptyElementsClosed(reloadedText) == WithEmptyElementsClosed(saved);
    // Both texts are printed before Check aborts, because its message alone does not show how they
    // differ.
    if (!same) {
        std::fprintf(stderr, "qivfuzz: saved text:\n%s\nqivfuzz: reloaded (0x%08x):\n%s\n", saved.c_str(),
                     static_cast<unsigned>(reloaded), reloadedText.c_str());
    }
    Check(same, what);
}

// Whatever the calls made of the document, what the object saves loads back
// to the same document, as text and as a file.
void CheckDocumentSurvivesSaving(Session& session)
{
    IQivXml2* object = session.object.Get();
    const std::string text = XmlOf(object);
    qiv::Bstr again = Text(text);
    HRESULT reloaded = object->LoadXml(again.Get());
    // XmlOf aborts by itself when GetXml fails, so it is asked only after a load that worked; a
    // failed load is reported with an empty text.
    CheckSameDocument(text, reloaded, SUCCEEDED(reloaded) ? XmlOf(object) : std::string(),
                      "the document's own text does not load back to the same document");

    qiv::Bstr file = Text(session.savedFile);
    Check(object->SaveToFile(file.Get()) == S_OK, "the document cannot be saved to a file");
    // Empties the object first, so that a load that did nothing cannot pass on the document still
    // in memory.
    Check(SUCCEEDED(object->Reset()), "Reset failed");
    reloaded = object->LoadFromFile(file.Get());
    CheckSameDocument(text, reloaded, SUCCEEDED(reloaded) ? XmlOf(object) : std::string(),
                      "the saved file does not load back to the same document");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qivfuzz::PrepareEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Declared first, so its destructor runs last; the inner block ends the session, with its
    // object and kept elements, before the counts are compared.
    qivfuzz::LeakGuard guard;
    CallDecoder in(data, size);
    {
        Session session;
        session.object = qivfuzz::MakeObject();
        session.savedFile = qivfuzz::ScratchFolder() + "/document.xml";
        // An empty input makes no call but still goes through the save and load check with a fresh
        // object.
        for (size_t call = 0; call < kMaxCalls && !in.AtEnd(); ++call) {
            CallOne(session, in);
            // Kept elements must not count as locks: the count stays 1 however many handles the
            // session holds.
            Check(g_lockCount == 1, "g_lockCount moved while one object lives");
        }
        CheckDocumentSurvivesSaving(session);
    }
    return 0;
}
