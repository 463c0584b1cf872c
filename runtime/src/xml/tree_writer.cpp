#include "xml/tree_writer.h"

#include <comkit/error_boundary.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "xml/ansi_code_page.h"
#include "xml/plain_ascii.h"
#include "xml/utf_conversion.h"
#include "xml/xml_characters.h"

namespace standin::xml {
namespace {

constexpr char kLineBreak[] = "\r\n";
constexpr char kIndent = '\t';
// The few steps taken for every node are inlined into the walk; what only
// some texts need stays out of it.
#if defined(__GNUC__)
#define QIV_ALWAYS_INLINE inline __attribute__((always_inline))
#define QIV_NOINLINE __attribute__((noinline))
#else
#define QIV_ALWAYS_INLINE inline
#define QIV_NOINLINE
#endif

// Indentation stops growing at this depth: past it, indenting every line by
// its depth would make the text grow with the square of the depth.
constexpr size_t kMaxIndentDepth = 64;

enum class Context { Text, Attribute, Markup };

// The saved text, in a buffer that goes to the sink whenever it fills, so
// that a large document is never held whole. A failing sink ends the
// writing: Flush throws its status as a comkit::HResultError.
class TextBuffer {
public:
    // The most a single Room call may ask for.
    static constexpr size_t kCapacity = size_t(64) << 10;

    explicit TextBuffer(TextSink& sink) : m_sink(sink), m_buffer(new char[kCapacity]) {}

    // Room for count bytes after what is written, flushing first when less
    // is left.
    char* Room(size_t count)
    {
        if (kCapacity - m_used < count) Flush();
        return m_buffer.get() + m_used;
    }
    char* End() const noexcept { return m_buffer.get() + kCapacity; }
    // What is written now ends at end, a place in the room last given.
    void CommitTo(const char* end) noexcept { m_used = static_cast<size_t>(end - m_buffer.get()); }
    void Advance(size_t count) noexcept { m_used += count; }
    size_t Free() const noexcept { return kCapacity - m_used; }

    void Put(char c) { *Room(1) = c, ++m_used; }
    void Put(const char* text, size_t count)
    {
        while (count > 0) {
            size_t piece = std::min(count, kCapacity);
            std::memcpy(Room(piece), text, piece);
            m_used += piece;
            text += piece;
            count -= piece;
        }
    }
    template <size_t N>
    void Put(const char (&literal)[N])
    {
        Put(literal, N - 1);
    }
    void Put(const std::string& text) { Put(text.data(), text.size()); }

    void Flush()
    {
        if (m_used == 0) return;
        HRESULT status = m_sink.Write(m_buffer.get(), m_used);
        m_used = 0;
        comkit::ThrowIfFailed(status);
    }

private:
    TextSink& m_sink;
    std::unique_ptr<char[]> m_buffer;
    size_t m_used = 0;
};

// Every node's markup goes out through one set of pieces: start and end
// tags, names and texts, indents and line breaks. Names and most texts are
// short and plain ASCII; such a text takes the quick form of its piece (one
// sixteen-byte store, see Text) and any other the general one (Chars), to
// the same bytes.
class Writer {
public:
    explicit Writer(TextSink& sink) : m_out(sink), m_codePage(AnsiCodePage::Process()) {}

    void Document(const Node& root)
    {
        m_out.Put("<?xml version=\"1.0\" encoding=\"");
        m_out.Put(m_codePage.EncodingName());
        m_out.Put("\"?>");
        m_out.Put(kLineBreak);
        Tree(root);
        m_out.Flush();
    }

private:
    struct Frame {
        const Node* element;
        size_t next;
        bool compact;    // content on one line, exactly as stored
        size_t written;  // children that write anything: all but empty text nodes
    };

    // The open elements, innermost last. Pushing is inlined into the walk;
    // only growing (rare: the stack keeps its room) goes out of line.
    class FrameStack {
    public:
        bool empty() const noexcept { return m_size == 0; }
        size_t size() const noexcept { return m_size; }
        Frame& back() noexcept { return m_frames[m_size - 1]; }
        void pop_back() noexcept { --m_size; }
        void push_back(const Frame& frame)
        {
            if (m_size == m_frames.size()) Grow();
            m_frames[m_size++] = frame;
        }

