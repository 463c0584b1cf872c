#include "xml/tree_parser.h"

#include <expat.h>

#include <comkit/ascii_case.h>
#include <comkit/error_boundary.h>
#include <comkit/handle.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "xml/ansi_code_page.h"
#include "xml/utf_conversion.h"
#include "xml/xml_statuses.h"

namespace standin::xml {
namespace {

// The bytes handed to expat a call. expat copies each piece into its buffer
// behind what it has not parsed yet, doubling the buffer's int size until
// both fit: pieces of a gibibyte pushed it past INT_MAX as soon as a second
// one came (a document just over 2 GiB was refused). Pieces this small keep
// the buffer small (and a buffer of the whole document, made anew by
// every load, is memory touched once and then kept); only a single piece of
// markup (a tag, a comment) of about a gibibyte or more is then beyond
// expat.
constexpr size_t kParseChunk = size_t(1) << 20;
// A declaration longer than this is not looked into for its encoding.
constexpr size_t kDeclarationScanLimit = 4096;
// The text waiting for its node keeps this many bytes of room behind it, so
// that a short text is read in one load of sixteen bytes.
constexpr size_t kShortText = 16;

bool StartsWith(const char* data, size_t size, const char* prefix)
{
    size_t length = std::strlen(prefix);
    return size >= length && std::memcmp(data, prefix, length) == 0;
}

// The blanks of XML: space, tab, carriage return and line feed.
constexpr uint64_t kBlankBits =
    (uint64_t(1) << ' ') | (uint64_t(1) << '\t') | (uint64_t(1) << '\r') | (uint64_t(1) << '\n');

bool IsBlank(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte <= ' ' && ((kBlankBits >> byte) & 1) != 0;
}

// The encoding named by an ASCII-compatible declaration, or "".
std::string DeclaredEncoding(const char* data, size_t size)
{
    if (!StartsWith(data, size, "<?xml") || size < 6 || !IsBlank(data[5])) return {};
    size_t limit = std::min(size, kDeclarationScanLimit);
    const char* begin = data + 5;
    const char* end = data + limit;
    const std::string_view closing = "?>";
    const std::string_view keyword = "encoding";
    const char* close = std::search(begin, end, closing.begin(), closing.end());
    const char* key = std::search(begin, close, keyword.begin(), keyword.end());
    if (key == close) return {};
    const char* p = key + keyword.size();
    while (p < close && IsBlank(*p)) ++p;
    if (p == close || *p != '=') return {};
    ++p;
    while (p < close && IsBlank(*p)) ++p;
    if (p == close || (*p != '"' && *p != '\'')) return {};
    char quote = *p++;
    const char* valueEnd = std::find(p, close, quote);
    if (valueEnd == close) return {};
    return std::string(p, valueEnd);
}

bool EqualNoCase(const std::string& a, const char* b) { return comkit::EqualIgnoringAsciiCase(a, b); }

// The whole document passes through here: sixteen bytes at a time with
// SSE2, which every x86-64 processor has.
bool IsAsciiOnly(const char* data, size_t size)
{
    size_t i = 0;
#if defined(__SSE2__)
    __m128i any = _mm_setzero_si128();
    for (; size - i >= 16; i += 16)
        any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)));
    if (_mm_movemask_epi8(any) != 0) return false;
#endif
    unsigned char rest = 0;
    for (; i < size; ++i) rest |= static_cast<unsigned char>(data[i]);
    return rest < 0x80;
}

// Encodings that read ASCII bytes as ASCII: for text without a byte above
// 0x7F, expat's native UTF-8 reads the same characters, faster.
bool IsAsciiCompatible(const std::string& name)
{
    return EqualNoCase(name, "UTF-8") || EqualNoCase(name, "US-ASCII") || EqualNoCase(name, "ISO-8859-1") ||
           AnsiCodePage::Process().IsNamedBy(name.c_str()) || AnsiCodePage::Windows1252().IsNamedBy(name.c_str());
}

