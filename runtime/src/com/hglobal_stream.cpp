// Memory streams over a global memory block. The stream's size is always the
// block's GlobalSize, so a caller that takes the block afterwards can use
// GlobalSize as the length of what was written. Clones share the block and
// keep their own position.
#include <comkit/early_return.h>
#include <comkit/implements.h>
#include <comkit/kernel_handles.h>
#include <standin/diagnostics.h>
#include <standin/kernel_api.h>
#include <standin/stream.h>

#include <cstring>
#include <new>

namespace {

// What a stream is asked for to learn whether it is one of these.
constexpr IID kIidHGlobalStream = {0x5f1e2a3c, 0x7b4d, 0x4c1e, {0x9a, 0x60, 0x3d, 0x21, 0x8e, 0x4f, 0x0b, 0x77}};
// Declared early so that the id above can be attached to it ahead of the class body.
class HGlobalStream;

}  // namespace

COMKIT_INTERFACE_ID(HGlobalStream, kIidHGlobalStream);

namespace {

constexpr DWORD kStgmReadWrite = 0x2;
// CopyTo moves data through a buffer of this size, so it also works when
// the target is this stream or one of its clones (whose writes may move the
// block).
constexpr ULONG kCopyChunkBytes = 64 * 1024;

using comkit::LockedGlobalBytes;

// The block and what to do with it at the end, shared by a stream and its
// clones.
class SharedBlock {
public:
    SharedBlock(HGLOBAL block, bool deleteOnRelease) : m_block(block), m_deleteOnRelease(deleteOnRelease) {}

    void AddRef() { m_refs.Increment(); }
    void Release()
    {
        if (m_refs.Decrement() != 0) return;
        // Without the flag the memory outlives the last stream, and whoever holds the HGLOBAL must
        // free it.
        if (m_deleteOnRelease) GlobalFree(m_block);
        delete this;
    }

    HGLOBAL Block() const { return m_block; }
    // Asked of the block each time and not cached, so each clone sees at once what another one
    // grew or shrank.
    SIZE_T Size() const { return GlobalSize(m_block); }

    // Zero-fills what the block gains.
    HRESULT Resize(SIZE_T size) { return Resize(size, GMEM_ZEROINIT); }

    // Grows the block for a write that covers its new end: only the bytes
    // between the old end and the write's position, a gap that a seek past
    // the end left, are zero-filled; the write fills the rest at once.
    HRESULT GrowForWrite(SIZE_T position, SIZE_T end)
    {
        // Must be read before the resize, after which the old end can no longer be found.
        SIZE_T oldSize = Size();
        HRESULT hr = Resize(end, 0);
        // With an old size of 10, a position of 15 and an end of 20, bytes 10 to 14 are zeroed
        // here and the write fills 15 to 19. A position of 10 or less leaves no gap.
        if (FAILED(hr) || position <= oldSize) return hr;
        const LockedGlobalBytes bytes(m_block);
        std::memset(bytes.Bytes() + oldSize, 0, position - oldSize);
        return S_OK;
    }

private:
    HRESULT Resize(SIZE_T size, UINT zeroFlag)
    {
        HGLOBAL resized = GlobalReAlloc(m_block, size, GMEM_MOVEABLE | zeroFlag);
        if (!resized) return E_OUTOFMEMORY;
        // The block may come back under a new handle. Storing it in the shared object keeps all
        // clones on the current one. When the call fails, the old handle and its contents remain
        // valid.
        m_block = resized;
        return S_OK;
    }

