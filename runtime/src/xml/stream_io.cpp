#include "xml/stream_io.h"

#include <algorithm>

namespace standin::xml {
namespace {

constexpr size_t kReadChunk = size_t(1) << 20;
constexpr size_t kReadBuffer = size_t(1) << 16;
constexpr size_t kWriteChunk = size_t(1) << 30;

}  // namespace

HRESULT ReadToEnd(IStream* stream, std::string& out)
{
    // The stream's size, when it tells it, is read in one piece; growing the
    // text a whole chunk per read would clear a megabyte for every load of
    // a small document.
    STATSTG stat{};
    if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize.QuadPart < kReadChunk) {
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