// The encoding to hand expat, which then overrides the declaration; null
// lets expat follow the declaration.
const char* ChooseEncoding(const char* data, size_t size)
{
    if (StartsWith(data, size, "\xEF\xBB\xBF")) return "UTF-8";
    if (StartsWith(data, size, "\xFE\xFF") || StartsWith(data, size, "\xFF\xFE")) return "UTF-16";
    if (size >= 2 && (data[0] == 0 || data[1] == 0)) return nullptr;  // UTF-16 without a mark: expat detects it
    std::string declared = DeclaredEncoding(data, size);
    // XML's default is UTF-8; but the documents the helper object saved
    // before name no encoding and hold single-byte ANSI text, which is never
    // UTF-8 once it has a byte above 0x7F.
    if (declared.empty()) {
        return IsWellFormedUtf8(data, size) ? "UTF-8" : AnsiCodePage::Undeclared().EncodingName().c_str();
    }
    // Declared UTF-8, as every text that LoadXml hands over is, reads as
    // UTF-8 whatever the bytes: no look at them is needed.
    if (EqualNoCase(declared, "UTF-8")) return "UTF-8";
    if (IsAsciiCompatible(declared) && IsAsciiOnly(data, size)) return "UTF-8";
    return nullptr;
}

class TreeBuilder {
public:
    explicit TreeBuilder(XML_Parser parser) : m_parser(parser) {}
    ~TreeBuilder()
    {
        for (size_t i = 0; i < m_pendingCount; ++i) m_pending[i]->Release();
        Node::CountArenaNodes(m_arena);
    }
    TreeBuilder(const TreeBuilder&) = delete;
    TreeBuilder& operator=(const TreeBuilder&) = delete;

    void Install()
    {
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &TreeBuilder::OnStart, &TreeBuilder::OnEnd);
        XML_SetCharacterDataHandler(m_parser, &TreeBuilder::OnText);
        XML_SetCdataSectionHandler(m_parser, &TreeBuilder::OnCdata, nullptr);
        XML_SetCommentHandler(m_parser, &TreeBuilder::OnComment);
        XML_SetProcessingInstructionHandler(m_parser, &TreeBuilder::OnInstruction);
        XML_SetXmlDeclHandler(m_parser, &TreeBuilder::OnDeclaration);
        XML_SetStartDoctypeDeclHandler(m_parser, &TreeBuilder::OnDoctype);
        XML_SetEntityDeclHandler(m_parser, &TreeBuilder::OnEntity);
        XML_SetUnknownEncodingHandler(m_parser, &TreeBuilder::OnUnknownEncoding, this);
        XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
    }

    ParseFailure& Failure() { return m_failure; }
    ComPtr<Node>& Root() { return m_root; }
    XmlString& Version() { return m_version; }
    const std::string& RefusedEncoding() const { return m_refusedEncoding; }

