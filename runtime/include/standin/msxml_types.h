// The XML document component's interfaces.
#pragma once

#include "automation_types.h"

// Declares the object model of an XML document: a document yields its root element, an element
// yields its children as a collection, and a collection yields its items. Calls report through an
// HRESULT and hand results back through pointer parameters. Interface pointers received this way
// carry a reference that the caller releases, as COM requires. The order of the virtual methods is
// the binary contract between caller and component, so inserting or moving one breaks code built
// against the old order.
typedef enum tagXMLEMEM_TYPE {
    XMLELEMTYPE_ELEMENT = 0,
    XMLELEMTYPE_TEXT = 1,
    XMLELEMTYPE_COMMENT = 2,
    XMLELEMTYPE_DOCUMENT = 3,
    XMLELEMTYPE_DTD = 4,
    XMLELEMTYPE_PI = 5,
    XMLELEMTYPE_OTHER = 6
} XMLELEM_TYPE;

// The three BSTR fields are bare pointers: copying the struct shares the strings, so only one copy
// may free them.
typedef struct _xml_error {
    UINT _nLine;
    BSTR _pchBuf;
    UINT _cchBuf;
    UINT _ich;
    BSTR _pszFound;
    BSTR _pszExpected;
    DWORD _reserved1;
    DWORD _reserved2;
} XML_ERROR;

struct IXMLElement;
struct IXMLElementCollection;

struct IXMLElementCollection : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE put_length(LONG v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_length(LONG* p) = 0;
    virtual HRESULT STDMETHODCALLTYPE get__newEnum(IUnknown** ppUnk) = 0;
    // Returns the item as IDispatch, so a caller that wants an element asks it for IXMLElement
    // through QueryInterface.
    virtual HRESULT STDMETHODCALLTYPE item(VARIANT var1, VARIANT var2, IDispatch** ppDisp) = 0;
};

struct IXMLElement : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_tagName(BSTR* p) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_tagName(BSTR p) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_parent(IXMLElement** ppParent) = 0;
    virtual HRESULT STDMETHODCALLTYPE setAttribute(BSTR strPropertyName, VARIANT PropertyValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE getAttribute(BSTR strPropertyName, VARIANT* PropertyValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE removeAttribute(BSTR strPropertyName) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_children(IXMLElementCollection** pp) = 0;
    // Delivers an XMLELEM_TYPE value as a LONG, for example 1 for text.
    virtual HRESULT STDMETHODCALLTYPE get_type(LONG* plType) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_text(BSTR* p) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_text(BSTR p) = 0;
    virtual HRESULT STDMETHODCALLTYPE addChild(IXMLElement* pChildElem, LONG lIndex, LONG lReserved) = 0;
    virtual HRESULT STDMETHODCALLTYPE removeChild(IXMLElement* pChildElem) = 0;
};

struct IXMLDocument : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_root(IXMLElement** p) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_fileSize(BSTR* p) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_fileModifiedDate(BSTR* p) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_fileUpdatedDate(BSTR* p) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_URL(BSTR* p) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_URL(BSTR p) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_mimeType(BSTR* p) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_readyState(LONG* pl) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_charset(BSTR* p) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_charset(BSTR p) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_version(BSTR* p) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_doctype(BSTR* p) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_dtdURL(BSTR* p) = 0;
    // vType carries an XMLELEM_TYPE value. The new element joins the tree only when it is passed
    // to addChild.
    virtual HRESULT STDMETHODCALLTYPE createElement(VARIANT vType, VARIANT var1, IXMLElement** ppElem) = 0;
};

struct IXMLError : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetErrorInfo(XML_ERROR* pErrorReturn) = 0;
};
