#include "xml/stream_io.h"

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
        if (FAILED(status)) return status;
        if (read == 0) return S_OK;
    }
}

HRESULT WriteAll(IStream* stream, const std::string& bytes)
{
    size_t offset = 0;
    while (offset < bytes.size()) {
        ULONG chunk = static_cast<ULONG>(std::min(bytes.size() - offset, kWriteChunk));
        ULONG written = 0;
        HRESULT status = stream->Write(bytes.data() + offset, chunk, &written);
        if (FAILED(status)) return status;
        if (written != chunk) return STG_E_MEDIUMFULL;
        offset += chunk;
    }
    return S_OK;
}

}  // namespace standin::xml
