/*
 * Serves memory blocks out of chunks of committed pages. A small request is rounded up to a
 * multiple of 16 bytes and taken from the free list of its size class, or cut from the current
 * chunk when that list is empty; a large one goes to malloc and joins a linked list. The header in
 * front of a block tells Free where it belongs. Alloc, Free and Destroy take the lock and turn a
 * failed result into an exception, so the inner class does no locking.
 */
#include "foundation/misc/qvPrivateHeap.h"

#include "foundation/misc/qvException.h"
#include "platform/qvVirtualMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace misc
{

namespace
{

constexpr size_t Granule = 16;
// Blocks up to this size (header included) come from size classes; larger
// ones are rare (arrays of more than a thousand floats) and go to malloc.
constexpr size_t SmallLimit = 4096;
// A class is the block size in granules: 4096 / 16 = 256 is the highest index, hence 257 slots.
// The smallest block is 32 bytes, class 2, so 0 is free to serve as FreedMark.
constexpr size_t ClassCount = SmallLimit / Granule + 1;
constexpr size_t MaxChunkSize = size_t(1) << 20;

constexpr uint64_t FreedMark = 0;
constexpr uint64_t LargeMark = UINT64_MAX;

// Precedes every block, so that Free can check who owns it and what it is.
struct BlockHeader
{
    const void* owner;
    uint64_t sizeClass;
};
static_assert(sizeof(BlockHeader) == Granule, "block alignment");

// Precedes the header of a large block: all of them stay reachable for Destroy.
struct LargeLinks
{
    LargeLinks* previous;
    LargeLinks* next;
};
static_assert(sizeof(LargeLinks) % Granule == 0, "block alignment");

// The link occupies the first bytes of the freed payload, so the free lists need no memory of
// their own.
void* ReadLink(const void* block)
{
    void* next;
    std::memcpy(&next, block, sizeof(next));
    return next;
}

void WriteLink(void* block, void* next)
{
    std::memcpy(block, &next, sizeof(next));
}

} // namespace

// The heap proper: chunks of committed memory cut into size-class blocks,
// plus a list of the large blocks.
class qvPrivateHeap::Blocks
{
public:
    explicit Blocks(size_t initialSize)
        : m_nextChunkSize(initialSize), m_bump(nullptr), m_bumpEnd(nullptr), m_large(nullptr)
    {
        std::memset(m_freeLists, 0, sizeof(m_freeLists));
    }

    ~Blocks() { ReleaseAll(); }

    void* Alloc(size_t bytes)
    {
        // Subtracting the header from the limit, not adding it to the request, keeps a huge size
        // from wrapping around. The largest small request is 4080 bytes.
        if (bytes > SmallLimit - sizeof(BlockHeader))
            return AllocLarge(bytes);
        // The payload must hold the free-list link once freed.
        const size_t total = sizeof(BlockHeader) + (bytes < Granule ? Granule : bytes);
        // Rounds up to whole granules: 20 bytes plus the header make 36, (36 + 15) / 16 = 3, so
        // the block takes 48 bytes.
        const size_t sizeClass = (total + Granule - 1) / Granule;
        void* payload = m_freeLists[sizeClass];
        if (payload != nullptr)
            m_freeLists[sizeClass] = ReadLink(payload);
        else
            payload = Carve(sizeClass * Granule);
        if (payload == nullptr)
            return nullptr;
        BlockHeader* header = static_cast<BlockHeader*>(payload) - 1;
        header->owner = this;
        // Must be written on reuse too, since a block from the free list still carries FreedMark.
        header->sizeClass = sizeClass;
        return payload;
    }

    bool Free(void* block)
    {
        BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
        if (header->owner != this)
            return false;
        if (header->sizeClass == LargeMark)
        {
            FreeLarge(header);
            return true;
        }
        // FreedMark means the block is already on a free list; a class past the table would index
        // outside m_freeLists.
        if (header->sizeClass == FreedMark || header->sizeClass >= ClassCount)
            return false;
        const size_t sizeClass = size_t(header->sizeClass);
        // The mark sits in the header and the link in the payload, so the link does not overwrite
        // it.
        header->sizeClass = FreedMark;
        WriteLink(block, m_freeLists[sizeClass]);
        m_freeLists[sizeClass] = block;
        return true;
    }

    // False when some chunk could not be returned; all is forgotten regardless.
    bool ReleaseAll()
    {
        bool released = true;
        // The release call stands left of the && so that it still runs for the remaining chunks
        // after one has failed.
        for (const Chunk& chunk : m_chunks)
            released = platform::ReleaseMemory(chunk.memory, chunk.bytes) && released;
        m_chunks.clear();
        while (m_large != nullptr)
        {
            LargeLinks* next = m_large->next;
            std::free(m_large);
            m_large = next;
        }
        // The free lists and the bump pointers lead into released chunks. With both bump pointers
        // null, no room is left and the next Carve adds a chunk.
        std::memset(m_freeLists, 0, sizeof(m_freeLists));
        m_bump = nullptr;
        m_bumpEnd = nullptr;
        return released;
    }

    // What remains of the previous chunk is not used again before ReleaseAll. Sizes double until
    // they reach 1 MiB: 4096, 8192 and so on, while a start of 768 KiB stops at 1.5 MiB.
    bool AddChunk()
    {
        const size_t bytes = m_nextChunkSize;
        unsigned char* memory =
            static_cast<unsigned char*>(platform::ReserveAndCommitMemory(bytes));
        if (memory == nullptr)
            return false;
        m_chunks.push_back({memory, bytes});
        m_bump = memory;
        m_bumpEnd = memory + bytes;
        if (m_nextChunkSize < MaxChunkSize)
            m_nextChunkSize *= 2;
        return true;
    }

private:
    struct Chunk
    {
        void* memory;
        size_t bytes;
    };

    // The payload of a fresh block of `total` bytes, header included.
    void* Carve(size_t total)
    {
        if (size_t(m_bumpEnd - m_bump) < total && !AddChunk())
            return nullptr;
        unsigned char* block = m_bump;
        m_bump += total;
        return block + sizeof(BlockHeader);
    }

    // The layout is links, header, payload, which lets FreeLarge step back from the header to the
    // malloc address. The new block becomes the head of the list.
    void* AllocLarge(size_t bytes)
    {
        const size_t overhead = sizeof(LargeLinks) + sizeof(BlockHeader);
        if (bytes > SIZE_MAX - overhead)
            return nullptr;
        LargeLinks* links = static_cast<LargeLinks*>(std::malloc(overhead + bytes));
        if (links == nullptr)
            return nullptr;
        links->previous = nullptr;
        links->next = m_large;
        if (m_large != nullptr)
            m_large->previous = links;
        m_large = links;
        BlockHeader* header = reinterpret_cast<BlockHeader*>(links + 1);
        header->owner = this;
        header->sizeClass = LargeMark;
        return header + 1;
    }

    void FreeLarge(BlockHeader* header)
    {
        LargeLinks* links = reinterpret_cast<LargeLinks*>(header) - 1;
        if (links->previous != nullptr)
            links->previous->next = links->next;
        else
            m_large = links->next;
        if (links->next != nullptr)
            links->next->previous = links->previous;
        header->owner = nullptr;
        std::free(links);
    }

    size_t m_nextChunkSize;
    std::vector<Chunk> m_chunks;
    unsigned char* m_bump;
    unsigned char* m_bumpEnd;
    void* m_freeLists[ClassCount];
    LargeLinks* m_large;
};

qvPrivateHeap::qvPrivateHeap(size_t initialSize)
{
    const size_t page = platform::GetPageSize();
    // Rounds up to whole pages: with pages of 4096 bytes, 5000 becomes 8192 and 0 becomes 4096.
    const size_t firstChunk = initialSize < page ? page : (initialSize + page - 1) / page * page;
    m_heap = std::make_unique<Blocks>(firstChunk);
    // Taking the first chunk now makes a lack of memory show at construction, not at the first
    // Alloc.
    if (!m_heap->AddChunk())
        throw qvException(0, "Failed to create private heap", nullptr);
}

// Defaulted here because unique_ptr needs the complete Blocks type to delete it.
qvPrivateHeap::~qvPrivateHeap() = default;

void* qvPrivateHeap::Alloc(size_t bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    void* block = m_heap->Alloc(bytes);
    if (block == nullptr)
        throw qvException(0, "Failed to allocate memory", nullptr);
    return block;
}

void qvPrivateHeap::Free(void* block)
{
    if (block == nullptr)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_heap->Free(block))
        throw qvException(0, "Failed to free memory", nullptr);
}

void qvPrivateHeap::Destroy()
{
    // Blocks handed out earlier are invalid after this and must not be used or passed to Free.
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_heap->ReleaseAll())
        throw qvException(0, "Failed to free memory", nullptr);
}

} // namespace misc
