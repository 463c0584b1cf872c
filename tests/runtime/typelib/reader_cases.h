// The C++ side of tests/data/typelib/reader_cases.idl: its identifiers, the
// ICases interface slot for slot, and a recording implementation.
#pragma once

#include <string>
#include <vector>

#include "dispatch_test_support.h"
#include "platform/platform.h"
#include "recording_qiv_xml.h"

namespace qiv::test {

// SetUp looks up the type info of ICases by this IID, and other tests find IPlain, DEvents and the
// coclass the same way, so the four GUIDs must stay equal to those in the IDL.
inline constexpr IID IID_ICases = {0xDFFF6359, 0x6648, 0x4807, {0x9E, 0x59, 0x2D, 0x4F, 0xCE, 0x52, 0xD5, 0xC6}};
inline constexpr IID IID_IPlain = {0x50FDECB3, 0xF7D1, 0x42B3, {0xB6, 0x3A, 0x06, 0xFF, 0x44, 0xF3, 0x18, 0x62}};
inline constexpr IID IID_DEvents = {0x4C997308, 0xA072, 0x4843, {0xAF, 0x71, 0xE3, 0x8D, 0xB2, 0x3E, 0x34, 0x3E}};
inline constexpr CLSID CLSID_Cases = {0xF9D305E2, 0x9C15, 0x4798, {0x84, 0xCF, 0x0A, 0xE2, 0x14, 0x8D, 0x9A, 0xD7}};

// Declaration order is the vtable order: the seven IUnknown and IDispatch slots come first, then
// get_Width in slot 7, up to NoId in slot 15. Moving or inserting a method here without the same
// change in the IDL sends a call made by table offset to the wrong function.
struct ICases : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_Width(LONG* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Width(LONG value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Defaults(LONG count, BSTR text, VARIANT extra, BSTR* summary) = 0;
    virtual HRESULT STDMETHODCALLTYPE Outs(BSTR* text, SHORT* tiny, LONG* number, FLOAT* ratio, DOUBLE* real,
                                           VARIANT* any, IDispatch** element, IUnknown** object) = 0;
    virtual HRESULT STDMETHODCALLTYPE WithLcid(LONG value, LONG locale, LONG* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE Hidden() = 0;
    virtual HRESULT STDMETHODCALLTYPE Paint(LONG colour, LONG handle) = 0;  // an enum travels as 32 bits
    virtual HRESULT STDMETHODCALLTYPE BigDefaults(LONG big, LONG minus) = 0;
    virtual HRESULT STDMETHODCALLTYPE NoId() = 0;
};

}  // namespace qiv::test

// Used at global scope, which is why the namespace closes before it and reopens after it.
COMKIT_INTERFACE(qiv::test::ICases, IDispatch, qiv::test::IID_ICases);

namespace qiv::test {

// Records each call as text; Outs fills every [out] parameter and turns
// its [in, out] VARIANT into VT_I4 99.
class CasesObject final : public ICases {
public:
    // Only the ICases methods append here. The IUnknown and IDispatch methods leave no line.
    std::vector<std::string> calls;
    LONG width = 0;
    // Outs hands out pointers to this member, so the CasesObject must outlive every reference a
    // caller takes from it.
    CountedObject element{"element"};

    // Gives an empty string before the first call, because back() on an empty vector is undefined.
    std::string LastCall() const { return calls.empty() ? std::string() : calls.back(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        return InterfaceTable<ICases>::Query(this, riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    // Reaching zero deletes nothing, so the object can live on a test's stack.
    ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE get_Width(LONG* value) override
    {
        calls.push_back("get_Width()");
        *value = width;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Width(LONG value) override
    {
        calls.push_back("put_Width(" + std::to_string(value) + ")");
        width = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Defaults(LONG count, BSTR text, VARIANT extra, BSTR* summary) override
    {
        // With count 5 and text "abc" the line starts "Defaults(5,abc," and ends with the
        // description of extra.
        std::string line = "Defaults(" + std::to_string(count) + "," + Text(text) + "," + DescribeValue(extra) + ")";
        calls.push_back(line);
        *summary = SysAllocString(u"summary");
        return S_OK;
    }
    // The interface names the seventh parameter element. It is called out here so that the field
    // element stays reachable in the body.
    HRESULT STDMETHODCALLTYPE Outs(BSTR* text, SHORT* tiny, LONG* number, FLOAT* ratio, DOUBLE* real, VARIANT* any,
                                   IDispatch** out, IUnknown** object) override
    {
        // Recorded before anything is written, since *any still holds the caller's value here and
        // is replaced below.
        calls.push_back("Outs(any=" + DescribeValue(*any) + ")");
        *text = SysAllocString(u"written");
        *tiny = -3;
        *number = 123456;
        *ratio = 0.25f;
        *real = 6.5;
        // Frees whatever the caller's VARIANT owned before the type is overwritten, otherwise an
        // incoming BSTR would leak. The caller must therefore pass an initialised VARIANT.
        VariantClear(any);
        any->vt = VT_I4;
        any->lVal = 99;
        // One reference for each pointer handed out: a first call takes the count from 1 to 3, and
        // the caller owes two Releases.
        element.AddRef();
        *out = &element;
        element.AddRef();
        *object = &element;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE WithLcid(LONG value, LONG locale, LONG* result) override
    {
        // Both inputs are recorded, but only value shapes the result: 21 with locale 1033 logs
        // "WithLcid(21,1033)" and returns 42.
        calls.push_back("WithLcid(" + std::to_string(value) + "," + std::to_string(locale) + ")");
        *result = value * 2;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Hidden() override
    {
        calls.push_back("Hidden()");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Paint(LONG colour, LONG handle) override
    {
        calls.push_back("Paint(" + std::to_string(colour) + "," + std::to_string(handle) + ")");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE BigDefaults(LONG big, LONG minus) override
    {
        calls.push_back("BigDefaults(" + std::to_string(big) + "," + std::to_string(minus) + ")");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NoId() override
    {
        calls.push_back("NoId()");
        return S_OK;
    }

private:
    // Null and empty strings both give an empty text. Each 16-bit unit is cut down to a char, so
    // only ASCII comes through unchanged.
    static std::string Text(BSTR text)
    {
        std::string out;
        for (; text && *text; ++text) out.push_back(char(*text));
        return out;
    }

    ULONG m_refs = 1;
};

}  // namespace qiv::test
