/*
 * Refines the two binary triangle trees of one terrain patch until their error falls below a
 * threshold. ComputeVariance fills one error value per variance node from the heights, and
 * Tessellate walks the trees against these values, splitting or merging nodes. Init must come
 * first, and ComputeVariance before Tessellate, because fresh errors are zero. Neighbour links run
 * across patch borders, so a split here can also split nodes of another patch and mark that patch
 * as changed. The nodes below the roots come from a pool handed to Init and go back to it on a
 * merge or in FreeTrees.
 */
#include "verifier/render/qvvROAMPatchBase.h"

#include "verifier/render/qvvROAMGeometry.h"
#include "verifier/render/qvvROAMLandscape.h"
#include "verifier/render/qvvROAMTerrain.h"
#include "verifier/render/qvvROAMTreeNodePool.h"
#include "verifier/render/qvvROAMVarianceTree.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Verifier
{
namespace Roam
{
namespace
{

// No finite threshold is greater than this value, so a node that has it is split whatever the
// threshold.
constexpr float kLargestVariance = std::numeric_limits<float>::max();

struct Vector3
{
    float x;
    float y;
    float z;
};

Vector3 Minus(const Vector3& a, const Vector3& b)
{
    return Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3 Cross(const Vector3& a, const Vector3& b)
{
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const Vector3& a, const Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float Length(const Vector3& a)
{
    return std::sqrt(Dot(a, a));
}

// The link of `node` that points to `target`, searched in the given order;
// null when none does.
qvvROAMTreeNode** FindLink(qvvROAMTreeNode* node, const qvvROAMTreeNode* target,
                           qvvROAMTreeNode* qvvROAMTreeNode::*first,
                           qvvROAMTreeNode* qvvROAMTreeNode::*second,
                           qvvROAMTreeNode* qvvROAMTreeNode::*third)
{
    if (node->*first == target)
        return &(node->*first);
    if (node->*second == target)
        return &(node->*second);
    if (node->*third == target)
        return &(node->*third);
    return nullptr;
}

// Null does not count as a leaf. TryMerge depends on this to refuse a partner that has no
// children.
bool IsLeaf(const qvvROAMTreeNode* node)
{
    return node != nullptr && !node->HasChildren();
}

} // namespace

// The flag arrays, geometry and parameters are copied as plain pointers, so the landscape must
// have set them up before it creates its patches and must outlive them. With the initial threshold
// of 0 no node stops early, because errors are not negative.
qvvROAMPatchBase::qvvROAMPatchBase(qvvROAMLandscape* landscape, uint8_t top)
    : m_terrain(landscape->GetTerrain()), m_geometry(landscape->GetGeometry()),
      m_landscape(landscape), m_parameters(landscape->GetParameters()), m_column(0), m_row(0),
      m_index(0), m_originX(0), m_originY(0), m_changedFlags(landscape->GetChangedFlags()),
      m_holesFlags(landscape->GetHolesFlags()), m_colorSchemes(nullptr), m_top(top),
      m_varianceTree(landscape->GetVarianceTree()), m_threshold(0.0f),
      m_currentVariance(nullptr), m_walls{nullptr, nullptr, nullptr, nullptr}, m_pool(nullptr),
      m_verticalError(0), m_storeTriangles(1), m_triangleCount(0)
{
}

qvvROAMPatchBase::~qvvROAMPatchBase()
{
    Clear();
}

void qvvROAMPatchBase::Init(qvvROAMTreeNodePool* pool, int32_t column, int32_t row, int32_t index)
{
    Clear();
    m_column = column;
    m_row = row;
    m_index = index;
    m_pool = pool;
    m_originX = column * m_geometry->m_cellsPerPatch;
    m_originY = row * m_geometry->m_cellsPerPatch;
    // A negative node count becomes an empty array. Its pointer is still not null, and Clear takes
    // a non-null m_variance0 as the sign of an initialised patch.
    const size_t nodes = static_cast<size_t>(std::max(0, m_geometry->m_varianceNodes));
    // Zero until the first variance pass, like every other fresh value.
    m_variance0.reset(new float[nodes]());
    m_variance1.reset(new float[nodes]());
    m_currentVariance = m_variance0.get();
    CreateWalls();
    AllocateVertexMap();
    ResetRoots();
}

// May be called repeatedly: without variance arrays there is nothing to release. Tree nodes are
// not returned to the pool here; FreeTrees does that.
void qvvROAMPatchBase::Clear()
{
    if (!m_variance0)
        return;
    ReleaseVertexMap();
    m_variance0.reset();
    m_variance1.reset();
    m_currentVariance = nullptr;
    DeleteWalls();
}

void qvvROAMPatchBase::ResetRoots()
{
    m_root0.Reset();
    m_root1.Reset();
    // Both roots of a patch give its index back when halved, which Split uses to find the patch of
    // a node: patch 5 has the roots 10 and 11. The ids are cut to 16 bits, so they are distinct
    // only for patch indices up to 32767.
    m_root0.m_rootId = static_cast<uint16_t>(2 * m_index);
    m_root1.m_rootId = static_cast<uint16_t>(2 * m_index + 1);
    // The roots share the patch diagonal as their hypotenuse, so they form a diamond and split
    // together.
    m_root0.m_baseNeighbor = &m_root1;
    m_root1.m_baseNeighbor = &m_root0;
}

void qvvROAMPatchBase::RefreshColorSchemes()
{
    // An empty set throws "Accessing QV_NULL pointer".
    m_colorSchemesReference = m_terrain->GetWorkpiece().GetColorSchemes();
    // The plain pointer belongs to the reference assigned above; renew both together.
    m_colorSchemes = m_colorSchemesReference.GetPointer();
}

float qvvROAMPatchBase::GetHeight(int32_t x, int32_t y) const
{
    return m_terrain->GetHeight(m_originX + x, m_originY + y);
}

// Takes patch coordinates, which may also be negative or lie beyond the patch: the test is against
// the nails of the whole field, so a neighbouring patch's points count as inside.
bool qvvROAMPatchBase::IsInField(int32_t x, int32_t y) const
{
    const int32_t column = m_originX + x;
    const int32_t row = m_originY + y;
    return column >= 0 && row >= 0 && column < m_parameters->m_nailsX &&
           row < m_parameters->m_nailsY;
}

// A node's error includes those of its children, so the order must deliver children before
// parents. Both trees have the same shape and share one order.
void qvvROAMPatchBase::ComputeVariance()
{
    const std::vector<int32_t>& order = m_varianceTree->GetPostOrder();
    for (int32_t index : order)
    {
        m_variance0[static_cast<size_t>(index)] = ComputeNodeVariance(0, index);
        m_variance1[static_cast<size_t>(index)] = ComputeNodeVariance(1, index);
    }
}

// True when one of the four direct neighbours has a different colour. Neighbours outside the field
// are skipped, so the field border alone makes no colour edge. Without colour schemes the answer
// is false and the geometry decides.
bool qvvROAMPatchBase::IsColorEdge(int32_t x, int32_t y) const
{
    if (m_colorSchemes == nullptr || !IsInField(x, y))
        return false;
    const qvvVertexDataVisualizer::Vector unused(0.0f, 0.0f, 0.0f);
    qvvColor centre;
    m_colorSchemes->ComputeColor(m_terrain->GetNailData(m_originX + x, m_originY + y), unused,
                                 unused, centre);
    static const int32_t kSteps[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    for (const int32_t* step : kSteps)
    {
        const int32_t nx = x + step[0];
        const int32_t ny = y + step[1];
        if (!IsInField(nx, ny))
            continue;
        qvvColor colour;
        m_colorSchemes->ComputeColor(m_terrain->GetNailData(m_originX + nx, m_originY + ny), unused,
                                     unused, colour);
        if (colour != centre)
            return true;
    }
    return false;
}

float qvvROAMPatchBase::ComputeNodeVariance(int32_t root, int32_t heapIndex)
{
    const qvvROAMVarianceNode& node =
        m_varianceTree->GetNodes(root)[static_cast<size_t>(heapIndex)];
    // The midpoint of the hypotenuse a-b is where a split puts its new vertex: (0, 0) and (32, 32)
    // give (16, 16).
    const int32_t mx = (node.m_ax + node.m_bx) >> 1;
    const int32_t my = (node.m_ay + node.m_by) >> 1;
    const bool insideA = IsInField(node.m_ax, node.m_ay);
    const bool insideB = IsInField(node.m_bx, node.m_by);
    const bool insideM = IsInField(mx, my);

    float v = kLargestVariance;
    // A node across the field border keeps the largest error: it is always
    // split down to the cells, so the border is followed exactly.
    if (insideA == insideB && insideB == insideM)
    {
        if (m_top != 0)
        {
            if (!IsColorEdge(mx, my))
            {
                const float* cell = m_parameters->m_cellSize;
                auto point = [&](int32_t x, int32_t y)
                {
                    return Vector3{static_cast<float>(m_originX + x) * cell[0],
                                   static_cast<float>(m_originY + y) * cell[1],
                                   GetHeight(x, y) * cell[2]};
                };
                const Vector3 a = point(node.m_ax, node.m_ay);
                const Vector3 b = point(node.m_bx, node.m_by);
                const Vector3 c = point(node.m_cx, node.m_cy);
                const Vector3 m = point(mx, my);
                // The tetrahedron a, b, c, m has the volume area * height / 3, so 3 * volume /
                // area is the distance of the midpoint from the triangle's plane. For a = (0, 0,
                // 0), b = (2, 2, 0), c = (2, 0, 0) and m = (1, 1, 0.6) the volume is 0.4 and the
                // area 2, which gives 0.6.
                const float volume =
                    std::fabs(Dot(Minus(a, m), Cross(Minus(b, m), Minus(c, m)))) / 6.0f;
                const float area = Length(Cross(Minus(a, c), Minus(b, c))) / 2.0f;
                // A flat triangle (zero cell size) has no plane to measure
                // against; it keeps the largest error.
                if (area > 0.0f)
                    v = 3.0f * volume / area;
                if (m_parameters->m_markersInError != 0 && cell[2] != 0.0f)
                {
                    const int32_t corners[3][2] = {
                        {node.m_cx, node.m_cy}, {node.m_ax, node.m_ay}, {node.m_bx, node.m_by}};
                    for (const int32_t* corner : corners)
                    {
                        bool set = false;
                        const float marker =
                            m_terrain->GetMarker(m_originX + corner[0], m_originY + corner[1], set);
                        // Markers are divided by the height scale before they compete with the
                        // distance: a marker of -0.5 at a scale of 0.25 raises the error to at
                        // least 2. The largest value wins, so a marker cannot lower the error.
                        if (set)
                            v = std::max(v, std::fabs(marker) / cell[2]);
                    }
                }
            }
        }
        else
        {
            // The bottom is flat, so its error depends only on where material ends. If all three
            // points have material or none has, the error is 0; a mixed node keeps the largest
            // error and is refined along the outline.
            const bool aboveA = GetHeight(node.m_ax, node.m_ay) > 0.0f;
            const bool aboveB = GetHeight(node.m_bx, node.m_by) > 0.0f;
            const bool aboveM = GetHeight(mx, my) > 0.0f;
            if (aboveA == aboveB && aboveB == aboveM)
                v = 0.0f;
        }
    }
    // Taking the maximum keeps a parent's error at or above that of its children. The walk can
    // therefore stop at a node below the threshold without missing a larger error further down.
    if (node.m_leftChild != qvvROAMVarianceNode::kNoChild)
    {
        const float* values = root == 0 ? m_variance0.get() : m_variance1.get();
        v = std::max(v, values[static_cast<size_t>(node.m_leftChild)]);
        v = std::max(v, values[static_cast<size_t>(node.m_rightChild)]);
    }
    return v;
}

void qvvROAMPatchBase::Tessellate()
{
    // TessellateNode reads its errors through this pointer, so it must be switched together with
    // the root.
    m_currentVariance = m_variance0.get();
    TessellateNode(&m_root0, 0, 0);
    m_currentVariance = m_variance1.get();
    TessellateNode(&m_root1, 0, 0);
}

// Recurses into the left child and loops on the right one. The heap index follows the node down,
// node 2 having the children 5 and 6, and selects its error. Indices past the variance tree have
// no error of their own, and such nodes are split down to the full depth.
void qvvROAMPatchBase::TessellateNode(qvvROAMTreeNode* node, int32_t heapIndex, int32_t depth)
{
    const int32_t nodes = m_geometry->m_varianceNodes;
    const int32_t fullDepth = m_geometry->m_fullDepth;
    for (;;)
    {
        float x = 0.0f;
        const bool inTree = heapIndex < nodes;
        if (inTree)
        {
            x = m_currentVariance[heapIndex];
            if (m_threshold > x && m_parameters->m_mergeSwitch != 0)
                TryMerge(node);
        }
        // The comparison is strict: with a threshold of 0.5 an error of 0.4 stops here, while 0.5
        // is still split.
        if ((inTree && m_threshold > x) || depth >= fullDepth)
            return;
        Split(node);
        // A split that could not be made leaves the node a leaf, and the walk ends here instead of
        // following null children.
        if (!node->HasChildren())
            return;
        TessellateNode(node->m_leftChild, 2 * heapIndex + 1, depth + 1);
        node = node->m_rightChild;
        heapIndex = 2 * heapIndex + 2;
        ++depth;
    }
}

// Counts the splits that the errors ask for in both trees. Splits forced on neighbours to keep the
// diamonds whole are not included, so the pool may have to supply more.
int64_t qvvROAMPatchBase::CountRequestedSplits() const
{
    return CountRequestedSplits(m_variance0.get(), 0, 0) +
           CountRequestedSplits(m_variance1.get(), 0, 0);
}

int64_t qvvROAMPatchBase::CountRequestedSplits(const float* variance, int32_t heapIndex,
                                               int32_t depth) const
{
    // The walk of TessellateNode, without the tree.
    const int32_t fullDepth = m_geometry->m_fullDepth;
    if (depth >= fullDepth)
        return 0;
    // With three levels left this is 1 + 2 + 4 = 7 splits.
    if (heapIndex >= m_geometry->m_varianceNodes)
        // Below the variance tree every node is split down to the full depth.
        return (int64_t(1) << (fullDepth - depth)) - 1;
    if (m_threshold > variance[heapIndex])
        return 0;
    return 1 + CountRequestedSplits(variance, 2 * heapIndex + 1, depth + 1) +
           CountRequestedSplits(variance, 2 * heapIndex + 2, depth + 1);
}

// Splits a leaf together with the partner across its hypotenuse, so that no vertex ends up in the
// middle of a neighbour's edge. The loop makes at most two passes, the first for the node and the
// second for its partner, which then finds the node already split and joins the two halves. A node
// that already has children is left alone.
void qvvROAMPatchBase::Split(qvvROAMTreeNode* node)
{
    qvvROAMTreeNode* t = node;
    for (;;)
    {
        if (t->HasChildren())
            return;
        qvvROAMTreeNode* const neighbours[3] = {t->m_leftNeighbor, t->m_rightNeighbor,
                                                t->m_baseNeighbor};
        for (const qvvROAMTreeNode* neighbour : neighbours)
            if (neighbour != nullptr && !qvvROAMTreeNodePool::IsValidNode(neighbour))
                return;
        // The base neighbour is coarser if it does not point back. Splitting it first replaces the
        // link of t with the child that has the same hypotenuse, and this can recurse through a
        // chain of ever coarser nodes.
        if (t->m_baseNeighbor != nullptr && t->m_baseNeighbor->m_baseNeighbor != t)
        {
            Split(t->m_baseNeighbor);
            // A forced split that could not be made (pool exhausted) leaves
            // no diamond: splitting alone would crack the mesh.
            if (t->m_baseNeighbor->m_baseNeighbor != t)
                return;
        }
        if (!m_pool->AllocatePair(*t))
            return;
        // Marked by root id rather than by m_index, because t may belong to another patch after a
        // forced or partner split.
        m_changedFlags[t->m_rootId / 2] = 1;

        qvvROAMTreeNode* left = t->m_leftChild;
        qvvROAMTreeNode* right = t->m_rightChild;
        const uint32_t level = t->GetLevel() + 1;
        const uint32_t heap = t->GetHeapIndex();
        // Each child's hypotenuse is one of the parent's legs, so the parent's left and right
        // neighbours become the base neighbours of the children. The children meet each other
        // along the new edge.
        left->m_baseNeighbor = t->m_leftNeighbor;
        left->m_leftNeighbor = right;
        left->m_rightNeighbor = nullptr;
        left->SetHeapAndLevel(2 * heap + 1, level);
        left->m_rootId = t->m_rootId;
        right->m_baseNeighbor = t->m_rightNeighbor;
        right->m_leftNeighbor = nullptr;
        right->m_rightNeighbor = left;
        right->SetHeapAndLevel(2 * heap + 2, level);
        right->m_rootId = t->m_rootId;

        // The neighbour may refer to t through any of its three links, so the matching one is
        // searched and redirected to the child that now lies on the shared edge.
        if (t->m_leftNeighbor != nullptr)
        {
            qvvROAMTreeNode** link =
                FindLink(t->m_leftNeighbor, t, &qvvROAMTreeNode::m_baseNeighbor,
                         &qvvROAMTreeNode::m_leftNeighbor, &qvvROAMTreeNode::m_rightNeighbor);
            if (link != nullptr)
                *link = left;
        }
        if (t->m_rightNeighbor != nullptr)
        {
            qvvROAMTreeNode** link =
                FindLink(t->m_rightNeighbor, t, &qvvROAMTreeNode::m_baseNeighbor,
                         &qvvROAMTreeNode::m_rightNeighbor, &qvvROAMTreeNode::m_leftNeighbor);
            if (link != nullptr)
                *link = right;
        }

        qvvROAMTreeNode* base = t->m_baseNeighbor;
        // A hypotenuse on the outer edge has no partner, so the split is complete.
        if (base == nullptr)
            return;
        if (!base->HasChildren())
        {
            // The diamond partner is split in turn and then links to us.
            t = base;
            continue;
        }
        // Both halves are split now, and the four children are linked crosswise around the new
        // centre vertex. This has to wait for the second pass, because the children of both halves
        // must exist.
        left->m_rightNeighbor = base->m_rightChild;
        right->m_leftNeighbor = base->m_leftChild;
        base->m_leftChild->m_rightNeighbor = right;
        base->m_rightChild->m_leftNeighbor = left;
        return;
    }
}

// Works from the bottom up, since merging the diamonds further down can turn the children into
// leaves and make this node mergeable too. A diamond merges only as a whole: both halves must
// point to each other and have two leaf children, otherwise the node stays split.
void qvvROAMPatchBase::TryMerge(qvvROAMTreeNode* node)
{
    if (node == nullptr || !node->HasChildren())
        return;
    TryMerge(node->m_leftChild);
    TryMerge(node->m_rightChild);
    qvvROAMTreeNode* partner = node->m_baseNeighbor;
    if (partner == nullptr || partner->m_baseNeighbor != node)
        return;
    if (!IsLeaf(node->m_leftChild) || !IsLeaf(node->m_rightChild))
        return;
    if (!IsLeaf(partner->m_leftChild) || !IsLeaf(partner->m_rightChild))
        return;
    MergeDiamond(node, partner);
}

void qvvROAMPatchBase::MergeDiamond(qvvROAMTreeNode* node, qvvROAMTreeNode* partner)
{
    qvvROAMTreeNode* const children[4] = {node->m_leftChild, node->m_rightChild,
                                          partner->m_leftChild, partner->m_rightChild};
    qvvROAMTreeNode* const parents[4] = {node, node, partner, partner};
    auto isChild = [&](const qvvROAMTreeNode* candidate) {
        return std::find(std::begin(children), std::end(children), candidate) != std::end(children);
    };
    // Outside nodes that point to a child are redirected to its parent, which takes over the
    // shared edge. Links among the four children need no repair because they vanish with them.
    // This must run before the children are freed, as their links are read here.
    for (int k = 0; k < 4; ++k)
    {
        qvvROAMTreeNode* child = children[k];
        qvvROAMTreeNode* const outside[3] = {child->m_baseNeighbor, child->m_leftNeighbor,
                                             child->m_rightNeighbor};
        for (qvvROAMTreeNode* neighbour : outside)
        {
            if (neighbour == nullptr || isChild(neighbour))
                continue;
            if (neighbour->m_baseNeighbor == child)
                neighbour->m_baseNeighbor = parents[k];
            if (neighbour->m_leftNeighbor == child)
                neighbour->m_leftNeighbor = parents[k];
            if (neighbour->m_rightNeighbor == child)
                neighbour->m_rightNeighbor = parents[k];
        }
    }
    // Clearing the child links turns both parents back into leaves and leaves them no pointer to a
    // freed node.
    node->m_leftChild = node->m_rightChild = nullptr;
    partner->m_leftChild = partner->m_rightChild = nullptr;
    for (qvvROAMTreeNode* child : children)
        m_pool->Free(child);
}

// Frees a whole subtree, children before their parents. Unlike MergeDiamond it does not repair
// neighbour links, so links from outside the subtree still point to the freed nodes until they are
// reset.
void qvvROAMPatchBase::FreeBelow(qvvROAMTreeNode* node)
{
    if (!node->HasChildren())
        return;
    qvvROAMTreeNode* left = node->m_leftChild;
    qvvROAMTreeNode* right = node->m_rightChild;
    node->m_leftChild = node->m_rightChild = nullptr;
    FreeBelow(left);
    FreeBelow(right);
    m_pool->Free(left);
    m_pool->Free(right);
}

void qvvROAMPatchBase::FreeTrees()
{
    FreeBelow(&m_root0);
    FreeBelow(&m_root1);
}

} // namespace Roam
} // namespace Verifier