    // Starts at one: the reference that the first stream takes over without calling AddRef.
    comkit::ReferenceCount<1> m_refs;
    HGLOBAL m_block;
    bool m_deleteOnRelease;
};

class HGlobalStream final
    : public comkit::Implements<HGlobalStream, comkit::CreatorOwns, IStream, comkit::SelfIdentity> {
public:
    // Takes one reference on block.
    HGlobalStream(SharedBlock* block, ULONGLONG position) : m_block(block), m_position(position)
    {
        StandinTrackObject(STANDIN_OBJECT_STREAM, +1);
    }

    HGlobalStream(const HGlobalStream&) = delete;
    HGlobalStream& operator=(const HGlobalStream&) = delete;

    HGLOBAL Block() const { return m_block->Block(); }

    HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        if (pcbRead) *pcbRead = 0;
        if (!pv) return STG_E_INVALIDPOINTER;
        SIZE_T size = m_block->Size();
        ULONG count = 0;
        // A position at or past the end is no error: the read succeeds with a count of 0. With
        // size 10, position 8 and cb 5, available is 2 and so is count.
        if (m_position < size) {
            ULONGLONG available = size - m_position;
            count = available < cb ? static_cast<ULONG>(available) : cb;
        }
        if (count) {
            const LockedGlobalBytes bytes(m_block->Block());
            std::memcpy(pv, bytes.Bytes() + m_position, count);
            m_position += count;
        }
        if (pcbRead) *pcbRead = count;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override
    {
        if (pcbWritten) *pcbWritten = 0;
        if (!pv) return STG_E_INVALIDPOINTER;
        if (cb == 0) return S_OK;
        ULONGLONG end = m_position + cb;
        // Only a write that passes the end changes the size. With size 10, position 8 and cb 5,
        // end is 13 and the block grows by 3. If growing fails, the position has not moved and
        // *pcbWritten is 0.
        if (end > m_block->Size()) {
            RETURN_IF_FAILED(m_block->GrowForWrite(static_cast<SIZE_T>(m_position), static_cast<SIZE_T>(end)));
        }
        // Locked only after any growth, since a resize may move the bytes.
        const LockedGlobalBytes bytes(m_block->Block());
        std::memcpy(bytes.Bytes() + m_position, pv, cb);
        m_position = end;
        if (pcbWritten) *pcbWritten = cb;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override
    {
        long long base;
        switch (dwOrigin) {
        case STREAM_SEEK_SET: base = 0; break;
        case STREAM_SEEK_CUR: base = static_cast<long long>(m_position); break;
        case STREAM_SEEK_END: base = static_cast<long long>(m_block->Size()); break;
        default: return STG_E_INVALIDFUNCTION;
        }
        long long target;
        // Checked before m_position changes, so a refused seek has no effect. From the end of a
        // 10-byte block, a move of -4 gives 6. A target past the end is accepted, and the block
        // does not grow until something is written there.
        if (__builtin_add_overflow(base, dlibMove.QuadPart, &target) || target < 0) return STG_E_INVALIDFUNCTION;
        m_position = static_cast<ULONGLONG>(target);
        if (plibNewPosition) plibNewPosition->QuadPart = m_position;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER libNewSize) override
    {
        if (libNewSize.QuadPart > SIZE_MAX) return E_OUTOFMEMORY;
        // Neither path touches m_position, which may therefore lie past the end after shrinking;
        // Read then returns no bytes.
        if (libNewSize.QuadPart == m_block->Size()) return S_OK;
        return m_block->Resize(static_cast<SIZE_T>(libNewSize.QuadPart));
    }

    HRESULT STDMETHODCALLTYPE CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                     ULARGE_INTEGER* pcbWritten) override
    {
        if (pcbRead) pcbRead->QuadPart = 0;
        if (pcbWritten) pcbWritten->QuadPart = 0;
        if (!pstm) return STG_E_INVALIDPOINTER;
        char* buffer = new (std::nothrow) char[kCopyChunkBytes];
        if (!buffer) return E_OUTOFMEMORY;
        ULONGLONG totalRead = 0, totalWritten = 0;
        HRESULT hr = S_OK;
        while (totalRead < cb.QuadPart) {
            ULONGLONG left = cb.QuadPart - totalRead;
            // For 100000 bytes the chunks are 65536 and 34464. cb may exceed what the stream
            // holds, since a read of 0 bytes ends the loop.
            ULONG want = left < kCopyChunkBytes ? static_cast<ULONG>(left) : kCopyChunkBytes;
            ULONG got = 0;
            hr = Read(buffer, want, &got);
            if (FAILED(hr) || got == 0) break;
            totalRead += got;
            ULONG put = 0;
            hr = pstm->Write(buffer, got, &put);
            // Added before hr is checked, so that bytes a failing write did store are still
            // reported.
            totalWritten += put;
            if (FAILED(hr)) break;
        }
        delete[] buffer;
        if (pcbRead) pcbRead->QuadPart = totalRead;
        if (pcbWritten) pcbWritten->QuadPart = totalWritten;
        return hr;
    }

    // Write changes the block directly, so there are no pending changes for Commit or Revert to
    // act on.
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }

    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override
    {
        return STG_E_INVALIDFUNCTION;
    }

    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override
    {
        return STG_E_INVALIDFUNCTION;
    }

    HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD grfStatFlag) override
    {
        if (!pstatstg) return STG_E_INVALIDPOINTER;
        // Both accepted flags leave the result the same, since no name is returned either way.
        if (grfStatFlag & ~static_cast<DWORD>(STATFLAG_NONAME | STATFLAG_NOOPEN)) return STG_E_INVALIDFLAG;
        std::memset(pstatstg, 0, sizeof *pstatstg);
        pstatstg->type = STGTY_STREAM;  // a memory stream has no name
        pstatstg->cbSize.QuadPart = m_block->Size();
        pstatstg->grfMode = kStgmReadWrite;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Clone(IStream** ppstm) override
    {
        if (!ppstm) return STG_E_INVALIDPOINTER;
        *ppstm = nullptr;
        if (StandinShouldFail(STANDIN_FAULT_ALLOCATION)) return E_OUTOFMEMORY;
        // The constructor adopts a reference and does not add one, so it is taken first and given
        // back if the allocation fails.
        m_block->AddRef();
        auto* clone = new (std::nothrow) HGlobalStream(m_block, m_position);
        if (!clone) {
            m_block->Release();
            return E_OUTOFMEMORY;
        }
        *ppstm = clone;
        return S_OK;
    }

private:
    friend Implements;

    ~HGlobalStream()
    {
        // Frees the memory too if this was the last stream on a block created with
        // deleteOnRelease.
        m_block->Release();
        StandinTrackObject(STANDIN_OBJECT_STREAM, -1);
    }

    SharedBlock* m_block;
    // May exceed the block's size after a seek or a shrink, so Read and Write compare the two
    // before touching bytes.
    ULONGLONG m_position;
};

}  // namespace

extern "C" {

HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm)
{
    if (!ppstm) return E_INVALIDARG;
    *ppstm = nullptr;
    if (StandinShouldFail(STANDIN_FAULT_ALLOCATION)) return E_OUTOFMEMORY;
    bool ownBlock = hGlobal == nullptr;
    if (ownBlock) {
        // Zero bytes, because the stream's size is the block's size and a new stream must start
        // empty.
        hGlobal = GlobalAlloc(GMEM_MOVEABLE, 0);
        if (!hGlobal) return E_OUTOFMEMORY;
    } else {
        // GlobalSize returns 0 for an empty block as well as for a bad handle. Only the last error
        // tells them apart, so an older error is cleared first.
        SetLastError(ERROR_SUCCESS);
        if (GlobalSize(hGlobal) == 0 && GetLastError() == ERROR_INVALID_HANDLE) return E_INVALIDARG;
    }
    auto* block = new (std::nothrow) SharedBlock(hGlobal, fDeleteOnRelease != FALSE);
    auto* stream = block ? new (std::nothrow) HGlobalStream(block, 0) : nullptr;
    if (!stream) {
        // Deleted directly, not through Release, which could free the caller's memory. On failure
        // a block passed in stays with the caller, and only one allocated here is freed.
        delete block;
        if (ownBlock) GlobalFree(hGlobal);
        return E_OUTOFMEMORY;
    }
    *ppstm = stream;
    return S_OK;
}

HRESULT GetHGlobalFromStream(LPSTREAM pstm, HGLOBAL* phglobal)
{
    if (!pstm || !phglobal) return E_INVALIDARG;
    *phglobal = nullptr;
    // Null for a stream of another implementation, which has no block to give. The handle returned
    // below stays the shared block's, and a later growth may replace it.
    const comkit::ComPtr<HGlobalStream> stream = comkit::ImplementationOf<HGlobalStream>(pstm);
    if (!stream) return E_INVALIDARG;
    *phglobal = stream->Block();
    return S_OK;
}

}  // extern "C"
