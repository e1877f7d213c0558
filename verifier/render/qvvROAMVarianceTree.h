#pragma once

#include "verifier/render/qvvROAMGeometry.h"

#include <cstdint>
#include <vector>

namespace Verifier
{
namespace Roam
{

// One node of the variance tree; coordinates in cells relative to the patch.
struct qvvROAMVarianceNode
{
    static constexpr int32_t kNoChild = 0xFFFF;

    int32_t m_ax = 0;
    int32_t m_ay = 0;
    int32_t m_bx = 0;
    int32_t m_by = 0;
    int32_t m_cx = 0;
    int32_t m_cy = 0;
    int32_t m_leftChild = kNoChild;
    int32_t m_rightChild = kNoChild;
};

// The shape of the upper levels of a patch's two trees, shared by all
// patches of a terrain: root 0 is A (0, C), B (C, 0), apex (0, 0); root 1 is
// A (C, 0), B (0, C), apex (C, C). Node i has children 2i + 1 and 2i + 2.
class qvvROAMVarianceTree
{
public:
    explicit qvvROAMVarianceTree(const qvvROAMGeometry& geometry);

    int32_t GetNodeCount() const { return m_nodeCount; }
    // The N records of a root (0 or 1), by heap index.
    const std::vector<qvvROAMVarianceNode>& GetNodes(int32_t root) const
    {
        return m_nodes[root != 0 ? 1 : 0];
    }
    // Heap indices with children before their parent; one list for both
    // roots.
    const std::vector<int32_t>& GetPostOrder() const { return m_postOrder; }

private:
    void Build(int32_t root, int32_t index, int32_t depth, bool appendToOrder);

    int32_t m_nodeCount;
    int32_t m_varianceLevels;
    int32_t m_minimumExtent;
    std::vector<qvvROAMVarianceNode> m_nodes[2];
    std::vector<int32_t> m_postOrder;
};

} // namespace Roam
} // namespace Verifier
