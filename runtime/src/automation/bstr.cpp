// Automation strings. A BSTR points at UTF-16 text that is preceded by its
// byte length (32 bits) and followed by a NUL character. The block starts 8
// bytes before the text so the text itself is 8-byte aligned, as clients that
// copy BSTRs with wide loads expect; the spare word holds a tag that catches
// frees of pointers that were never BSTRs.
//
// Short strings come and go by the million (every tag name a lookup reads is
// a new BSTR), so each thread keeps a few freed blocks of each small size for
// the next allocation of that size, as the platform's own string cache does.
// Address-sanitized builds keep none, so that a use after free is caught.
#include <standin/automation_api.h>
#include <standin/diagnostics.h>
#include <standin/memory_pages.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr DWORD kBstrTag = 0x52545342u;   // "BSTR"
constexpr DWORD kFreedTag = 0x44454552u;  // "REED": written on free
constexpr size_t kHeaderBytes = 8;        // tag + byte length
constexpr size_t kTerminatorBytes = sizeof(OLECHAR);
// Largest byte length whose block size still fits the 32-bit length field.
constexpr size_t kMaxByteLength = 0xFFFFFFFFu - kHeaderBytes - kTerminatorBytes - 8;

struct BstrHeader {
    DWORD tag;
    DWORD byteLength;
};
static_assert(sizeof(BstrHeader) == kHeaderBytes, "BSTR header layout");

BstrHeader* HeaderOf(BSTR str) { return reinterpret_cast<BstrHeader*>(reinterpret_cast<char*>(str) - kHeaderBytes); }

BSTR TextOf(BstrHeader* header) { return reinterpret_cast<BSTR>(reinterpret_cast<char*>(header) + kHeaderBytes); }

// Header, text, a full OLECHAR terminator even for an odd byte length, and
// rounding to 8 bytes.
size_t BlockSize(size_t byteLength)
{
    size_t raw = kHeaderBytes + byteLength + kTerminatorBytes + (byteLength & 1);
    return (raw + 7) & ~static_cast<size_t>(7);
}

#if defined(__SANITIZE_ADDRESS__)
#define STANDIN_BSTR_CACHE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STANDIN_BSTR_CACHE 0
#endif
#endif
#ifndef STANDIN_BSTR_CACHE
#define STANDIN_BSTR_CACHE 1
#endif

// Strings of at least this many bytes (a document's text) have their pages
// mapped in one go: the heap takes blocks of this size from the system
// each time, which faults them in a page at a time as they are written.
constexpr size_t kPrefaultedBlockBytes = size_t(32) << 20;

// Blocks of up to this size are kept, in classes of 8 bytes.
constexpr size_t kCachedBlockLimit = 256;
constexpr size_t kBlockClasses = kCachedBlockLimit / 8;
// Kept per class and thread: enough for the strings one call has in flight.
constexpr unsigned kBlocksPerClass = 8;

// A kept block links to the next one behind its header, which keeps the
// freed tag: a second free of the same string is still caught.
struct FreeBlock {
    FreeBlock* next;
};

enum class CacheState : unsigned char { Unused, Keeping, Closed };

// Plain data, so that a thread reaches it without a guard; the owner below
// empties it when the thread ends.
struct BlockCache {
    FreeBlock* heads[kBlockClasses];
    unsigned char counts[kBlockClasses];
    CacheState state;
};

// The stand-in library is loaded with the process, so its thread data can
// sit in the static block that a thread reaches without a lookup call.
#if defined(__GNUC__) && !defined(_WIN32)
thread_local BlockCache t_cache __attribute__((tls_model("initial-exec")));
#else
thread_local BlockCache t_cache;
#endif

size_t ClassOf(size_t blockSize) { return blockSize / 8 - 1; }

void EmptyCache() noexcept
{
    for (size_t c = 0; c < kBlockClasses; ++c) {
        while (FreeBlock* block = t_cache.heads[c]) {
            t_cache.heads[c] = block->next;
            std::free(reinterpret_cast<char*>(block) - kHeaderBytes);
        }
        t_cache.counts[c] = 0;
    }
}

struct BlockCacheOwner {
    ~BlockCacheOwner()
    {
        EmptyCache();
        t_cache.state = CacheState::Closed;
    }
};

void* TakeCachedBlock(size_t blockSize) noexcept
{
    if (!STANDIN_BSTR_CACHE || blockSize > kCachedBlockLimit) return nullptr;
    const size_t c = ClassOf(blockSize);
    FreeBlock* block = t_cache.heads[c];
    if (!block) return nullptr;
    t_cache.heads[c] = block->next;
    --t_cache.counts[c];
    return reinterpret_cast<char*>(block) - kHeaderBytes;
}

