// The whole document in and out of the object: as XML text, as a file, back
// to the initial text, and as the document component itself.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "object/atomic_file_save.h"
#include "object/load_text.h"
#include "object/property_store.h"
#include "platform/kernel_handles.h"
#include "platform/working_string.h"

namespace qiv {
namespace {

constexpr char kRootName[] = "DOCUMENT";
constexpr char kRootEndTag[] = "</DOCUMENT>";
// What GetXml puts behind the root's end tag in place of whatever followed it.
constexpr char kXmlTrailer[] = "  ";
constexpr char kFileUrlScheme[] = "file://";

// An ASCII text in characters of another width.
template <class Char, size_t N>
constexpr std::array<Char, N - 1> Widened(const char (&text)[N]) noexcept
{
    std::array<Char, N - 1> wide{};
    for (size_t i = 0; i + 1 < N; ++i) wide[i] = static_cast<Char>(text[i]);
    return wide;
}

template <class Char, size_t N>
constexpr std::basic_string_view<Char> ViewOf(const std::array<Char, N>& text) noexcept
{
    return std::basic_string_view<Char>(text.data(), N);
}

constexpr auto kWideRootName = Widened<OLECHAR>(kRootName);
constexpr auto kWideRootEndTag = Widened<OLECHAR>(kRootEndTag);
constexpr auto kWideXmlTrailer = Widened<OLECHAR>(kXmlTrailer);

// Each save gets a fresh stream that owns and frees its block.
HRESULT MakeMemoryStream(ComPtr<IStream>& stream) noexcept
{
    return CreateStreamOnHGlobal(nullptr, TRUE, stream.Put());
}

// Whether the document's root is the element whose end tag GetXml cuts
// after. A document loaded with another root may hold DOCUMENT elements
// below it, and cutting after their end tags would drop the rest of it.
HRESULT RootIsDocument(IXMLDocument* document, bool& isDocument) noexcept
{
    isDocument = false;
    ComPtr<IXMLElement> root;
    HRESULT hr = document->get_root(root.Put());
    if (FAILED(hr) || !root) return hr;
    Bstr tag;
    hr = root->get_tagName(tag.Put());
    RETURN_IF_FAILED(hr);
    isDocument = std::basic_string_view<OLECHAR>(tag.Get(), tag.Length()) == ViewOf(kWideRootName);
    return hr;
}

// How long the text GetXml hands out keeps of the saved text: up to and
// including the root's end tag, which the trailer then follows; npos when
// nothing is cut. With a DOCUMENT root, the last end tag in the text is the
// root's own: a child element named DOCUMENT closes before it, and nothing
// but the root's end follows the root in saved text. With another root
// nothing is cut.
template <class Char, size_t N>
size_t KeptBeforeTrailer(std::basic_string_view<Char> text, bool rootIsDocument,
                         const std::array<Char, N>& rootEndTag) noexcept
{
    if (!rootIsDocument) return std::basic_string_view<Char>::npos;
    const size_t position = text.rfind(ViewOf(rootEndTag));
    return position == std::basic_string_view<Char>::npos ? position : position + N;
}

// The cut of a working string. Throws std::bad_alloc.
std::string CutAfterRootEndTag(const std::string& text, bool rootIsDocument)
{
    const size_t kept = KeptBeforeTrailer(std::string_view(text), rootIsDocument, Widened<char>(kRootEndTag));
    if (kept == std::string::npos) return text;
    return text.substr(0, kept) + kXmlTrailer;
}

// The same cut made on text decoded from ASCII bytes. Such text converts to
// the working string unit for unit and back, so cutting the decoded text
// gives the very string that converting, cutting and converting back would
// give, without the two copies of the whole document. When the root's end
// tag is followed by exactly two characters, as in the text the component
// saves, the result is the decoded text itself with the trailer written
// over them. Throws std::bad_alloc.
Bstr CutAfterRootEndTag(Bstr decoded, bool hasNul, bool rootIsDocument)
{
    using TextView = std::basic_string_view<OLECHAR>;
    const TextView whole(decoded.Get(), decoded.Length());
    // The working string ends at the first NUL.
    const TextView text = hasNul ? whole.substr(0, whole.find(OLECHAR(0))) : whole;
    const size_t kept = KeptBeforeTrailer(text, rootIsDocument, kWideRootEndTag);
    if (kept == TextView::npos) {
        if (text.size() == whole.size()) return decoded;
        return ToBstr(ToWorkingString(decoded.Get()));
    }
    const size_t trailerLength = kWideXmlTrailer.size();
    if (kept + trailerLength == whole.size()) {
        std::copy(kWideXmlTrailer.begin(), kWideXmlTrailer.end(), decoded.Get() + kept);
        return decoded;
    }
    Bstr result = Bstr::Attach(SysAllocStringLen(nullptr, static_cast<UINT>(kept + trailerLength)));
    if (result.IsNull()) throw std::bad_alloc();
    text.copy(result.Get(), kept);
    std::copy(kWideXmlTrailer.begin(), kWideXmlTrailer.end(), result.Get() + kept);
    return result;
}

}  // namespace

HRESULT PropertyStore::LoadXml(BSTR xml)
{
    ComPtr<IPersistStreamInit> persist;
    RETURN_IF_FAILED(QueryTo(m_document, persist));
    ComPtr<IStream> stream;
    RETURN_IF_FAILED(MakeLoadStream(xml, stream));
    return persist->Load(stream.Get());
}

HRESULT PropertyStore::GetXml(BSTR* xml)
{
    RETURN_HR_IF_NULL(E_POINTER, xml);
    ComPtr<IPersistStreamInit> persist;
    RETURN_IF_FAILED(QueryTo(m_document, persist));
    ComPtr<IStream> stream;
    RETURN_IF_FAILED(MakeMemoryStream(stream));
    RETURN_IF_FAILED(persist->Save(stream.Get(), TRUE));

    // The stream owns the block.
    HGLOBAL block = nullptr;
    RETURN_IF_FAILED(GetHGlobalFromStream(stream.Get(), &block));
    // The text is what the stream holds, which ends where the save left its
    // position; the block behind it may be larger.
    ULARGE_INTEGER end{};
    RETURN_IF_FAILED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &end));
    const SIZE_T size = std::min<ULONGLONG>(end.QuadPart, GlobalSize(block));

    Bstr decoded;
    NarrowBytes kind = NarrowBytes::Other;
    if (size == 0) {
        RETURN_IF_FAILED(WidenNarrowText(nullptr, 0, decoded, kind));
    } else {
        const LockedGlobalBytes bytes(block);
        RETURN_IF_FAILED(WidenNarrowText(bytes.Bytes(), size, decoded, kind));
    }

    bool rootIsDocument = false;
    RETURN_IF_FAILED(RootIsDocument(m_document, rootIsDocument));

    if (kind != NarrowBytes::Other) {
        *xml = CutAfterRootEndTag(std::move(decoded), kind == NarrowBytes::AsciiWithNul, rootIsDocument).Detach();
        return S_OK;
    }
    *xml = ToBstr(CutAfterRootEndTag(ToWorkingString(decoded.Get()), rootIsDocument)).Detach();
    return S_OK;
}