    private:
        void Grow() { m_frames.resize(std::max<size_t>(16, 2 * m_frames.size())); }

        std::vector<Frame> m_frames;
        size_t m_size = 0;
    };

    // Where the pieces go: the next byte of the buffer and the end of its
    // room. The walk keeps it in a local of its own, so that it stays in
    // registers however many bytes are stored through it; the buffer learns
    // where the text ends (CommitTo) before anything else writes to it.
    struct Cursor {
        char* next;
        char* end;
    };

    // The room that one node's markup takes when each name and text in it
    // takes the quick way: its indent, then at most 64 bytes (a start tag, a
    // short value, an end tag and a line break come to 40, the last
    // sixteen-byte store reaching 42). Each node and each attribute makes
    // that room first (MakeRoom), and so does every piece written the
    // general way when it ends; the quick pieces in between need not look.
    static constexpr size_t kNodeRoom = kMaxIndentDepth + 64;
    static_assert(kNodeRoom <= TextBuffer::kCapacity, "a node's room fits the buffer");

    Cursor Take() { return Cursor{m_out.Room(kNodeRoom), m_out.End()}; }
    QIV_ALWAYS_INLINE void MakeRoom(Cursor& c)
    {
        if (static_cast<size_t>(c.end - c.next) < kNodeRoom) c = MoreRoom(c);
    }
    QIV_NOINLINE Cursor MoreRoom(Cursor c)
    {
        m_out.CommitTo(c.next);
        return Take();
    }

    static QIV_ALWAYS_INLINE void Put(Cursor& c, char ch) { *c.next++ = ch; }
    template <size_t N>
    static QIV_ALWAYS_INLINE void Put(Cursor& c, const char (&literal)[N])
    {
        std::memcpy(c.next, literal, N - 1);
        c.next += N - 1;
    }
    static QIV_ALWAYS_INLINE void LineBreak(Cursor& c) { Put(c, kLineBreak); }
    static QIV_ALWAYS_INLINE void Indent(Cursor& c, size_t depth) { c.next = PutIndent(c.next, depth); }

    // A node's name or text. A short text, kept inside its string, is
    // narrowed with one sixteen-byte store, and is done when all of it is
    // plain ASCII; what is left, and a long text, goes the general way.
    // With copy, a text done the quick way leaves its sixteen bytes there
    // as well and answers true.
    QIV_ALWAYS_INLINE bool Text(Cursor& c, const CompactString& text, Context context, char* copy = nullptr)
    {
        const XmlStringView view = text.View();
        if (const OLECHAR* units = text.InlineUnits()) {
            const size_t plain = NarrowPlainPrefixOfTwelve(units, view.size(), c.next, copy);
            c.next += plain;
            if (plain == view.size()) return true;
            c = General(c, view.substr(plain), context);
            return false;
        }
        c = General(c, view, context);
        return false;
    }
    QIV_NOINLINE Cursor General(Cursor c, XmlStringView text, Context context)
    {
        m_out.CommitTo(c.next);
        Chars(text, context);
        return Take();
    }

    // "<name" and the attributes, after the indent when the tag starts a
    // line; the caller closes it. Answers whether the name went the quick
    // way, and then leaves it in name, narrowed for the end tag.
    QIV_ALWAYS_INLINE bool StartTag(Cursor& c, const Node& element, bool indent, size_t depth, char (&name)[16])
    {
        MakeRoom(c);
        if (indent) Indent(c, depth);
        Put(c, '<');
        const bool quick = Text(c, element.Value(), Context::Markup, name);
        for (const Attribute& attribute : element.Attributes()) {
            MakeRoom(c);
            Put(c, ' ');
            Text(c, attribute.name, Context::Markup);
            Put(c, "=\"");
            Text(c, attribute.value, Context::Attribute);
            Put(c, '"');
        }
        return quick;
    }

