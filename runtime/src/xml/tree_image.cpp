#include "xml/tree_image.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace standin::xml {
namespace {

// Every node in document order, its children's records after its own. A
// record opens with one byte: the node's kind, whether attributes follow,
// and the count of children when it is below kManyChildren. Then come the
// name (elements and processing instructions), the text (every other kind,
// and processing instructions), the count of children beyond
// kManyChildren, and the attributes: their count, then the name and value
// of each.
//
// A count is written seven bits to a byte, low bits first. A text is its
// length and one bit that tells whether its units take two bytes each or,
// all below 256, one; then the units. A name is the number of a slot of
// the recent names, with a bit that tells whether the name is the one in
// that slot or follows as a text, to be kept there: a property document
// names thousands of elements alike. The writer chooses the slot from the
// name; the reader only follows.
constexpr unsigned char kMoreBits = 0x80;
constexpr unsigned kBitsPerByte = 7;
constexpr size_t kMostCountBytes = (sizeof(size_t) * 8 + kBitsPerByte - 1) / kBitsPerByte;
constexpr size_t kWideText = 1;
constexpr size_t kRecentName = 1;
constexpr unsigned kNameTagBits = 1;
constexpr unsigned kNameSlotBits = 6;
constexpr size_t kNameSlots = size_t(1) << kNameSlotBits;
// Fibonacci hashing: the top bits of the product spread keys that differ
// in a few low bits.
constexpr uint64_t kHashMultiplier = 0x9E3779B97F4A7C15ull;
constexpr unsigned char kTypeBits = 0x07;
constexpr unsigned char kHasAttributes = 0x08;
constexpr unsigned kChildrenShift = 4;
constexpr size_t kManyChildren = 15;
// A short string's storage, read as words.
constexpr size_t kWords = sizeof(CompactString) / sizeof(uint64_t);
static_assert(kWords * sizeof(uint64_t) == sizeof(CompactString), "the storage is whole words");
// Deeper trees only cost the walk's list of open elements a few more steps.
constexpr size_t kUsualDepth = 64;
static_assert(XMLELEMTYPE_PI <= kTypeBits && XMLELEMTYPE_COMMENT <= kTypeBits, "a node's kind fits its bits");

bool HasNameField(NodeType type) noexcept
{
    return type == NodeType::Element || type == NodeType::ProcessingInstruction;
}
bool HasTextField(NodeType type) noexcept { return type != NodeType::Element; }

// A short string's storage as words: its units, then zeros, its length in
// the last unit (kept so by CompactString).
struct StorageWords {
    uint64_t word[kWords];
};

StorageWords WordsOf(const OLECHAR* units) noexcept
{
    StorageWords words;
    std::memcpy(words.word, units, sizeof words.word);
    return words;
}

bool operator==(const StorageWords& a, const StorageWords& b) noexcept
{
    uint64_t differ = 0;
    for (size_t i = 0; i < kWords; ++i) differ |= a.word[i] ^ b.word[i];
    return differ == 0;
}

size_t SlotOf(uint64_t key) noexcept { return static_cast<size_t>((key * kHashMultiplier) >> (64 - kNameSlotBits)); }

// The slot of a short name, from its storage, length included. A string
// emptied by a move may keep other units: it then just misses its slot.
size_t NameSlot(const StorageWords& words) noexcept
{
    uint64_t key = 0;
    for (size_t i = 0; i < kWords; ++i) key = (key ^ words.word[i]) * kHashMultiplier;
    return SlotOf(key);
}

// The slot of a long name: one of more units than a short string holds.
size_t NameSlot(XmlStringView name) noexcept
{
    // The length, the first two units and the last tell most names of a
    // document apart.
    return SlotOf(uint64_t(name.size()) << 48 ^ uint64_t(name[0]) << 32 ^ uint64_t(name[1]) << 16 ^ name.back());
}

// The most bytes a text of length units takes, with its header.
constexpr size_t MostTextBytes(size_t length) noexcept { return kMostCountBytes + length * sizeof(OLECHAR); }

unsigned char* PutCount(unsigned char* out, size_t value) noexcept
{
    while (value >= kMoreBits) {
        *out++ = static_cast<unsigned char>(value | kMoreBits);
        value >>= kBitsPerByte;
    }
    *out++ = static_cast<unsigned char>(value);
    return out;
}

// A text after a header of its length, shifted left by shift bits, with the
// bit below them telling a wide text; the header's size does not depend on
// that bit.
unsigned char* PutText(unsigned char* out, XmlStringView text, unsigned shift) noexcept
{
    const size_t length = text.size();
    unsigned char* body = PutCount(out, length << (shift + 1));
    unsigned char* at = body;
    for (OLECHAR unit : text) {
        if (static_cast<unsigned>(unit) > 0xFF) {
            PutCount(out, length << (shift + 1) | size_t(kWideText) << shift);
            std::memcpy(body, text.data(), length * sizeof(OLECHAR));
            return body + length * sizeof(OLECHAR);
        }
        *at++ = static_cast<unsigned char>(unit);
    }
    return at;
}

// The same for a node's own string: a short one is read whole from its
// storage, all of whose units are set, and narrowed without a look at its
// length. Writes up to kInlineSlack bytes past the text.
constexpr size_t kInlineSlack = 16;
unsigned char* PutText(unsigned char* out, const CompactString& text, unsigned shift) noexcept
{
    const OLECHAR* units = text.InlineUnits();
    if (!units) return PutText(out, text.View(), shift);
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a unit's low byte comes first");
#if defined(__SSE2__)
    // Units 0 to 7, then 8 to 11: all fit a byte when no high byte is set,
    // and they then pack into 16 bytes, the last 4 of them zero.
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
    const __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(units + 8));
    const __m128i highBytes = _mm_srli_epi16(_mm_or_si128(first, last), 8);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(highBytes, _mm_setzero_si128())) != 0xFFFF) {
        return PutText(out, text.View(), shift);
    }
    const size_t length = text.View().size();
    unsigned char* body = PutCount(out, length << (shift + 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(body), _mm_packus_epi16(first, last));
#else
    // The storage as three words of four units each, the first unit in the
    // low bits: its units all fit a byte when no high byte is set, and a
    // word's four low bytes then move in a few shifts.
    const StorageWords words = WordsOf(units);
    uint64_t high = 0;
    for (uint64_t word : words.word) high |= word;
    if (high & 0xFF00FF00FF00FF00ull) return PutText(out, text.View(), shift);
    const size_t length = text.View().size();
    unsigned char* body = PutCount(out, length << (shift + 1));
    for (size_t i = 0; i < kWords; ++i) {
        const uint64_t word = words.word[i];
        const auto narrow = static_cast<uint32_t>((word & 0xFF) | (word >> 8 & 0xFF00) | (word >> 16 & 0xFF0000) |
                                                  (word >> 24 & 0xFF000000));
        std::memcpy(body + i * sizeof narrow, &narrow, sizeof narrow);
    }
#endif
    return body + length;
}

}  // namespace

