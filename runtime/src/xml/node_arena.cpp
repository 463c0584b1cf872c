#include "xml/node_arena.h"

#include <algorithm>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define QIV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QIV_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(QIV_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#define QIV_POISON(memory, bytes) ASAN_POISON_MEMORY_REGION(memory, bytes)
#define QIV_UNPOISON(memory, bytes) ASAN_UNPOISON_MEMORY_REGION(memory, bytes)
#else
#define QIV_POISON(memory, bytes) ((void)(memory), (void)(bytes))
#define QIV_UNPOISON(memory, bytes) ((void)(memory), (void)(bytes))
#endif

namespace standin::xml {
namespace {

constexpr size_t kAlign = NodeArena::kPieceAlignment;
// Page memory is aligned to whole nodes, and pieces start at this offset,
// so that nodes are too.
constexpr std::align_val_t kPageAlignment{NodeArena::kNodeAlignment};
constexpr size_t kHeaderSize = RoundUp(sizeof(NodePage), NodeArena::kNodeAlignment);

void* NewPageMemory(size_t bytes) noexcept { return ::operator new(kHeaderSize + bytes, kPageAlignment, std::nothrow); }
void DeletePageMemory(void* memory) noexcept { ::operator delete(memory, kPageAlignment); }
// More than any page can ever hold, and far from what a count can reach:
// 2^48 where sizes have 64 bits, 2^30 where they have 32 (a page there holds
// at most a few ten thousand pieces).
constexpr size_t kFillingCount = size_t(1) << (sizeof(size_t) == 8 ? 48 : 30);
static_assert(kFillingCount > (size_t(1) << 20), "the filling count outnumbers the pieces of any page");

// Pages of the largest size that dropped trees gave back, kept for the next
// parse: handing them to the heap and back makes it return the memory to the
// system and fault it in again on every load of a large document. Bounded,
// so that a process that dropped one large tree keeps little.
class PageCache {
public:
    static PageCache& Instance() noexcept
    {
        // Never destroyed: pages may be given back while the process exits.
        static PageCache* cache = new PageCache;
        return *cache;
    }

    // Whether it kept the memory of a page with room for bytes.
    bool Keep(void* memory, size_t bytes) noexcept
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count == kCapacity || m_bytes + bytes > kMostBytes) return false;
        m_pages[m_count++] = {memory, bytes};
        m_bytes += bytes;
        // A node used after its page went still shows up under ASan.
        QIV_POISON(memory, kHeaderSize + bytes);
        return true;
    }

    // Memory for a page with room for bytes, or null.
    void* Take(size_t bytes) noexcept
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (size_t i = m_count; i > 0; --i) {
            if (m_pages[i - 1].bytes != bytes) continue;
            void* memory = m_pages[i - 1].memory;
            m_pages[i - 1] = m_pages[--m_count];
            m_bytes -= bytes;
            QIV_UNPOISON(memory, kHeaderSize + bytes);
            return memory;
        }
        return nullptr;
    }

private:
    struct Entry {
        void* memory;
        size_t bytes;
    };
    static constexpr size_t kMostBytes = size_t(64) << 20;
    static constexpr size_t kCapacity = 256;
    std::mutex m_mutex;
    Entry m_pages[kCapacity];
    size_t m_count = 0;
    size_t m_bytes = 0;
};

}  // namespace

unsigned char* NodePage::Start() noexcept { return reinterpret_cast<unsigned char*>(this) + kHeaderSize; }

void NodePage::Release(size_t pieces) noexcept
{
    if (m_live.fetch_sub(pieces, std::memory_order_acq_rel) == pieces) {
        size_t bytes = m_bytes;
        bool cacheable = m_cacheable;
        this->~NodePage();
        if (cacheable && PageCache::Instance().Keep(this, bytes)) return;
        DeletePageMemory(this);
    }
}

void NodeArena::LeavePage(Filling& filling) noexcept
{
    if (!filling.page) return;
    filling.page->Release(kFillingCount - filling.given);
    filling.page = nullptr;
}

NodeArena::~NodeArena()
{
    LeavePage(m_nodes);
    LeavePage(m_blocks);
}

void* NodeArena::Carve(Filling& filling, size_t bytes, NodePage*& page) noexcept
{
    bytes = RoundUp(bytes, kAlign);
    if (bytes > m_largestBytes / 4) {
        // A large text gets a page of its own, and this one stays in use.
        void* memory = NewPageMemory(bytes);
        if (!memory) return nullptr;
        page = new (memory) NodePage(1, bytes, false);
        return page->Start();
    }
    if (!filling.page || size_t(filling.end - filling.next) < bytes) {
        size_t size = std::max(filling.nextBytes, bytes);
        bool cacheable = m_cachePages && size == m_largestBytes;
        void* memory = cacheable ? PageCache::Instance().Take(size) : nullptr;
        if (!memory) memory = NewPageMemory(size);
        if (!memory) return nullptr;
        LeavePage(filling);
        filling.page = new (memory) NodePage(kFillingCount, size, cacheable);
        filling.next = filling.page->Start();
        filling.end = filling.next + size;
        filling.given = 0;
        filling.nextBytes = std::min(filling.nextBytes * 2, m_largestBytes);
    }
    page = filling.page;
    ++filling.given;
    void* piece = filling.next;
    filling.next += bytes;
    return piece;
}

void* NodeArena::AllocateOnNewPage(NodePage*& page) noexcept
{
    void* memory = Carve(m_nodes, m_nodeSize, page);
    if (memory) ++m_allocated;
    return memory;
}

void* NodeArena::AllocateBlock(size_t bytes) noexcept
{
    NodePage* page = nullptr;
    void* memory = Carve(m_blocks, kBlockHeader + bytes, page);
    if (!memory) return nullptr;
    static_cast<ArenaBlock*>(memory)->page = page;
    return static_cast<unsigned char*>(memory) + kBlockHeader;
}

void NodeArena::FreeBlock(void* data) noexcept { PageOfBlock(data)->Release(); }

void PageTally::GiveBack() noexcept
{
    for (const Run& run : m_runs) run.page->Release(run.pieces);
    m_runs.clear();
}

}  // namespace standin::xml
