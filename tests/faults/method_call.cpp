/*
 * Carries out one table-described call on a prepared object and turns what came back into
 * comparable text. RunCall builds the arguments and out-slots first, opens an ArmedWindow around
 * the one call, and only then inspects the results and reads the document. TextOf, TagOf and
 * ArrayText give the out-parameters a textual form, so that a run under faults can be compared
 * with a clean one by string equality. OnlyReads and OutOfMemoryStatus tell a test what to demand
 * of a call that failed.
 */
#include "method_call.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_folder.h"

namespace qiv::test {
namespace {

// Start value of the numeric out-parameters. It is 23130, which fits a SHORT and is exact in a
// FLOAT, so one constant serves all four types and a stray write shows up as a change.
constexpr LONG kSentinel = 0x5A5A;
constexpr DISPID kSetLongId = 14;
constexpr DISPID kGetStringId = 11;

// The quotes keep an empty string apart from a null pointer, which gets a marker without quotes.
std::string TextOf(BSTR text) { return text ? "\"" + ToWorkingString(text) + "\"" : "<null>"; }

// Never fails: a null pointer, an object without IXMLElement and a tag name that cannot be read
// each end in a marker text that is compared like any other output.
std::string TagOf(IDispatch* element)
{
    if (!element) return "<null>";
    ComPtr<IXMLElement> asElement;
    Bstr tag;
    if (FAILED(QueryTo(element, asElement)) || FAILED(asElement->get_tagName(tag.Put()))) return "<not an element>";
    return "<" + ToWorkingString(tag.Get()) + ">";
}

// Puts the variant's type number before the items, so that arrays with equal items but different
// element types give different texts. Longs 7, 8 and 9 give vt 8195 (VT_ARRAY 8192 plus VT_I4 3)
// followed by "7" "8" "9".
std::string ArrayText(const VARIANT& values)
{
    if (values.vt == VT_EMPTY) return "<empty>";
    std::string text = "vt " + std::to_string(values.vt) + ":";
    if (!(values.vt & VT_ARRAY) || !values.parray) return text + "<no array>";
    // The upper bound starts below the lower one, so the loop makes no round unless the calls
    // below supply real bounds.
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(values.parray, 1, &lower);
    SafeArrayGetUBound(values.parray, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
        Variant element;
        element->vt = values.vt & VT_TYPEMASK;
        if (element->vt == VT_BSTR) {
            // SafeArrayGetElement hands out a copy of the string that the caller has to free, so
            // it is passed on to the Variant and not left in a bare pointer.
            BSTR item = nullptr;
            SafeArrayGetElement(values.parray, &i, &item);
            element->bstrVal = item;
        } else {
            // The members of the variant's value union share one address, so the address of lVal
            // also takes a 2-byte SHORT or an 8-byte DOUBLE; the type set above decides how it is
            // read.
            SafeArrayGetElement(values.parray, &i, &element->lVal);
        }
        if (element->vt != VT_BSTR) VariantChangeType(element.Get(), element.Get(), 0, VT_BSTR);
        text += " " + TextOf(element->bstrVal);
    }
    return text;
}

// A one-dimensional array of the kind holding 7, 8 and 9 (as text for strings).
Variant MakeArray(VARTYPE kind)
{
    Variant values;
    SAFEARRAY* array = SafeArrayCreateVector(kind, 0, 3);
    for (LONG i = 0; i < 3; ++i) {
        Variant item = Variant::FromLong(7 + i);
        // Converts in place: the long 7 becomes a SHORT, a FLOAT, a DOUBLE or the text 7,
        // according to the kind.
        VariantChangeType(item.Get(), item.Get(), 0, kind);
        // SafeArrayPutElement takes a BSTR itself but the address of any other value. It copies
        // the string, so the item keeps its own.
        if (kind == VT_BSTR) SafeArrayPutElement(array, &i, item->bstrVal);
        else SafeArrayPutElement(array, &i, &item->lVal);
    }
    values->vt = VT_ARRAY | kind;
    values->parray = array;
    return values;
}

// Keeps the fault armed for the length of a scope. A null run turns both ends into no-ops, which
// is how the clean reference call is made. Close clears the pointer, so the destructor that
// follows does nothing more; if the scope is left early, by an exception for instance, the
// destructor still disarms.
class ArmedWindow {
public:
    explicit ArmedWindow(const FaultRun* run) : m_run(run)
    {
        if (m_run) m_run->ArmNow();
    }
    ~ArmedWindow() { Close(); }
    void Close()
    {
        if (m_run) m_run->Disarm();
        m_run = nullptr;
    }

private:
    const FaultRun* m_run;
};

}  // namespace

std::ostream& operator<<(std::ostream& os, const CallCase& call) { return os << call.name; }

// Late-bound calls are sorted by the member they reach: InvokeGetString is listed, while
// InvokeSetLong falls to the default with the other writers. Reset belongs here although a success
// changes the document, because the answer is about what a failure may do.
bool OnlyReads(Method method)
{
    switch (method) {
    case Method::GetDocument:
    case Method::GetString:
    case Method::GetShort:
    case Method::GetLong:
    case Method::GetFloat:
    case Method::GetDouble:
    case Method::GetCount:
    case Method::GetArray:
    case Method::GetXml:
    case Method::GetElementText:
    case Method::FindElement:
    case Method::InvokeGetString:
    case Method::GetIDsOfNames:
    // A load that fails keeps the document it would have replaced.
    case Method::LoadFromFile:
    case Method::LoadXml:
    case Method::Reset: return true;
    default: return false;
    }
}

// The extra statuses count for their own method only: E_FAIL is accepted from SetArray, but the
// same status from SetLong is not.
bool OutOfMemoryStatus(Method method, HRESULT status)
{
    if (status == E_OUTOFMEMORY) return true;
    switch (method) {
    case Method::GetXml: return status == E_UNEXPECTED;       // exhausted while shaping the text
    case Method::FindElement: return status == E_UNEXPECTED;  // any exception in the lookup
    case Method::SetArray: return status == E_FAIL;           // the element loop of ArrayToStrings
    default: return false;
    }
}

// The object in prepared must already exist, since it is used without a check. A null run makes
// the call with no fault armed. The scratch file is written only for LoadFromFile.
CallOutcome RunCall(const CallCase& call, PreparedObject& prepared, const std::string& scratchFile, const FaultRun* run)
{
    IQivXml2* object = prepared.object.Get();
    CallOutcome outcome;
    // The strings and arrays are allocated before the window opens, so that they cannot use up the
    // armed pass and n counts passes from the start of the call itself.
    Bstr path = ToBstr(call.path);
    Bstr text = ToBstr(call.text);
    Bstr fileName = ToBstr(scratchFile);
    // For this method the path field of the table row holds the file's content; the call itself
    // gets the scratch file's name.
    if (call.method == Method::LoadFromFile) WriteWholeFile(scratchFile, call.path);
    Variant array = call.method == Method::SetArray ? MakeArray(call.kind) : Variant();
    // Starts as a string and not as VT_EMPTY, so that the check on a failed array getter can tell
    // a cleared variant from an untouched one.
    Variant arrayOut = Variant::FromBstr(ToBstr("given up").Detach());
    Bstr textOut = ToBstr("stale");
    // Only GetXml starts with a non-null slot. The slot borrows the string that textOut owns, so a
    // failed call that overwrites it is noticed; the other string getters start from null.
    BSTR textOutSlot = call.method == Method::GetXml ? textOut.Get() : nullptr;
    ComPtr<IDispatch> elementOut;
    ComPtr<IUnknown> documentOut;
    LONG longOut = kSentinel;
    SHORT shortOut = kSentinel;
    FLOAT floatOut = kSentinel;
    DOUBLE doubleOut = kSentinel;
    VARIANT dispatchArguments[2];
    VariantInit(&dispatchArguments[0]);
    VariantInit(&dispatchArguments[1]);
    // Arguments go right to left.
    dispatchArguments[1].vt = VT_BSTR;
    dispatchArguments[1].bstrVal = path.Get();
    dispatchArguments[0].vt = VT_I4;
    dispatchArguments[0].lVal = 77;
    // With two arguments the list starts at element 0, the value 77, followed by the path. With
    // one it starts at element 1, so Invoke sees the path alone.
    DISPPARAMS params = {call.method == Method::InvokeSetLong ? dispatchArguments : &dispatchArguments[1], nullptr,
                         call.method == Method::InvokeSetLong ? 2u : 1u, 0};
    Variant dispatchResult;
    LPOLESTR names[1] = {path.Get()};
    DISPID id = 0;

    {
        ArmedWindow armed(run);
        switch (call.method) {
        case Method::CreateItem: outcome.status = object->CreateItem(path.Get()); break;
        case Method::GetDocument: outcome.status = object->GetDocument(documentOut.Put()); break;
        case Method::SetString: outcome.status = object->SetString(path.Get(), text.Get()); break;
        case Method::GetString: outcome.status = object->GetString(path.Get(), &textOutSlot); break;
        // The row keeps its number as a LONG, so it must lie in the range of a SHORT, as -32768
        // does, to arrive unchanged.
        case Method::SetShort: outcome.status = object->SetShort(path.Get(), static_cast<SHORT>(call.first)); break;
        case Method::GetShort: outcome.status = object->GetShort(path.Get(), &shortOut); break;
        case Method::SetLong: outcome.status = object->SetLong(path.Get(), call.first); break;
        case Method::GetLong: outcome.status = object->GetLong(path.Get(), &longOut); break;
        // 2.5 here and 0.125 for SetDouble are exact in binary, so no rounding enters the value
        // that is passed.
        case Method::SetFloat: outcome.status = object->SetFloat(path.Get(), 2.5f); break;
        case Method::GetFloat: outcome.status = object->GetFloat(path.Get(), &floatOut); break;
        case Method::SetDouble: outcome.status = object->SetDouble(path.Get(), 0.125); break;
        case Method::GetDouble: outcome.status = object->GetDouble(path.Get(), &doubleOut); break;
        case Method::SetCount: outcome.status = object->SetCount(path.Get(), call.first); break;
        case Method::GetCount: outcome.status = object->GetCount(path.Get(), &longOut); break;
        case Method::SetArray:
            switch (call.kind) {
            case VT_BSTR: outcome.status = object->SetStringArray(path.Get(), 0, call.first, call.count, *array); break;
            case VT_I2: outcome.status = object->SetShortArray(path.Get(), 0, call.first, call.count, *array); break;
            case VT_I4: outcome.status = object->SetLongArray(path.Get(), 0, call.first, call.count, *array); break;
            case VT_R4: outcome.status = object->SetFloatArray(path.Get(), 0, call.first, call.count, *array); break;
            // Any kind not listed above is passed as an array of doubles, and the array getters
            // below follow the same rule.
            default: outcome.status = object->SetDoubleArray(path.Get(), 0, call.first, call.count, *array);
            }
            break;
        case Method::GetArray:
            switch (call.kind) {
            case VT_BSTR:
                outcome.status = object->GetStringArray(path.Get(), call.first, call.count, arrayOut.Get());
                break;
            case VT_I2:
                outcome.status = object->GetShortArray(path.Get(), call.first, call.count, arrayOut.Get());
                break;
            case VT_I4:
                outcome.status = object->GetLongArray(path.Get(), call.first, call.count, arrayOut.Get());
                break;
            case VT_R4:
                outcome.status = object->GetFloatArray(path.Get(), call.first, call.count, arrayOut.Get());
                break;
            default: outcome.status = object->GetDoubleArray(path.Get(), call.first, call.count, arrayOut.Get());
            }
            break;
        case Method::LoadFromFile: outcome.status = object->LoadFromFile(fileName.Get()); break;
        case Method::LoadXml: outcome.status = object->LoadXml(path.Get()); break;
        case Method::GetXml: outcome.status = object->GetXml(&textOutSlot); break;
        case Method::Reset: outcome.status = object->Reset(); break;
        case Method::AddElement:
            outcome.status = object->AddElement(prepared.element.Get(), path.Get(), text.Get(), elementOut.Put());
            break;
        case Method::AppendElement: outcome.status = object->AppendElement(nullptr, path.Get(), text.Get()); break;
        case Method::GetElementText:
            outcome.status = object->GetElementText(prepared.textElement.Get(), &textOutSlot);
            break;
        case Method::FindElement:
            outcome.status = object->FindElement(prepared.element.Get(), path.Get(), elementOut.Put());
            break;
        case Method::InvokeSetLong:
            outcome.status =
                object->Invoke(kSetLongId, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
            break;
        case Method::InvokeGetString:
            outcome.status = object->Invoke(kGetStringId, IID_NULL, 0, DISPATCH_METHOD, &params, dispatchResult.Put(),
                                            nullptr, nullptr);
            break;
        case Method::GetIDsOfNames: outcome.status = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id); break;
        }
        // Disarmed before the outputs are described, because building those texts allocates too
        // and must not meet the fault.
        armed.Close();
    }
    // The slot of GetXml started with a stale string of ours.
    Bstr handedOut = Bstr::Attach(textOutSlot == textOut.Get() ? nullptr : textOutSlot);

    const bool failed = FAILED(outcome.status);
    switch (call.method) {
    case Method::GetDocument: outcome.output = documentOut ? "document" : "<null>"; break;
    case Method::GetString:
    case Method::GetElementText: outcome.output = TextOf(handedOut.Get()); break;
    case Method::GetXml:
        if (failed) {
            EXPECT_EQ(textOutSlot, textOut.Get()) << "a failed GetXml changed its out pointer";
        }
        // After a failure the slot is expected to hold the stale string, which is no output of the
        // call, so nothing is recorded.
        outcome.output = failed ? "" : TextOf(handedOut.Get());
        break;
    case Method::GetShort:
        if (failed) {
            EXPECT_EQ(shortOut, kSentinel) << "a failed GetShort wrote its value";
        }
        // After a failure that kept the contract this records the sentinel, 23130.
        outcome.output = std::to_string(shortOut);
        break;
    case Method::GetLong:
        if (failed) {
            EXPECT_EQ(longOut, kSentinel) << "a failed GetLong wrote its value";
        }
        outcome.output = std::to_string(longOut);
        break;
    case Method::GetFloat:
        if (failed) {
            EXPECT_EQ(floatOut, kSentinel) << "a failed GetFloat wrote its value";
        }
        outcome.output = std::to_string(floatOut);
        break;
    case Method::GetDouble:
        if (failed) {
            EXPECT_EQ(doubleOut, kSentinel) << "a failed GetDouble wrote its value";
        }
        outcome.output = std::to_string(doubleOut);
        break;
    case Method::GetCount:
        // Unlike the other numeric getters, this one has to write on failure: the count must go
        // from the sentinel to -1.
        if (failed) {
            EXPECT_EQ(longOut, -1) << "a failed GetCount left its count other than -1";
        }
        outcome.output = std::to_string(longOut);
        break;
    case Method::GetArray:
        if (failed) {
            EXPECT_EQ(arrayOut->vt, VT_EMPTY) << "a failed array getter left a value";
        }
        outcome.output = ArrayText(*arrayOut);
        break;
    case Method::AddElement:
    case Method::FindElement: outcome.output = TagOf(elementOut.Get()); break;
    case Method::InvokeGetString:
        // bstrVal is read only once the type says it is a string; a result still empty gives vt 0
        // instead.
        outcome.output = dispatchResult->vt == VT_BSTR ? TextOf(dispatchResult->bstrVal)
                                                       : "vt " + std::to_string(dispatchResult->vt);
        break;
    case Method::GetIDsOfNames: outcome.output = std::to_string(id); break;
    default: break;
    }
    // Read last and with the fault disarmed, so the text shows what the call left behind, whether
    // it failed or not.
    outcome.document = DocumentText(object);
    return outcome;
}

}  // namespace qiv::test