class TreeImage::Writer {
public:
    explicit Writer(TreeImage& image) : m_image(image) {}
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer()
    {
        if (!m_image.m_pieces.empty()) m_image.m_pieces.back().used = m_next - Start();
    }

    // Throws std::bad_alloc. Part of the walk's loop: once per node.
    [[gnu::always_inline]] void Node(const xml::Node& node)
    {
        const NodeType type = node.Type();
        const AttributeList& attributes = node.Attributes();
        const size_t children = node.Children().Size();
        const size_t inlineChildren = std::min(children, kManyChildren);
        // An element's name, a text node's or a comment's text; an
        // instruction keeps its name there and its data beside it.
        const CompactString& value = node.Value();
        const XmlStringView data = type == NodeType::ProcessingInstruction ? node.Text() : XmlStringView();
        unsigned char* out = Room(1 + MostTextBytes(value.View().size()) + MostTextBytes(data.size()) +
                                  3 * kMostCountBytes + kInlineSlack);
        *out++ = static_cast<unsigned char>(static_cast<unsigned>(type) | (attributes.empty() ? 0 : kHasAttributes) |
                                            inlineChildren << kChildrenShift);
        if (HasNameField(type)) {
            out = PutName(out, value);
            if (HasTextField(type)) out = PutText(out, data, 0);
        } else {
            out = PutText(out, value, 0);
        }
        if (inlineChildren == kManyChildren) out = PutCount(out, children - kManyChildren);
        if (!attributes.empty()) out = PutCount(out, attributes.size());
        m_next = out;
        for (const Attribute& attribute : attributes) {
            out = Room(kMostCountBytes + MostTextBytes(attribute.name.View().size()) +
                       MostTextBytes(attribute.value.View().size()) + 2 * kInlineSlack);
            out = PutName(out, attribute.name);
            m_next = PutText(out, attribute.value, 0);
        }
    }

private:
    unsigned char* Start() const noexcept
    {
        return reinterpret_cast<unsigned char*>(m_image.m_pieces.back().block.Data());
    }

