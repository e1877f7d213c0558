/*
 * Works out the sizes of a ROAM terrain and lays out its variance trees. The geometry constructor
 * derives patch, heap and grid counts from the parameters and has CountTreeNodes walk the
 * splitting rule to find the number of tree nodes. The tree constructor allocates that many nodes
 * for each of two roots, and Build fills them by the same rule. A change to the rule must
 * therefore be made in both functions, or the count no longer fits the tree.
 */
#include "verifier/render/qvvROAMGeometry.h"

#include "verifier/render/qvvROAMVarianceTree.h"

#include <algorithm>
#include <cstdlib>

namespace Verifier
{
namespace Roam
{
namespace
{

constexpr int32_t kPatchCells = 32;
constexpr int32_t kSmallestRoundedSize = kPatchCells + 1;

} // namespace

int32_t RoundToPatchSize(int32_t count)
{
    if (count <= kSmallestRoundedSize)
        return kSmallestRoundedSize;
    // Rounds the cells up to whole patches: 34 points are 33 cells, (33 + 31) / 32 = 2 patches and
    // so 65 points, while 65 points stay 65. The 64-bit sum cannot overflow for a count near the
    // 32-bit limit.
    const int64_t patches = (static_cast<int64_t>(count) - 1 + kPatchCells - 1) / kPatchCells;
    return static_cast<int32_t>(patches * kPatchCells + 1);
}

int32_t Log2OfPowerOfTwo(uint32_t value)
{
    for (int32_t exponent = 0; exponent < 32; ++exponent)
        if (value == (1u << exponent))
            return exponent;
    return -1;
}

bool IsValidPatchSize(int32_t patchSize)
{
    // Testing for more than 1 first keeps zero and negative cell counts out of the unsigned
    // conversion.
    return patchSize > 1 && Log2OfPowerOfTwo(static_cast<uint32_t>(patchSize - 1)) >= 0;
}

bool IsValidFieldSize(int32_t squareSize, int32_t patchSize)
{
    // A patch size below 2 must be turned away before the remainder is taken, since size 1 would
    // divide by zero. A field of 97 points fits patches of 33: 96 % 32 is 0.
    if (patchSize < 2 || squareSize < patchSize)
        return false;
    return (squareSize - 1) % (patchSize - 1) == 0;
}

int32_t CountTreeNodes(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t depth,
                       int32_t varianceLevels, int32_t minimumExtent)
{
    // The apex does not decide the shape: only the hypotenuse does. Its
    // midpoint is the children's apex, and their hypotenuses are its legs.
    if (depth >= varianceLevels - 1 ||
        !(std::abs(ax - bx) >= minimumExtent || std::abs(ay - by) >= minimumExtent))
        return 1;
    // The children's hypotenuses run from the apex to A and to B; the
    // apex is the far corner of the right angle over A-B.
    const int32_t mx = (ax + bx) >> 1;
    const int32_t my = (ay + by) >> 1;
    // Turns half the hypotenuse by a right angle about its midpoint. For A (0,32) and B (32,0) the
    // midpoint is (16,16) and the apex (32,32), the mirror image of the corner (0,0) that the
    // first root uses; the count is the same, as only extents are compared.
    const int32_t cx = mx - (by - my);
    const int32_t cy = my + (bx - mx);
    return 1 + CountTreeNodes(cx, cy, ax, ay, depth + 1, varianceLevels, minimumExtent) +
           CountTreeNodes(bx, by, cx, cy, depth + 1, varianceLevels, minimumExtent);
}

qvvROAMGeometry::qvvROAMGeometry(const qvvROAMParameters& parameters)
{
    m_patchSize = parameters.m_patchSize;
    m_cellsPerPatch = m_patchSize - 1;
    m_pointsPerPatch = m_patchSize * m_patchSize;
    m_log2Cells = Log2OfPowerOfTwo(static_cast<uint32_t>(m_cellsPerPatch));
    // Sizes the landscapes refuse later still give sane numbers here.
    const int32_t log2 = std::max(0, m_log2Cells);
    // Two halvings of a right triangle halve its legs, so 32 cells, or 2^5, need 10 levels to
    // reach single cells.
    m_fullDepth = 2 * log2;
    m_fullDepthPlusOne = m_fullDepth + 1;
    m_lastHeapIndex = (1 << m_fullDepthPlusOne) - 2;
    m_heapSize = (1 << m_fullDepthPlusOne) - 1;
    m_minimumExtent = parameters.m_minimumExtent;
    m_varianceDepth = std::max(0, m_fullDepth - parameters.m_depthReduction);
    m_varianceLevels = m_varianceDepth + 1;
    // With no cells in a patch, the divisions below are skipped and their counts become 0.
    const int32_t c = std::max(0, m_cellsPerPatch);
    m_varianceNodes = CountTreeNodes(0, c, c, 0, 0, m_varianceLevels, m_minimumExtent);
    m_nailsX = parameters.m_nailsX;
    m_nailsY = parameters.m_nailsY;
    m_cellsX = m_nailsX - 1;
    m_cellsY = m_nailsY - 1;
    // Rounded up, so that a partly used patch counts: 100 nails are 99 cells and (99 + 31) / 32 =
    // 4 patches. The patch columns of the grid are rounded down instead.
    m_patchesNeededX = c > 0 ? (m_cellsX + c - 1) / c : 0;
    m_patchesNeededY = c > 0 ? (m_cellsY + c - 1) / c : 0;
    m_gridWidth = parameters.m_gridWidth;
    m_gridHeight = parameters.m_gridHeight;
    m_lastColumn = m_gridWidth - 1;
    m_lastRow = m_gridHeight - 1;
    m_gridPoints = m_gridWidth * m_gridHeight;
    m_patchColumns = c > 0 ? (m_gridWidth - 1) / c : 0;
    m_patchRows = c > 0 ? (m_gridHeight - 1) / c : 0;
    m_patchCount = m_patchColumns * m_patchRows;
}

qvvROAMVarianceTree::qvvROAMVarianceTree(const qvvROAMGeometry& geometry)
    : m_nodeCount(geometry.m_varianceNodes), m_varianceLevels(geometry.m_varianceLevels),
      m_minimumExtent(geometry.m_minimumExtent)
{
    const int32_t c = geometry.m_cellsPerPatch;
    for (int32_t root = 0; root < 2; ++root)
    {
        m_nodes[root].assign(static_cast<size_t>(std::max(0, m_nodeCount)), qvvROAMVarianceNode());
        if (m_nodeCount <= 0)
            continue;
        qvvROAMVarianceNode& node = m_nodes[root][0];
        if (root == 0)
        {
            node.m_ax = 0, node.m_ay = c, node.m_bx = c, node.m_by = 0, node.m_cx = 0,
            node.m_cy = 0;
        }
        else
        {
            node.m_ax = c, node.m_ay = 0, node.m_bx = 0, node.m_by = c, node.m_cx = c,
            node.m_cy = c;
        }
        // Both roots split alike, since they mirror each other across the shared diagonal, so the
        // order is recorded for the first one only.
        Build(root, 0, 0, root == 0);
    }
}

// The corners of the node must be set before the call; a parent writes those of its children
// before it descends. The node array keeps its size meanwhile, so the references stay valid.
void qvvROAMVarianceTree::Build(int32_t root, int32_t index, int32_t depth, bool appendToOrder)
{
    std::vector<qvvROAMVarianceNode>& nodes = m_nodes[root];
    qvvROAMVarianceNode& node = nodes[static_cast<size_t>(index)];
    const int32_t a = node.m_ax, b = node.m_ay, c = node.m_bx, d = node.m_by;
    const int32_t e = node.m_cx, f = node.m_cy;
    // The last condition keeps the heap children inside the array: with 127 nodes, index 62 still
    // has the children 125 and 126, while index 63 would need 127 and 128.
    const bool split = depth < m_varianceLevels - 1 &&
                       (std::abs(a - c) >= m_minimumExtent || std::abs(b - d) >= m_minimumExtent) &&
                       2 * index + 2 < m_nodeCount;
    if (split)
    {
        const int32_t left = 2 * index + 1;
        const int32_t right = 2 * index + 2;
        const int32_t mx = (a + c) >> 1;
        const int32_t my = (b + d) >> 1;
        node.m_leftChild = left;
        node.m_rightChild = right;
        qvvROAMVarianceNode& l = nodes[static_cast<size_t>(left)];
        // The midpoint of the hypotenuse becomes the right angle of both children. The first root,
        // with A (0,32), B (32,0) and apex (0,0), gets a left child with A (0,0), B (0,32) and
        // apex (16,16).
        l.m_ax = e, l.m_ay = f, l.m_bx = a, l.m_by = b, l.m_cx = mx, l.m_cy = my;
        qvvROAMVarianceNode& r = nodes[static_cast<size_t>(right)];
        r.m_ax = c, r.m_ay = d, r.m_bx = e, r.m_by = f, r.m_cx = mx, r.m_cy = my;
        Build(root, left, depth + 1, appendToOrder);
        Build(root, right, depth + 1, appendToOrder);
    }
    // Appended after both children, so a walk along the order meets children before their parent;
    // a tree of three nodes gives 1, 2, 0.
    if (appendToOrder)
        m_postOrder.push_back(index);
}

} // namespace Roam
} // namespace Verifier