private:
    static TreeBuilder& Of(void* data) { return *static_cast<TreeBuilder*>(data); }

    // Runs a handler body; expat is C, so nothing may unwind through it.
    // What the body throws is exhausted memory: the parse stops with it.
    template <class Body>
    void Guard(Body&& body) noexcept
    {
        if (FAILED(m_failure.status)) return;
        comkit::Boundary([this] { Fail(E_OUTOFMEMORY, "out of memory"); }, body);
    }

    void Fail(HRESULT status, const char* reason) noexcept
    {
        if (FAILED(m_failure.status)) return;
        m_failure.status = status;
        m_failure.line = static_cast<ULONG>(XML_GetCurrentLineNumber(m_parser));
        m_failure.column = static_cast<ULONG>(XML_GetCurrentColumnNumber(m_parser)) + 1;
        // Without memory for the reason, the status and the place still tell.
        comkit::Boundary([] {}, [&] { m_failure.reason = reason; });
        XML_StopParser(m_parser, XML_FALSE);
    }

    // The UTF-8 text as UTF-16, in a buffer reused for every string.
    XmlStringView Convert(const char* utf8, size_t size)
    {
        if (m_scratch.size() < size) m_scratch.resize(std::max(size, 2 * m_scratch.size()));
        return XmlStringView(m_scratch.data(), DecodeUtf8(utf8, size, &m_scratch[0]));
    }
    XmlStringView Convert(const char* utf8) { return Convert(utf8, std::strlen(utf8)); }

    // A name or value that expat ends with a NUL. Most are short ASCII,
    // which is copied as it is measured; ascii tells whether it was, so
    // that such a name needs no look at the code page. Such a text is laid
    // out for CompactString::AssignShort as well: zeros follow it in the
    // scratch up to the inline form's length.
    XmlStringView ConvertTerminated(const char* utf8, bool& ascii)
    {
        static constexpr size_t kShort = 64;
        if (m_scratch.size() < kShort) m_scratch.resize(kShort);
        std::memset(&m_scratch[0], 0, CompactString::kInlineCapacity * sizeof(OLECHAR));
        OLECHAR* out = &m_scratch[0];
        for (size_t i = 0; i < kShort; ++i) {
            const auto byte = static_cast<unsigned char>(utf8[i]);
            // One test for the NUL and every byte beyond ASCII.
            if (static_cast<unsigned char>(byte - 1) >= 0x7F) {
                if (byte != 0) break;
                ascii = true;
                return XmlStringView(out, i);
            }
            out[i] = byte;
        }
        ascii = false;
        return Convert(utf8);
    }

    // A name converted, as long as the ANSI code page holds it; ascii as
    // ConvertTerminated tells it.
    bool StorableName(const char* utf8, const char* what, XmlStringView& name, bool& ascii)
    {
        name = ConvertTerminated(utf8, ascii);
        return ascii || Storable(name, what);
    }

    // Names and markup text go out in the ANSI code page as they stand.
    bool Storable(XmlStringView text, const char* what)
    {
        if (AnsiCodePage::Process().Holds(text.data(), text.size())) return true;
        std::string reason = std::string("the ") + what + " holds a character that " +
                             AnsiCodePage::Process().EncodingName() + " cannot hold";
        Fail(kStatusNotRepresentable, reason.c_str());
        return false;
    }

    // A new node as a child of the open element. Children wait in m_pending,
    // holding one reference each, until their parent ends and takes them
    // all at once.
    [[gnu::always_inline]] Node* NewChild(NodeType type)
    {
        ComPtr<Node> node = ComPtr<Node>::Attach(Node::Create(type, m_arena));
        if (!node) {
            Fail(E_OUTOFMEMORY, "out of memory");
            return nullptr;
        }
        // The stack only grows, a doubling at a time, and is reused from
        // element to element: most pushes store and count.
        if (m_pendingCount == m_pending.size()) m_pending.resize(std::max<size_t>(64, 2 * m_pending.size()));
        m_pending[m_pendingCount++] = node.Get();
        return node.Detach();
    }

    bool OpenElementHasChildren() const { return m_pendingCount > m_open.back().firstChild; }

    // Turns the text read since the last markup into a text node. Blank text
    // between markup is layout; blank text that is an element's whole
    // content, and text from CDATA, is data. The text waits as expat's UTF-8
    // and is decoded only when it is kept: most of it is layout. Blanks are
    // ASCII, and no byte of a longer UTF-8 sequence is, so the bytes told
    // whether the text is blank as they came (AppendText).
    void FlushText(bool atElementEnd)
    {
        const size_t length = std::exchange(m_textLength, 0);
        const bool fromCdata = std::exchange(m_textFromCdata, false);
        const bool blank = std::exchange(m_textBlank, true);
        if (length == 0) return;
        if (blank && !fromCdata && !(atElementEnd && !OpenElementHasChildren())) return;
        Node* node = NewChild(NodeType::Text);
        if (!node) return;
        bool padded = false;
        const XmlStringView text = ConvertText(length, padded);
        node->SetValue(text, padded, m_arena);
    }

    // The waiting text as UTF-16. Most kept text is a short ASCII value,
    // which takes one load and two stores; the room behind the text
    // (kShortText) makes the load safe whatever its length. Such a text is
    // followed by zeros in the scratch, which padded tells (see
    // ConvertTerminated).
    XmlStringView ConvertText(size_t length, bool& padded)
    {
        padded = false;
#if defined(__SSE2__)
        if (length <= kShortText) {
            const __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_text.data()));
            const __m128i positions = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
            const __m128i inside = _mm_cmplt_epi8(positions, _mm_set1_epi8(static_cast<char>(length)));
            const __m128i bytes = _mm_and_si128(loaded, inside);
            if (_mm_movemask_epi8(bytes) == 0) {
                padded = true;
                if (m_scratch.size() < kShortText) m_scratch.resize(kShortText);
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i*>(&m_scratch[0]), _mm_unpacklo_epi8(bytes, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(&m_scratch[8]), _mm_unpackhi_epi8(bytes, zero));
                return XmlStringView(m_scratch.data(), length);
            }
        }