    // Room for bytes in the piece being filled, or in a new one.
    unsigned char* Room(size_t bytes)
    {
        if (static_cast<size_t>(m_end - m_next) >= bytes) return m_next;
        if (!m_image.m_pieces.empty()) m_image.m_pieces.back().used = m_next - Start();
        if (StandinShouldFail(STANDIN_FAULT_TREE_IMAGE)) throw std::bad_alloc();
        m_image.m_pieces.push_back(Piece{LargeBlock(std::max(bytes, kPieceBytes)), 0});
        m_next = Start();
        m_end = m_next + m_image.m_pieces.back().block.Size();
        return m_next;
    }

    unsigned char* PutName(unsigned char* out, const CompactString& name) noexcept
    {
        const OLECHAR* units = name.InlineUnits();
        if (units) {
            // Short names are alike when their whole storage is, length included.
            const StorageWords words = WordsOf(units);
            const size_t slot = NameSlot(words);
            Recent& recent = m_recent[slot];
            if (recent.isShort && recent.words == words) return PutCount(out, slot << kNameTagBits | kRecentName);
            recent = Recent{true, words, XmlStringView()};
            return PutText(PutCount(out, slot << kNameTagBits), name, 0);
        }
        const XmlStringView view = name.View();
        const size_t slot = NameSlot(view);
        Recent& recent = m_recent[slot];
        if (!recent.isShort && recent.view == view) return PutCount(out, slot << kNameTagBits | kRecentName);
        recent = Recent{false, StorageWords{}, view};
        return PutText(PutCount(out, slot << kNameTagBits), name, 0);
    }

    // The last name of a slot: a short one as its storage, a long one as
    // its text in the tree, which stays where it is while the tree is
    // written down.
    struct Recent {
        bool isShort;
        StorageWords words;
        XmlStringView view;
    };

    TreeImage& m_image;
    unsigned char* m_next = nullptr;
    unsigned char* m_end = nullptr;
    Recent m_recent[kNameSlots] = {};
};

class TreeImage::Reader {
public:
    explicit Reader(const TreeImage& image) : m_image(image) {}

    unsigned char Byte() noexcept
    {
        while (m_at == m_end) {
            const Piece& piece = m_image.m_pieces[m_piece++];
            m_at = reinterpret_cast<const unsigned char*>(piece.block.Data());
            m_end = m_at + piece.used;
        }
        return *m_at++;
    }

    size_t Count() noexcept
    {
        size_t value = 0;
        for (unsigned shift = 0;; shift += kBitsPerByte) {
            const unsigned char byte = Byte();
            value |= size_t(byte & ~kMoreBits) << shift;
            if (!(byte & kMoreBits)) return value;
        }
    }

    // The view lasts until the next text is read. Throws std::bad_alloc.
    XmlStringView Text() { return TextAfter(Count()); }

