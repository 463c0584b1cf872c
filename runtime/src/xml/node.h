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

#include "xml/attribute_list.h"
#include "xml/block_text.h"
#include "xml/child_list.h"
#include "xml/com_support.h"
#include "xml/compact_string.h"
#include "xml/live_object.h"
#include "xml/node_arena.h"

namespace standin::xml {

class Node;

// What a node is asked for to learn whether an element is one of this
// component's nodes (addChild and removeChild take no others).
inline constexpr IID kIidNodeObject = {0x76775E3C, 0x20E7, 0x40FB, {0xB6, 0x1F, 0xE7, 0xB3, 0x28, 0xE5, 0xB6, 0x8B}};

}  // namespace standin::xml

COMKIT_INTERFACE_ID(standin::xml::Node, standin::xml::kIidNodeObject);

namespace standin::xml {

enum class NodeType : uint8_t {
    Element = XMLELEMTYPE_ELEMENT,
    Text = XMLELEMTYPE_TEXT,
    Comment = XMLELEMTYPE_COMMENT,
    ProcessingInstruction = XMLELEMTYPE_PI,
};

// Nodes are counted as live objects in bulk rather than one by one, since a
// load makes and drops them by the hundred thousand: a node made alone
// counts when it is made, the nodes of an arena when their parse is done
// (CountArenaNodes), and every node when the walk that destroys it ends.
// The last Release of a node destroys it and every descendant that only the
// tree held (FinalRelease).
class Node final : public Implements<Node, CreatorOwns, NoTypeInfoDispatch<IXMLElement>, SelfIdentity> {
public:
    // A new parentless node with one reference, owned by the caller; null
    // when memory runs out.
    static Node* Create(NodeType type) noexcept;
    // The same, in memory of an arena that the parser fills.
    static Node* Create(NodeType type, NodeArena& arena) noexcept;
    // The same without the fault point, for a tree built again from its
    // image (tree_image.h) in memory that its own nodes just gave back.
    static Node* CreateRestored(NodeType type, NodeArena& arena) noexcept;
    // An arena for nodes.
    static NodeArena MakeArena() noexcept;
    // An arena for the nodes that edits make one at a time: small pages,
    // so that a few nodes kept long pin little memory, and none of them
    // taken into the parses' cache of pages.
    static NodeArena MakeEditArena() noexcept;
    // A node as Create(type) makes it (the fault point, counted as live at
    // once), in memory of an edit arena.
    static Node* CreateEdited(NodeType type, NodeArena& arena) noexcept;
    // Counts the nodes an arena gave out as live; once, when it is done.
    static void CountArenaNodes(const NodeArena& arena) noexcept;

    // The node behind an interface of one of this component's nodes, with a
    // reference of its own; null for any other object.
    static ComPtr<Node> FromInterface(IUnknown* object) noexcept;
    // The same without a reference: for a call that holds object's own.
    static Node* Borrowed(IUnknown* object) noexcept;

    // Changes whenever any tree changes through a node's methods; documents
    // compare it to tell whether they are dirty.
    static uint64_t TreeGeneration() noexcept;

    // IXMLElement. Null out-pointers answer E_POINTER.
    // - get_tagName: S_OK with a null string for a node that is not an
    //   element (and for an element not named yet).
    // - put_tagName, setAttribute: E_INVALIDARG for a name that is no XML
    //   name or holds a character the ANSI code page lacks, and for a value
    //   with a character XML cannot carry; E_NOTIMPL on other node kinds.
    //   setAttribute converts a value that is not VT_BSTR with
    //   VariantChangeType and answers that conversion's failure.
    // - getAttribute: S_FALSE with VT_EMPTY when absent; removeAttribute:
    //   S_FALSE when absent. Names match case-sensitively; order is kept.
    // - get_parent: S_FALSE with null for the root and unattached nodes.
    // - get_children: S_FALSE with no collection when there are no children.
    // - get_text: a text node's text, a comment's text, an instruction's
    //   data, an element's descendant text nodes joined in document order.
    // - put_text: E_NOTIMPL on an element (nothing changes); E_INVALIDARG
    //   for text that could not be saved and read back.
    // - addChild: index -1, any other negative index, and an index past the
    //   end append; 0..count insert there. A child attached elsewhere is
    //   moved. E_INVALIDARG for a null or foreign child, a child that is an
    //   ancestor of this node or this node itself, another document's root,
    //   an unnamed element, and on a node that is not an element.
    // - removeChild: E_INVALIDARG for anything that is not a child.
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

    // put_text, put_tagName and addChild on a text or name held as a view,
    // and on a child that is one of this component's nodes (the caller holds
    // a reference on it): the same checks, changes and statuses. They throw
    // std::bad_alloc, which the methods answer as E_OUTOFMEMORY.
    HRESULT PutText(XmlStringView text);
    HRESULT PutTagName(XmlStringView name);
    HRESULT AddChild(Node* child, LONG index);

