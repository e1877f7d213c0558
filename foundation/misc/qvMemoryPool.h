#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace misc
{

// One block of committed memory cut into equal nodes. Nodes never handed out
// are taken front to back; a freed node's first pointer-sized bytes hold the
// address of the next freed one, and freed nodes are taken first. So a fresh
// arena touches only the memory its nodes use.
class qvMemoryPoolArena
{
public:
    // As many nodes as fit in the bytes. Large arenas sit on large pages
    // where the system gives them.
    qvMemoryPoolArena(uint32_t nodeSize, size_t bytes, bool large = false);
    ~qvMemoryPoolArena();
    qvMemoryPoolArena(const qvMemoryPoolArena&) = delete;
    qvMemoryPoolArena& operator=(const qvMemoryPoolArena&) = delete;

    bool HasFreeNode() const { return m_inUse < m_nodeCount; }
    bool IsEmpty() const { return m_inUse == 0; }
    bool Contains(const void* node) const;
    // The size the arena was made with.
    size_t GetBytes() const { return m_bytes; }
    // Callers check HasFreeNode first.
    void* Pop();
    // False for an address that is not the start of a node in use here.
    bool Push(void* node);
    // Returns the memory to the system; false when the system refuses.
    bool ReleaseMemory();

private:
    size_t m_bytes;
    uint32_t m_nodeSize;
    uint32_t m_nodeCount;
    uint32_t m_inUse;
    // Nodes from the front that were ever handed out.
    uint32_t m_touched;
    bool m_large;
    unsigned char* m_memory;
    void* m_freeHead;
};

// Fixed-size nodes carved from arenas of virtual memory. Every operation
// takes the pool's lock, so a pool may be shared by threads. The first arenas
// have the size the pool is made with; once the pool holds more, a new arena
// is as large as all it holds, up to a cap, so that a list of millions of
// nodes takes few arenas and large pages, and a small pool stays small.
class qvMemoryPool
{
public:
    // Node sizes below a pointer cannot hold the free-list link. A pool that
    // releases empty arenas gives an arena back as soon as its last node is
    // freed, unless it is the pool's only one; otherwise arenas only grow.
    // Arenas made at the cap or above keep their size.
    qvMemoryPool(uint32_t nodeSize, uint32_t arenaSize, bool releaseEmptyArenas = false);
    ~qvMemoryPool();
    qvMemoryPool(const qvMemoryPool&) = delete;
    qvMemoryPool& operator=(const qvMemoryPool&) = delete;

    // One node; size may be anything up to the node size.
    void* Alloc(size_t size);
    // A null node does nothing.
    void Free(void* node);
    // Frees every arena; the pool stays usable.
    void ReleaseAll();

    uint32_t GetNodeSize() const { return m_nodeSize; }
    // The nodes of a first arena; later ones may hold more.
    uint32_t GetNodesPerArena() const { return m_nodesPerArena; }
    bool ReleasesEmptyArenas() const { return m_releaseEmptyArenas; }
    size_t GetArenaCount() const;

    // The largest size a growing pool gives a new arena.
    static constexpr uint32_t MaxGrownArenaSize = uint32_t(4) << 20;

private:
    static constexpr size_t NoArena = static_cast<size_t>(-1);

    void AddArena();

    uint32_t m_nodeSize;
    uint32_t m_arenaSize;
    uint32_t m_nodesPerArena;
    bool m_releaseEmptyArenas;
    mutable std::mutex m_lock;
    qvMemoryPoolArena* m_currentArena;
    size_t m_currentPosition;
    // The sizes the held arenas were made with, summed.
    size_t m_heldBytes;
    std::vector<std::unique_ptr<qvMemoryPoolArena>> m_arenas;
};

} // namespace misc
