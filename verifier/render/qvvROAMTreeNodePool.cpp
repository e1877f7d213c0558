/*
 * Hands out triangle tree nodes in pairs from fixed-size arenas, so that splitting a triangle
 * needs no heap allocation of its own. Each arena threads its free nodes into a list through
 * m_leftChild, and the pool tries its current arena, then the others, then adds a new one up to a
 * limit. Arenas are held by pointer, so nodes keep their addresses when the list of arenas grows.
 * No lock is taken: calls that change one pool must not overlap.
 */
#include "verifier/render/qvvROAMTreeNodePool.h"

#include "verifier/render/qvvException.h"
#include "verifier/render/qvvParallelFor.h"

#include <algorithm>
#include <cstring>

namespace Verifier
{
namespace Roam
{
namespace
{

// The debug heap's fill byte of memory nobody wrote.
constexpr unsigned char kFillByte = 0xBE;

// Compares the pointer's own bytes and does not follow it, so it can be asked about a pointer that
// leads nowhere.
bool HoldsFillPattern(const qvvROAMTreeNode* pointer)
{
    unsigned char bytes[sizeof(pointer)];
    std::memcpy(bytes, &pointer, sizeof(pointer));
    for (unsigned char byte : bytes)
        if (byte != kFillByte)
            return false;
    return true;
}

} // namespace

qvvROAMArena::qvvROAMArena(uint32_t capacity)
    : m_capacity(capacity), m_used(0), m_lastIndex(capacity > 0 ? capacity - 1 : 0),
      m_block(new qvvROAMTreeNode[capacity]()), m_freeHead(nullptr)
{
    // With a capacity of 4 the links run 0, 1, 2, 3 and then null. Writing the test as k + 1 keeps
    // an empty arena from wrapping below zero.
    for (uint32_t k = 0; k + 1 < m_capacity; ++k)
        m_block[k].m_leftChild = &m_block[k + 1];
    if (m_capacity > 0)
    {
        m_block[m_capacity - 1].m_leftChild = nullptr;
        m_freeHead = &m_block[0];
    }
    m_lastIndex = 0;
}

qvvROAMArena::~qvvROAMArena() = default;

bool qvvROAMArena::AllocatePair(qvvROAMTreeNode& node)
{
    // The free list holds m_capacity - m_used nodes, so this test also guarantees that the two
    // links followed below exist. With a capacity of 5, the fifth node stays unused until another
    // is freed.
    if (static_cast<uint64_t>(m_used) + 2 > m_capacity)
        return false;
    qvvROAMTreeNode* left = m_freeHead;
    m_freeHead = left->m_leftChild;
    qvvROAMTreeNode* right = m_freeHead;
    m_freeHead = right->m_leftChild;
    // A node back from the free list still holds its link and old fields.
    left->Reset();
    right->Reset();
    // Only the child links of the parent are set; the neighbours, root id and heap index of the
    // new nodes are left at zero for the caller to fill.
    node.m_leftChild = left;
    node.m_rightChild = right;
    m_used += 2;
    return true;
}

bool qvvROAMArena::Contains(const qvvROAMTreeNode* node) const
{
    if (m_capacity == 0 || node == nullptr)
        return false;
    // Compared as integers: pointers into other blocks have no order.
    const uintptr_t first = reinterpret_cast<uintptr_t>(m_block.get());
    const uintptr_t end = first + static_cast<uintptr_t>(m_capacity) * sizeof(qvvROAMTreeNode);
    const uintptr_t address = reinterpret_cast<uintptr_t>(node);
    return address >= first && address < end;
}

// Frees this one node and wipes its links, so a caller that also wants to free the children must
// read them first. The node must be in use and be freed once, or the list and the count no longer
// agree.
bool qvvROAMArena::Free(qvvROAMTreeNode* node)
{
    if (!Contains(node))
        return false;
    node->Reset();
    node->m_leftChild = m_freeHead;
    m_freeHead = node;
    if (m_used > 0)
        --m_used;
    return true;
}

qvvROAMTreeNodePool::qvvROAMTreeNodePool(int32_t arenaSize, int32_t nodeLimit)
    : m_arenaSize(arenaSize),
      m_nodesPerArena(arenaSize > 0 ? arenaSize / static_cast<int32_t>(sizeof(qvvROAMTreeNode))
                                    : 0),
      m_arenaLimit(0), m_nodeLimit(nodeLimit), m_current(nullptr)
{
    // An arena too small for a node holds nothing: the pool then gives no
    // pairs instead of dividing by zero.
    if (m_nodesPerArena > 0 && nodeLimit > 0)
        m_arenaLimit = (nodeLimit + m_nodesPerArena - 1) / m_nodesPerArena;
}

qvvROAMTreeNodePool::~qvvROAMTreeNodePool()
{
    Reset();
}

bool qvvROAMTreeNodePool::AllocatePair(qvvROAMTreeNode& node)
{
    if (m_current != nullptr)
    {
        if (m_current->AllocatePair(node))
            return true;
        m_current = nullptr;
    }
    // Searched from the first arena, so nodes freed in older arenas are used again before a new
    // arena is made.
    for (const std::unique_ptr<qvvROAMArena>& arena : m_arenas)
    {
        if (arena->AllocatePair(node))
        {
            m_current = arena.get();
            return true;
        }
    }
    if (static_cast<int64_t>(m_arenas.size()) >= m_arenaLimit)
        return false;
    m_arenas.emplace_back(new qvvROAMArena(static_cast<uint32_t>(m_nodesPerArena)));
    qvvROAMArena* arena = m_arenas.back().get();
    if (!arena->AllocatePair(node))
        return false;
    m_current = arena;
    return true;
}

// Asks each arena in turn, so the cost grows with their number. A null node belongs to none and
// ends in the exception.
void qvvROAMTreeNodePool::Free(qvvROAMTreeNode* node)
{
    for (const std::unique_ptr<qvvROAMArena>& arena : m_arenas)
        if (arena->Free(node))
            return;
    throw qvvException(0, "qvvROAMTreeNodePool::Free: Node not allocated by one of our arenas");
}

// Every node handed out becomes invalid, including those still linked from trees.
void qvvROAMTreeNodePool::Reset()
{
    m_arenas.clear();
    m_current = nullptr;
}

void qvvROAMTreeNodePool::Reserve(uint64_t nodes, int32_t threads)
{
    if (m_nodesPerArena <= 0)
        return;
    const uint64_t perArena = static_cast<uint64_t>(m_nodesPerArena);
    // This is the total number of arenas, not the number to add: 100000 nodes at 43690 per arena
    // need 3, and existing arenas count toward them, used or not.
    const uint64_t wanted =
        std::min<uint64_t>((nodes + perArena - 1) / perArena, static_cast<uint64_t>(m_arenaLimit));
    if (wanted <= m_arenas.size())
        return;
    // Filling a fresh arena touches all its memory: done side by side.
    std::vector<std::unique_ptr<qvvROAMArena>> fresh(wanted - m_arenas.size());
    ParallelFor(static_cast<int64_t>(fresh.size()), threads,
                [&](int64_t k) {
                    fresh[static_cast<size_t>(k)].reset(
                        new qvvROAMArena(static_cast<uint32_t>(m_nodesPerArena)));
                });
    // Appended by the calling thread after the parallel loop, in which each step writes just its
    // own slot.
    for (std::unique_ptr<qvvROAMArena>& arena : fresh)
        m_arenas.push_back(std::move(arena));
}

void qvvROAMTreeNodePool::ReleaseUnusedArenas()
{
    // Stops at the first arena from the back that is in use, so an empty one before it stays. The
    // current arena is kept even when empty, as m_current would otherwise dangle.
    while (!m_arenas.empty() && m_arenas.back()->GetUsed() == 0 &&
           m_arenas.back().get() != m_current)
        m_arenas.pop_back();
}

// Reads the node's fields, so the pointer must lead to readable memory. It does not check that an
// arena owns the node.
bool qvvROAMTreeNodePool::IsValidNode(const qvvROAMTreeNode* node)
{
    if (node == nullptr || HoldsFillPattern(node))
        return false;
    return !HoldsFillPattern(node->m_leftChild) && !HoldsFillPattern(node->m_rightChild) &&
           !HoldsFillPattern(node->m_baseNeighbor) && !HoldsFillPattern(node->m_leftNeighbor) &&
           !HoldsFillPattern(node->m_rightNeighbor);
}

uint64_t qvvROAMTreeNodePool::GetUsedNodes() const
{
    uint64_t used = 0;
    for (const std::unique_ptr<qvvROAMArena>& arena : m_arenas)
        used += arena->GetUsed();
    return used;
}

} // namespace Roam
} // namespace Verifier
