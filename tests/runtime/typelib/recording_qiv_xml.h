// A hand-written IQivXml2 for the dispatch tests: every method writes what
// it received into a line of text, the getters hand out fixed values, and
// any method can be told to fail. Its IDispatch goes through DispInvoke
// and DispGetIDsOfNames, as the component's own object does.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "object/qiv_xml_interface.h"
#include "platform/com_ptr.h"
#include "platform/implements.h"

namespace qiv::test {

// An object with IUnknown and, when asked to, IDispatch. Lives on the
// test's stack; the count is observed, never used to delete.
class CountedObject : public IDispatch {
public:
    // Keeps the label pointer without copying the text, so the string must outlive the object; a
    // literal does.
    explicit CountedObject(const char* label, bool dispatch = true) : m_label(label), m_dispatch(dispatch) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        // With dispatch false the query runs against a table for IUnknown alone, so the object
        // presents itself without IDispatch although the class derives from it.
        return m_dispatch ? InterfaceTable<IDispatch>::Query(this, riid, ppv)
                          : InterfaceTable<IUnknown>::Query(this, riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }
    // The IDispatch methods are stubs: the object exists to be passed around, identified and
    // counted, not to be called late bound.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

    // Starts at 1 for the test's own hold. Back at 1 after a call means that each reference handed
    // out was released.
    ULONG Refs() const { return m_refs; }
    const char* Label() const { return m_label; }

private:
    const char* m_label;
    bool m_dispatch;
    ULONG m_refs = 1;
};

// Calls arrive either straight through the vtable or through Invoke, which leads back to the same
// vtable methods, so both routes leave the same kind of line in calls. The methods funnel into
// Record, directly or through Give, Hand, SetArray and GetArray; Record adds the line and decides
// between failure and success.
class RecordingQivXml final : public IQivXml2 {
public:
    // Only the IDispatch methods use the type info; direct vtable calls work without it.
    explicit RecordingQivXml(ITypeInfo* typeInfo) : m_typeInfo(typeInfo) {}

    std::vector<std::string> calls;
    // Every method answers this when it is a failure.
    HRESULT failWith = S_OK;
    // GetDocument hands out document, while AddElement and FindElement hand out element. Both are
    // members, so this object must outlive the references.
    CountedObject document{"document"};
    CountedObject element{"element"};
    // The objects that Object can print by label. A test may add its own, which must then stay
    // alive as long as calls are recorded. The two initial entries point into this instance, so a
    // copy would still refer to the original.
    std::vector<const CountedObject*> known{&document, &element};

    std::string LastCall() const { return calls.empty() ? std::string() : calls.back(); }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        return InterfaceTable<IQivXml2>::Query(this, riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }

