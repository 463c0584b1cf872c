// A compiled Windows client of the registered component, run under Wine. It
// calls through the method table what script clients cannot see: S_FALSE
// successes, out parameters on failure paths, the module's unload answer and
// the class factory's server locks.
//
// Prints one line per failed check and ends with "DONE checks=N failures=M";
// the exit code is 0 only when every check passed.
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "object/qiv_xml_interface.h"
#include "platform/bstr.h"
#include "platform/com_ptr.h"
#include "platform/variant.h"

namespace {

using qiv::Bstr;
using qiv::ComPtr;
using qiv::Variant;

// Plain integers are enough because the checks run on the main thread; the saving threads report
// through their own SavingThread records instead. The address of g_checks also serves below as a
// recognisable non-null pointer for out parameters.
int g_checks = 0;
int g_failures = 0;

void Check(bool condition, const char* what, int line)
{
    ++g_checks;
    if (!condition) {
        ++g_failures;
        std::printf("FAIL line %d: %s\n", line, what);
    }
}

// Compares the exact code, so S_FALSE and S_OK count as different answers, which a SUCCEEDED test
// would hide.
void CheckStatus(HRESULT actual, HRESULT expected, const char* what, int line)
{
    ++g_checks;
    if (actual != expected) {
        ++g_failures;
        std::printf("FAIL line %d: %s answered 0x%08lX, expected 0x%08lX\n", line, what,
                    static_cast<unsigned long>(actual), static_cast<unsigned long>(expected));
    }
}

// Macros, so that the printed text is the checked expression itself and the line is that of the
// caller.
#define CHECK(condition) Check((condition), #condition, __LINE__)
#define CHECK_HR(call, expected) CheckStatus((call), (expected), #call, __LINE__)

// Attach takes over the string SysAllocString made. In B(L"x").Get() the temporary lives to the
// end of the full expression, long enough for the call it is passed to, but the pointer must not
// be kept beyond that statement.
Bstr B(const wchar_t* text) { return Bstr::Attach(SysAllocString(text)); }

// A null string matches nothing, not even an empty expected text.
bool TextIs(BSTR actual, const wchar_t* expected) { return actual && std::wcscmp(actual, expected) == 0; }

// A value that no call writes, to tell "left as it was" from "written".
BSTR const kUntouchedBstr = reinterpret_cast<BSTR>(static_cast<UINT_PTR>(0x5A5A5A50));

// The module as the component runtime loaded it from its registration.
HMODULE LoadedModule() { return GetModuleHandleA("QivXml.dll"); }

// The name must match the requested function type, since the cast checks nothing. A missing export
// gives null, which the callers test before calling.
template <class Function>
Function Export(const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(LoadedModule(), name)));
}

using DllCanUnloadNowFunction = HRESULT(STDAPICALLTYPE*)();
using DllGetClassObjectFunction = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

HRESULT CanUnloadNow()
{
    DllCanUnloadNowFunction canUnload = Export<DllCanUnloadNowFunction>("DllCanUnloadNow");
    // E_UNEXPECTED is neither S_OK nor S_FALSE, so a missing export fails the check whichever
    // answer was expected.
    return canUnload ? canUnload() : E_UNEXPECTED;
}

// Adds one check of its own and answers null when creation fails, so each caller returns early on
// null instead of calling through it.
ComPtr<IQivXml2> NewObject()
{
    ComPtr<IQivXml2> object;
    HRESULT hr = CoCreateInstance(CLSID_CQivXml, nullptr, CLSCTX_INPROC_SERVER, IID_IQivXml2, object.PutVoid());
    CheckStatus(hr, S_OK, "CoCreateInstance(CLSID_CQivXml, IID_IQivXml2)", __LINE__);
    return object;
}

