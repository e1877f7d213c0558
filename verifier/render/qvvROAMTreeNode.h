#pragma once

#include <cstdint>

namespace Verifier
{
namespace Roam
{

// One triangle of a binary triangle tree. Children always come as a pair.
// The neighbours are the triangles across the hypotenuse (base), the leg
// C-A (left) and the leg C-B (right); null on the field border.
struct qvvROAMTreeNode
{
    qvvROAMTreeNode* m_leftChild = nullptr;
    qvvROAMTreeNode* m_rightChild = nullptr;
    qvvROAMTreeNode* m_baseNeighbor = nullptr;
    qvvROAMTreeNode* m_leftNeighbor = nullptr;
    qvvROAMTreeNode* m_rightNeighbor = nullptr;
    // Patch index * 2 + root number.
    uint16_t m_rootId = 0;
    // Heap index in the upper 12 bits, level in the lower 4.
    uint16_t m_heapAndLevel = 0;

    static constexpr uint32_t kLevelBits = 4;
    static constexpr uint32_t kLevelMask = 0xF;

    uint32_t GetHeapIndex() const { return static_cast<uint32_t>(m_heapAndLevel) >> kLevelBits; }
    uint32_t GetLevel() const { return m_heapAndLevel & kLevelMask; }
    void SetHeapAndLevel(uint32_t heapIndex, uint32_t level)
    {
        m_heapAndLevel = static_cast<uint16_t>((heapIndex << kLevelBits) | (level & kLevelMask));
    }
    bool HasChildren() const { return m_leftChild != nullptr; }
    // No children, no neighbours, root id and heap/level 0.
    void Reset() { *this = qvvROAMTreeNode(); }
};

} // namespace Roam
} // namespace Verifier
