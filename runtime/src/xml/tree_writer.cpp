#include "xml/tree_writer.h"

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
// The few steps taken for every node are inlined into the walk.
#if defined(__GNUC__)
#define QIV_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define QIV_ALWAYS_INLINE inline
#endif

// Indentation stops growing at this depth: past it, indenting every line by
// its depth would make the text grow with the square of the depth.
constexpr size_t kMaxIndentDepth = 64;

enum class Context { Text, Attribute, Markup };

// The saved text, written through a cursor into a buffer that goes to the
// sink whenever it fills: a character costs a store, not a checked append,
// and a large document is never held whole. A failing sink ends the
// writing with SinkFailed.
class TextBuffer {
public:
    // The most a single Room call may ask for.
    static constexpr size_t kCapacity = size_t(64) << 10;

    struct SinkFailed {
        HRESULT status;
    };

    explicit TextBuffer(TextSink& sink) : m_sink(sink), m_buffer(new char[kCapacity]) {}

    char* Room(size_t count)
    {
        if (kCapacity - m_used < count) Flush();
        return m_buffer.get() + m_used;
    }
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
        if (FAILED(status)) throw SinkFailed{status};
    }

private:
    TextSink& m_sink;
    std::unique_ptr<char[]> m_buffer;
    size_t m_used = 0;
};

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
        bool compact;      // content on one line, exactly as stored
        size_t written;    // children that write anything: all but empty text nodes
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

    // Depth-first with an explicit stack: the depth is the input's to choose.
    void Tree(const Node& root)
    {
        FrameStack stack;
        if (root.Children().Empty()) {
            // The root always gets its end tag: readers of the text look for it.
            m_out.Put('<');
            Chars(root.Value(), Context::Markup);
            Attributes(root);
            m_out.Put("></");
            Chars(root.Value(), Context::Markup);
            m_out.Put('>');
            m_out.Put(kLineBreak);
            return;
        }
        OpenElement(root, stack, false);
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const ChildList& children = frame.element->Children();
            if (frame.next == children.Size()) {
                bool compact = frame.compact;
                const Node* element = frame.element;
                stack.pop_back();
                const bool lineBreak = stack.empty() || !stack.back().compact;
                if (TryPlainTag(element->Value(), TagKind::End, compact ? 0 : stack.size(), !compact, lineBreak)) {
                    continue;
                }
                if (!compact) Indent(stack.size());
                m_out.Put("</");
                Chars(element->Value(), Context::Markup);
                m_out.Put('>');
                if (lineBreak) m_out.Put(kLineBreak);
                continue;
            }
            const Node& child = *children[frame.next++];
            bool compact = frame.compact;
            size_t depth = stack.size();
            switch (child.Type()) {
            case NodeType::Element:
                OpenElement(child, stack, compact);
                break;
            case NodeType::Text:
                TextNode(child, frame.written > 1);
                break;
            case NodeType::Comment:
                if (!compact) Indent(depth);
                m_out.Put("<!--");
                Chars(child.Text(), Context::Markup);
                m_out.Put("-->");
                if (!compact) m_out.Put(kLineBreak);
                break;
            case NodeType::ProcessingInstruction:
                if (!compact) Indent(depth);
                m_out.Put("<?");
                Chars(child.Name(), Context::Markup);
                if (!child.Text().empty()) {
                    m_out.Put(' ');
                    Chars(child.Text(), Context::Markup);
                }
                m_out.Put("?>");
                if (!compact) m_out.Put(kLineBreak);
                break;
            }
        }
    }

    // Writes the start tag; an element with children gets a frame.
    QIV_ALWAYS_INLINE void OpenElement(const Node& element, FrameStack& stack, bool compactParent)
    {
        if (TryShortValueLine(element, stack.size(), compactParent)) return;
        // An element of elements alone: its start tag on a line of its own,
        // as below.
        if (!element.HasTextChild() && !element.Children().Empty() && element.Attributes().empty() &&
            TryPlainTag(element.Value(), TagKind::Start, stack.size(), !compactParent, !compactParent)) {
            stack.push_back(Frame{&element, 0, compactParent, element.Children().Size()});
            return;
        }
        if (!compactParent) Indent(stack.size());
        m_out.Put('<');
        Chars(element.Value(), Context::Markup);
        Attributes(element);
        const ChildList& children = element.Children();
        if (children.Empty()) {
            m_out.Put("/>");
            if (!compactParent) m_out.Put(kLineBreak);
            return;
        }
        m_out.Put('>');
        // Most elements of a property document hold one value: written at
        // once, as the general case below would write them, with no frame.
        if (children.Size() == 1 && element.HasTextChild()) {
            Chars(children[0]->Value(), Context::Text);
            m_out.Put("</");
            Chars(element.Value(), Context::Markup);
            m_out.Put('>');
            if (!compactParent) m_out.Put(kLineBreak);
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
        if (!compact) m_out.Put(kLineBreak);
        stack.push_back(Frame{&element, 0, compact, written});
    }

    enum class TagKind { Start, End };

    // A start tag without attributes, or an end tag, written in one go when
    // the name is short and plain ASCII, with its indent and line break as
    // asked; the tag counts only once the name proved plain.
    QIV_ALWAYS_INLINE bool TryPlainTag(const CompactString& name, TagKind kind, size_t depth, bool indent,
                                       bool lineBreak)
    {
        const OLECHAR* units = name.InlineUnits();
        if (!units) return false;
        const size_t length = name.View().size();
        static constexpr size_t kLongestTag = kMaxIndentDepth + 2 + 16 + 1 + 2;
        char* const start = m_out.Room(kLongestTag);
        char* p = start;
        if (indent) p = PutIndent(p, depth);
        *p++ = '<';
        if (kind == TagKind::End) *p++ = '/';
        if (NarrowPlainPrefixOfTwelve(units, length, p) != length) return false;
        p += length;
        *p++ = '>';
        if (lineBreak) {
            *p++ = kLineBreak[0];
            *p++ = kLineBreak[1];
        }
        m_out.Advance(static_cast<size_t>(p - start));
        return true;
    }

    // The line of an element that holds a short value and nothing else,
    // written in one go when its name and value are short and plain ASCII,
    // as the general way would write it: the pieces are stored whole, sixteen
    // bytes at a time, and the line counts only once every unit proved plain.
    QIV_ALWAYS_INLINE bool TryShortValueLine(const Node& element, size_t depth, bool compactParent)
    {
        const ChildList& children = element.Children();
        if (children.Size() != 1 || !element.HasTextChild() || !element.Attributes().empty()) return false;
        const CompactString& name = element.Value();
        const CompactString& value = children[0]->Value();
        const OLECHAR* nameUnits = name.InlineUnits();
        const OLECHAR* valueUnits = value.InlineUnits();
        if (!nameUnits || !valueUnits) return false;
        const size_t nameLength = name.View().size();
        const size_t valueLength = value.View().size();

        // Indent, "<", name, ">", value, "</", name, ">", line break, with
        // room for the whole sixteen of each store.
        static constexpr size_t kLongestLine = kMaxIndentDepth + 1 + 16 + 1 + 16 + 2 + 16 + 1 + 2 + 16;
        char* const start = m_out.Room(kLongestLine);
        char* p = start;
        if (!compactParent) p = PutIndent(p, depth);
        *p++ = '<';
        char narrowedName[16];
        if (NarrowPlainPrefixOfTwelve(nameUnits, nameLength, p, narrowedName) != nameLength) return false;
        p += nameLength;
        *p++ = '>';
        if (NarrowPlainPrefixOfTwelve(valueUnits, valueLength, p) != valueLength) return false;
        p += valueLength;
        *p++ = '<';
        *p++ = '/';
        // The end tag's name is the start tag's, already narrowed.
        std::memcpy(p, narrowedName, sizeof narrowedName);
        p += nameLength;
        *p++ = '>';
        if (!compactParent) {
            *p++ = kLineBreak[0];
            *p++ = kLineBreak[1];
        }
        m_out.Advance(static_cast<size_t>(p - start));
        return true;
    }

    void Attributes(const Node& element)
    {
        for (const Attribute& attribute : element.Attributes()) {
            m_out.Put(' ');
            Chars(attribute.name, Context::Markup);
            m_out.Put("=\"");
            Chars(attribute.value, Context::Attribute);
            m_out.Put('"');
        }
    }

    // Blank text beside other children would read back as layout; CDATA
    // keeps it data (a carriage return goes between two sections, as a
    // reference, since CDATA would turn it into a line feed).
    void TextNode(const Node& text, bool hasSiblings)
    {
        XmlStringView value = text.Text();
        if (!hasSiblings || value.empty() || !IsWhitespaceOnly(value.data(), value.size())) {
            Chars(text.Value(), Context::Text);
            return;
        }
        m_out.Put("<![CDATA[");
        for (OLECHAR ch : value) {
            if (ch == '\r') {
                m_out.Put("]]>&#13;<![CDATA[");
            } else {
                m_out.Put(static_cast<char>(ch));
            }
        }
        m_out.Put("]]>");
    }

    void Indent(size_t depth)
    {
        char* dst = m_out.Room(kMaxIndentDepth);
        m_out.Advance(static_cast<size_t>(PutIndent(dst, depth) - dst));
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

    // Names and most values are short texts kept inside their strings:
    // those are narrowed in one piece.
    void Chars(const CompactString& text, Context context)
    {
        const XmlStringView view = text.View();
        if (const OLECHAR* units = text.InlineUnits()) {
            const size_t plain = NarrowPlainPrefixOfTwelve(units, view.size(), m_out.Room(16));
            m_out.Advance(plain);
            if (plain == view.size()) return;
            return Chars(view.substr(plain), context);
        }
        Chars(view, context);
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
        int byte = m_codePage.ToByte(ch);
        if (byte >= 0) {
            m_out.Put(static_cast<char>(byte));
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

HRESULT WriteDocument(const Node& root, TextSink& sink)
{
    try {
        Writer writer(sink);
        writer.Document(root);
    } catch (const TextBuffer::SinkFailed& failure) {
        return failure.status;
    }
    return S_OK;
}

}  // namespace standin::xml