    // A name's text, which keeper then keeps: the slot remembers keeper's
    // copy. Throws std::bad_alloc, and whatever keeper throws.
    template <class Keep>
    void Name(Keep&& keeper)
    {
        const size_t tag = Count();
        XmlStringView& recent = m_recent[(tag >> kNameTagBits) % kNameSlots];
        if (tag & kRecentName) {
            keeper(recent);
            return;
        }
        recent = keeper(Text());
    }

private:
    XmlStringView TextAfter(size_t header)
    {
        const size_t length = header >> 1;
        if (m_units.size() < length) m_units.resize(length);
        if (header & kWideText) {
            auto* bytes = reinterpret_cast<unsigned char*>(m_units.data());
            for (size_t i = 0; i < length * sizeof(OLECHAR); ++i) bytes[i] = Byte();
        } else {
            for (size_t i = 0; i < length; ++i) m_units[i] = static_cast<OLECHAR>(Byte());
        }
        return XmlStringView(m_units.data(), length);
    }

    const TreeImage& m_image;
    size_t m_piece = 0;
    const unsigned char* m_at = nullptr;
    const unsigned char* m_end = nullptr;
    std::vector<OLECHAR> m_units;
    // Views of the names of the tree being built, alive while it is.
    XmlStringView m_recent[kNameSlots] = {};
};

bool TreeImage::TakeDown(ComPtr<Node>& root) noexcept
{
    TreeTeardown teardown;
    if (!Capture(*root, teardown)) return false;
    teardown.Finish(root);
    return true;
}

bool TreeImage::Capture(const Node& root, TreeTeardown& teardown) noexcept
{
    m_pieces.clear();
    try {
        Writer writer(*this);
        // Document order without recursion: the siblings still to write of
        // every open element that has more than one child. Most elements of
        // a property document have one child (their text) or none.
        struct Siblings {
            Node* const* next;
            Node* const* end;
        };
        std::vector<Siblings> open;
        open.reserve(kUsualDepth);
        const Node* node = &root;
        for (;;) {
            if (!node->HeldByItsTreeAlone()) {
                m_pieces.clear();
                return false;
            }
            writer.Node(*node);
            teardown.Note(*node);
            const ChildList& children = node->Children();
            if (!children.Empty()) {
                Node* const* first = children.begin();
                if (children.Size() > 1) open.push_back(Siblings{first + 1, children.end()});
                node = *first;
                continue;
            }
            while (!open.empty() && open.back().next == open.back().end) open.pop_back();
            if (open.empty()) return true;
            node = *open.back().next++;
        }
    } catch (...) {
        m_pieces.clear();
        return false;
    }
}

ComPtr<Node> TreeImage::Restore() const noexcept
{
    if (m_pieces.empty()) return nullptr;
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
        const auto next = [&] {
            const unsigned char head = reader.Byte();
            const auto type = static_cast<NodeType>(head & kTypeBits);
            Node* node = Node::CreateRestored(type, arena);
            if (!node) throw std::bad_alloc();
            if (root) {
                pending.push_back(node);
            } else {
                root = ComPtr<Node>::Attach(node);
            }
            if (HasNameField(type)) {
                reader.Name([&](XmlStringView name) {
                    node->SetName(name, arena);
                    return node->Name();
                });
            }
            if (HasTextField(type)) node->SetText(reader.Text(), arena);
            size_t children = head >> kChildrenShift;
            if (children == kManyChildren) children += reader.Count();
            if (head & kHasAttributes) {
                const size_t count = reader.Count();
                AttributeList& list = node->MutableAttributes();
                list.reserve(count, arena);
                for (size_t i = 0; i < count; ++i) {
                    // Room for all was made: the names stay where they are put.
                    reader.Name([&](XmlStringView name) {
                        CompactString key;
                        key.Assign(name, arena);
                        list.push_back(Attribute{std::move(key), CompactString()});
                        return (list.end() - 1)->name.View();
                    });
                    (list.end() - 1)->value.Assign(reader.Text(), arena);
                }
            }
            if (children) open.push_back(Open{node, children, pending.size()});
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
