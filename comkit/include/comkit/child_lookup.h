// The XML document component's own lookup of an element's child elements
// by tag name: the helper object asks a document for it at run time with
// QueryInterface, as an optional capability; our component offers it, the
// platform's does not, and the helper object then scans the children one
// IXMLElement request at a time. Declared once here, in no platform
// header, so that the object and the component share one type.
//
// Both methods answer what a scan of parent's children in document order
// would: S_OK with the first child element whose tag name equals the name
// without regard to ASCII case, or with null when none does; S_FALSE with
// null when parent has no children (what its get_children answers then).
// FindChildElement takes length units of plain ASCII without NUL;
// FindItemElement the number of the item element "VALUEn", in plain
// decimal. Any failure means that the component cannot tell (a name or a
// tag that is not plain ASCII, another component's element, memory running
// out): the caller scans.
#pragma once

#include "comkit/document_interfaces.h"

inline constexpr IID IID_IQivChildLookup = {
    0x913EE3EE, 0x8F2D, 0x490A, {0x83, 0x5B, 0x3B, 0x5C, 0x89, 0xB1, 0xE2, 0xCD}};

struct IQivChildLookup : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE FindChildElement(IXMLElement* parent, const OLECHAR* name, UINT length,
                                                       IXMLElement** found) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindItemElement(IXMLElement* parent, LONG number, IXMLElement** found) = 0;
};

COMKIT_INTERFACE(IQivChildLookup, IUnknown, IID_IQivChildLookup);
