// Automation strings. A BSTR points at UTF-16 text that is preceded by its
// byte length (32 bits) and followed by a NUL character. The block starts 8
// bytes before the text so the text itself is 8-byte aligned, as clients that
// copy BSTRs with wide loads expect; the spare word holds a tag that catches
// frees of pointers that were never BSTRs.
#include <standin/automation_api.h>
#include <standin/diagnostics.h>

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

void CheckTag(BSTR str, const char* caller)
{
    DWORD tag = HeaderOf(str)->tag;
    if (tag == kBstrTag) return;
    std::fprintf(stderr, "%s: %p is %s\n", caller, static_cast<void*>(str),
                 tag == kFreedTag ? "a BSTR that was already freed" : "not a BSTR");
    std::abort();
}

// Allocates a zero-filled string of byteLength bytes; copies byteLength bytes
// from source when it is given.
BSTR AllocateBytes(const void* source, size_t byteLength)
{
    if (byteLength > kMaxByteLength) return nullptr;
    if (StandinShouldFail(STANDIN_FAULT_ALLOCATION)) return nullptr;
    size_t size = BlockSize(byteLength);
    auto* header = static_cast<BstrHeader*>(std::calloc(1, size));
    if (!header) return nullptr;
    header->tag = kBstrTag;
    header->byteLength = static_cast<DWORD>(byteLength);
    BSTR text = TextOf(header);
    if (source && byteLength) std::memcpy(text, source, byteLength);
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
    if (!psz && old) {
        // No source: the old text is kept as far as it reaches.
        UINT keep = SysStringLen(old) < len ? SysStringLen(old) : len;
        std::memcpy(fresh, old, keep * sizeof(OLECHAR));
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
    std::free(header);
    StandinTrackObject(STANDIN_OBJECT_BSTR, -1);
}

UINT SysStringLen(BSTR pbstr) { return pbstr ? HeaderOf(pbstr)->byteLength / sizeof(OLECHAR) : 0; }

UINT SysStringByteLen(BSTR bstr) { return bstr ? HeaderOf(bstr)->byteLength : 0; }

}  // extern "C"
