#include "xml/tree_writer.h"

#include <algorithm>
#include <vector>

#include "xml/ansi_code_page.h"
#include "xml/utf_conversion.h"
#include "xml/xml_characters.h"

namespace standin::xml {
namespace {

constexpr const char* kLineBreak = "\r\n";
constexpr char kIndent = '\t';
// Indentation stops growing at this depth: past it, indenting every line by
// its depth would make the text grow with the square of the depth.
constexpr size_t kMaxIndentDepth = 64;

enum class Context { Text, Attribute, Markup };

class Writer {
public:
    explicit Writer(std::string& out) : m_out(out), m_codePage(AnsiCodePage::Process()) {}

    void Document(const Node& root)
    {
        m_out += "<?xml version=\"1.0\" encoding=\"";
        m_out += m_codePage.EncodingName();
        m_out += "\"?>";
        m_out += kLineBreak;
        Tree(root);
    }

private:
    struct Frame {
        const Node* element;
        size_t next;
        bool compact;  // content on one line, exactly as stored
    };

    // Depth-first with an explicit stack: the depth is the input's to choose.
    void Tree(const Node& root)
    {
        std::vector<Frame> stack;
        if (root.Children().Empty()) {
            // The root always gets its end tag: readers of the text look for it.
            m_out += '<';
            Chars(root.Name(), Context::Markup);
            Attributes(root);
            m_out += "></";
            Chars(root.Name(), Context::Markup);
            m_out += '>';
            m_out += kLineBreak;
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
                m_out += "</";
                Chars(element->Name(), Context::Markup);
                m_out += '>';
                if (stack.empty() || !stack.back().compact) m_out += kLineBreak;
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
                TextNode(child, children.Size() > 1);
                break;
            case NodeType::Comment:
                if (!compact) Indent(depth);
                m_out += "<!--";
                Chars(child.Text(), Context::Markup);
                m_out += "-->";
                if (!compact) m_out += kLineBreak;
                break;
            case NodeType::ProcessingInstruction:
                if (!compact) Indent(depth);
                m_out += "<?";
                Chars(child.Name(), Context::Markup);
                if (!child.Text().empty()) {
                    m_out += ' ';
                    Chars(child.Text(), Context::Markup);
                }
                m_out += "?>";
                if (!compact) m_out += kLineBreak;
                break;
            }
        }
    }

    // Writes the start tag; an element with children gets a frame.
    void OpenElement(const Node& element, std::vector<Frame>& stack, bool compactParent)
    {
        if (!compactParent) Indent(stack.size());
        m_out += '<';
        Chars(element.Name(), Context::Markup);
        Attributes(element);
        const ChildList& children = element.Children();
        if (children.Empty()) {
            m_out += "/>";
            if (!compactParent) m_out += kLineBreak;
            return;
        }
        m_out += '>';
        bool compact = compactParent;
        for (size_t i = 0; i < children.Size() && !compact; ++i) compact = children[i]->Type() == NodeType::Text;
        if (!compact) m_out += kLineBreak;
        stack.push_back(Frame{&element, 0, compact});
    }

    void Attributes(const Node& element)
    {
        for (const Attribute& attribute : element.Attributes()) {
            m_out += ' ';
            Chars(attribute.name, Context::Markup);
            m_out += "=\"";
            Chars(attribute.value, Context::Attribute);
            m_out += '"';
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
        m_out += "<![CDATA[";
        for (OLECHAR ch : value) {
            if (ch == '\r') {
                m_out += "]]>&#13;<![CDATA[";
            } else {
                m_out += static_cast<char>(ch);
            }
        }
        m_out += "]]>";
    }

    void Indent(size_t depth) { m_out.append(std::min(depth, kMaxIndentDepth), kIndent); }

    void Reference(char32_t ch)
    {
        m_out += "&#";
        m_out += std::to_string(static_cast<unsigned long>(ch));
        m_out += ';';
    }

    void Chars(XmlStringView text, Context context)
    {
        const OLECHAR* p = text.data();
        const OLECHAR* end = p + text.size();
        while (p < end) {
            // Runs of plain ASCII go out in one piece.
            const OLECHAR* run = p;
            while (p < end && *p >= 0x20 && *p < 0x7F && *p != '&' && *p != '<' && *p != '>' && *p != '"') ++p;
            if (p != run) {
                size_t start = m_out.size();
                m_out.resize(start + static_cast<size_t>(p - run));
                for (char* dst = &m_out[start]; run < p; ++run) *dst++ = static_cast<char>(*run);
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
            case '&': m_out += "&amp;"; return;
            case '<': m_out += "&lt;"; return;
            case '>': m_out += "&gt;"; return;
            case '"':
                if (context == Context::Attribute) {
                    m_out += "&quot;";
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
            m_out += static_cast<char>(byte);
        } else if (context == Context::Markup) {
            m_out += '?';  // names and comments are checked on the way in; this does not happen
        } else {
            Reference(ch);
        }
    }

    std::string& m_out;
    const AnsiCodePage& m_codePage;
};

}  // namespace

void WriteDocument(const Node& root, std::string& out)
{
    Writer writer(out);
    writer.Document(root);
}

}  // namespace standin::xml
