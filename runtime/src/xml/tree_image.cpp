#include "xml/tree_image.h"

#include <cstring>
#include <new>
#include <utility>

namespace standin::xml {
namespace {

// Every node in document order, its children's records after its own. A
// record opens with one byte: the node's kind, whether attributes follow,
// and the count of children when it is below kManyChildren; then the name
// (elements and processing instructions), the text (every other kind and
// processing instructions), the attributes (their count, then name and
// value of each) and the count of children beyond kManyChildren. A count is
// written seven bits to a byte, low bits first; a string as its length and
// one bit that tells whether its units take two bytes each or, all below
// 256, one. Property documents are mostly elements with one text child,
// which then take a byte each besides their strings.
constexpr unsigned char kMoreBits = 0x80;
constexpr unsigned kBitsPerByte = 7;
constexpr size_t kWideFlag = 1;
constexpr unsigned char kTypeBits = 0x07;
constexpr unsigned char kHasAttributes = 0x08;
constexpr unsigned kChildrenShift = 4;
constexpr size_t kManyChildren = 15;
static_assert(XMLELEMTYPE_PI <= kTypeBits && XMLELEMTYPE_COMMENT <= kTypeBits, "a node's kind fits its bits");

bool HasNameField(NodeType type) noexcept
{
    return type == NodeType::Element || type == NodeType::ProcessingInstruction;
}
bool HasTextField(NodeType type) noexcept { return type != NodeType::Element; }

bool FitsOneByte(XmlStringView text) noexcept
{
    for (OLECHAR unit : text) {
        if (static_cast<unsigned>(unit) > 0xFF) return false;
    }
    return true;
}

}  // namespace

class TreeImage::Writer {
public:
    explicit Writer(TreeImage& image) : m_image(image) {}

    // Throws std::bad_alloc.
    void Count(size_t value)
    {
        while (value >= kMoreBits) {
            Byte(static_cast<unsigned char>(value | kMoreBits));
            value >>= kBitsPerByte;
        }
        Byte(static_cast<unsigned char>(value));
    }

    void String(XmlStringView text)
    {
        const bool narrow = FitsOneByte(text);
        Count(text.size() << 1 | (narrow ? 0 : kWideFlag));
        if (narrow) {
            for (OLECHAR unit : text) Byte(static_cast<unsigned char>(unit));
        } else {
            Bytes(text.data(), text.size() * sizeof(OLECHAR));
        }
    }

    void Node(const xml::Node& node)
    {
        const NodeType type = node.Type();
        const AttributeList& attributes = node.Attributes();
        const size_t children = node.Children().Size();
        const size_t inlineChildren = children < kManyChildren ? children : kManyChildren;
        Byte(static_cast<unsigned char>(static_cast<unsigned>(type) | (attributes.empty() ? 0 : kHasAttributes) |
                                        inlineChildren << kChildrenShift));
        if (HasNameField(type)) String(node.Name());
        if (HasTextField(type)) String(node.Text());
        if (!attributes.empty()) {
            Count(attributes.size());
            for (const Attribute& attribute : attributes) {
                String(attribute.name);
                String(attribute.value);
            }
        }
        if (inlineChildren == kManyChildren) Count(children - kManyChildren);
    }

private:
    void Byte(unsigned char byte)
    {
        if (m_room == 0) NewPiece();
        *m_next++ = byte;
        --m_room;
        ++m_image.m_size;
    }

    void Bytes(const void* data, size_t count)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        while (count > 0) {
            if (m_room == 0) NewPiece();
            const size_t chunk = count < m_room ? count : m_room;
            std::memcpy(m_next, bytes, chunk);
            m_next += chunk;
            m_room -= chunk;
            m_image.m_size += chunk;
            bytes += chunk;
            count -= chunk;
        }
    }

    void NewPiece()
    {
        m_image.m_pieces.emplace_back(kPieceBytes);
        m_next = reinterpret_cast<unsigned char*>(m_image.m_pieces.back().Data());
        m_room = kPieceBytes;
    }

    TreeImage& m_image;
    unsigned char* m_next = nullptr;
    size_t m_room = 0;
};

class TreeImage::Reader {
public:
    explicit Reader(const TreeImage& image) : m_image(image) {}

    size_t Count() noexcept
    {
        size_t value = 0;
        for (unsigned shift = 0;; shift += kBitsPerByte) {
            const unsigned char byte = Byte();
            value |= size_t(byte & ~kMoreBits) << shift;
            if (!(byte & kMoreBits)) return value;
        }
    }

