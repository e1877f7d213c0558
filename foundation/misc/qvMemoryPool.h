#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace misc
{

// One block of committed memory cut into equal nodes. A free node's first
// pointer-sized bytes hold the address of the next free node.
class qvMemoryPoolArena
{
public:
    qvMemoryPoolArena(uint32_t nodeSize, uint32_t nodeCount);
    ~qvMemoryPoolArena();
    qvMemoryPoolArena(const qvMemoryPoolArena&) = delete;
    qvMemoryPoolArena& operator=(const qvMemoryPoolArena&) = delete;

    bool HasFreeNode() const { return m_inUse < m_nodeCount; }
    bool IsEmpty() const { return m_inUse == 0; }
    bool Contains(const void* node) const;
    // Callers check HasFreeNode first.
    void* Pop();
    // False for an address that is not the start of a node in use here.
    bool Push(void* node);
    // Returns the memory to the system; false when the system refuses.
    bool ReleaseMemory();

private:
    uint32_t m_nodeSize;
    uint32_t m_nodeCount;
    uint32_t m_inUse;
    unsigned char* m_memory;
    void* m_freeHead;
};

// Fixed-size nodes carved from arenas of virtual memory. Every operation
// takes the pool's lock, so a pool may be shared by threads.
class qvMemoryPool
{
public:
    // Node sizes below a pointer cannot hold the free-list link. A pool that
    // releases empty arenas gives an arena back as soon as its last node is
    // freed, unless it is the pool's only one; otherwise arenas only grow.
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
    uint32_t GetNodesPerArena() const { return m_nodesPerArena; }
    bool ReleasesEmptyArenas() const { return m_releaseEmptyArenas; }
    size_t GetArenaCount() const;

private:
    static constexpr size_t NoArena = static_cast<size_t>(-1);

    uint32_t m_nodeSize;
    uint32_t m_nodesPerArena;
    bool m_releaseEmptyArenas;
    mutable std::mutex m_lock;
    qvMemoryPoolArena* m_currentArena;
    size_t m_currentPosition;
    std::vector<std::unique_ptr<qvMemoryPoolArena>> m_arenas;
};

} // namespace misc