HRESULT PropertyStore::Reset()
{
    // Through the method table, as Initialize loads the same text.
    const Bstr templateText = ToBstr(m_templateXml);
    return m_object.LoadXml(templateText.Get());
}

// A file name is the working string that names exactly the file the caller
// named: a name the code page cannot hold would become another name (two
// names collapsing into one "doc?.xml"), so the call is refused instead.
// The load and the save then name the same file, as the platform's file
// functions read the same working string.
HRESULT PropertyStore::LoadFromFile(BSTR fileName)
{
    RETURN_HR_IF_NULL(E_FAIL, m_document);
    std::string name;
    RETURN_HR_IF(E_INVALIDARG, !ToWorkingStringExactly(fileName, name));
    // The name follows the scheme as it stands: nothing is escaped and
    // back-slashes stay, as the component's URL loading expects.
    const Bstr url = ToBstr(kFileUrlScheme + name);
    return m_document->put_URL(url.Get());
}

// Callers learn only that the file was not written (GetXml answers its own
// failures); the previous file under the name is then untouched.
HRESULT PropertyStore::SaveToFile(BSTR fileName)
{
    std::string name;
    RETURN_HR_IF(E_INVALIDARG, !ToWorkingStringExactly(fileName, name));
    Bstr text;
    // Through the method table, as a client would read the text.
    RETURN_IF_FAILED(m_object.GetXml(text.Put()));
    const std::string contents = ToWorkingString(text.Get());
    text.Reset();
    return ReplaceFileContents(name, contents) ? S_OK : E_UNEXPECTED;
}

HRESULT PropertyStore::GetDocument(IUnknown** document)
{
    RETURN_HR_IF_NULL(E_POINTER, document);
    *document = nullptr;
    RETURN_HR_IF_NULL(E_FAIL, m_document);
    return m_document->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(document));
}

}  // namespace qiv