void TestModuleExports()
{
    ComPtr<IClassFactory> factory;
    // Asking the component runtime for the factory is what loads the module; LoadedModule finds it
    // by name only after that.
    CHECK_HR(CoGetClassObject(CLSID_CQivXml, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.PutVoid()),
             S_OK);
    CHECK(LoadedModule() != nullptr);
    if (!LoadedModule()) return;

    // The exports are reached by ordinal as well as by name.
    const char* const names[] = {"DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer", "DllUnregisterServer"};
    // The names are listed in ordinal order, so ordinal 1 pairs with names[0], DllGetClassObject,
    // and ordinal 4 with names[3], DllUnregisterServer.
    for (int ordinal = 1; ordinal <= 4; ++ordinal) {
        FARPROC byName = GetProcAddress(LoadedModule(), names[ordinal - 1]);
        FARPROC byOrdinal = GetProcAddress(LoadedModule(), MAKEINTRESOURCEA(ordinal));
        // Check is called directly so that a failure prints the export's name instead of the
        // expression.
        Check(byName != nullptr && byName == byOrdinal, names[ordinal - 1], __LINE__);
    }

    DllGetClassObjectFunction getClassObject = Export<DllGetClassObjectFunction>("DllGetClassObject");
    if (!getClassObject) return;

    // The two refusals differ in what they store: an unknown class leaves the out pointer alone,
    // while an unsupported interface on the known class sets it to null. Starting from a non-null
    // value makes both visible.
    void* untouched = &g_checks;
    void* out = untouched;
    CHECK_HR(getClassObject(CLSID_XMLDocument, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    CHECK(out == untouched);

    out = untouched;
    CHECK_HR(getClassObject(CLSID_CQivXml, IID_IDispatch, &out), E_NOINTERFACE);
    CHECK(out == nullptr);

    ComPtr<IUnknown> first;
    ComPtr<IClassFactory> second;
    CHECK_HR(getClassObject(CLSID_CQivXml, IID_IUnknown, first.PutVoid()), S_OK);
    CHECK_HR(getClassObject(CLSID_CQivXml, IID_IClassFactory, second.PutVoid()), S_OK);
    // Two requests give two separate factories; both sides are compared as IUnknown pointers.
    CHECK(first && second && first.Get() != static_cast<IUnknown*>(second.Get()));
    // A fresh factory's count is 1: one more reference makes 2.
    if (second) {
        CHECK(second->AddRef() == 2);
        CHECK(second->Release() == 1);
    }

    // Factories do not keep the module loaded; server locks and objects do.
    CHECK_HR(CanUnloadNow(), S_OK);
    // Locks are counted, not a switch: the count goes 1, 2, 1, 0, and the module may unload again
    // only at 0. The S_FALSE after the first unlock shows that one of the two locks still holds.
    CHECK_HR(factory->LockServer(TRUE), S_OK);
    CHECK_HR(CanUnloadNow(), S_FALSE);
    CHECK_HR(factory->LockServer(TRUE), S_OK);
    CHECK_HR(factory->LockServer(FALSE), S_OK);
    CHECK_HR(CanUnloadNow(), S_FALSE);
    CHECK_HR(factory->LockServer(FALSE), S_OK);
    CHECK_HR(CanUnloadNow(), S_OK);

    ComPtr<IQivXml2> object;
    CHECK_HR(factory->CreateInstance(nullptr, IID_IQivXml2, object.PutVoid()), S_OK);
    CHECK_HR(CanUnloadNow(), S_FALSE);
    // The object has to be released before the next question, because a living object holds the
    // module just as a lock does.
    object.Reset();
    CHECK_HR(CanUnloadNow(), S_OK);

    // An outer object is not examined: the object made is an ordinary one.
    ComPtr<IUnknown> outer(first);
    CHECK_HR(factory->CreateInstance(outer.Get(), IID_IQivXml2, object.PutVoid()), S_OK);
    object.Reset();

    out = untouched;
    // The object cannot offer IClassFactory, so creation fails; the unload answer below shows that
    // the failed attempt left no object behind.
    CHECK_HR(factory->CreateInstance(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
    CHECK(out == nullptr);
    CHECK_HR(CanUnloadNow(), S_OK);
}

void TestIdentityAndDispatch()
{
    ComPtr<IQivXml2> object = NewObject();
    if (!object) return;

    // A null out pointer is answered with E_INVALIDARG here, not with COM's customary E_POINTER.
    CHECK_HR(object->QueryInterface(IID_IUnknown, nullptr), E_INVALIDARG);
    const IID* const offered[] = {&IID_IUnknown, &IID_IDispatch, &IID_IQivXml, &IID_IQivXml2};
    for (const IID* iid : offered) {
        void* out = nullptr;
        CHECK_HR(object->QueryInterface(*iid, &out), S_OK);
        // All four interfaces answer with the same address, so a reference gained through one can
        // be released through another.
        CHECK(out == static_cast<void*>(object.Get()));
        // QueryInterface raised the count from 1 to 2, so this release must bring it back to 1.
        if (out) CHECK(object->Release() == 1);
    }
    void* out = &g_checks;
    CHECK_HR(object->QueryInterface(IID_IClassFactory, &out), E_NOINTERFACE);
    CHECK(out == nullptr);
    CHECK(object->AddRef() == 2);
    CHECK(object->Release() == 1);

    UINT count = 7;
    CHECK_HR(object->GetTypeInfoCount(&count), S_OK);
    CHECK(count == 1);
    // This pointer is only compared, never followed; it shows whether the failing call wrote to
    // its out parameter.
    ITypeInfo* untouchedInfo = reinterpret_cast<ITypeInfo*>(&g_checks);
    ITypeInfo* info = untouchedInfo;
    // There is one type info, at index 0, so index 1 is the first one out of range.
    CHECK_HR(object->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
    CHECK(info == untouchedInfo);
    ComPtr<ITypeInfo> typeInfo;
    CHECK_HR(object->GetTypeInfo(0, 0, typeInfo.Put()), S_OK);

    // Dispatch identifiers equal the slot numbers.
    struct NameAndId {
        const wchar_t* name;
        DISPID id;
    };
    // The slots count from 0 and include the inherited methods: IUnknown's three and IDispatch's
    // four take 0 to 6, so CreateItem at 7 is the first slot after them. Inserting or moving a
    // method would shift these numbers.
    const NameAndId names[] = {{L"CreateItem", 7}, {L"SetLong", 14}, {L"GetXml", 35}, {L"FindElement", 40}};
    for (const NameAndId& entry : names) {
        // GetIDsOfNames takes an array of non-const names, hence the cast.
        LPOLESTR name = const_cast<LPOLESTR>(entry.name);
        // Starts at -1, which matches no expected identifier, so an id that was not written fails
        // the check.
        DISPID id = -1;
        CHECK_HR(object->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
        Check(id == entry.id, "dispatch identifier", __LINE__);
    }

    CHECK_HR(object->ReservedMethod(0), E_NOTIMPL);
    CHECK_HR(object->ReservedMethod(-1), E_NOTIMPL);
}

void TestStringStatuses()
{
    ComPtr<IQivXml2> object = NewObject();
    if (!object) return;
    Bstr path = B(L"Top.Name");

    // A plain string carries no marker: the attribute query's S_FALSE is
    // the getter's answer.
    CHECK_HR(object->SetString(path.Get(), B(L"plain").Get()), S_OK);
    Bstr value;
    CHECK_HR(object->GetString(path.Get(), value.Put()), S_FALSE);
    CHECK(TextIs(value.Get(), L"plain"));

    // The tab is what changes the status: this text comes back with S_OK, where the plain one came
    // back with S_FALSE.
    CHECK_HR(object->SetString(path.Get(), B(L"a\tb").Get()), S_OK);
    CHECK_HR(object->GetString(path.Get(), value.Put()), S_OK);
    CHECK(TextIs(value.Get(), L"a\tb"));

    // The empty text comes back as an empty string, not a null one.
    CHECK_HR(object->SetString(path.Get(), nullptr), S_OK);
    // Starting from the marker value keeps three outcomes apart: untouched, set to null, and set
    // to a real string of length 0.
    BSTR raw = kUntouchedBstr;
    CHECK(SUCCEEDED(object->GetString(path.Get(), &raw)));
    CHECK(raw != nullptr && raw != kUntouchedBstr && SysStringLen(raw) == 0);
    // The marker is not an allocated string and must not reach SysFreeString; a null would be
    // harmless there.
    if (raw != kUntouchedBstr) SysFreeString(raw);

    // Failures leave null in the out string, except for argument checks,
    // which store nothing.
    raw = kUntouchedBstr;
    CHECK_HR(object->GetString(B(L"No.Such").Get(), &raw), E_FAIL);
    CHECK(raw == nullptr);
    raw = kUntouchedBstr;
    CHECK_HR(object->GetString(nullptr, &raw), E_INVALIDARG);
    CHECK(raw == kUntouchedBstr);
    CHECK_HR(object->GetString(path.Get(), nullptr), E_INVALIDARG);

    CHECK_HR(object->SetString(nullptr, B(L"x").Get()), E_INVALIDARG);
}

void TestNumericOutParameters()
{
    ComPtr<IQivXml2> object = NewObject();
    if (!object) return;
    Bstr missing = B(L"No.Such");
    Bstr letters = B(L"Letters");
    CHECK_HR(object->SetString(letters.Get(), B(L"abc").Get()), S_OK);

    // The numeric getters write only on success.
    SHORT shortValue = 11;
    LONG longValue = 12;
    FLOAT floatValue = 13.0f;
    DOUBLE doubleValue = 14.0;
    CHECK_HR(object->GetShort(missing.Get(), &shortValue), E_FAIL);
    CHECK_HR(object->GetLong(missing.Get(), &longValue), E_FAIL);
    CHECK_HR(object->GetFloat(missing.Get(), &floatValue), E_FAIL);
    CHECK_HR(object->GetDouble(missing.Get(), &doubleValue), E_FAIL);
    // The path exists but its text is no number; a failure is required without fixing its code.
    CHECK(FAILED(object->GetShort(letters.Get(), &shortValue)));
    CHECK(FAILED(object->GetLong(letters.Get(), &longValue)));
    CHECK(FAILED(object->GetFloat(letters.Get(), &floatValue)));
    CHECK(FAILED(object->GetDouble(letters.Get(), &doubleValue)));
    // Eight failed reads have passed, two for each variable, and the four distinct starting values
    // must all still be there.
    CHECK(shortValue == 11 && longValue == 12 && floatValue == 13.0f && doubleValue == 14.0);
    CHECK_HR(object->GetLong(nullptr, &longValue), E_INVALIDARG);
    CHECK_HR(object->GetLong(letters.Get(), nullptr), E_INVALIDARG);
    CHECK_HR(object->SetLong(nullptr, 1), E_INVALIDARG);

    // Reading never creates: the missing path is still missing.
    Bstr xml;
    CHECK_HR(object->GetXml(xml.Put()), S_OK);
    // The document was given only Letters with the text abc, so a "No" in it could come only from
    // a read that created No.Such.
    CHECK(xml.Get() && !std::wcsstr(xml.Get(), L"No"));

    Bstr path = B(L"Value");
    CHECK_HR(object->SetFloat(path.Get(), 0.1f), S_OK);
    CHECK_HR(object->GetFloat(path.Get(), &floatValue), S_OK);
    // Exact equality is meant: the stored text must lead back to the very same FLOAT.
    CHECK(floatValue == 0.1f);
    // The lowest SHORT, so the sign and the full range are covered. The same path held a float
    // before, and the new value replaces it.
    CHECK_HR(object->SetShort(path.Get(), -32768), S_OK);
    CHECK_HR(object->GetShort(path.Get(), &shortValue), S_OK);
    CHECK(shortValue == -32768);
    CHECK_HR(object->SetDouble(path.Get(), 1e-7), S_OK);
    CHECK_HR(object->GetDouble(path.Get(), &doubleValue), S_OK);
    // 1e-7 is expected back as exactly zero: a DOUBLE this small does not survive being stored.
    CHECK(doubleValue == 0.0);
}

// A one-dimensional SAFEARRAY of LONGs in a VARIANT owned by the caller.
Variant LongArray(const LONG* values, LONG count, LONG lowerBound = 0)
{
    Variant result;
    // The bound takes the element count first, then the lower bound.
    SAFEARRAYBOUND bound = {static_cast<ULONG>(count), lowerBound};
    SAFEARRAY* array = SafeArrayCreate(VT_I4, 1, &bound);
    // If no array can be made, the result goes back without one.
    if (!array) return result;
    for (LONG i = 0; i < count; ++i) {
        // SafeArrayPutElement wants the real index, lower bound included: with a lower bound of 1,
        // values[0] goes to index 1.
        LONG index = lowerBound + i;
        LONG value = values[i];
        SafeArrayPutElement(array, &index, &value);
    }
    // The type tag and the pointer are set together, after filling, so the VARIANT never claims an
    // array it does not hold.
    result->vt = VT_ARRAY | VT_I4;
    result->parray = array;
    return result;
}

void TestArrayOutParameters()
{
    ComPtr<IQivXml2> object = NewObject();
    if (!object) return;
    Bstr points = B(L"Points");

    LONG count = 5;
    CHECK_HR(object->GetCount(points.Get(), &count), E_FAIL);
    // Unlike the numeric getters, GetCount does write on failure: it stores -1.
    CHECK(count == -1);
    CHECK_HR(object->GetCount(points.Get(), nullptr), E_POINTER);
    CHECK_HR(object->SetLong(B(L"Scalar").Get(), 4), S_OK);
    // Set back to 5, or the -1 left by the earlier failure would satisfy the next check.
    count = 5;
    CHECK_HR(object->GetCount(B(L"Scalar").Get(), &count), E_FAIL);
    CHECK(count == -1);

    CHECK_HR(object->SetCount(points.Get(), 3), S_OK);
    CHECK_HR(object->GetCount(points.Get(), &count), S_OK);
    CHECK(count == 3);

    const LONG values[] = {4, 5, 6, 7};
    Variant source = LongArray(values, 4, 1);
    // The 1 is an offset into the source counted from 0, whatever its lower bound: the source
    // holds 4, 5, 6, 7 at indexes 1 to 4, offset 1 is the 5, and three items from there are 5, 6,
    // 7. They land in items 0 to 2 of Points.
    CHECK_HR(object->SetLongArray(points.Get(), 1, 0, 3, *source), S_OK);
    Variant result;
    CHECK_HR(object->GetLongArray(points.Get(), 0, 3, result.Put()), S_OK);
    CHECK(result.Type() == (VT_ARRAY | VT_I4));
    // parray is meaningful only under this type tag, so the content is looked at only after the
    // tag matches.
    if (result.Type() == (VT_ARRAY | VT_I4)) {
        LONG lower = -1;
        LONG upper = -1;
        SafeArrayGetLBound(result->parray, 1, &lower);
        SafeArrayGetUBound(result->parray, 1, &upper);
        // The array handed back starts at 0 although the source's lower bound was 1.
        CHECK(lower == 0 && upper == 2);
        LONG* data = nullptr;
        // Access locks the array, and a locked array cannot be destroyed, so the matching unaccess
        // has to come before result is cleared or reused.
        if (SUCCEEDED(SafeArrayAccessData(result->parray, reinterpret_cast<void**>(&data)))) {
            CHECK(data[0] == 5 && data[1] == 6 && data[2] == 7);
            SafeArrayUnaccessData(result->parray);
        }
    }

    // The by-reference form and arrays of VARIANTs are refused before
    // anything is read.
    VARIANT byReference;
    // A bare VARIANT, because it only borrows the array pointer inside source; clearing the array
    // stays with source.
    VariantInit(&byReference);
    byReference.vt = VT_ARRAY | VT_I4 | VT_BYREF;
    byReference.pparray = &source->parray;
    CHECK_HR(object->SetLongArray(points.Get(), 0, 0, 1, byReference), E_INVALIDARG);
    Variant variants;
    variants->vt = VT_ARRAY | VT_VARIANT;
    variants->parray = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    CHECK_HR(object->SetLongArray(points.Get(), 0, 0, 1, *variants), E_INVALIDARG);
    // The element type has to match the method: LONGs given to the SHORT setter are refused, not
    // converted.
    CHECK_HR(object->SetShortArray(points.Get(), 0, 0, 1, *source), E_INVALIDARG);

    SAFEARRAYBOUND square[2] = {{2, 0}, {2, 0}};
    Variant twoDimensions;
    twoDimensions->vt = VT_ARRAY | VT_I4;
    twoDimensions->parray = SafeArrayCreate(VT_I4, 2, square);
    // The element type is right here and only the number of dimensions is wrong, which gives
    // E_FAIL instead of E_INVALIDARG.
    CHECK_HR(object->SetLongArray(points.Get(), 0, 0, 1, *twoDimensions), E_FAIL);

    // A getter clears the caller's VARIANT before it can fail.
    VARIANT* held = result.Put();
    // held points at result's own VARIANT, so the string becomes something the next getter has to
    // free.
    held->vt = VT_BSTR;
    held->bstrVal = SysAllocString(L"held");
    CHECK_HR(object->GetLongArray(B(L"No.Array").Get(), 0, 1, result.Get()), E_FAIL);
    CHECK(result.Type() == VT_EMPTY);
    // Points has three items, so a request for four from 0 is refused whole, not cut down to
    // three.
    CHECK_HR(object->GetLongArray(points.Get(), 0, 4, result.Get()), E_INVALIDARG);
    CHECK(result.Type() == VT_EMPTY);
    CHECK_HR(object->GetLongArray(points.Get(), 0, 1, nullptr), E_INVALIDARG);
}

// The platform's own conversion reads no infinity or NaN; the bulk getters
// read the texts that the setters and the platform's C runtimes wrote.
void TestNonFiniteItems()
{
    ComPtr<IQivXml2> object = NewObject();
    if (!object) return;
    // The array is spelled out as the document stores it, a COUNT attribute with VALUE0 to VALUE3
    // below it, so the texts reach the getters without passing through a setter. The forms with #
    // are how older Microsoft C runtimes print infinity and an indeterminate NaN.
    CHECK_HR(object->LoadXml(B(L"<DOCUMENT><R COUNT=\"4\"><VALUE0>-inf</VALUE0><VALUE1>1.#INF00</VALUE1>"
                               L"<VALUE2>-1.#IND00</VALUE2><VALUE3>2.5</VALUE3></R></DOCUMENT>")
                                 .Get()),
             S_OK);
    Bstr name = B(L"R");
    Variant doubles;
    CHECK_HR(object->GetDoubleArray(name.Get(), 0, 4, doubles.Put()), S_OK);
    if (doubles.Type() == (VT_ARRAY | VT_R8)) {
        DOUBLE* data = nullptr;
        if (SUCCEEDED(SafeArrayAccessData(doubles->parray, reinterpret_cast<void**>(&data)))) {
            // A finite number times 0 is 0, but infinity times 0 is NaN, which differs from 0. The
            // sign test shuts out NaN itself, since every ordered comparison with NaN is false.
            CHECK(data[0] < 0 && data[0] * 0 != 0);
            CHECK(data[1] > 0 && data[1] * 0 != 0);
            // NaN is the one value that is unequal to itself.
            CHECK(data[2] != data[2]);
            CHECK(data[3] == 2.5);
            SafeArrayUnaccessData(doubles->parray);
        }
    }
    Variant floats;
    CHECK_HR(object->GetFloatArray(name.Get(), 0, 4, floats.Put()), S_OK);
    if (floats.Type() == (VT_ARRAY | VT_R4)) {
        FLOAT* data = nullptr;
        if (SUCCEEDED(SafeArrayAccessData(floats->parray, reinterpret_cast<void**>(&data)))) {
            CHECK(data[1] > 0 && data[1] * 0 != 0);
            CHECK(data[2] != data[2]);
            SafeArrayUnaccessData(floats->parray);
        }
    }
    Variant longs;
    // Infinity and NaN have no LONG form, and the call fails as a whole: the VARIANT stays empty,
    // without a partly filled array.
    CHECK_HR(object->GetLongArray(name.Get(), 0, 4, longs.Put()), DISP_E_TYPEMISMATCH);
    CHECK(longs.Type() == VT_EMPTY);
}

void TestDocumentAndElements(const std::wstring& workFolder)
{
    ComPtr<IQivXml2> object = NewObject();
    if (!object) return;

    Bstr xml;
    CHECK_HR(object->GetXml(xml.Put()), S_OK);
    const wchar_t kTail[] = L"</DOCUMENT>  ";
    size_t length = xml.Get() ? std::wcslen(xml.Get()) : 0;
    // 13 is the 11 characters of the closing tag plus the two spaces after it. The length test
    // comes first, so the pointer is never moved to before the start of a shorter text.
    CHECK(length >= 13 && std::wcscmp(xml.Get() + length - 13, kTail) == 0);

    CHECK_HR(object->GetDocument(nullptr), E_POINTER);
    ComPtr<IUnknown> document;
    CHECK_HR(object->GetDocument(document.Put()), S_OK);
    ComPtr<IXMLDocument> xmlDocument;
    CHECK(document && SUCCEEDED(qiv::QueryTo(document.Get(), xmlDocument)));

    ComPtr<IDispatch> top;
    // A null parent adds the element at the top level of the document.
    CHECK_HR(object->AddElement(nullptr, B(L"Top").Get(), B(L"first").Get(), top.Put()), S_OK);
    // The out pointer may be null when the caller has no use for the new element.
    CHECK_HR(object->AddElement(top.Get(), B(L"Inner").Get(), B(L"text").Get(), nullptr), S_OK);
    // Top now holds its own text and two elements, both named Inner; the lookup and the failing
    // text query below depend on this.
    CHECK_HR(object->AppendElement(top.Get(), B(L"Inner").Get(), B(L"second").Get()), S_OK);

    // Texts go to the component as they are and come back through the ANSI
    // code page, where the Cyrillic letter has no place.
    ComPtr<IDispatch> wide;
    CHECK_HR(object->AddElement(nullptr, B(L"Wide").Get(), B(L"\u0416\u00e9").Get(), wide.Put()), S_OK);
    Bstr wideText;
    CHECK_HR(object->GetElementText(wide.Get(), wideText.Put()), S_OK);
    // The second character must survive, so the test expects an ANSI code page that has it, such
    // as Windows-1252.
    CHECK(TextIs(wideText.Get(), L"?\u00e9"));

    ComPtr<IDispatch> inner;
    // The lookup ignores case, and of the two elements named Inner it finds the one added first,
    // whose text is "text".
    CHECK_HR(object->FindElement(top.Get(), B(L"inner").Get(), inner.Put()), S_OK);
    Bstr text;
    CHECK_HR(object->GetElementText(inner.Get(), text.Put()), S_OK);
    CHECK(TextIs(text.Get(), L"text"));

    // Out parameters of the element methods on their failure paths.
    CHECK_HR(object->GetElementText(inner.Get(), nullptr), E_INVALIDARG);
    BSTR raw = kUntouchedBstr;
    // A null element is an argument error too, but here the out string is set to null, whereas
    // GetString leaves it untouched.
    CHECK_HR(object->GetElementText(nullptr, &raw), E_INVALIDARG);
    CHECK(raw == nullptr);
    raw = kUntouchedBstr;
    CHECK_HR(object->GetElementText(top.Get(), &raw), E_FAIL);  // a text and two elements
    CHECK(raw == nullptr);

    IDispatch* const untouchedElement = reinterpret_cast<IDispatch*>(&g_checks);
    IDispatch* found = untouchedElement;
    // Finding nothing counts as success with a null result, so a caller has to test the pointer
    // and not just the status.
    CHECK(SUCCEEDED(object->FindElement(top.Get(), B(L"Missing").Get(), &found)));
    CHECK(found == nullptr);
    CHECK(SUCCEEDED(object->FindElement(nullptr, B(L"Top").Get(), nullptr)));
    // The helper object is no element: the parent's query fails and the out
    // pointer is not touched.
    found = untouchedElement;
    CHECK_HR(object->FindElement(object.Get(), B(L"Top").Get(), &found), E_NOINTERFACE);
    CHECK(found == untouchedElement);

    // Files: what SaveToFile writes, LoadFromFile reads back.
    std::wstring fileName = workFolder + L"\\early_bound.xml";
    CHECK_HR(object->SaveToFile(B(fileName.c_str()).Get()), S_OK);
    // Emptied first, so that the Top found afterwards can only have come from the file.
    CHECK_HR(object->Reset(), S_OK);
    CHECK_HR(object->LoadFromFile(B(fileName.c_str()).Get()), S_OK);
    CHECK_HR(object->FindElement(nullptr, B(L"Top").Get(), inner.Put()), S_OK);
    CHECK(inner.Get() != nullptr);
    CHECK_HR(object->SaveToFile(B(L"").Get()), E_UNEXPECTED);
    std::wstring missingFolder = workFolder + L"\\no-such-folder\\a.xml";
    // SaveToFile does not create missing folders.
    CHECK_HR(object->SaveToFile(B(missingFolder.c_str()).Get()), E_UNEXPECTED);

    // An empty text is no document; the failed load is the component's.
    CHECK(FAILED(object->LoadXml(nullptr)));
    CHECK(FAILED(object->LoadXml(B(L"").Get())));
}

// Threads of one process saving their own documents to one file at once:
// each save's search for temporaries left by killed saves opens the others'
// temporaries, and the platform's ReplaceFile refuses a replacement that any
// handle holds open. Every save must still succeed, and the file hold one
// whole document with nothing left beside it.
constexpr int kSavingThreads = 4;
constexpr int kSavesPerThread = 60;

// Each record is written by its one thread and read by the main thread after that thread has
// ended, so it needs no lock. It has to outlive the thread, which holds a pointer to it.
struct SavingThread {
    std::wstring fileName;
    int number = 0;
    int failedSaves = 0;
    bool created = false;
};

DWORD WINAPI SaveRepeatedly(void* context)
{
    auto* thread = static_cast<SavingThread*>(context);
    // Each thread enters COM for itself. Leaving early keeps created false, which the main thread
    // reports as a failed check.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    {
        // The inner block releases the object before CoUninitialize; a release after it could run
        // into a module that is already unloaded.
        ComPtr<IQivXml2> object;
        thread->created =
            SUCCEEDED(CoCreateInstance(CLSID_CQivXml, nullptr, CLSCTX_INPROC_SERVER, IID_IQivXml2, object.PutVoid()));
        // The thread's number, stored under By, marks the document, so the final read can tell
        // that it holds one saver's content.
        if (thread->created && SUCCEEDED(object->SetLong(B(L"By").Get(), thread->number))) {
            for (int save = 0; save < kSavesPerThread; ++save)
                thread->failedSaves += object->SaveToFile(B(thread->fileName.c_str()).Get()) != S_OK;
        }
    }
    CoUninitialize();
    return 0;
}

void TestConcurrentSaves(const std::wstring& workFolder)
{
    const std::wstring folder = workFolder + L"\\concurrent";
    // A folder left by an earlier run is accepted.
    CHECK(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    const std::wstring fileName = folder + L"\\shared.xml";
    SavingThread threads[kSavingThreads];
    HANDLE handles[kSavingThreads];
    for (int i = 0; i < kSavingThreads; ++i) {
        threads[i].fileName = fileName;
        threads[i].number = i;
        handles[i] = CreateThread(nullptr, 0, SaveRepeatedly, &threads[i], 0, nullptr);
        CHECK(handles[i] != nullptr);
    }
    for (HANDLE handle : handles) {
        // Waiting without a time limit keeps the threads array alive until no worker can still
        // write to it. A thread that could not be made has a null handle and is skipped.
        if (handle) WaitForSingleObject(handle, INFINITE);
        if (handle) CloseHandle(handle);
    }
    int failedSaves = 0;
    for (const SavingThread& thread : threads) {
        CHECK(thread.created);
        failedSaves += thread.failedSaves;
    }
    // A count goes through CheckStatus here, so a failure prints it in hexadecimal: ten failed
    // saves show as 0x0000000A.
    CheckStatus(failedSaves, 0, "saves that failed while other threads saved the same file", __LINE__);

    ComPtr<IQivXml2> reader = NewObject();
    if (!reader) return;
    // -1 lies outside the accepted 0 to 3, so a read that stored nothing fails the range check.
    LONG by = -1;
    CHECK_HR(reader->LoadFromFile(B(fileName.c_str()).Get()), S_OK);
    CHECK_HR(reader->GetLong(B(L"By").Get(), &by), S_OK);
    CHECK(by >= 0 && by < kSavingThreads);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*.qivsave").c_str(), &found);
    // An invalid handle means the search matched no file, so no temporary is left.
    CHECK(search == INVALID_HANDLE_VALUE);
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

}  // namespace

// The exit code tells a run that could not start (2) from one with failed checks (1). A run that
// stops early prints no DONE line.
int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::printf("usage: early_bound_client <work folder>\n");
        return 2;
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        std::printf("CoInitializeEx failed\n");
        return 2;
    }
    // This test expects S_OK from the unload question, so no object may be alive when it starts;
    // the later tests release theirs on return.
    TestModuleExports();
    TestIdentityAndDispatch();
    TestStringStatuses();
    TestNumericOutParameters();
    TestArrayOutParameters();
    TestNonFiniteItems();
    TestDocumentAndElements(argv[1]);
    TestConcurrentSaves(argv[1]);
    // Every object is gone again.
    CHECK_HR(CanUnloadNow(), S_OK);
    // The last unload question has to come before this call, which lets COM unload the module that
    // the question is put to.
    CoUninitialize();

    std::printf("DONE checks=%d failures=%d\n", g_checks, g_failures);
    return g_failures == 0 ? 0 : 1;
}