bool KeepBlock(void* memory, size_t blockSize) noexcept
{
    if (!STANDIN_BSTR_CACHE || blockSize > kCachedBlockLimit) return false;
    const size_t c = ClassOf(blockSize);
    if (t_cache.counts[c] >= kBlocksPerClass || t_cache.state == CacheState::Closed) return false;
    if (t_cache.state == CacheState::Unused) {
        // The first block a thread keeps registers the emptying at its end.
        thread_local BlockCacheOwner owner;
        (void)owner;
        t_cache.state = CacheState::Keeping;
    }
    auto* block = reinterpret_cast<FreeBlock*>(static_cast<char*>(memory) + kHeaderBytes);
    block->next = t_cache.heads[c];
    t_cache.heads[c] = block;
    ++t_cache.counts[c];
    return true;
}

void CheckTag(BSTR str, const char* caller)
{
    DWORD tag = HeaderOf(str)->tag;
    if (tag == kBstrTag) return;
    std::fprintf(stderr, "%s: %p is %s\n", caller, static_cast<void*>(str),
                 tag == kFreedTag ? "a BSTR that was already freed" : "not a BSTR");
    std::abort();
}

// Allocates a string of byteLength bytes, copied from source when it is
// given. Without a source the text is room that the caller fills, left as
// the heap gives it, as the platform leaves it: a large document's string
// is not cleared only to be written over. The terminator and the padding
// behind the text are always zero.
BSTR AllocateBytes(const void* source, size_t byteLength)
{
    if (byteLength > kMaxByteLength) return nullptr;
    if (StandinShouldFail(STANDIN_FAULT_ALLOCATION)) return nullptr;
    size_t size = BlockSize(byteLength);
    auto* header = static_cast<BstrHeader*>(TakeCachedBlock(size));
    if (!header) header = static_cast<BstrHeader*>(std::malloc(size));
    if (!header) return nullptr;
    // Every byte of a new string is written, by the copy below or by the
    // caller that asked for room. A block this large comes from the system
    // fresh each time, and its pages are better mapped at once; smaller ones
    // the heap mostly has at hand, where the call only costs.
    if (size >= kPrefaultedBlockBytes) StandinPrefaultForWriting(header, size);
    unsigned char* bytes = reinterpret_cast<unsigned char*>(header) + kHeaderBytes;
    if (source && byteLength) std::memcpy(bytes, source, byteLength);
    std::memset(bytes + byteLength, 0, size - kHeaderBytes - byteLength);
    header->tag = kBstrTag;
    header->byteLength = static_cast<DWORD>(byteLength);
    BSTR text = TextOf(header);
    StandinTrackObject(STANDIN_OBJECT_BSTR, +1);
    return text;
}

size_t TextLength(const OLECHAR* text)
{
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

}  // namespace

extern "C" {

BSTR SysAllocString(const OLECHAR* psz)
{
    if (!psz) return nullptr;
    return AllocateBytes(psz, TextLength(psz) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui)
{
    return AllocateBytes(strIn, static_cast<size_t>(ui) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(LPCSTR psz, UINT len) { return AllocateBytes(psz, len); }

INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len)
{
    if (!pbstr) return FALSE;
    BSTR old = *pbstr;
    // The new text is built before the old one goes, so psz may point into it.
    BSTR fresh = AllocateBytes(psz, static_cast<size_t>(len) * sizeof(OLECHAR));
    if (!fresh) return FALSE;
    if (!psz) {
        // No source: the old text is kept as far as it reaches, and the
        // growth is zero.
        UINT keep = old && SysStringLen(old) < len ? SysStringLen(old) : (old ? len : 0);
        if (keep) std::memcpy(fresh, old, keep * sizeof(OLECHAR));
        std::memset(fresh + keep, 0, (len - keep) * sizeof(OLECHAR));
    }
    SysFreeString(old);
    *pbstr = fresh;
    return TRUE;
}

INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz)
{
    if (!pbstr) return FALSE;
    if (!psz) {
        SysFreeString(*pbstr);
        *pbstr = nullptr;
        return TRUE;
    }
    size_t length = TextLength(psz);
    if (length > kMaxByteLength / sizeof(OLECHAR)) return FALSE;
    return SysReAllocStringLen(pbstr, psz, static_cast<UINT>(length));
}

void SysFreeString(BSTR bstrString)
{
    if (!bstrString) return;
    CheckTag(bstrString, "SysFreeString");
    BstrHeader* header = HeaderOf(bstrString);
    header->tag = kFreedTag;
    if (!KeepBlock(header, BlockSize(header->byteLength))) std::free(header);
    StandinTrackObject(STANDIN_OBJECT_BSTR, -1);
}

UINT SysStringLen(BSTR pbstr) { return pbstr ? HeaderOf(pbstr)->byteLength / sizeof(OLECHAR) : 0; }

UINT SysStringByteLen(BSTR bstr) { return bstr ? HeaderOf(bstr)->byteLength : 0; }

}  // extern "C"
