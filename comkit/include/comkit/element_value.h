// The XML document component's own access to the value that an element
// holds in its single text child, and to a new named child element: the
// helper object asks a document for it at run time with QueryInterface, as
// an optional capability beside the child lookup (child_lookup.h); our
// component offers it, the platform's does not, and the helper object then
// goes through IXMLElement, one collection, node and string at a time.
// Declared once here, in no platform header, so that the object and the
// component share one type.
//
// Every method answers S_OK when it did the work, with *answer holding the
// status that the IXMLElement requests would have given and the tree left
// as they would have left it; any failure of the method itself means that
// the component cannot tell (text or a name that is not plain ASCII without
// NUL, another component's element), nothing changed, and the caller goes
// through IXMLElement. Texts and names are plain ASCII, which converts to
// the same characters in every ANSI code page.
//
// - ReadSingleText: what get_children, item, get_type and get_text give for
//   an element whose value is read: with no children *answer is S_FALSE and
//   the text empty; with other than one child E_FAIL; with one child that
//   is not a text node S_OK and the text empty; with a text node its text
//   in buffer (*length units). When the text is longer than capacity the
//   method answers S_FALSE with the length alone, and the caller asks again
//   with room for it.
// - WriteSingleText: a value written into the element: with no children a
//   new text node inserted first (as createElement, put_text and addChild
//   at 0 would), with one text node its text replaced (put_text), with one
//   element child put_text's E_NOTIMPL, with a lone comment or processing
//   instruction or another number of children E_FAIL and nothing touched.
// - FindItemRun: what one scan of array's children in document order finds
//   for the item elements "VALUEn" of the numbers first to first+count-1
//   (names without regard to ASCII case, n in plain decimal): items, count
//   null pointers from the caller, gets the first match of each number with
//   a reference; *answer is the last request's status (S_OK), or the
//   E_OUTOFMEMORY that ended the scan, with the items found before it. A
//   childless array, and children with a tag that is not plain ASCII, are
//   left to the caller's scan.
// - AppendNamedElement: createElement, put_tagName and addChild at the end,
//   as a path step makes a missing element; *element holds the new element
//   once it is named, also when attaching it failed.
// - ReadItemNumbers: a numeric bulk get's whole read of a run in one call:
//   FindItemRun, ReadSingleText of every item in run order, and each text
//   converted as VariantChangeType converts an automation string holding it
//   (flags 0) to type (VT_I2, VT_I4, VT_R4 or VT_R8), into values, count
//   elements of that type. Only for the run whose every item is there and
//   holds one plain ASCII text that converts: anything else (a missing
//   item, another shape, a text the conversion refuses) is declined before
//   any request is made, and the caller reads the run the other way, which
//   tells its status. *answer is S_OK, or the E_OUTOFMEMORY of a request
//   that failed (values then hold nothing of use).
//   Declined on Windows, where the platform's own conversion is the caller's.
#pragma once

#include "comkit/document_interfaces.h"

inline constexpr IID IID_IQivElementValue = {
    0x5B0C2A62, 0x3E94, 0x4F0D, {0x9A, 0x1E, 0x6C, 0x27, 0xD4, 0x83, 0x0B, 0x5F}};

struct IQivElementValue : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE ReadSingleText(IXMLElement* element, char* buffer, UINT capacity, UINT* length,
                                                     HRESULT* answer) = 0;
    virtual HRESULT STDMETHODCALLTYPE WriteSingleText(IXMLElement* element, const char* text, UINT length,
                                                      HRESULT* answer) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindItemRun(IXMLElement* array, LONG first, UINT count, IXMLElement** items,
                                                  HRESULT* answer) = 0;
    virtual HRESULT STDMETHODCALLTYPE AppendNamedElement(IXMLElement* parent, const char* name, UINT length,
                                                         IXMLElement** element, HRESULT* answer) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadItemNumbers(IXMLElement* array, LONG first, UINT count, VARTYPE type,
                                                      void* values, HRESULT* answer) = 0;
};

COMKIT_INTERFACE(IQivElementValue, IUnknown, IID_IQivElementValue);
