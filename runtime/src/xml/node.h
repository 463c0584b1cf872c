// One node of a document tree, and the COM object that clients hold for it
// (IXMLElement): elements, text, comments and processing instructions.
//
// Ownership runs downwards only. A parent holds one reference on each of
// its children; a child knows its parent by a plain pointer, which the
// parent clears when it lets the child go or dies. No node points at a
// document, so a node a client holds stays valid after it is removed, after
// its document loads another tree, and after the document itself is gone.
#pragma once

#include <cstdint>
#include <vector>

#include "xml/com_support.h"
#include "xml/live_object.h"

namespace standin::xml {

enum class NodeType : LONG {
    Element = XMLELEMTYPE_ELEMENT,
    Text = XMLELEMTYPE_TEXT,
    Comment = XMLELEMTYPE_COMMENT,
    ProcessingInstruction = XMLELEMTYPE_PI,
};

struct Attribute {
    XmlString name;
    XmlString value;
};

class Node final : public NoTypeInfoDispatch<IXMLElement> {
public:
    // A new parentless node with one reference, owned by the caller; null
    // when memory runs out.
    static Node* Create(NodeType type) noexcept;

    // The node behind an interface of one of this component's nodes, with a
    // reference of its own; null for any other object.
    static Ref<Node> FromInterface(IUnknown* object) noexcept;

    // Changes whenever any tree changes through a node's methods; documents
    // compare it to tell whether they are dirty.
    static uint64_t TreeGeneration() noexcept;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IXMLElement
    HRESULT STDMETHODCALLTYPE get_tagName(BSTR* p) override;
    HRESULT STDMETHODCALLTYPE put_tagName(BSTR p) override;
    HRESULT STDMETHODCALLTYPE get_parent(IXMLElement** ppParent) override;
    HRESULT STDMETHODCALLTYPE setAttribute(BSTR strPropertyName, VARIANT PropertyValue) override;
    HRESULT STDMETHODCALLTYPE getAttribute(BSTR strPropertyName, VARIANT* PropertyValue) override;
    HRESULT STDMETHODCALLTYPE removeAttribute(BSTR strPropertyName) override;
    HRESULT STDMETHODCALLTYPE get_children(IXMLElementCollection** pp) override;
    HRESULT STDMETHODCALLTYPE get_type(LONG* plType) override;
    HRESULT STDMETHODCALLTYPE get_text(BSTR* p) override;
    HRESULT STDMETHODCALLTYPE put_text(BSTR p) override;
    HRESULT STDMETHODCALLTYPE addChild(IXMLElement* pChildElem, LONG lIndex, LONG lReserved) override;
    HRESULT STDMETHODCALLTYPE removeChild(IXMLElement* pChildElem) override;

    // The tree as the parser builds it and the writer reads it. The parser
    // checks names and text through expat, so these setters do not.
    NodeType Type() const noexcept { return m_type; }
    // An element's tag name, a processing instruction's target.
    const XmlString& Name() const noexcept { return m_name; }
    void SetName(XmlString name) noexcept { m_name = std::move(name); }
    // A text node's text, a comment's text, a processing instruction's data.
    const XmlString& Text() const noexcept { return m_text; }
    void SetText(XmlString text) noexcept { m_text = std::move(text); }
    const std::vector<Attribute>& Attributes() const noexcept { return m_attributes; }
    std::vector<Attribute>& MutableAttributes() noexcept { return m_attributes; }
    const std::vector<Node*>& Children() const noexcept { return m_children; }
    Node* Parent() const noexcept { return m_parent; }

    // Appends a parentless child and takes over the caller's reference on
    // it. On std::bad_alloc nothing changed and the caller keeps it.
    void AdoptChild(Node* child);

    // A document's root cannot be added under another node: it would then
    // belong to two trees.
    bool IsDocumentRoot() const noexcept { return m_isDocumentRoot; }
    void SetDocumentRoot(bool isRoot) noexcept { m_isDocumentRoot = isRoot; }

private:
    explicit Node(NodeType type) noexcept;
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Destroys a node whose last reference went, and every descendant that
    // only the tree held, without recursion.
    static void DestroyUnreferenced(Node* node) noexcept;
    // Makes room for one more child with geometric growth.
    void ReserveOneMoreChild();
    // Takes a child out of the children; its reference passes to the caller.
    void DetachChild(Node* child) noexcept;
    bool IsSelfOrAncestorOf(const Node* node) const noexcept;
    HRESULT ConcatenatedText(XmlString& out) const;

    LiveObject m_live{STANDIN_OBJECT_XML_NODE};
    RefCount m_refs;
    NodeType m_type;
    bool m_isDocumentRoot = false;
    // The parent, or null. While a node is being destroyed it has no parent,
    // and the slot links the nodes still to destroy.
    Node* m_parent = nullptr;
    XmlString m_name;
    XmlString m_text;
    std::vector<Attribute> m_attributes;
    std::vector<Node*> m_children;  // one reference each
};

}  // namespace standin::xml