    // "</name>"; with the name as its start tag narrowed it, stored from
    // there.
    QIV_ALWAYS_INLINE void EndTag(Cursor& c, const Node& element, const char* narrowed = nullptr)
    {
        Put(c, "</");
        if (narrowed) {
            std::memcpy(c.next, narrowed, 16);
            c.next += element.Value().View().size();
        } else {
            Text(c, element.Value(), Context::Markup);
        }
        Put(c, '>');
    }

    // Depth-first with an explicit stack: the depth is the input's to choose.
    void Tree(const Node& root)
    {
        FrameStack stack;
        Cursor c = Take();
        if (root.Children().Empty()) {
            // The root always gets its end tag: readers of the text look for it.
            char name[16] = {};
            const bool quick = StartTag(c, root, false, 0, name);
            Put(c, '>');
            EndTag(c, root, quick ? name : nullptr);
            LineBreak(c);
            m_out.CommitTo(c.next);
            return;
        }
        OpenElement(c, root, stack, false);
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const ChildList& children = frame.element->Children();
            if (frame.next == children.Size()) {
                const bool compact = frame.compact;
                const Node* element = frame.element;
                stack.pop_back();
                MakeRoom(c);
                if (!compact) Indent(c, stack.size());
                EndTag(c, *element);
                if (stack.empty() || !stack.back().compact) LineBreak(c);
                continue;
            }
            const Node& child = *children[frame.next++];
            const bool compact = frame.compact;
            const size_t depth = stack.size();
            switch (child.Type()) {
            case NodeType::Element: OpenElement(c, child, stack, compact); break;
            case NodeType::Text: TextNode(c, child, frame.written > 1); break;
            case NodeType::Comment:
                MakeRoom(c);
                if (!compact) Indent(c, depth);
                Put(c, "<!--");
                Text(c, child.Value(), Context::Markup);
                Put(c, "-->");
                if (!compact) LineBreak(c);
                break;
            case NodeType::ProcessingInstruction:
                MakeRoom(c);
                if (!compact) Indent(c, depth);
                Put(c, "<?");
                Text(c, child.Value(), Context::Markup);
                if (!child.Text().empty()) {
                    Put(c, ' ');
                    c = General(c, child.Text(), Context::Markup);
                }
                Put(c, "?>");
                if (!compact) LineBreak(c);
                break;
            }
        }
        m_out.CommitTo(c.next);
    }

    // The start tag; an element with children gets a frame, unless it
    // holds a single value.
    QIV_ALWAYS_INLINE void OpenElement(Cursor& c, const Node& element, FrameStack& stack, bool compactParent)
    {
        char name[16] = {};
        const bool quickName = StartTag(c, element, !compactParent, stack.size(), name);
        const ChildList& children = element.Children();
        if (children.Empty()) {
            Put(c, "/>");
            if (!compactParent) LineBreak(c);
            return;
        }
        Put(c, '>');
        // Most elements of a property document hold one value: written at
        // once, as a frame would write it.
        if (children.Size() == 1 && element.HasTextChild()) {
            Text(c, children[0]->Value(), Context::Text);
            EndTag(c, element, quickName ? name : nullptr);
            if (!compactParent) LineBreak(c);
            return;
        }
        // Text among the children keeps the content on one line. Empty text
        // nodes write nothing, so they only count when nothing else is there
        // (<B></B>, an empty value); beside elements they would read back
        // as a different layout.
        // Only an element with a text child needs its children looked at:
        // the others (most with many children) are written as they come.
        size_t written = children.Size();
        bool text = false;
        if (element.HasTextChild()) {
            written = 0;
            for (Node* child : children) {
                bool emptyText = child->Type() == NodeType::Text && child->Text().empty();
                if (!emptyText) ++written;
                if (child->Type() == NodeType::Text && !emptyText) text = true;
            }
        }
        bool compact = compactParent || text || written == 0;
        if (!compact) LineBreak(c);
        stack.push_back(Frame{&element, 0, compact, written});
    }

