// The component's own lookup of an element's children by tag name, which
// the helper object asks the document for (it is an optional capability
// there, and the platform's component has none). It answers exactly what a
// scan of the children through IXMLElement would: the first child element,
// in document order, whose tag name equals the name without regard to ASCII
// case, with the status that scan would end on. Any failure means "scan":
// the component declines what it cannot answer that way (a name or a tag
// that is not plain ASCII, memory running out).
//
// FindChildElement: parent is one of this component's elements, name has
// length units, plain ASCII without NUL. S_OK with the element or with null
// when no child matches; S_FALSE with null when parent has no children
// (what its get_children answers then). FindItemElement: the same for the
// item element "VALUEn" of number n, in plain decimal.
//
// The helper object declares the same interface in its own view of the
// platform (platform/child_lookup.h); the two declarations are one type and
// must stay token for token the same.
#pragma once

#include "xml/com_support.h"

inline constexpr IID IID_IQivChildLookup = {
    0x913EE3EE, 0x8F2D, 0x490A, {0x83, 0x5B, 0x3B, 0x5C, 0x89, 0xB1, 0xE2, 0xCD}};

struct IQivChildLookup : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE FindChildElement(IXMLElement* parent, const OLECHAR* name, UINT length,
                                                       IXMLElement** found) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindItemElement(IXMLElement* parent, LONG number, IXMLElement** found) = 0;
};

COMKIT_INTERFACE(IQivChildLookup, IUnknown, IID_IQivChildLookup);

namespace standin::xml {

// A lookup the component declines; the caller scans instead.
constexpr HRESULT kStatusLookupDeclined = E_NOTIMPL;

}  // namespace standin::xml
