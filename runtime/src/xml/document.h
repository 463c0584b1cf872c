// The XML document object (CLSID_XMLDocument): IXMLDocument for the tree,
// IPersistStreamInit for loading and saving it as text, IXMLError for the
// place and reason of the last failed load.
//
// A failed load leaves the previous tree exactly as it was: a load lets go
// of a tree that only the document holds before it parses and builds it
// back, node for node, when the parse fails (tree_image.h); a tree that a
// client holds part of stays alive through the parse. Replacing the tree
// only lets go of the document's reference on the old root; nodes that
// clients still hold stay valid.
#pragma once

#include <cstdint>
#include <string>

#include "xml/child_lookup.h"
#include "xml/com_support.h"
#include "xml/element_value.h"
#include "xml/live_object.h"
#include "xml/node.h"

namespace standin::xml {

class TextSink;

class Document final : public Implements<Document, CreatorOwns, NoTypeInfoDispatch<IXMLDocument>, IPersistStreamInit,
                                         IXMLError, IQivChildLookup, IQivElementValue>,
                       private LiveObject<STANDIN_OBJECT_XML_DOCUMENT> {
public:
    // A new empty document (no root) with one reference, owned by the
    // caller; null when memory runs out.
    static Document* Create() noexcept;

    // IXMLDocument. Null out-pointers answer E_POINTER.
    // - get_root: S_FALSE with null while the document has no tree (a new
    //   document, or after InitNew).
    // - put_URL: "file://" and a path (file_url.h); another scheme answers
    //   INET_E_UNKNOWN_PROTOCOL, a missing file INET_E_RESOURCE_NOT_FOUND,
    //   text that does not parse one of the statuses of xml_statuses.h.
    // - get_URL: the URL of the last successful put_URL; S_FALSE with null
    //   when the tree came from elsewhere.
    // - createElement: VT_I4 or VT_I2 0 (an unnamed element) or 1 (an empty
    //   text node); other node kinds E_NOTIMPL, other values E_INVALIDARG.
    // - get_version: the declaration's; get_charset: the code page saves
    //   are written in; get_readyState: always complete (4); get_doctype,
    //   get_dtdURL: S_FALSE with null, since a type declaration is refused.
    // - get_fileSize, get_fileModifiedDate, get_fileUpdatedDate,
    //   get_mimeType, put_charset: E_NOTIMPL.
    HRESULT STDMETHODCALLTYPE get_root(IXMLElement** p) override;
    HRESULT STDMETHODCALLTYPE get_fileSize(BSTR* p) override;
    HRESULT STDMETHODCALLTYPE get_fileModifiedDate(BSTR* p) override;
    HRESULT STDMETHODCALLTYPE get_fileUpdatedDate(BSTR* p) override;
    HRESULT STDMETHODCALLTYPE get_URL(BSTR* p) override;
    HRESULT STDMETHODCALLTYPE put_URL(BSTR p) override;
    HRESULT STDMETHODCALLTYPE get_mimeType(BSTR* p) override;
    HRESULT STDMETHODCALLTYPE get_readyState(LONG* pl) override;
    HRESULT STDMETHODCALLTYPE get_charset(BSTR* p) override;
    HRESULT STDMETHODCALLTYPE put_charset(BSTR p) override;
    HRESULT STDMETHODCALLTYPE get_version(BSTR* p) override;
    HRESULT STDMETHODCALLTYPE get_doctype(BSTR* p) override;
    HRESULT STDMETHODCALLTYPE get_dtdURL(BSTR* p) override;
    HRESULT STDMETHODCALLTYPE createElement(VARIANT vType, VARIANT var1, IXMLElement** ppElem) override;

    // IPersist, IPersistStreamInit. Load reads from the stream's current
    // position to its end; Save writes the layout of tree_writer.h and
    // answers the "no root" status for a document without a tree. IsDirty
    // errs on the side of dirty: it tells whether any tree changed since
    // this document last loaded, or saved with fClearDirty.
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* pClassID) override;
    HRESULT STDMETHODCALLTYPE IsDirty() override;
    HRESULT STDMETHODCALLTYPE Load(LPSTREAM pStm) override;
    HRESULT STDMETHODCALLTYPE Save(LPSTREAM pStm, BOOL fClearDirty) override;
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* pCbSize) override;
    HRESULT STDMETHODCALLTYPE InitNew() override;

    // IXMLError: _nLine and _ich (the column) count from 1, _pszFound is
    // the reason in words; both are 0 when the failure has no place in the
    // text (a missing file, a stream that cannot be read). S_FALSE with
    // everything zero when the last load succeeded.
    HRESULT STDMETHODCALLTYPE GetErrorInfo(XML_ERROR* pErrorReturn) override;

    // IQivChildLookup (child_lookup.h), for any element of this component,
    // whichever document it belongs to, if any: the index lives with the
    // element. E_INVALIDARG for another component's element;
    // kStatusLookupDeclined where a scan must decide.
    HRESULT STDMETHODCALLTYPE FindChildElement(IXMLElement* parent, const OLECHAR* name, UINT length,
                                               IXMLElement** found) override;
    HRESULT STDMETHODCALLTYPE FindItemElement(IXMLElement* parent, LONG number, IXMLElement** found) override;

    // IQivElementValue (element_value.h), for any element of this
    // component, as the child lookup; kStatusValueDeclined for another
    // component's element and for text or a name that is not plain ASCII.
    // Defined in element_value.cpp.
    HRESULT STDMETHODCALLTYPE ReadSingleText(IXMLElement* element, char* buffer, UINT capacity, UINT* length,
                                             HRESULT* answer) override;
    HRESULT STDMETHODCALLTYPE WriteSingleText(IXMLElement* element, const char* text, UINT length,
                                              HRESULT* answer) override;
    HRESULT STDMETHODCALLTYPE FindItemRun(IXMLElement* array, LONG first, UINT count, IXMLElement** items,
                                          HRESULT* answer) override;
    HRESULT STDMETHODCALLTYPE AppendNamedElement(IXMLElement* parent, const char* name, UINT length,
                                                 IXMLElement** element, HRESULT* answer) override;
    HRESULT STDMETHODCALLTYPE ReadItemNumbers(IXMLElement* array, LONG first, UINT count, VARTYPE type, void* values,
                                              HRESULT* answer) override;

private:
    friend Implements;

    Document() noexcept = default;
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Parses and, on success, swaps the new tree in.
    HRESULT LoadBytes(const char* bytes, size_t size);
    HRESULT Fail(HRESULT status, ULONG line, ULONG column, const std::string& reason);
    void ReplaceRoot(ComPtr<Node> root) noexcept;
    // The "no root" status without a tree; otherwise throws what
    // WriteDocument throws.
    HRESULT Serialize(TextSink& sink) const;

    struct LoadError {
        bool present = false;
        ULONG line = 0;
        ULONG column = 0;
        XmlString reason;
    };

    ComPtr<Node> m_root;
    XmlString m_url;
    bool m_hasUrl = false;
    XmlString m_version = STANDIN_XML_WIDE("1.0");
    LoadError m_lastError;
    // The trees' generation when this document was last loaded or saved
    // with the dirty flag cleared (conservative: a change to any tree counts).
    uint64_t m_cleanGeneration = Node::TreeGeneration();
    // The elements and text nodes that the element value calls make: one
    // heap block for many nodes. Pages outlive the document while a node
    // of theirs is held.
    NodeArena m_madeNodes = Node::MakeEditArena();
};

}  // namespace standin::xml
