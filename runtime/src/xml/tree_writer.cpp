#include "xml/tree_writer.h"

#include <algorithm>
#include <cstring>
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

enum class Context { Text, Attribute, Markup };

// The saved text, written through a cursor into room reserved ahead: a
// character costs a store, not a checked append. Finish() trims the text to
// what was written; growth throws std::bad_alloc.
class TextBuffer {
public:
    explicit TextBuffer(std::string& out) : m_out(out), m_used(out.size()) {}

    char* Room(size_t count)
    {
        if (m_out.size() - m_used < count) Grow(count);
        return &m_out[m_used];
    }
    void Advance(size_t count) noexcept { m_used += count; }

    void Put(char c) { *Room(1) = c, ++m_used; }
    void Put(const char* text, size_t count)
    {
        std::memcpy(Room(count), text, count);
        m_used += count;
    }
    template <size_t N>
    void Put(const char (&literal)[N])
    {
        Put(literal, N - 1);
    }
    void Put(const std::string& text) { Put(text.data(), text.size()); }
    void Repeat(char c, size_t count)
    {
        std::memset(Room(count), c, count);
        m_used += count;
    }

    void Finish() { m_out.resize(m_used); }

private:
    static constexpr size_t kFirstRoom = size_t(64) << 10;

    void Grow(size_t count) { m_out.resize(std::max(m_used + count, std::max(kFirstRoom, m_out.size() * 2))); }

    std::string& m_out;
    size_t m_used;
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
    explicit Writer(std::string& out) : m_out(out), m_codePage(AnsiCodePage::Process()) {}

    void Document(const Node& root)
    {
        m_out.Put("<?xml version=\"1.0\" encoding=\"");
        m_out.Put(m_codePage.EncodingName());
        m_out.Put("\"?>");
        m_out.Put(kLineBreak);
        Tree(root);
        m_out.Finish();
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

    void Indent(size_t depth) { m_out.Repeat(kIndent, std::min(depth, kMaxIndentDepth)); }

    void Reference(char32_t ch)
    {
        m_out.Put("&#");
        m_out.Put(std::to_string(static_cast<unsigned long>(ch)));
        m_out.Put(';');
    }

    void Chars(XmlStringView text, Context context)
    {
        const OLECHAR* p = text.data();
        const OLECHAR* end = p + text.size();
        while (p < end) {
            // Runs of plain ASCII go out in one piece, a byte per character.
            if (IsPlainAscii(*p)) {
                char* start = m_out.Room(static_cast<size_t>(end - p));
                char* dst = start;
                do {
                    *dst++ = static_cast<char>(*p++);
                } while (p < end && IsPlainAscii(*p));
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

void WriteDocument(const Node& root, std::string& out)
{
    Writer writer(out);
    writer.Document(root);
}

}  // namespace standin::xml