#endif
        return Convert(m_text.data(), length);
    }

    static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        TreeBuilder& self = Of(data);
        self.Guard([&] { self.StartElement(name, attributes); });
    }

    void StartElement(const XML_Char* name, const XML_Char** attributes)
    {
        Node* node;
        if (m_open.empty()) {
            node = Node::Create(NodeType::Element, m_arena);
            if (!node) return Fail(E_OUTOFMEMORY, "out of memory");
            m_root = ComPtr<Node>::Attach(node);
        } else {
            FlushText(false);
            if (FAILED(m_failure.status)) return;
            node = NewChild(NodeType::Element);
            if (!node) return;
        }
        XmlStringView tag;
        bool ascii = false;
        if (!StorableName(name, "element name", tag, ascii)) return;
        node->SetValue(tag, ascii, m_arena);
        size_t count = 0;
        while (attributes[2 * count]) ++count;
        if (count) {
            AttributeList& list = node->MutableAttributes();
            list.reserve(count, m_arena);
            for (size_t i = 0; i < count; ++i) {
                XmlStringView attributeName;
                if (!StorableName(attributes[2 * i], "attribute name", attributeName, ascii)) return;
                CompactString key;
                key.Assign(attributeName, ascii, m_arena);
                CompactString value;
                const XmlStringView text = ConvertTerminated(attributes[2 * i + 1], ascii);
                value.Assign(text, ascii, m_arena);
                list.push_back(Attribute{std::move(key), std::move(value)});
            }
        }
        m_open.push_back(OpenElement{node, m_pendingCount});
    }

    static void XMLCALL OnEnd(void* data, const XML_Char*)
    {
        TreeBuilder& self = Of(data);
        self.Guard([&] {
            self.FlushText(true);
            if (FAILED(self.m_failure.status)) return;
            const OpenElement& open = self.m_open.back();
            const size_t start = open.firstChild;
            open.node->AdoptParsedChildren(self.m_pending.data() + start, self.m_pendingCount - start, self.m_arena);
            self.m_pendingCount = start;
            self.m_open.pop_back();
        });
    }

    static void XMLCALL OnText(void* data, const XML_Char* text, int length)
    {
        TreeBuilder& self = Of(data);
        self.Guard([&] { self.AppendText(text, static_cast<size_t>(length)); });
    }

    // expat reports layout a line break and an indent at a time: while the
    // text is blank its bytes are copied as they are looked at, so that
    // FlushText need not look at them again.
    void AppendText(const char* text, size_t length)
    {
        if (m_open.empty()) return;
        const size_t needed = m_textLength + length;
        if (m_text.size() < needed + kShortText) m_text.resize(std::max(needed + kShortText, 2 * m_text.size()));
        char* out = &m_text[m_textLength];
        m_textLength = needed;
        size_t copied = 0;
        if (m_textBlank) {
            while (copied < length && IsBlank(text[copied])) {
                out[copied] = text[copied];
                ++copied;
            }
            if (copied == length) return;
            m_textBlank = false;
        }
        std::memcpy(out + copied, text + copied, length - copied);
    }

    static void XMLCALL OnCdata(void* data)
    {
        TreeBuilder& self = Of(data);
        self.m_textFromCdata = true;
    }

    // A comment or processing instruction: kept inside the root only.
    void AddMarkup(NodeType type, const XML_Char* name, const XML_Char* text)
    {
        if (m_open.empty()) return;
        FlushText(false);
        if (FAILED(m_failure.status)) return;
        Node* node = NewChild(type);
        if (!node) return;
        const char* what = type == NodeType::Comment ? "comment" : "processing instruction";
        if (name) {
            XmlStringView target = Convert(name);
            if (!Storable(target, what)) return;
            node->SetName(target, m_arena);
        }
        XmlStringView value = Convert(text);
        if (!Storable(value, what)) return;
        node->SetText(value, m_arena);
    }

    static void XMLCALL OnComment(void* data, const XML_Char* text)
    {
        TreeBuilder& self = Of(data);
        self.Guard([&] { self.AddMarkup(NodeType::Comment, nullptr, text); });
    }

    static void XMLCALL OnInstruction(void* data, const XML_Char* target, const XML_Char* text)
    {
        TreeBuilder& self = Of(data);
        self.Guard([&] { self.AddMarkup(NodeType::ProcessingInstruction, target, text); });
    }

    static void XMLCALL OnDeclaration(void* data, const XML_Char* version, const XML_Char*, int)
    {
        TreeBuilder& self = Of(data);
        self.Guard([&] {
            if (!version) return;
            self.m_version.clear();
            AppendUtf8(self.m_version, version, std::strlen(version));
        });
    }

    static void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        Of(data).Fail(kStatusDoctypeRefused, "a document type declaration is not allowed");
    }

    static void XMLCALL OnEntity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                 const XML_Char*, const XML_Char*, const XML_Char*)
    {
        Of(data).Fail(kStatusDoctypeRefused, "an entity declaration is not allowed");
    }

    static int XMLCALL OnUnknownEncoding(void* data, const XML_Char* name, XML_Encoding* info)
    {
        return comkit::Boundary(comkit::AnswerAlways<int>{XML_STATUS_ERROR},
                                [&] { return Of(data).DescribeEncoding(name, info); });
    }

    // The byte map of the ANSI code page, or of Windows-1252, for expat;
    // any other name is refused and remembered for the report.
    int DescribeEncoding(const XML_Char* name, XML_Encoding* info)
    {
        const AnsiCodePage* codePage = nullptr;
        if (AnsiCodePage::Process().IsNamedBy(name)) {
            codePage = &AnsiCodePage::Process();
        } else if (AnsiCodePage::Windows1252().IsNamedBy(name)) {
            codePage = &AnsiCodePage::Windows1252();
        }
        if (!codePage) {
            m_refusedEncoding = name;
            return XML_STATUS_ERROR;
        }
        for (int byte = 0; byte < 256; ++byte) {
            OLECHAR ch = codePage->ToChar(static_cast<unsigned char>(byte));
            info->map[byte] = ch == 0xFFFD ? -1 : static_cast<int>(ch);
        }
        info->data = nullptr;
        info->convert = nullptr;
        info->release = nullptr;
        return XML_STATUS_OK;
    }

    XML_Parser m_parser;
    NodeArena m_arena = Node::MakeArena();
    ParseFailure m_failure;
    ComPtr<Node> m_root;
    XmlString m_version = STANDIN_XML_WIDE("1.0");
    // An element open at this point, and where its children begin in
    // m_pending.
    struct OpenElement {
        Node* node;
        size_t firstChild;
    };
    std::vector<OpenElement> m_open;  // root first
    std::vector<Node*> m_pending;     // children not yet handed to their parent, one reference each,
    size_t m_pendingCount = 0;        // in this many first slots
    std::string m_text;               // holds the UTF-8 text read since the last markup,
    size_t m_textLength = 0;          // which is this many bytes long
    bool m_textFromCdata = false;
    bool m_textBlank = true;  // whether those bytes are all blanks
    XmlString m_scratch;
    std::string m_refusedEncoding;
};

