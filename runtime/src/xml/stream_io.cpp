#include "xml/stream_io.h"

#include <algorithm>

namespace standin::xml {
namespace {

constexpr size_t kReadChunk = size_t(1) << 20;
constexpr size_t kWriteChunk = size_t(1) << 30;

}  // namespace

HRESULT ReadToEnd(IStream* stream, std::string& out)
{
    for (;;) {
        size_t start = out.size();
        out.resize(start + kReadChunk);
        ULONG read = 0;
        HRESULT status = stream->Read(&out[start], static_cast<ULONG>(kReadChunk), &read);
        out.resize(start + std::min<size_t>(read, kReadChunk));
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
