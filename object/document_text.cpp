// The whole document in and out of the object: as XML text, as a file, back
// to the initial text, and as the document component itself.
#include <algorithm>
#include <climits>
#include <string>
#include <string_view>

#include "object/atomic_file_save.h"
#include "object/load_text.h"
#include "object/qiv_xml.h"
#include "platform/error_boundary.h"
#include "platform/working_string.h"

namespace {

constexpr char kRootEndTag[] = "</DOCUMENT>";
constexpr size_t kRootEndTagLength = sizeof(kRootEndTag) - 1;
// What GetXml puts behind the root's end tag in place of whatever followed it.
constexpr char kXmlTrailer[] = "  ";
constexpr char kFileUrlScheme[] = "file://";

// Each load and save gets a fresh stream that owns and frees its block.
HRESULT MakeMemoryStream(qiv::ComPtr<IStream>& stream) noexcept
{
    return CreateStreamOnHGlobal(nullptr, TRUE, stream.Put());
}

constexpr OLECHAR kRootName[] = {'D', 'O', 'C', 'U', 'M', 'E', 'N', 'T', 0};
constexpr OLECHAR kWideRootEndTag[] = {'<', '/', 'D', 'O', 'C', 'U', 'M', 'E', 'N', 'T', '>', 0};
using TextView = std::basic_string_view<OLECHAR>;
constexpr UINT kRootNameLength = sizeof(kRootName) / sizeof(kRootName[0]) - 1;

// Whether the document's root is the element whose end tag GetXml cuts
// after. A document loaded with another root may hold DOCUMENT elements
// below it, and cutting after their end tags would drop the rest of it.
HRESULT RootIsDocument(IXMLDocument* document, bool& isDocument) noexcept
{
    isDocument = false;
    qiv::ComPtr<IXMLElement> root;
    HRESULT hr = document->get_root(root.Put());
    if (FAILED(hr) || !root) return hr;
    qiv::Bstr tag;
    hr = root->get_tagName(tag.Put());
    if (FAILED(hr)) return hr;
    isDocument = tag.Length() == kRootNameLength &&
                 std::char_traits<OLECHAR>::compare(tag.Get(), kRootName, kRootNameLength) == 0;
    return hr;
}

// The text up to and including the root's end tag, then the trailer. With
// a DOCUMENT root, the last end tag in the text is the root's own: a child
// element named DOCUMENT closes before it, and nothing but the root's end
// follows the root in saved text. With another root nothing is cut.
std::string CutAfterRootEndTag(const std::string& text, bool rootIsDocument)
{
    if (!rootIsDocument) return text;
    size_t position = text.rfind(kRootEndTag);
    if (position == std::string::npos) return text;
    return text.substr(0, position + kRootEndTagLength) + kXmlTrailer;
}

// Decodes a global memory block of narrow text into a new BSTR: E_OUTOFMEMORY
// when the buffer cannot be had, E_FAIL when the decoding produces nothing.
// kind tells whether the block held only ASCII bytes, NULs among them.
HRESULT DecodeBlock(HGLOBAL block, SIZE_T size, qiv::Bstr& decoded, qiv::NarrowBytes& kind) noexcept
{
    kind = qiv::NarrowBytes::Other;
    if (size > static_cast<SIZE_T>(INT_MAX - 1)) return E_OUTOFMEMORY;
    int byteCount = static_cast<int>(size);
    qiv::Bstr buffer = qiv::Bstr::Attach(SysAllocStringLen(nullptr, static_cast<UINT>(byteCount)));
    if (buffer.IsNull()) return E_OUTOFMEMORY;

    int produced = 0;
    if (byteCount > 0) {
        if (const char* bytes = static_cast<const char*>(GlobalLock(block))) {
            kind = qiv::WidenIfAscii(bytes, static_cast<size_t>(byteCount), buffer.Get());
            produced = kind != qiv::NarrowBytes::Other
                           ? byteCount
                           : MultiByteToWideChar(CP_ACP, 0, bytes, byteCount, buffer.Get(), byteCount + 1);
            GlobalUnlock(block);
        }
    }
    if (produced <= 0) return E_FAIL;
    // Only what the decoding produced is text; the rest of the buffer is not.
    buffer.Get()[produced] = 0;
    decoded = std::move(buffer);
    return S_OK;
}

// The cut of CutAfterRootEndTag made on text decoded from ASCII bytes. Such
// text converts to the working string unit for unit and back, so cutting the
// decoded text gives the very string that converting, cutting and converting
// back would give, without the two copies of the whole document. When the
// root's end tag is followed by exactly two characters, as in the text the
// component saves, the result is the decoded text itself with the trailer
// written over them. Throws std::bad_alloc.
qiv::Bstr CutAsciiText(qiv::Bstr decoded, bool hasNul, bool rootIsDocument)
{
    const TextView whole(decoded.Get(), decoded.Length());
    // The working string ends at the first NUL.
    const TextView text = hasNul ? whole.substr(0, whole.find(OLECHAR(0))) : whole;
    const size_t position = rootIsDocument ? text.rfind(kWideRootEndTag) : TextView::npos;
    if (position == TextView::npos) {
        if (text.size() == whole.size()) return decoded;
        return qiv::ToBstr(qiv::ToWorkingString(decoded.Get()));
    }
    const size_t kept = position + kRootEndTagLength;
    const size_t trailerLength = sizeof(kXmlTrailer) - 1;
    if (kept + trailerLength == whole.size()) {
        for (size_t i = 0; i < trailerLength; ++i) decoded.Get()[kept + i] = static_cast<OLECHAR>(kXmlTrailer[i]);
        return decoded;
    }
    qiv::Bstr result = qiv::Bstr::Attach(SysAllocStringLen(nullptr, static_cast<UINT>(kept + trailerLength)));
    if (result.IsNull()) throw std::bad_alloc();
    text.copy(result.Get(), kept);
    for (size_t i = 0; i < trailerLength; ++i) result.Get()[kept + i] = static_cast<OLECHAR>(kXmlTrailer[i]);
    return result;
}

}  // namespace