    // The view lasts until the next string is read. Throws std::bad_alloc.
    XmlStringView String()
    {
        const size_t header = Count();
        const size_t length = header >> 1;
        if (m_units.size() < length) m_units.resize(length);
        if (header & kWideFlag) {
            Bytes(m_units.data(), length * sizeof(OLECHAR));
        } else {
            for (size_t i = 0; i < length; ++i) m_units[i] = static_cast<OLECHAR>(Byte());
        }
        return XmlStringView(m_units.data(), length);
    }

    unsigned char Byte() noexcept
    {
        const unsigned char byte = m_image.m_pieces[m_offset / kPieceBytes].Data()[m_offset % kPieceBytes];
        ++m_offset;
        return byte;
    }

private:
    void Bytes(void* data, size_t count) noexcept
    {
        auto* bytes = static_cast<unsigned char*>(data);
        while (count > 0) {
            const size_t within = m_offset % kPieceBytes;
            const size_t chunk = count < kPieceBytes - within ? count : kPieceBytes - within;
            std::memcpy(bytes, m_image.m_pieces[m_offset / kPieceBytes].Data() + within, chunk);
            m_offset += chunk;
            bytes += chunk;
            count -= chunk;
        }
    }

    const TreeImage& m_image;
    size_t m_offset = 0;
    std::vector<OLECHAR> m_units;
};

bool TreeImage::Capture(const Node& root) noexcept
{
    m_pieces.clear();
    m_size = 0;
    try {
        Writer writer(*this);
        // Document order without recursion: the next child of every open
        // element.
        std::vector<std::pair<const Node*, size_t>> open;
        const Node* node = &root;
        for (;;) {
            if (!node->HeldByItsTreeAlone()) {
                m_pieces.clear();
                m_size = 0;
                return false;
            }
            writer.Node(*node);
            if (!node->Children().Empty()) open.emplace_back(node, 0);
            node = nullptr;
            while (!open.empty() && !node) {
                auto& [parent, next] = open.back();
                if (next == parent->Children().Size()) {
                    open.pop_back();
                } else {
                    node = parent->Children()[next++];
                }
            }
            if (!node) return true;
        }
    } catch (...) {
        m_pieces.clear();
        m_size = 0;
        return false;
    }
}

ComPtr<Node> TreeImage::Restore() const noexcept
{
    if (m_size == 0) return nullptr;
    NodeArena arena = Node::MakeArena();
    ComPtr<Node> root;
    // Children wait here, one reference each, until their parent takes
    // them all at once, as a parse builds them.
    std::vector<Node*> pending;
    struct Open {
        Node* element;
        size_t childrenLeft;
        size_t firstPending;
    };
    std::vector<Open> open;
    bool built = false;
    try {
        Reader reader(*this);
        const auto next = [&]() -> Node* {
            const unsigned char head = reader.Byte();
            const auto type = static_cast<NodeType>(head & kTypeBits);
            Node* node = Node::CreateRestored(type, arena);
            if (!node) throw std::bad_alloc();
            if (root) {
                pending.push_back(node);
            } else {
                root = ComPtr<Node>::Attach(node);
            }
            if (HasNameField(type)) node->SetName(reader.String(), arena);
            if (HasTextField(type)) node->SetText(reader.String(), arena);
            if (head & kHasAttributes) {
                const size_t attributes = reader.Count();
                AttributeList& list = node->MutableAttributes();
                list.reserve(attributes, arena);
                for (size_t i = 0; i < attributes; ++i) {
                    CompactString key;
                    key.Assign(reader.String(), arena);
                    CompactString value;
                    value.Assign(reader.String(), arena);
                    list.push_back(Attribute{std::move(key), std::move(value)});
                }
            }
            size_t children = head >> kChildrenShift;
            if (children == kManyChildren) children += reader.Count();
            if (children) open.push_back(Open{node, children, pending.size()});
            return node;
        };
        next();
        while (!open.empty()) {
            Open& top = open.back();
            if (top.childrenLeft == 0) {
                top.element->AdoptChildren(pending.data() + top.firstPending, pending.size() - top.firstPending, arena);
                pending.resize(top.firstPending);
                open.pop_back();
                continue;
            }
            --top.childrenLeft;
            next();
        }
        built = true;
    } catch (...) {
    }
    for (Node* node : pending) node->Release();
    if (!built) root.Reset();
    Node::CountArenaNodes(arena);
    return root;
}

}  // namespace standin::xml
