#include "xml/stream_io.h"

#include <comkit/early_return.h>

#include <algorithm>

namespace standin::xml {
namespace {

// Room is reserved for a stream's whole size up to this much; a larger size
// is not taken on trust (a stream may claim more than it holds) and the text
// grows as it is read.
constexpr size_t kTrustedSize = size_t(256) << 20;
constexpr size_t kReadBuffer = size_t(1) << 16;
constexpr size_t kWriteChunk = size_t(1) << 30;

}  // namespace

HRESULT ReadToEnd(IStream* stream, std::string& out)
{
    // Room for the stream's size, when it tells it, so that a large document
    // is not copied again each time the text grows; reading through a small
    // buffer clears nothing ahead, whatever the size.
    STATSTG stat{};
    if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize.QuadPart < kTrustedSize) {
        out.reserve(out.size() + static_cast<size_t>(stat.cbSize.QuadPart));
    }
    char chunk[kReadBuffer];
    for (;;) {
        ULONG read = 0;
        HRESULT status = stream->Read(chunk, static_cast<ULONG>(sizeof chunk), &read);
        out.append(chunk, std::min<size_t>(read, sizeof chunk));
        RETURN_IF_FAILED(status);
        if (read == 0) return S_OK;
    }
}

StreamBytes::~StreamBytes()
{
    if (m_locked) GlobalUnlock(m_locked);
}

HRESULT StreamBytes::Read(IStream* stream)
{
    if (ReadInPlace(stream)) return S_OK;
    HRESULT status = ReadToEnd(stream, m_copy);
    m_data = m_copy.data();
    m_size = m_copy.size();
    return status;
}

// The stream's own size, not the block's: a block may be larger than the
// stream that writes into it.
bool StreamBytes::ReadInPlace(IStream* stream) noexcept
{
    HGLOBAL block = nullptr;
    if (FAILED(GetHGlobalFromStream(stream, &block)) || !block) return false;
    STATSTG stat{};
    ULARGE_INTEGER position{};
    LARGE_INTEGER none{};
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || FAILED(stream->Seek(none, STREAM_SEEK_CUR, &position))) {
        return false;
    }
    const ULONGLONG size = stat.cbSize.QuadPart;
    if (position.QuadPart > size || size > GlobalSize(block)) return false;
    const char* bytes = static_cast<const char*>(GlobalLock(block));
    if (!bytes) return false;
    if (FAILED(stream->Seek(none, STREAM_SEEK_END, nullptr))) {
        GlobalUnlock(block);
        return false;
    }
    m_locked = block;
    m_data = bytes + position.QuadPart;
    m_size = static_cast<size_t>(size - position.QuadPart);
    return true;
}

HRESULT WriteAll(IStream* stream, const char* bytes, size_t count)
{
    size_t offset = 0;
    while (offset < count) {
        ULONG chunk = static_cast<ULONG>(std::min(count - offset, kWriteChunk));
        ULONG written = 0;
        RETURN_IF_FAILED(stream->Write(bytes + offset, chunk, &written));
        if (written != chunk) return STG_E_MEDIUMFULL;
        offset += chunk;
    }
    return S_OK;
}

}  // namespace standin::xml