    // Blank text beside other children would read back as layout; CDATA
    // keeps it data (a carriage return goes between two sections, as a
    // reference, since CDATA would turn it into a line feed).
    QIV_ALWAYS_INLINE void TextNode(Cursor& c, const Node& text, bool hasSiblings)
    {
        const XmlStringView value = text.Text();
        MakeRoom(c);
        if (!hasSiblings || value.empty() || !IsWhitespaceOnly(value.data(), value.size())) {
            Text(c, text.Value(), Context::Text);
            return;
        }
        c = BlankText(c, value);
    }
    QIV_NOINLINE Cursor BlankText(Cursor c, XmlStringView value)
    {
        m_out.CommitTo(c.next);
        m_out.Put("<![CDATA[");
        for (OLECHAR ch : value) {
            if (ch == '\r') {
                m_out.Put("]]>&#13;<![CDATA[");
            } else {
                m_out.Put(static_cast<char>(ch));
            }
        }
        m_out.Put("]]>");
        return Take();
    }

    // Tabs go out sixteen at a time, from a row of them, however few are
    // needed: dst has room for kMaxIndentDepth. Answers where they end.
    static char* PutIndent(char* dst, size_t depth) noexcept
    {
        static constexpr char kTabs[16] = {kIndent, kIndent, kIndent, kIndent, kIndent, kIndent, kIndent, kIndent,
                                           kIndent, kIndent, kIndent, kIndent, kIndent, kIndent, kIndent, kIndent};
        const size_t count = std::min(depth, kMaxIndentDepth);
        for (size_t i = 0; i < count; i += sizeof kTabs) std::memcpy(dst + i, kTabs, sizeof kTabs);
        return dst + count;
    }

    void Reference(char32_t ch)
    {
        m_out.Put("&#");
        m_out.Put(std::to_string(static_cast<unsigned long>(ch)));
        m_out.Put(';');
    }

    // Runs of plain ASCII go out a byte per character, into what room the
    // buffer has (at least a little, so that a text full of references
    // does not flush the buffer for each); the rest a character at a time.
    void Chars(XmlStringView text, Context context)
    {
        static constexpr size_t kLeastRoom = 256;
        while (!text.empty()) {
            const size_t piece = std::min(text.size(), std::max(m_out.Free(), kLeastRoom));
            const size_t plain = NarrowPlainPrefix(text.data(), piece, m_out.Room(piece));
            m_out.Advance(plain);
            text.remove_prefix(plain);
            if (plain == piece) continue;
            char32_t ch = text[0];
            size_t used = 1;
            if (IsHighSurrogate(ch) && text.size() > 1 && IsLowSurrogate(text[1])) {
                ch = CombineSurrogates(ch, text[1]);
                used = 2;
            }
            text.remove_prefix(used);
            Char(ch, context);
        }
    }

    void Char(char32_t ch, Context context)
    {
        if (context != Context::Markup) {
            switch (ch) {
            case '&': m_out.Put("&amp;"); return;
            case '<': m_out.Put("&lt;"); return;
            case '>': m_out.Put("&gt;"); return;
            case '"':
                if (context == Context::Attribute) {
                    m_out.Put("&quot;");
                    return;
                }
                break;
            case '\r': Reference(ch); return;
            case '\t':
            case '\n':
                if (context == Context::Attribute) {
                    Reference(ch);
                    return;
                }
                break;
            default: break;
            }
        }
        char bytes[AnsiCodePage::kMostBytesPerChar];
        const size_t count = m_codePage.Encode(ch, bytes);
        if (count > 0) {
            m_out.Put(bytes, count);
        } else if (context == Context::Markup) {
            m_out.Put('?');  // names and comments are checked on the way in; this does not happen
        } else {
            Reference(ch);
        }
    }

    TextBuffer m_out;
    const AnsiCodePage& m_codePage;
};

}  // namespace

void WriteDocument(const Node& root, TextSink& sink)
{
    Writer writer(sink);
    writer.Document(root);
}

}  // namespace standin::xml