    // IDispatch, routed as the component routes it.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override
    {
        // Matches the count of 1 given above: index 0 is the only valid one, and info is not
        // written for others.
        if (index != 0) return DISP_E_BADINDEX;
        m_typeInfo.CopyTo(info);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        // Names are resolved from the type info alone; the interface id and locale passed in are
        // ignored.
        return DispGetIDsOfNames(m_typeInfo.Get(), names, count, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* excepInfo, UINT* argErr) override
    {
        // DispInvoke finds the vtable slot in the type info and calls it on this object, so
        // m_typeInfo must describe the layout of IQivXml2. Any other layout would reach the wrong
        // method or pass the wrong arguments.
        return DispInvoke(this, m_typeInfo.Get(), id, flags, params, result, excepInfo, argErr);
    }

    // IQivXml
    HRESULT STDMETHODCALLTYPE CreateItem(BSTR path) override { return Record("CreateItem", {Text(path)}); }
    HRESULT STDMETHODCALLTYPE ReservedMethod(LONG reserved) override
    {
        // The call is still logged, but Record's answer is dropped: the result is E_NOTIMPL
        // whatever failWith holds.
        Record("ReservedMethod", {Number(reserved)});
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetDocument(IUnknown** out) override
    {
        // The cast gives Hand one type for both pointers; IUnknown** next to CountedObject* would
        // make its template argument ambiguous.
        return Hand("GetDocument", {}, out, static_cast<IUnknown*>(&document));
    }
    HRESULT STDMETHODCALLTYPE SetString(BSTR path, BSTR value) override
    {
        return Record("SetString", {Text(path), Text(value)});
    }
    HRESULT STDMETHODCALLTYPE GetString(BSTR path, BSTR* value) override
    {
        HRESULT hr = Record("GetString", {Text(path)});
        // Allocated only on success, and the caller frees it. On failure *value is left as it was.
        if (SUCCEEDED(hr)) *value = SysAllocString(u"text");
        return hr;
    }
    HRESULT STDMETHODCALLTYPE SetShort(BSTR path, SHORT value) override
    {
        return Record("SetShort", {Text(path), Number(value)});
    }
    HRESULT STDMETHODCALLTYPE GetShort(BSTR path, SHORT* value) override
    {
        // The SHORT cast is needed because Give deduces T from both arguments and a bare -7 is an
        // int. The negative value lets a lost sign show up.
        return Give("GetShort", path, value, SHORT(-7));
    }
    HRESULT STDMETHODCALLTYPE SetLong(BSTR path, LONG value) override
    {
        return Record("SetLong", {Text(path), Number(value)});
    }
    HRESULT STDMETHODCALLTYPE GetLong(BSTR path, LONG* value) override
    {
        // Too large for 16 bits: a result cut to a SHORT would read 4464 instead of 70000.
        return Give("GetLong", path, value, LONG(70000));
    }
    HRESULT STDMETHODCALLTYPE SetFloat(BSTR path, FLOAT value) override
    {
        return Record("SetFloat", {Text(path), Real(value)});
    }
    HRESULT STDMETHODCALLTYPE GetFloat(BSTR path, FLOAT* value) override { return Give("GetFloat", path, value, 1.5f); }
    HRESULT STDMETHODCALLTYPE SetDouble(BSTR path, DOUBLE value) override
    {
        return Record("SetDouble", {Text(path), Real(value)});
    }
    HRESULT STDMETHODCALLTYPE GetDouble(BSTR path, DOUBLE* value) override
    {
        return Give("GetDouble", path, value, -2.25);
    }
    HRESULT STDMETHODCALLTYPE SetCount(BSTR path, LONG count) override
    {
        return Record("SetCount", {Text(path), Number(count)});
    }
    HRESULT STDMETHODCALLTYPE GetCount(BSTR path, LONG* count) override
    {
        return Give("GetCount", path, count, LONG(3));
    }
    HRESULT STDMETHODCALLTYPE SetStringArray(BSTR path, LONG offset, LONG first, LONG count, VARIANT values) override
    {
        // The five array setters differ only in the name they log. The element type is not
        // checked, so a mismatched VARIANT is recorded as it came.
        return SetArray("SetStringArray", path, offset, first, count, values);
    }
    HRESULT STDMETHODCALLTYPE GetStringArray(BSTR path, LONG first, LONG count, VARIANT* values) override
    {
        return GetArray("GetStringArray", path, first, count, values);
    }
    HRESULT STDMETHODCALLTYPE SetShortArray(BSTR path, LONG offset, LONG first, LONG count, VARIANT values) override
    {
        return SetArray("SetShortArray", path, offset, first, count, values);
    }
    HRESULT STDMETHODCALLTYPE GetShortArray(BSTR path, LONG first, LONG count, VARIANT* values) override
    {
        return GetArray("GetShortArray", path, first, count, values);
    }
    HRESULT STDMETHODCALLTYPE SetLongArray(BSTR path, LONG offset, LONG first, LONG count, VARIANT values) override
    {
        return SetArray("SetLongArray", path, offset, first, count, values);
    }
    HRESULT STDMETHODCALLTYPE GetLongArray(BSTR path, LONG first, LONG count, VARIANT* values) override
    {
        return GetArray("GetLongArray", path, first, count, values);
    }
    HRESULT STDMETHODCALLTYPE SetFloatArray(BSTR path, LONG offset, LONG first, LONG count, VARIANT values) override
    {
        return SetArray("SetFloatArray", path, offset, first, count, values);
    }
    HRESULT STDMETHODCALLTYPE GetFloatArray(BSTR path, LONG first, LONG count, VARIANT* values) override
    {
        return GetArray("GetFloatArray", path, first, count, values);
    }
    HRESULT STDMETHODCALLTYPE SetDoubleArray(BSTR path, LONG offset, LONG first, LONG count, VARIANT values) override
    {
        return SetArray("SetDoubleArray", path, offset, first, count, values);
    }
    HRESULT STDMETHODCALLTYPE GetDoubleArray(BSTR path, LONG first, LONG count, VARIANT* values) override
    {
        return GetArray("GetDoubleArray", path, first, count, values);
    }
    HRESULT STDMETHODCALLTYPE SaveToFile(BSTR fileName) override { return Record("SaveToFile", {Text(fileName)}); }
    HRESULT STDMETHODCALLTYPE LoadFromFile(BSTR fileName) override { return Record("LoadFromFile", {Text(fileName)}); }
    HRESULT STDMETHODCALLTYPE LoadXml(BSTR xml) override { return Record("LoadXml", {Text(xml)}); }
    HRESULT STDMETHODCALLTYPE GetXml(BSTR* xml) override
    {
        HRESULT hr = Record("GetXml", {});
        if (SUCCEEDED(hr)) *xml = SysAllocString(u"<DOCUMENT/>");
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Reset() override { return Record("Reset", {}); }

    // IQivXml2
    HRESULT STDMETHODCALLTYPE AddElement(IDispatch* parent, BSTR name, BSTR text, IDispatch** out) override
    {
        // For the document as parent, name "a" and text "b" the line is
        // "AddElement(document,a,b)". The returned object is the same element on each call.
        return Hand("AddElement", {Object(parent), Text(name), Text(text)}, out, static_cast<IDispatch*>(&element));
    }
    HRESULT STDMETHODCALLTYPE AppendElement(IDispatch* parent, BSTR name, BSTR text) override
    {
        return Record("AppendElement", {Object(parent), Text(name), Text(text)});
    }
    HRESULT STDMETHODCALLTYPE GetElementText(IDispatch* target, BSTR* text) override
    {
        HRESULT hr = Record("GetElementText", {Object(target)});
        if (SUCCEEDED(hr)) *text = SysAllocString(u"inner");
        return hr;
    }
    HRESULT STDMETHODCALLTYPE FindElement(IDispatch* parent, BSTR name, IDispatch** out) override
    {
        // No search takes place: any parent and name yield element unless failWith is a failure.
        return Hand("FindElement", {Object(parent), Text(name)}, out, static_cast<IDispatch*>(&element));
    }

    // How a VARIANT by value arrived: its type, its three reserved words and
    // its value, all as the caller laid them out.
    static std::string DescribeVariant(const VARIANT& v)
    {
        // The longest text is 50 characters, with five digits for each of the four words and
        // sixteen for the bits, so nothing is cut off.
        char text[160];
        // Reads all eight bytes of the value whatever vt says, so stale upper bytes behind a
        // smaller type become visible. A VT_I4 of 5 with a clean upper half gives "vt=3 r=0,0,0
        // bits=5".
        std::snprintf(text, sizeof(text), "vt=%u r=%u,%u,%u bits=%llx", v.vt, v.wReserved1, v.wReserved2, v.wReserved3,
                      static_cast<unsigned long long>(v.ullVal));
        std::string out = text;
        // For a string the bits are only an address that changes between runs, so the text is
        // added for tests to look for.
        if (v.vt == VT_BSTR) out += " '" + Text(v.bstrVal) + "'";
        return out;
    }

private:
    static std::string Text(BSTR text)
    {
        // Keeps a null BSTR apart from an empty one, which prints as nothing.
        if (!text) return "<null>";
        std::string out;
        for (; *text; ++text) out.push_back(*text < 0x80 ? char(*text) : '?');
        return out;
    }
    static std::string Number(long long value) { return std::to_string(value); }
    static std::string Real(double value)
    {
        char text[32];
        // Six significant digits: 1.5 prints as "1.5", but 1234567 prints as "1.23457e+06", so
        // expected lines should use short values.
        std::snprintf(text, sizeof(text), "%g", value);
        return text;
    }
    // Identifies an object by address only and never calls it, so even a wrong pointer is reported
    // as "<stranger>" and not followed.
    std::string Object(IUnknown* object) const
    {
        if (!object) return "<none>";
        for (const CountedObject* candidate : known) {
            // Both sides are brought to IUnknown pointers so that the same base is compared.
            if (static_cast<const IUnknown*>(candidate) == object) return candidate->Label();
        }
        return "<stranger>";
    }

    // Joins the arguments with commas: "SetLong" with "a" and "5" becomes "SetLong(a,5)". The line
    // is stored before the result is chosen, so calls told to fail are logged too.
    HRESULT Record(const char* method, std::vector<std::string> args)
    {
        std::string line = std::string(method) + "(";
        for (size_t i = 0; i < args.size(); ++i) line += (i ? "," : "") + args[i];
        calls.push_back(line + ")");
        // Only failure codes pass through. A success code such as S_FALSE in failWith is answered
        // with S_OK.
        return FAILED(failWith) ? failWith : S_OK;
    }
    template <class T>
    HRESULT Give(const char* method, BSTR path, T* out, T value)
    {
        HRESULT hr = Record(method, {Text(path)});
        // Out parameters stay untouched on failure, so a test can see whether its initial value
        // survived.
        if (SUCCEEDED(hr)) *out = value;
        return hr;
    }
    template <class I>
    HRESULT Hand(const char* method, std::vector<std::string> args, I** out, I* value)
    {
        HRESULT hr = Record(method, std::move(args));
        if (SUCCEEDED(hr)) {
            // The caller receives its own reference and must release it. On failure neither the
            // count nor *out changes.
            value->AddRef();
            *out = value;
        }
        return hr;
    }
    HRESULT SetArray(const char* method, BSTR path, LONG offset, LONG first, LONG count, const VARIANT& values)
    {
        return Record(method, {Text(path), Number(offset), Number(first), Number(count), DescribeVariant(values)});
    }
    HRESULT GetArray(const char* method, BSTR path, LONG first, LONG count, VARIANT* values)
    {
        // The answer is a single BSTR, not an array. The VARIANT is overwritten without being
        // cleared first, so the caller must not pass one that still owns something, and it frees
        // the returned string.
        HRESULT hr = Record(method, {Text(path), Number(first), Number(count)});
        if (SUCCEEDED(hr)) {
            values->vt = VT_BSTR;
            values->bstrVal = SysAllocString(u"items");
        }
        return hr;
    }

    ComPtr<ITypeInfo> m_typeInfo;
    // Begins at 1 for the test that owns the object. Release only counts down and deletes nothing.
    ULONG m_refs = 1;
};

}  // namespace qiv::test