HRESULT STDMETHODCALLTYPE CQivXml::LoadXml(BSTR xml)
{
    return qiv::CallNoThrow([&]() -> HRESULT {
        qiv::ComPtr<IPersistStreamInit> persist;
        HRESULT hr = m_document.As(persist);
        if (FAILED(hr)) return hr;

        qiv::ComPtr<IStream> stream;
        hr = qiv::MakeLoadStream(xml, stream);
        if (FAILED(hr)) return hr;
        return persist->Load(stream.Get());
    });
}

// Only the shaping of the text can raise; exhausted memory there is this
// method's unexpected failure, not the caller's allocation problem.
HRESULT STDMETHODCALLTYPE CQivXml::GetXml(BSTR* xml)
{
    return qiv::CallNoThrowAnswering(E_UNEXPECTED, [&]() -> HRESULT {
        if (!xml) return E_POINTER;

        qiv::ComPtr<IPersistStreamInit> persist;
        HRESULT hr = m_document.As(persist);
        if (FAILED(hr)) return hr;

        qiv::ComPtr<IStream> stream;
        hr = MakeMemoryStream(stream);
        if (FAILED(hr)) return hr;

        hr = persist->Save(stream.Get(), TRUE);
        if (FAILED(hr)) return hr;

        HGLOBAL block = nullptr;
        hr = GetHGlobalFromStream(stream.Get(), &block);
        if (FAILED(hr)) return hr;
        // The text is what the stream holds, which ends where the save left
        // its position; the block behind it may be larger.
        ULARGE_INTEGER end{};
        hr = stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &end);
        if (FAILED(hr)) return hr;
        const SIZE_T size = std::min<ULONGLONG>(end.QuadPart, GlobalSize(block));

        qiv::Bstr decoded;
        qiv::NarrowBytes kind = qiv::NarrowBytes::Other;
        hr = DecodeBlock(block, size, decoded, kind);
        if (FAILED(hr)) return hr;

        bool rootIsDocument = false;
        hr = RootIsDocument(m_document.Get(), rootIsDocument);
        if (FAILED(hr)) return hr;

        if (kind != qiv::NarrowBytes::Other) {
            *xml = CutAsciiText(std::move(decoded), kind == qiv::NarrowBytes::AsciiWithNul, rootIsDocument).Detach();
            return S_OK;
        }
        std::string result = CutAfterRootEndTag(qiv::ToWorkingString(decoded.Get()), rootIsDocument);
        *xml = qiv::ToBstr(result).Detach();
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE CQivXml::Reset()
{
    return qiv::CallNoThrow([&]() -> HRESULT {
        qiv::Bstr templateText = qiv::ToBstr(m_templateXml);
        IQivXml2* self = this;
        return self->LoadXml(templateText.Get());
    });
}

// A file name is the working string that names exactly the file the caller
// named: a name the code page cannot hold would become another name (two
// names collapsing into one "doc?.xml"), so the call is refused instead.
// The load and the save then name the same file, as the platform's file
// functions read the same working string.
HRESULT STDMETHODCALLTYPE CQivXml::LoadFromFile(BSTR fileName)
{
    return qiv::CallNoThrow([&]() -> HRESULT {
        if (!m_document) return E_FAIL;
        std::string name;
        if (!qiv::ToWorkingStringExactly(fileName, name)) return E_INVALIDARG;
        // The name follows the scheme as it stands: nothing is escaped and
        // back-slashes stay, as the component's URL loading expects.
        qiv::Bstr url = qiv::ToBstr(kFileUrlScheme + name);
        return m_document->put_URL(url.Get());
    });
}

// Callers learn only that the file was not written (GetXml answers its own
// failures); the previous file under the name is then untouched.
HRESULT STDMETHODCALLTYPE CQivXml::SaveToFile(BSTR fileName)
{
    std::string name;
    const HRESULT named = qiv::CallNoThrowAnswering(E_UNEXPECTED, [&]() -> HRESULT {
        return qiv::ToWorkingStringExactly(fileName, name) ? S_OK : E_INVALIDARG;
    });
    if (FAILED(named)) return named;
    return qiv::CallNoThrowAnswering(E_UNEXPECTED, [&]() -> HRESULT {
        qiv::Bstr text;
        IQivXml2* self = this;
        HRESULT hr = self->GetXml(text.Put());
        if (FAILED(hr)) return hr;

        std::string contents = qiv::ToWorkingString(text.Get());
        text.Reset();
        return qiv::ReplaceFileContents(name, contents) ? S_OK : E_UNEXPECTED;
    });
}

HRESULT STDMETHODCALLTYPE CQivXml::GetDocument(IUnknown** document)
{
    return qiv::CallNoThrow([&]() -> HRESULT {
        if (!document) return E_POINTER;
        *document = nullptr;
        if (!m_document) return E_FAIL;
        return m_document->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(document));
    });
}
