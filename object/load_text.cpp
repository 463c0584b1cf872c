#include "object/load_text.h"

#include <climits>
#include <string>
#include <string_view>

#include "platform/error_boundary.h"
#include "platform/kernel_handles.h"
#include "platform/working_string.h"

namespace qiv {
namespace {

constexpr std::string_view kUtf8Name = "UTF-8";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
// A declaration is short: one longer than this is not looked into.
constexpr size_t kDeclarationScanLimit = 4096;

template <class Char>
constexpr bool IsBlank(Char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

template <class Char>
constexpr bool IsAsciiLetter(Char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

template <class Char>
bool StartsWith(const Char* text, size_t size, std::string_view prefix) noexcept
{
    if (size < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (text[i] != static_cast<Char>(static_cast<unsigned char>(prefix[i]))) return false;
    }
    return true;
}

// Where the encoding name of the XML declaration that opens text stands,
// quotes not included. The pseudo-attributes are read one by one, so that
// a name inside another value is never taken for it; a declaration that is
// not closed still has its encoding name found, so that the component
// refuses it as malformed rather than for the encoding it names. A name
// found lies behind ASCII text without a NUL.
template <class Char>
bool FindDeclaredEncoding(const Char* text, size_t size, size_t& begin, size_t& end) noexcept
{
    constexpr std::string_view kOpening = "<?xml";
    constexpr std::string_view kEncoding = "encoding";
    const size_t limit = size < kDeclarationScanLimit ? size : kDeclarationScanLimit;
    if (!StartsWith(text, limit, kOpening) || limit == kOpening.size() || !IsBlank(text[kOpening.size()])) {
        return false;
    }
    size_t i = kOpening.size();
    for (;;) {
        while (i < limit && IsBlank(text[i])) ++i;
        const size_t nameBegin = i;
        while (i < limit && IsAsciiLetter(text[i])) ++i;
        if (i == nameBegin) return false;
        const bool isEncoding =
            i - nameBegin == kEncoding.size() && StartsWith(text + nameBegin, i - nameBegin, kEncoding);
        while (i < limit && IsBlank(text[i])) ++i;
        if (i == limit || text[i] != '=') return false;
        ++i;
        while (i < limit && IsBlank(text[i])) ++i;
        if (i == limit || (text[i] != '"' && text[i] != '\'')) return false;
        const Char quote = text[i++];
        const size_t valueBegin = i;
        while (i < limit && text[i] != quote && text[i] != 0) ++i;
        if (i == limit || text[i] != quote) return false;
        if (isEncoding) {
            begin = valueBegin;
            end = i;
            return true;
        }
        ++i;
    }
}

// An ASCII text, with its encoding name replaced, narrowed straight into a
// block that the stream then owns. False when the text is not ASCII (up to
// its first NUL), and nothing is made.
bool MakeAsciiStream(BSTR xml, UINT length, ComPtr<IStream>& stream, HRESULT& status)
{
    size_t nameBegin = 0;
    size_t nameEnd = 0;
    const bool named = FindDeclaredEncoding(xml, length, nameBegin, nameEnd);
    const size_t kept = named ? nameBegin : length;
    const size_t rest = named ? length - nameEnd : 0;
    GlobalMemory block(GlobalAlloc(GMEM_MOVEABLE, kept + (named ? kUtf8Name.size() : 0) + rest));
    if (!block) {
        status = E_OUTOFMEMORY;
        return true;
    }
    size_t size = 0;
    bool ascii = false;
    {
        const LockedGlobalBytes locked(block.Get());
        if (char* bytes = locked.Bytes()) {
            size = NarrowAsciiPrefix(xml, kept, bytes);
            if (size < kept) {
                // The working string ends at the first NUL.
                ascii = xml[size] == 0;
            } else if (!named) {
                ascii = true;
            } else {
                kUtf8Name.copy(bytes + size, kUtf8Name.size());
                size += kUtf8Name.size();
                const size_t narrowed = NarrowAsciiPrefix(xml + nameEnd, rest, bytes + size);
                size += narrowed;
                ascii = narrowed == rest || xml[nameEnd + narrowed] == 0;
            }
            ascii = ascii && size > 0;
        }
    }
    if (!ascii) return false;
    status = CreateStreamOnHGlobal(block.Get(), TRUE, stream.Put());
    if (FAILED(status)) return true;
    // The stream frees the block from here on.
    block.Detach();
    // A block may be larger than asked for; the stream holds the text.
    ULARGE_INTEGER streamSize{};
    streamSize.QuadPart = size;
    status = stream->SetSize(streamSize);
    return true;
}

HRESULT WriteAll(IStream* stream, std::string_view bytes)
{
    if (bytes.empty()) return S_OK;
    if (bytes.size() > ULONG_MAX) return E_OUTOFMEMORY;
    // The byte count written is not examined: a memory stream writes all or
    // fails.
    return stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
}

}  // namespace

HRESULT MakeLoadStream(BSTR xml, ComPtr<IStream>& stream)
{
    const UINT length = SysStringLen(xml);
    HRESULT status = S_OK;
    if (length > 0 && MakeAsciiStream(xml, length, stream, status)) return status;

    RETURN_IF_FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()));
    const std::string text = WorkingStringToUtf8(ToWorkingString(xml));
    if (!text.empty()) {
        std::string_view rest = text;
        size_t nameBegin = 0;
        size_t nameEnd = 0;
        const bool named = FindDeclaredEncoding(text.data(), text.size(), nameBegin, nameEnd);
        status = WriteAll(stream.Get(), kUtf8Mark);
        if (SUCCEEDED(status) && named) {
            status = WriteAll(stream.Get(), rest.substr(0, nameBegin));
            if (SUCCEEDED(status)) status = WriteAll(stream.Get(), kUtf8Name);
            rest.remove_prefix(nameEnd);
        }
        if (SUCCEEDED(status)) status = WriteAll(stream.Get(), rest);
        RETURN_IF_FAILED(status);
    }
    LARGE_INTEGER start{};
    return stream->Seek(start, STREAM_SEEK_SET, nullptr);
}

}  // namespace qiv
