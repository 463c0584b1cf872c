// C++ declaration of IQivXml and IQivXml2, slot for slot as idl/QivXml.idl
// describes them (a test compares the two).
#pragma once

#include "platform/interface_id.h"
#include "platform/platform.h"

extern "C" {
// The extern is needed: a const at namespace scope has internal linkage in C++ by default, and
// each source file would then want its own definition.
extern const IID IID_IQivXml;
// CQivXml::Initialize looks up its type information by this value, so it must equal the one in the
// type library, or the lookup fails and no object can be made.
extern const IID IID_IQivXml2;
extern const CLSID CLSID_CQivXml;
extern const GUID LIBID_QivXmlLib;
}

// Slots are counted from 0: IUnknown takes 0 to 2 and IDispatch 3 to 6, so the first method here
// is 7. Callers reach a method by its slot, at byte 56 for slot 7 with 8-byte pointers, so
// inserting, removing or reordering one would send existing callers to the wrong method. A virtual
// destructor would shift the table as well.
struct IQivXml : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE CreateItem(BSTR path) = 0;                // 7
    // CQivXml answers E_NOTIMPL, but the entry has to stay: without it GetDocument would move from
    // slot 9 to 8, and every later method with it.
    virtual HRESULT STDMETHODCALLTYPE ReservedMethod(LONG reserved) = 0;        // 8
    virtual HRESULT STDMETHODCALLTYPE GetDocument(IUnknown** document) = 0;     // 9
    // From here to slot 31 the methods come in pairs, the setter in an even slot and its getter in
    // the next odd one.
    virtual HRESULT STDMETHODCALLTYPE SetString(BSTR path, BSTR value) = 0;     // 10
    virtual HRESULT STDMETHODCALLTYPE GetString(BSTR path, BSTR* value) = 0;    // 11
    virtual HRESULT STDMETHODCALLTYPE SetShort(BSTR path, SHORT value) = 0;     // 12
    virtual HRESULT STDMETHODCALLTYPE GetShort(BSTR path, SHORT* value) = 0;    // 13
    virtual HRESULT STDMETHODCALLTYPE SetLong(BSTR path, LONG value) = 0;       // 14
    virtual HRESULT STDMETHODCALLTYPE GetLong(BSTR path, LONG* value) = 0;      // 15
    virtual HRESULT STDMETHODCALLTYPE SetFloat(BSTR path, FLOAT value) = 0;     // 16
    virtual HRESULT STDMETHODCALLTYPE GetFloat(BSTR path, FLOAT* value) = 0;    // 17
    virtual HRESULT STDMETHODCALLTYPE SetDouble(BSTR path, DOUBLE value) = 0;   // 18
    virtual HRESULT STDMETHODCALLTYPE GetDouble(BSTR path, DOUBLE* value) = 0;  // 19
    virtual HRESULT STDMETHODCALLTYPE SetCount(BSTR path, LONG count) = 0;      // 20
    virtual HRESULT STDMETHODCALLTYPE GetCount(BSTR path, LONG* count) = 0;     // 21
    // The VARIANT travels by value in the setters and by pointer in the getters, which is part of
    // the binary call and cannot be changed on one side alone.
    virtual HRESULT STDMETHODCALLTYPE SetStringArray(BSTR path, LONG sourceOffset, LONG firstItem, LONG count,
                                                     VARIANT values) = 0;  // 22
    virtual HRESULT STDMETHODCALLTYPE GetStringArray(BSTR path, LONG firstItem, LONG count,
                                                     VARIANT* values) = 0;  // 23
    virtual HRESULT STDMETHODCALLTYPE SetShortArray(BSTR path, LONG sourceOffset, LONG firstItem, LONG count,
                                                    VARIANT values) = 0;  // 24
    virtual HRESULT STDMETHODCALLTYPE GetShortArray(BSTR path, LONG firstItem, LONG count,
                                                    VARIANT* values) = 0;  // 25
    virtual HRESULT STDMETHODCALLTYPE SetLongArray(BSTR path, LONG sourceOffset, LONG firstItem, LONG count,
                                                   VARIANT values) = 0;  // 26
    virtual HRESULT STDMETHODCALLTYPE GetLongArray(BSTR path, LONG firstItem, LONG count,
                                                   VARIANT* values) = 0;  // 27
    virtual HRESULT STDMETHODCALLTYPE SetFloatArray(BSTR path, LONG sourceOffset, LONG firstItem, LONG count,
                                                    VARIANT values) = 0;  // 28
    virtual HRESULT STDMETHODCALLTYPE GetFloatArray(BSTR path, LONG firstItem, LONG count,
                                                    VARIANT* values) = 0;  // 29
    virtual HRESULT STDMETHODCALLTYPE SetDoubleArray(BSTR path, LONG sourceOffset, LONG firstItem, LONG count,
                                                     VARIANT values) = 0;  // 30
    virtual HRESULT STDMETHODCALLTYPE GetDoubleArray(BSTR path, LONG firstItem, LONG count,
                                                     VARIANT* values) = 0;  // 31
    virtual HRESULT STDMETHODCALLTYPE SaveToFile(BSTR fileName) = 0;        // 32
    virtual HRESULT STDMETHODCALLTYPE LoadFromFile(BSTR fileName) = 0;      // 33
    virtual HRESULT STDMETHODCALLTYPE LoadXml(BSTR xml) = 0;                // 34
    virtual HRESULT STDMETHODCALLTYPE GetXml(BSTR* xml) = 0;                // 35
    // The last slot of this interface. A method added after it would take slot 37, which belongs
    // to AddElement in IQivXml2.
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;                          // 36
};

// Extends IQivXml by single inheritance, so its table begins with the same 37 slots, 0 to 36, and
// a pointer to it also serves callers that know only IQivXml.
struct IQivXml2 : public IQivXml {
    virtual HRESULT STDMETHODCALLTYPE AddElement(IDispatch* parent, BSTR name, BSTR text,
                                                 IDispatch** element) = 0;                                 // 37
    virtual HRESULT STDMETHODCALLTYPE AppendElement(IDispatch* parent, BSTR name, BSTR text) = 0;          // 38
    virtual HRESULT STDMETHODCALLTYPE GetElementText(IDispatch* element, BSTR* text) = 0;                  // 39
    virtual HRESULT STDMETHODCALLTYPE FindElement(IDispatch* parent, BSTR name, IDispatch** element) = 0;  // 40
};

// Each line gives an interface, its direct base and its identifier; the base has to agree with the
// struct declared above.
COMKIT_INTERFACE(IQivXml, IDispatch, IID_IQivXml);
COMKIT_INTERFACE(IQivXml2, IQivXml, IID_IQivXml2);
