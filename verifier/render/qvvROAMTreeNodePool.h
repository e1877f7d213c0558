#pragma once

#include "verifier/render/qvvROAMTreeNode.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Verifier
{
namespace Roam
{

// A fixed block of tree nodes with a free list threaded through the
// left-child links of the free nodes.
class qvvROAMArena
{
public:
    // Every node of the block starts initialised; the allocator's exception
    // passes on when the block cannot be had.
    explicit qvvROAMArena(uint32_t capacity);
    ~qvvROAMArena();
    qvvROAMArena(const qvvROAMArena&) = delete;
    qvvROAMArena& operator=(const qvvROAMArena&) = delete;

    // Gives the node two fresh children; false when fewer than two nodes are
    // free (one free node left cannot serve a pair).
    bool AllocatePair(qvvROAMTreeNode& node);
    // Takes the node back when it lies in this block; false otherwise.
    bool Free(qvvROAMTreeNode* node);
    bool Contains(const qvvROAMTreeNode* node) const;

    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetUsed() const { return m_used; }

private:
    uint32_t m_capacity;
    uint32_t m_used;
    uint32_t m_lastIndex;
    std::unique_ptr<qvvROAMTreeNode[]> m_block;
    qvvROAMTreeNode* m_freeHead;
};

// The nodes below the roots of one landscape, in arenas that are added on
// demand up to a limit and all released at once by Reset. Used by one
// thread at a time.
class qvvROAMTreeNodePool
{
public:
    // No arena is allocated yet.
    qvvROAMTreeNodePool(int32_t arenaSize, int32_t nodeLimit);
    ~qvvROAMTreeNodePool();
    qvvROAMTreeNodePool(const qvvROAMTreeNodePool&) = delete;
    qvvROAMTreeNodePool& operator=(const qvvROAMTreeNodePool&) = delete;

    // Writes two initialised children into the node's child links; false
    // when the pool is exhausted (the node is left unchanged).
    bool AllocatePair(qvvROAMTreeNode& node);
    // Throws qvvException "qvvROAMTreeNodePool::Free: Node not allocated by
    // one of our arenas" when no arena holds the node.
    void Free(qvvROAMTreeNode* node);
    // Releases every arena; nodes handed out before are gone.
    void Reset();
    // Adds arenas, made on `threads` threads at once, until they hold the
    // nodes or the limit is reached. Allocation takes them in turn, as it
    // would have made them.
    void Reserve(uint64_t nodes, int32_t threads);
    // Releases the arenas after the last one that handed out a node: those
    // a reservation made too many.
    void ReleaseUnusedArenas();
    // False for null and for a node that holds, or links to, the fill
    // pattern of uninitialised memory. Every node here is initialised, so
    // only foreign memory can fail.
    static bool IsValidNode(const qvvROAMTreeNode* node);

    int32_t GetArenaSize() const { return m_arenaSize; }
    int32_t GetNodesPerArena() const { return m_nodesPerArena; }
    int32_t GetArenaLimit() const { return m_arenaLimit; }
    size_t GetArenaCount() const { return m_arenas.size(); }
    const qvvROAMArena& GetArena(size_t index) const { return *m_arenas[index]; }
    // The arena that served the last allocation; null before the first one
    // and after Reset.
    const qvvROAMArena* GetCurrentArena() const { return m_current; }
    // Nodes handed out and not returned, over all arenas.
    uint64_t GetUsedNodes() const;

private:
    int32_t m_arenaSize;
    int32_t m_nodesPerArena;
    int32_t m_arenaLimit;
    int32_t m_nodeLimit;
    qvvROAMArena* m_current;
    std::vector<std::unique_ptr<qvvROAMArena>> m_arenas;
};

} // namespace Roam
} // namespace Verifier
