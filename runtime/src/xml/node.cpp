#include "xml/node.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "xml/ansi_code_page.h"
#include "xml/child_index.h"
#include "xml/node_collection.h"
#include "xml/xml_characters.h"

namespace standin::xml {
namespace {

// Arena pages, for nodes and for their long texts and child arrays alike:
// the first for a few nodes, the largest of 256 KB.
constexpr size_t kFirstPageBytes = 16 * sizeof(Node);
constexpr size_t kLargestPageBytes = 4096 * sizeof(Node);
static_assert(kLargestPageBytes <= NodeArena::kLargestForDistance, "a node can tell where its page starts");
// Edits make nodes one by one into trees that live on and shed some of them:
// a node kept pins at most a page of 64 nodes.
constexpr size_t kFirstEditPageBytes = 16 * sizeof(Node);
constexpr size_t kLargestEditPageBytes = 64 * sizeof(Node);
// A saved walk reads every node. With 64-bit pointers a node is one cache
// line: method table 8, count 4, kind, flags and page distance 4, parent 8,
// value 24, attributes or data 8, children 8. With 32-bit pointers the same
// fields take 4, 4, 4, 4, 24, 4 and 4: 48 bytes, three nodes to two cache
// lines.
static_assert(sizeof(void*) != 8 || sizeof(Node) == 64, "64-bit layout: a node stays one cache line");
static_assert(sizeof(void*) != 4 || sizeof(Node) == 48, "32-bit layout: a node stays 48 bytes");
static_assert(NodeArena::AlignedSize(sizeof(Node)) == sizeof(Node), "nodes follow each other with no gap");

std::atomic<uint64_t> g_treeGeneration{0};

void TreeChanged() noexcept { g_treeGeneration.fetch_add(1, std::memory_order_relaxed); }

bool Contains(XmlStringView text, const OLECHAR* what) { return text.find(what) != XmlStringView::npos; }

// Markup text goes out as it stands, with no references: every character in
// the code page, and no carriage return, which reading turns into a line feed.
bool IsMarkupText(XmlStringView text)
{
    return AnsiCodePage::Process().Holds(text.data(), text.size()) && !Contains(text, STANDIN_XML_WIDE("\r"));
}

// Text that a comment can hold and give back: no "--" and no "-" at its end.
bool IsCommentText(XmlStringView text)
{
    return IsMarkupText(text) && !Contains(text, STANDIN_XML_WIDE("--")) && (text.empty() || text.back() != '-');
}

// Data that a processing instruction can hold and give back: no "?>", and
// no leading blank, which the parser takes as the separator.
bool IsInstructionData(XmlStringView text)
{
    return IsMarkupText(text) && !Contains(text, STANDIN_XML_WIDE("?>")) &&
           (text.empty() || !IsXmlWhitespace(text.front()));
}

Attribute* FindAttribute(AttributeList& attributes, XmlStringView name)
{
    return std::find_if(attributes.begin(), attributes.end(),
                        [&](const Attribute& attribute) { return attribute.name.View() == name; });
}

}  // namespace

Node* Node::Create(NodeType type) noexcept
{
    if (StandinShouldFail(STANDIN_FAULT_ALLOCATION)) return nullptr;
    Node* node = new (std::nothrow) Node(type);
    if (node) CountModuleObject(STANDIN_OBJECT_XML_NODE, 1);
    return node;
}

NodeArena Node::MakeArena() noexcept { return NodeArena(sizeof(Node), kFirstPageBytes, kLargestPageBytes); }

NodeArena Node::MakeEditArena() noexcept
{
    return NodeArena(sizeof(Node), kFirstEditPageBytes, kLargestEditPageBytes, false);
}

Node* Node::CreateEdited(NodeType type, NodeArena& arena) noexcept
{
    Node* node = Create(type, arena);
    if (node) CountModuleObject(STANDIN_OBJECT_XML_NODE, 1);
    return node;
}

void Node::CountArenaNodes(const NodeArena& arena) noexcept
{
    if (arena.Allocated() > 0) CountModuleObject(STANDIN_OBJECT_XML_NODE, static_cast<LONG>(arena.Allocated()));
}

namespace {

// The method table of a node's IXMLElement, learnt from the first node that
// a query finds: a pointer to that table is a node of this component, whose
// interface lies at its start, and needs no query (which took a call, a
// reference and its release on every call into the component).
std::atomic<const void*> g_nodeMethods{nullptr};

const void* MethodsOf(const IUnknown* object) noexcept
{
    const void* methods = nullptr;
    // The first word of every interface is its method table's address.
    std::memcpy(&methods, static_cast<const void*>(object), sizeof(methods));
    return methods;
}

}  // namespace

Node* Node::Borrowed(IUnknown* object) noexcept
{
    if (!object) return nullptr;
    const void* known = g_nodeMethods.load(std::memory_order_relaxed);
    if (known && MethodsOf(object) == known) return static_cast<Node*>(static_cast<IXMLElement*>(object));
    const ComPtr<Node> node = comkit::ImplementationOf<Node>(object);
    if (!node) return nullptr;
    IXMLElement* element = node.Get();
    if (static_cast<IUnknown*>(element) == object) g_nodeMethods.store(MethodsOf(element), std::memory_order_relaxed);
    // The caller's reference keeps it.
    return node.Get();
}

ComPtr<Node> Node::FromInterface(IUnknown* object) noexcept { return ComPtr<Node>(Borrowed(object)); }

uint64_t Node::TreeGeneration() noexcept { return g_treeGeneration.load(std::memory_order_relaxed); }

void Node::SetText(XmlStringView text, BlockSource source)
{
    switch (m_type) {
    case NodeType::Text:
    case NodeType::Comment: m_value.Assign(text, source); return;
    case NodeType::ProcessingInstruction: m_data.Assign(text, source); return;
    default: return;
    }
}

const AttributeList Node::kNoAttributes;

// Only this file destroys nodes, and the drop of a tree destroys them by the
// hundred thousand: the destructor is inlined into that walk.
__attribute__((always_inline)) inline Node::~Node()
{
    if (HoldsData()) {
        m_data.~BlockText();
    } else {
        m_attributes.~AttributeList();
    }
}

void Node::DestroyAlone(Node* node) noexcept
{
    const NodeArena::PageDistance distance = node->m_pageDistance;
    if (distance == 0) {
        delete node;
        return;
    }
    NodePage* page = NodeArena::PageAt(node, distance);
    node->~Node();
    page->Release();
}

void Node::FinalRelease(Node* node) noexcept
{
    node->m_parent = nullptr;
    Node* pending = node;
    // Nodes of one page mostly die in a row: their slots go back together.
    NodePage* page = nullptr;
    size_t pageSlots = 0;
    LONG destroyed = 0;
    while (pending) {
        Node* dying = pending;
        pending = dying->m_parent;
        for (Node* child : dying->m_children) {
            child->m_parent = nullptr;
            // Most children are held by their parent alone.
            if (child->References().DropIsLast()) {
                child->m_parent = pending;
                pending = child;
            }
        }
        dying->m_children.Clear();
        const NodeArena::PageDistance distance = dying->m_pageDistance;
        if (distance == 0) {
            delete dying;
        } else {
            NodePage* home = NodeArena::PageAt(dying, distance);
            dying->~Node();
            if (home != page) {
                if (page) page->Release(pageSlots);
                page = home;
                pageSlots = 0;
            }
            ++pageSlots;
        }
        ++destroyed;
    }
    if (page) page->Release(pageSlots);
    CountModuleObject(STANDIN_OBJECT_XML_NODE, -destroyed);
}

void Node::AdoptChildren(Node* const* children, size_t count, NodeArena& arena)
{
    if (count == 0) return;
    // Most elements the parser ends hold their text alone, which the list
    // keeps in its own slot: nothing to reserve, and no index yet.
    if (count > 1 || !m_children.Empty() || m_children.Index()) {
        m_children.Reserve(m_children.Size() + count, arena);
        // The parser fills new elements, which no lookup has indexed yet; the
        // look first spares each of them a locked exchange.
        if (m_children.Index()) m_children.DropIndex();
    }
    m_children.Append(children, count);
    bool text = false;
    for (size_t i = 0; i < count; ++i) {
        children[i]->m_parent = this;
        text |= children[i]->m_type == NodeType::Text;
    }
    if (text) m_hasTextChild = true;
}

void Node::NoteTextChildGone() noexcept
{
    m_hasTextChild = false;
    for (const Node* child : m_children) {
        if (child->m_type == NodeType::Text) {
            m_hasTextChild = true;
            return;
        }
    }
}

void Node::DetachChild(Node* child) noexcept
{
    // Searched from the end: arrays shrink from their last item.
    size_t position = m_children.FindFromEnd(child);
    if (position == m_children.Size()) return;
    if (ChildIndex* index = m_children.Index()) index->Removing(child, position, m_children);
    m_children.Erase(position);
    child->m_parent = nullptr;
    if (child->m_type == NodeType::Text) NoteTextChildGone();
}

void Node::Rename(XmlStringView name)
{
    // The parent's index files this node under its name: out while it changes.
    ChildIndex* index = m_parent ? m_parent->m_children.Index() : nullptr;
    if (!index) {
        m_value.Assign(name);
        return;
    }
    const ChildList& siblings = m_parent->m_children;
    const size_t position = siblings.FindFromEnd(this);
    index->Removing(this, position, siblings);
    try {
        m_value.Assign(name);
    } catch (...) {
        index->Added(this, position, siblings);  // the old name stayed
        throw;
    }
    index->Added(this, position, siblings);
}

bool Node::IsSelfOrAncestorOf(const Node* node) const noexcept
{
    for (; node; node = node->m_parent) {
        if (node == this) return true;
    }
    return false;
}

HRESULT STDMETHODCALLTYPE Node::get_tagName(BSTR* p)
{
    if (!p) return E_POINTER;
    *p = nullptr;
    if (m_type != NodeType::Element || m_value.Empty()) return S_OK;
    return CopyToBstr(m_value, p);
}

HRESULT Node::PutTagName(XmlStringView name)
{
    if (m_type != NodeType::Element) return E_NOTIMPL;
    if (!IsStorableName(name.data(), name.size())) return E_INVALIDARG;
    Rename(name);
    TreeChanged();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Node::put_tagName(BSTR p)
{
    return CallNoThrow([&] { return PutTagName(ViewOf(p)); });
}

HRESULT STDMETHODCALLTYPE Node::get_parent(IXMLElement** ppParent)
{
    if (!ppParent) return E_POINTER;
    *ppParent = m_parent;
    if (!m_parent) return S_FALSE;
    m_parent->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Node::setAttribute(BSTR strPropertyName, VARIANT PropertyValue)
{
    return CallNoThrow([&] {
        if (m_type != NodeType::Element) return E_NOTIMPL;
        XmlStringView name = ViewOf(strPropertyName);
        if (!IsStorableName(name.data(), name.size())) return E_INVALIDARG;
        Variant converted;
        XmlStringView value;
        if (PropertyValue.vt == VT_BSTR) {
            value = ViewOf(PropertyValue.bstrVal);
        } else {
            RETURN_IF_FAILED(VariantChangeType(converted.Get(), &PropertyValue, 0, VT_BSTR));
            value = ViewOf(converted.Get()->bstrVal);
        }
        if (!IsXmlText(value.data(), value.size())) return E_INVALIDARG;
        auto existing = FindAttribute(m_attributes, name);
        if (existing != m_attributes.end()) {
            existing->value.Assign(value);
        } else {
            m_attributes.push_back(Attribute{CompactString(name), CompactString(value)});
        }
        TreeChanged();
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE Node::getAttribute(BSTR strPropertyName, VARIANT* PropertyValue)
{
    if (!PropertyValue) return E_POINTER;
    VariantInit(PropertyValue);
    return CallNoThrow([&] {
        if (m_type != NodeType::Element) return S_FALSE;
        auto existing = FindAttribute(m_attributes, ViewOf(strPropertyName));
        if (existing == m_attributes.end()) return S_FALSE;
        HRESULT status = CopyToBstr(existing->value, &PropertyValue->bstrVal);
        if (SUCCEEDED(status)) PropertyValue->vt = VT_BSTR;
        return status;
    });
}

HRESULT STDMETHODCALLTYPE Node::removeAttribute(BSTR strPropertyName)
{
    return CallNoThrow([&] {
        if (m_type != NodeType::Element) return S_FALSE;
        auto existing = FindAttribute(m_attributes, ViewOf(strPropertyName));
        if (existing == m_attributes.end()) return S_FALSE;
        m_attributes.erase(existing);
        TreeChanged();
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE Node::get_children(IXMLElementCollection** pp)
{
    if (!pp) return E_POINTER;
    *pp = nullptr;
    if (m_children.Empty()) return S_FALSE;
    NodeCollection* collection = NodeCollection::Create(this);
    if (!collection) return E_OUTOFMEMORY;
    *pp = collection;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Node::get_type(LONG* plType)
{
    if (!plType) return E_POINTER;
    *plType = static_cast<LONG>(m_type);
    return S_OK;
}

HRESULT Node::ConcatenatedText(XmlString& out) const
{
    // Depth-first with an explicit stack: the depth is the input's to choose.
    std::vector<std::pair<const Node*, size_t>> stack;
    stack.emplace_back(this, 0);
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next == node->m_children.Size()) {
            stack.pop_back();
            continue;
        }
        const Node* child = node->m_children[next++];
        if (child->m_type == NodeType::Text) {
            out += child->m_value.View();
        } else if (child->m_type == NodeType::Element && !child->m_children.Empty()) {
            stack.emplace_back(child, 0);
        }
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Node::get_text(BSTR* p)
{
    if (!p) return E_POINTER;
    *p = nullptr;
    return CallNoThrow([&] {
        if (m_type != NodeType::Element) return CopyToBstr(Text(), p);
        XmlString text;
        RETURN_IF_FAILED(ConcatenatedText(text));
        return CopyToBstr(text, p);
    });
}

HRESULT Node::PutText(XmlStringView text)
{
    if (m_type == NodeType::Element) return E_NOTIMPL;
    if (!IsXmlText(text.data(), text.size())) return E_INVALIDARG;
    if (m_type == NodeType::Comment && !IsCommentText(text)) return E_INVALIDARG;
    if (m_type == NodeType::ProcessingInstruction && !IsInstructionData(text)) return E_INVALIDARG;
    SetText(text);
    TreeChanged();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Node::put_text(BSTR p)
{
    return CallNoThrow([&] { return PutText(ViewOf(p)); });
}

HRESULT STDMETHODCALLTYPE Node::addChild(IXMLElement* pChildElem, LONG lIndex, LONG)
{
    return CallNoThrow([&] {
        ComPtr<Node> child = FromInterface(pChildElem);
        if (!child) return E_INVALIDARG;
        return AddChild(child.Get(), lIndex);
    });
}

HRESULT Node::AddChild(Node* child, LONG lIndex)
{
    if (m_type != NodeType::Element) return E_INVALIDARG;
    // An unnamed element could not be saved; a root belongs to its
    // document; a node cannot become its own descendant.
    if (child->m_type == NodeType::Element && child->m_value.Empty()) return E_INVALIDARG;
    // A node without children is nobody's ancestor: new nodes skip the walk up.
    if (child->m_isDocumentRoot || child == this) return E_INVALIDARG;
    if (!child->m_children.Empty() && child->IsSelfOrAncestorOf(this)) return E_INVALIDARG;

    Node* oldParent = child->m_parent;
    if (oldParent != this) m_children.ReserveOneMore();  // the only step that can fail
    if (oldParent) {
        oldParent->DetachChild(child);  // the old parent's reference moves here
    } else {
        child->AddRef();  // the tree's own reference
    }
    size_t count = m_children.Size();
    size_t position = (lIndex < 0 || static_cast<size_t>(lIndex) > count) ? count : static_cast<size_t>(lIndex);
    m_children.Insert(position, child);
    if (ChildIndex* index = m_children.Index()) index->Added(child, position, m_children);
    child->m_parent = this;
    if (child->m_type == NodeType::Text) m_hasTextChild = true;
    TreeChanged();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Node::removeChild(IXMLElement* pChildElem)
{
    return CallNoThrow([&] {
        ComPtr<Node> child = FromInterface(pChildElem);
        if (!child || child->m_parent != this) return E_INVALIDARG;
        DetachChild(child.Get());
        child->Release();  // the tree's reference; the local one keeps it alive until here
        TreeChanged();
        return S_OK;
    });
}

}  // namespace standin::xml