    // The tree as the parser builds it and the writer reads it. The parser
    // checks names and text through expat, so these setters do not; they
    // throw std::bad_alloc.
    NodeType Type() const noexcept { return m_type; }
    // An element's tag name, a processing instruction's target; only those
    // two kinds have one.
    XmlStringView Name() const noexcept { return HasName() ? m_value.View() : XmlStringView(); }
    // A long name takes its memory from source.
    void SetName(XmlStringView name, BlockSource source = {}) { m_value.Assign(name, source); }
    // A text node's text, a comment's text, a processing instruction's data.
    XmlStringView Text() const noexcept
    {
        switch (m_type) {
        case NodeType::Text:
        case NodeType::Comment: return m_value.View();
        case NodeType::ProcessingInstruction: return m_data.View();
        default: return XmlStringView();
        }
    }
    void SetText(XmlStringView text, BlockSource source = {});
    // An element's name or a text node's text, as the parser widened it
    // (padded: see CompactString).
    void SetValue(XmlStringView text, bool padded, BlockSource source) { m_value.Assign(text, padded, source); }
    // The string behind an element's name and a text node's text, whole.
    const CompactString& Value() const noexcept { return m_value; }
    // Only elements have attributes; the list of any other node is empty.
    const AttributeList& Attributes() const noexcept { return HoldsData() ? kNoAttributes : m_attributes; }
    // An element's own list, for the parser to fill.
    AttributeList& MutableAttributes() noexcept { return m_attributes; }
    const ChildList& Children() const noexcept { return m_children; }
    Node* Parent() const noexcept { return m_parent; }

    // Appends parentless children and takes over the caller's reference on
    // each; their array comes from the parse's arena. On std::bad_alloc
    // nothing changed and the caller keeps them.
    void AdoptChildren(Node* const* children, size_t count, NodeArena& arena);
    // The same for an element the parser made and is ending, which has no
    // children yet: most hold a single one, handed over here without a call.
    void AdoptParsedChildren(Node* const* children, size_t count, NodeArena& arena);

    // A document's root cannot be added under another node: it would then
    // belong to two trees.
    bool IsDocumentRoot() const noexcept { return m_isDocumentRoot; }
    void SetDocumentRoot(bool isRoot) noexcept { m_isDocumentRoot = isRoot; }

    // Whether a text node is among the children: the writer keeps such an
    // element's content on one line. Kept as children come and go, so that
    // saving need not visit every child of every element twice.
    bool HasTextChild() const noexcept { return m_hasTextChild; }

    // Whether the one reference to this node is its parent's (or, for a
    // root, its document's): no client holds it.
    bool HeldByItsTreeAlone() const noexcept { return References().IsSole(); }

private:
    friend Implements;
    friend class TreeTeardown;

    explicit Node(NodeType type) noexcept : m_type(type), m_isDocumentRoot(false), m_hasTextChild(false)
    {
        if (HoldsData()) {
            new (&m_data) BlockText();
        } else {
            new (&m_attributes) AttributeList();
        }
    }
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Destroys a node whose last reference went, and every descendant that
    // only the tree held, without recursion.
    static void FinalRelease(Node* node) noexcept;
    // Destroys one node and what it holds, but not its children, which are
    // taken care of elsewhere; counts nothing as gone.
    static void DestroyAlone(Node* node) noexcept;
    // Takes a child out of the children; its reference passes to the caller.
    void DetachChild(Node* child) noexcept;
    void NoteTextChildGone() noexcept;
    // Gives an element a new name, keeping its parent's index of names
    // current. Throws std::bad_alloc and then keeps the old name.
    void Rename(XmlStringView name);
    // A processing instruction keeps its data where an element keeps its
    // attributes.
    bool HoldsData() const noexcept { return m_type == NodeType::ProcessingInstruction; }
    bool HasName() const noexcept { return m_type == NodeType::Element || m_type == NodeType::ProcessingInstruction; }
    bool IsSelfOrAncestorOf(const Node* node) const noexcept;
    HRESULT ConcatenatedText(XmlString& out) const;

    // The node's first word after the method table: its count (in
    // Implements), then its kind, two flags and where its arena page starts.
    NodeType m_type;
    bool m_isDocumentRoot : 1;
    bool m_hasTextChild : 1;
    // How far back the arena page holding this node starts; 0 for a node
    // made alone on the heap.
    NodeArena::PageDistance m_pageDistance = 0;
    // The parent, or null. While a node is being destroyed it has no parent,
    // and the slot links the nodes still to destroy.
    Node* m_parent = nullptr;
    // The one string that every kind of node has: an element's or a
    // processing instruction's name, a text node's or a comment's text.
    CompactString m_value;
    // An element's attributes, or a processing instruction's data: an
    // instruction has no attributes, and the kind, fixed when the node is
    // made, tells which of the two lives here. Text and comment nodes hold
    // an empty attribute list.
    union {
        AttributeList m_attributes;
        BlockText m_data;
    };
    ChildList m_children;  // one reference each

    static const AttributeList kNoAttributes;
};

// A parse makes nodes by the hundred thousand: this one is made in place.
inline Node* Node::Create(NodeType type, NodeArena& arena) noexcept
{
    if (StandinShouldFail(STANDIN_FAULT_ALLOCATION)) return nullptr;
    return CreateRestored(type, arena);
}

inline void Node::AdoptParsedChildren(Node* const* children, size_t count, NodeArena& arena)
{
    if (count != 1) return AdoptChildren(children, count, arena);
    Node* child = children[0];
    m_children.Append(children, 1);
    child->m_parent = this;
    m_hasTextChild = child->m_type == NodeType::Text;
}

inline Node* Node::CreateRestored(NodeType type, NodeArena& arena) noexcept
{
    NodePage* page = nullptr;
    void* memory = arena.Allocate(page);
    if (!memory) return nullptr;
    Node* node = new (memory) Node(type);
    node->m_pageDistance = NodeArena::DistanceInto(page, memory);
    return node;
}

}  // namespace standin::xml