HRESULT StatusOfExpatError(XML_Error code)
{
    switch (code) {
    case XML_ERROR_NO_MEMORY: return E_OUTOFMEMORY;
    case XML_ERROR_NO_ELEMENTS: return kStatusNoRoot;
    case XML_ERROR_UNKNOWN_ENCODING:
    case XML_ERROR_INCORRECT_ENCODING: return kStatusUnknownEncoding;
    case XML_ERROR_AMPLIFICATION_LIMIT_BREACH: return kStatusAmplificationLimit;
    default: return kStatusMalformed;
    }
}

struct ExpatParserTraits : comkit::NullIsInvalid<XML_Parser> {
    static void Close(Type parser) noexcept { XML_ParserFree(parser); }
};
using ExpatParser = comkit::Handle<ExpatParserTraits>;

}  // namespace

HRESULT ParseDocument(const char* data, size_t size, ParsedTree& tree, ParseFailure& failure)
{
    tree.root.Reset();
    failure = ParseFailure();
    ExpatParser parser(XML_ParserCreate(ChooseEncoding(data, size)));
    if (!parser.Get()) {
        failure.status = E_OUTOFMEMORY;
        failure.reason = "out of memory";
        return failure.status;
    }
    TreeBuilder builder(parser.Get());
    builder.Install();

    bool ok = true;
    size_t offset = 0;
    do {
        size_t chunk = std::min(size - offset, kParseChunk);
        bool last = offset + chunk == size;
        ok = XML_Parse(parser.Get(), data + offset, static_cast<int>(chunk), last ? XML_TRUE : XML_FALSE) ==
             XML_STATUS_OK;
        offset += chunk;
    } while (ok && offset < size);

    if (!ok || FAILED(builder.Failure().status)) {
        failure = builder.Failure();
        if (SUCCEEDED(failure.status)) {
            XML_Error code = XML_GetErrorCode(parser.Get());
            failure.status = StatusOfExpatError(code);
            failure.line = static_cast<ULONG>(XML_GetCurrentLineNumber(parser.Get()));
            failure.column = static_cast<ULONG>(XML_GetCurrentColumnNumber(parser.Get())) + 1;
            const XML_LChar* text = XML_ErrorString(code);
            failure.reason = text ? text : "the text is not well-formed XML";
            if (code == XML_ERROR_UNKNOWN_ENCODING && !builder.RefusedEncoding().empty()) {
                failure.reason += " \"" + builder.RefusedEncoding() + "\"";
            }
        }
        return failure.status;
    }
    tree.root = std::move(builder.Root());
    tree.version = std::move(builder.Version());
    return S_OK;
}

}  // namespace standin::xml
