/*
 * Carries one XML tree behind COM interfaces: it fills the tree from a file URL or a stream,
 * writes it back, and answers lookups of children by tag name. Both ways of loading read all their
 * bytes first and meet in LoadBytes, which parses them and replaces the root, the version and the
 * clean mark together. Saving and measuring share Serialize and differ only in the sink that takes
 * the text. Fail records why a load went wrong, for GetErrorInfo to report later. Whether the
 * document is dirty is decided by comparing a stored tree generation with the current one.
 */
#include "xml/document.h"

#include <utility>

#include "xml/ansi_code_page.h"
#include "xml/child_index.h"
#include "xml/file_url.h"
#include "xml/stream_io.h"
#include "xml/tree_image.h"
#include "xml/tree_parser.h"
#include "xml/tree_writer.h"
#include "xml/utf_conversion.h"
#include "xml/xml_statuses.h"

namespace standin::xml {
namespace {

// The platform's READYSTATE_COMPLETE: a load is finished when it returns.
constexpr LONG kReadyStateComplete = 4;

XmlString Widen(const std::string& utf8)
{
    XmlString text;
    AppendUtf8(text, utf8.data(), utf8.size());
    return text;
}

// The node type that createElement's first argument asks for.
HRESULT RequestedType(const VARIANT& type, LONG& value)
{
    // The number may come by value or by reference; a reference with a null pointer is refused. On
    // failure value keeps what it held.
    switch (type.vt) {
    case VT_I4: value = type.lVal; return S_OK;
    case VT_I2: value = type.iVal; return S_OK;
    case VT_I4 | VT_BYREF: return type.plVal ? (value = *type.plVal, S_OK) : E_INVALIDARG;
    case VT_I2 | VT_BYREF: return type.piVal ? (value = *type.piVal, S_OK) : E_INVALIDARG;
    // A variant that refers to another is followed to the number: VT_VARIANT | VT_BYREF onto a
    // VT_I2 holding 1 gives 1.
    case VT_VARIANT | VT_BYREF: return type.pvarVal ? RequestedType(*type.pvarVal, value) : E_INVALIDARG;
    default: return E_INVALIDARG;
    }
}

// Saved text straight into a stream, a piece at a time.
class StreamSink final : public TextSink {
public:
    explicit StreamSink(IStream* stream) : m_stream(stream) {}
    HRESULT Write(const char* bytes, size_t count) override { return WriteAll(m_stream, bytes, count); }

private:
    // Borrowed without a reference: the sink lives only within one Save call, whose caller holds
    // the stream.
    IStream* m_stream;
};

// Only the size of the saved text.
class CountingSink final : public TextSink {
public:
    HRESULT Write(const char*, size_t count) override
    {
        m_count += count;
        return S_OK;
    }
    ULONGLONG Count() const { return m_count; }

private:
    ULONGLONG m_count = 0;
};

}  // namespace

Document* Document::Create() noexcept
{
    if (StandinShouldFail(STANDIN_FAULT_ALLOCATION)) return nullptr;
    return new (std::nothrow) Document();
}

// Goes through ReplaceRoot because a client may still hold the root node, which must not stay
// marked as a document's root once the document is gone.
Document::~Document() { ReplaceRoot(nullptr); }

// The old root loses its mark before the new one gets it, so passing the current root again leaves
// it marked. The swap comes before the release, so m_root already names the new tree when the old
// one is let go.
void Document::ReplaceRoot(ComPtr<Node> root) noexcept
{
    if (m_root) m_root->SetDocumentRoot(false);
    if (root) root->SetDocumentRoot(true);
    std::swap(m_root, root);
    // root now holds the old tree and lets it go here.
}

// Returns the status it was given, so that a caller can record and leave in one statement.
// Widening the reason allocates and may throw.
HRESULT Document::Fail(HRESULT status, ULONG line, ULONG column, const std::string& reason)
{
    m_lastError.present = true;
    m_lastError.line = line;
    m_lastError.column = column;
    m_lastError.reason = Widen(reason);
    return status;
}

HRESULT Document::LoadBytes(const char* bytes, size_t size)
{
    // The previous tree goes before the parse, so that a reload never
    // holds two trees, and its pages serve the new one; a failed parse
    // builds it back from its image. A tree that a client holds part of,
    // or one without memory for its image, stays through the parse.
    TreeImage previous;
    // False when there was no tree or it could not be taken down; the failure path then has
    // nothing to restore.
    const bool dropped = m_root && previous.TakeDown(m_root);

    ParsedTree tree;
    ParseFailure failure;
    HRESULT status = ParseDocument(bytes, size, tree, failure);
    if (FAILED(status)) {
        if (dropped) {
            ReplaceRoot(previous.Restore());
            // Memory ran out even for the pages the tree gave back.
            if (!m_root) status = E_OUTOFMEMORY;
        }
        return Fail(status, failure.line, failure.column, failure.reason);
    }
    // Reached only after a successful parse, so a failed one leaves the version and the clean mark
    // as they were.
    ReplaceRoot(std::move(tree.root));
    m_version = std::move(tree.version);
    m_lastError = LoadError();
    // Read after the new root is in place, so that changes to the generation made by the load
    // itself do not make the document dirty.
    m_cleanGeneration = Node::TreeGeneration();
    return S_OK;
}

HRESULT Document::Serialize(TextSink& sink) const
{
    if (!m_root) return kStatusNoRoot;
    WriteDocument(*m_root, sink);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Document::get_root(IXMLElement** p)
{
    if (!p) return E_POINTER;
    m_root.CopyTo(p);
    return m_root ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE Document::get_fileSize(BSTR* p)
{
    // A client that ignores the status still finds null rather than an unset pointer.
    if (p) *p = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE Document::get_fileModifiedDate(BSTR* p)
{
    if (p) *p = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE Document::get_fileUpdatedDate(BSTR* p)
{
    if (p) *p = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE Document::get_URL(BSTR* p)
{
    if (!p) return E_POINTER;
    *p = nullptr;
    // There is a URL only after put_URL succeeded; Load and InitNew take it away again.
    if (!m_hasUrl) return S_FALSE;
    return CopyToBstr(m_url, p);
}

HRESULT STDMETHODCALLTYPE Document::put_URL(BSTR p)
{
    return CallNoThrow([&] {
        XmlString url(ViewOf(p));
        XmlString path;
        HRESULT status = PathOfFileUrl(url, path);
        if (FAILED(status)) {
            std::string shown;
            AppendUtf16AsUtf8(shown, url.data(), url.size());
            return Fail(status, 0, 0, "only file:// URLs can be read, not \"" + shown + "\"");
        }
        LargeBlock bytes;
        size_t size = 0;
        std::string reason;
        status = ReadWholeFile(path, bytes, size, reason);
        // An unreadable file ends here, before LoadBytes touches the present tree.
        if (FAILED(status)) return Fail(status, 0, 0, reason);
        // An empty file reaches the parser as a valid pointer with size 0. A failed load returns
        // from the lambda here, so m_url keeps its old value.
        RETURN_IF_FAILED(LoadBytes(size ? bytes.Data() : "", size));
        m_url = std::move(url);
        m_hasUrl = true;
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE Document::get_mimeType(BSTR* p)
{
    if (p) *p = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE Document::get_readyState(LONG* pl)
{
    if (!pl) return E_POINTER;
    *pl = kReadyStateComplete;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Document::get_charset(BSTR* p)
{
    if (!p) return E_POINTER;
    *p = nullptr;
    // Widen may throw, hence CallNoThrow; get_version copies a text that is already wide and needs
    // none.
    return CallNoThrow([&] { return CopyToBstr(Widen(AnsiCodePage::Process().EncodingName()), p); });
}

HRESULT STDMETHODCALLTYPE Document::put_charset(BSTR) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE Document::get_version(BSTR* p)
{
    if (!p) return E_POINTER;
    *p = nullptr;
    return CopyToBstr(m_version, p);
}

HRESULT STDMETHODCALLTYPE Document::get_doctype(BSTR* p)
{
    // Documents with a type declaration are refused, so there never is one.
    if (!p) return E_POINTER;
    *p = nullptr;
    return S_FALSE;
}

HRESULT STDMETHODCALLTYPE Document::get_dtdURL(BSTR* p)
{
    if (!p) return E_POINTER;
    *p = nullptr;
    return S_FALSE;
}

HRESULT STDMETHODCALLTYPE Document::createElement(VARIANT vType, VARIANT, IXMLElement** ppElem)
{
    if (!ppElem) return E_POINTER;
    *ppElem = nullptr;
    LONG type = 0;
    RETURN_IF_FAILED(RequestedType(vType, type));
    NodeType nodeType;
    // Known kinds that cannot be created answer E_NOTIMPL; numbers outside the list answer
    // E_INVALIDARG.
    switch (type) {
    case XMLELEMTYPE_ELEMENT: nodeType = NodeType::Element; break;
    case XMLELEMTYPE_TEXT: nodeType = NodeType::Text; break;
    case XMLELEMTYPE_COMMENT:
    case XMLELEMTYPE_DOCUMENT:
    case XMLELEMTYPE_DTD:
    case XMLELEMTYPE_PI:
    case XMLELEMTYPE_OTHER: return E_NOTIMPL;
    default: return E_INVALIDARG;
    }
    // The client receives the reference the node was created with, so there is no AddRef. The node
    // belongs to no tree yet.
    Node* node = Node::Create(nodeType);
    if (!node) return E_OUTOFMEMORY;
    *ppElem = node;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Document::GetClassID(CLSID* pClassID)
{
    if (!pClassID) return E_POINTER;
    *pClassID = CLSID_XMLDocument;
    return S_OK;
}

// S_OK means dirty and S_FALSE clean, as IPersistStream has it.
HRESULT STDMETHODCALLTYPE Document::IsDirty() { return m_cleanGeneration == Node::TreeGeneration() ? S_FALSE : S_OK; }

HRESULT STDMETHODCALLTYPE Document::Load(LPSTREAM pStm)
{
    if (!pStm) return E_POINTER;
    return CallNoThrow([&] {
        StreamBytes bytes;
        HRESULT status = bytes.Read(pStm);
        if (FAILED(status)) return Fail(status, 0, 0, "the stream cannot be read");
        RETURN_IF_FAILED(LoadBytes(bytes.Data(), bytes.Size()));
        m_url.clear();
        m_hasUrl = false;
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE Document::Save(LPSTREAM pStm, BOOL fClearDirty)
{
    if (!pStm) return E_POINTER;
    return CallNoThrow([&] {
        // Taken before writing: if it is 7 here and an edit during the save makes it 8, the mark
        // becomes 7 and the document stays dirty.
        uint64_t generation = Node::TreeGeneration();
        StreamSink sink(pStm);
        HRESULT status = Serialize(sink);
        if (SUCCEEDED(status) && fClearDirty) m_cleanGeneration = generation;
        return status;
    });
}

HRESULT STDMETHODCALLTYPE Document::GetSizeMax(ULARGE_INTEGER* pCbSize)
{
    if (!pCbSize) return E_POINTER;
    return CallNoThrow([&] {
        // Runs the whole serialization just to add up the piece sizes, so it costs about as much
        // as a save without the stream.
        CountingSink sink;
        RETURN_IF_FAILED(Serialize(sink));
        pCbSize->QuadPart = sink.Count();
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE Document::InitNew()
{
    return CallNoThrow([&] {
        // Without a root, Save and GetSizeMax answer kStatusNoRoot until a load succeeds.
        ReplaceRoot(nullptr);
        m_version = STANDIN_XML_WIDE("1.0");
        m_url.clear();
        m_hasUrl = false;
        m_lastError = LoadError();
        m_cleanGeneration = Node::TreeGeneration();
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE Document::GetErrorInfo(XML_ERROR* pErrorReturn)
{
    if (!pErrorReturn) return E_POINTER;
    *pErrorReturn = XML_ERROR();
    // The record lasts until a load succeeds or InitNew runs; reading it does not clear it.
    if (!m_lastError.present) return S_FALSE;
    pErrorReturn->_nLine = m_lastError.line;
    pErrorReturn->_ich = m_lastError.column;
    return CopyToBstr(m_lastError.reason, &pErrorReturn->_pszFound);
}

namespace {

// The item element's name: "VALUE" and the number in plain decimal.
constexpr size_t kItemNameUnits = 16;  // "VALUE", a sign and ten digits fit
// The view returned points into units, which must outlive it.
XmlStringView ItemName(LONG number, OLECHAR (&units)[kItemNameUnits]) noexcept
{
    static constexpr char kPrefix[] = "VALUE";
    size_t length = 0;
    for (const char* c = kPrefix; *c; ++c) units[length++] = static_cast<OLECHAR>(*c);
    // Digits from the end, through an unsigned magnitude that holds the
    // most negative number too.
    uint32_t magnitude = number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
    OLECHAR digits[10];
    size_t count = 0;
    // For -42 this stores '2' then '4'; the sign is written next and the digits are copied
    // backwards, giving VALUE-42. Testing at the end lets 0 yield one digit.
    do {
        digits[count++] = static_cast<OLECHAR>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0) units[length++] = '-';
    while (count > 0) units[length++] = digits[--count];
    return XmlStringView(units, length);
}

HRESULT FindChild(IXMLElement* parent, XmlStringView name, IXMLElement** found)
{
    if (!found) return E_POINTER;
    *found = nullptr;
    // LookUpChild requires a plain ASCII name that is not empty, so others are declined before the
    // parent is looked at.
    if (!IsPlainAsciiTag(name)) return kStatusLookupDeclined;
    Node* node = Node::Borrowed(parent);
    if (!node) return E_INVALIDARG;
    return CallNoThrow([&] {
        Node* match = nullptr;
        switch (LookUpChild(*node, name, match)) {
        case LookupAnswer::Found:
            // The match belongs to its parent's list; the client needs a reference of its own.
            match->AddRef();
            *found = match;
            return S_OK;
        // Success with a null result: there are children but none matches, unlike S_FALSE for no
        // children.
        case LookupAnswer::NotFound: return S_OK;
        case LookupAnswer::Childless: return S_FALSE;
        case LookupAnswer::Declined: break;
        }
        return kStatusLookupDeclined;
    });
}

}  // namespace

HRESULT STDMETHODCALLTYPE Document::FindChildElement(IXMLElement* parent, const OLECHAR* name, UINT length,
                                                     IXMLElement** found)
{
    // A null name of length 0 passes here and is then declined by FindChild as empty.
    if (!name && length > 0) return E_INVALIDARG;
    return FindChild(parent, XmlStringView(name, length), found);
}

HRESULT STDMETHODCALLTYPE Document::FindItemElement(IXMLElement* parent, LONG number, IXMLElement** found)
{
    OLECHAR units[kItemNameUnits];
    return FindChild(parent, ItemName(number, units), found);
}

}  // namespace standin::xml
