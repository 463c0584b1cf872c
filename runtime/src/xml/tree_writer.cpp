#include "xml/tree_writer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "xml/ansi_code_page.h"
#include "xml/utf_conversion.h"
#include "xml/xml_characters.h"

namespace standin::xml {
namespace {

constexpr char kLineBreak[] = "\r\n";
constexpr char kIndent = '\t';
// Indentation stops growing at this depth: past it, indenting every line by
// its depth would make the text grow with the square of the depth.
constexpr size_t kMaxIndentDepth = 64;
// Texts up to this long are written through the short way of Chars.
constexpr size_t kShortText = 64;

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

// ASCII characters that go out as they stand in text, attribute values and
// markup alike: printable, and none that a reference must replace.
constexpr bool IsPlainAsciiChar(unsigned ch) noexcept
{
    return ch >= 0x20 && ch < 0x7F && ch != '&' && ch != '<' && ch != '>' && ch != '"';
}

struct PlainTable {
    bool plain[128];
};

constexpr PlainTable MakePlainTable() noexcept
{
    PlainTable table{};
    for (unsigned ch = 0; ch < 128; ++ch) table.plain[ch] = IsPlainAsciiChar(ch);
    return table;
}

constexpr PlainTable kPlain = MakePlainTable();

inline bool IsPlainAscii(OLECHAR ch) noexcept { return ch < 128 && kPlain.plain[ch]; }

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

    // Depth-first with an explicit stack: the depth is the input's to choose.
    void Tree(const Node& root)
    {
        std::vector<Frame> stack;
        if (root.Children().Empty()) {
            // The root always gets its end tag: readers of the text look for it.
            m_out.Put('<');
            Chars(root.Name(), Context::Markup);
            Attributes(root);
            m_out.Put("></");
            Chars(root.Name(), Context::Markup);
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
                if (!compact) Indent(stack.size());
                m_out.Put("</");
                Chars(element->Name(), Context::Markup);
                m_out.Put('>');
                if (stack.empty() || !stack.back().compact) m_out.Put(kLineBreak);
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
    void OpenElement(const Node& element, std::vector<Frame>& stack, bool compactParent)
    {
        if (!compactParent) Indent(stack.size());
        m_out.Put('<');
        Chars(element.Name(), Context::Markup);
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
            Chars(children[0]->Text(), Context::Text);
            m_out.Put("</");
            Chars(element.Name(), Context::Markup);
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
            Chars(value, Context::Text);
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

    // Tabs go out sixteen at a time, from a row of them, however few are needed.
    void Indent(size_t depth)
    {
        static constexpr char kTabs[16] = {kIndent, kIndent, kIndent, kIndent, kIndent, kIndent, kIndent, kIndent,
                                           kIndent, kIndent, kIndent, kIndent, kIndent, kIndent, kIndent, kIndent};
        const size_t count = std::min(depth, kMaxIndentDepth);
        char* dst = m_out.Room(kMaxIndentDepth);
        for (size_t i = 0; i < count; i += sizeof kTabs) std::memcpy(dst + i, kTabs, sizeof kTabs);
        m_out.Advance(count);
    }

    void Reference(char32_t ch)
    {
        m_out.Put("&#");
        m_out.Put(std::to_string(static_cast<unsigned long>(ch)));
        m_out.Put(';');
    }

    // Names and most values are short runs of plain ASCII: those cost one
    // room check and a copy, the rest goes the general way.
    void Chars(XmlStringView text, Context context)
    {
        const size_t size = text.size();
        if (size <= kShortText) {
            char* dst = m_out.Room(size);
            size_t plain = 0;
            while (plain < size && IsPlainAscii(text[plain])) {
                dst[plain] = static_cast<char>(text[plain]);
                ++plain;
            }
            m_out.Advance(plain);
            if (plain == size) return;
            text.remove_prefix(plain);
        }
        MixedChars(text, context);
    }

    void MixedChars(XmlStringView text, Context context)
    {
        const OLECHAR* p = text.data();
        const OLECHAR* end = p + text.size();
        while (p < end) {
            // Runs of plain ASCII go out in one piece, a byte per character.
            if (IsPlainAscii(*p)) {
                const OLECHAR* runEnd = p + std::min(static_cast<size_t>(end - p), TextBuffer::kCapacity);
                char* start = m_out.Room(static_cast<size_t>(runEnd - p));
                char* dst = start;
                do {
                    *dst++ = static_cast<char>(*p++);
                } while (p < runEnd && IsPlainAscii(*p));
                m_out.Advance(static_cast<size_t>(dst - start));
                continue;
            }
            char32_t ch = *p++;
            if (IsHighSurrogate(ch) && p < end && IsLowSurrogate(*p)) ch = CombineSurrogates(ch, *p++);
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
