/*
 * Runs a height-field workpiece from grid set-up to volume and meshing. SetUpGrid lays out nodes,
 * render blocks and rasterizer; the stock is then rasterised into the nodes, and the volume and
 * the block meshes are derived from them. Cuts wait in the intersectors and in the rasterizer's
 * list of changed boxes, so the functions that hand out or triangulate blocks first call
 * FlushAllIntersectionStructures. Changes are tracked twice, as marks on render blocks and as a
 * changed region for the volume. The node marker is shared: LabelChunks overwrites it with chunk
 * numbers, DeleteOrKeepChunkElements reads these, and GetDeviationExtent reads the same field.
 */
#include "verifier/workpiece/qvvFieldWorkpiece.h"

#include "foundation/misc/qvException.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvFail.h"
#include "verifier/workpiece/qvvNailGroupField.h"
#include "verifier/workpiece/qvvWorkpieceTolerances.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>

namespace Verifier
{
namespace
{

// Nodes per volume group along each axis.
constexpr int32_t kVolumeGroupSize = 10;
constexpr uint64_t kBytesPerNode = sizeof(qvvSurfaceElement);
// Lies below the -1 that GetMaxDistanceFromPlane gives nodes on the wrong side, so a caller can
// tell "no projection inside the contours" from "nothing beyond the plane".
constexpr float kNoPlaneDistance = -3e38f;
// Chunk numbers start at 1, so this value cannot be taken for a chunk.
constexpr float kNoMaterialLabel = -1.0f;

// max(2, floor(extent / cellSize) + 1): the quotient in float as the grid
// set-up takes it, the count in double so that no extent can wrap it.
double NodeCount(float extent, float cellSize)
{
    // An extent of 10 with cells of 3 gives 3.33, floored to 3 cells, hence 4 nodes.
    const double cells = std::floor(static_cast<double>(extent / cellSize));
    // Written as a negation so that NaN (0 / 0) lands here along with extents shorter than one
    // cell; one cell still needs a node at both ends.
    if (!(cells >= 1.0))
        return 2.0;
    return cells + 1.0;
}

// The marker as the chunk label it holds: truncated toward zero, saturated,
// and 0 for NaN.
int32_t LabelOf(float marker)
{
    // Only NaN differs from itself. It has to be caught first, since it would pass both range
    // tests below and converting it to an integer is undefined.
    if (!(marker == marker))
        return 0;
    if (marker <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    // 2147483647 has no exact float, so the test uses the next power of two; values from there on
    // do not fit int32_t.
    if (marker >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(marker);
}

// Union-find over the chunk labels of one labelling run. Each set remembers
// the creation rank of the label that survives in it, which fixes the final
// numbering.
class ChunkSets
{
public:
    // The new id is the index into both vectors and starts as the root of its own set; ids are
    // handed out in ascending order, so the id doubles as creation rank.
    int32_t Add()
    {
        const int32_t id = static_cast<int32_t>(m_parent.size());
        m_parent.push_back(id);
        m_rank.push_back(id);
        return id;
    }

    int32_t Find(int32_t id)
    {
        int32_t root = id;
        while (m_parent[static_cast<size_t>(root)] != root)
            root = m_parent[static_cast<size_t>(root)];
        // Second pass: every label met on the way is hung directly under the root, which keeps
        // later searches short. With 3 -> 2 -> 0, Find(3) leaves both 3 and 2 pointing at 0.
        while (m_parent[static_cast<size_t>(id)] != root)
        {
            const int32_t next = m_parent[static_cast<size_t>(id)];
            m_parent[static_cast<size_t>(id)] = root;
            id = next;
        }
        return root;
    }

    // The set of `removed` joins that of `kept`; the label of `kept` survives.
    void Join(int32_t kept, int32_t removed) { m_parent[static_cast<size_t>(removed)] = kept; }

    // Join never touches ranks, so a root still reports its own place in the creation order,
    // whatever sets it has absorbed.
    int32_t GetRank(int32_t root) const { return m_rank[static_cast<size_t>(root)]; }
    size_t GetSize() const { return m_parent.size(); }

private:
    // A label that is its own parent is a root.
    std::vector<int32_t> m_parent;
    std::vector<int32_t> m_rank;
};

} // namespace

// No grid exists yet. m_initialized stays 0 until set-up is through, and GetFieldScaling and
// SetCuttingResultCallback refuse calls while it is 0.
qvvFieldWorkpiece::qvvFieldWorkpiece()
    : m_structures(this, true), m_owner(this), m_blockEdge(0), m_blocksX(0), m_blocksY(0),
      m_rasterizing(0), m_initialized(0)
{
}

qvvFieldWorkpiece::~qvvFieldWorkpiece()
{
    QVV_DEBUG_LOG("qvvFieldWorkpiece::~qvvFieldWorkpiece");
    // Members are destroyed in reverse order of declaration, so m_grid would go before
    // m_structures. Dropping the intersectors in the body lets them write their results while the
    // nodes still exist.
    DropIntersectors();
}

// Goes further than ClearIntersectionStructures, which empties only the intersector maps: here
// each structure is cleared as a whole. The base version is called by its qualified name, so no
// virtual dispatch takes place during destruction.
void qvvFieldWorkpiece::DropIntersectors()
{
    // The maps flush every intersector before they delete it and log what
    // fails; they are emptied here, before the nodes go.
    qvvWorkpiece::ClearIntersectionStructures();
    if (m_structures.GetSingleCore() != nullptr)
        m_structures.GetSingleCore()->ClearAll();
    for (qvvIntersectionStructure* structure : m_structures.GetInterleaved())
        if (structure != nullptr)
            structure->ClearAll();
}

// Set-up

void qvvFieldWorkpiece::SetUpGrid()
{
    // Everything that can refuse the parameters comes first.
    const qvVeskanVerifier::FieldCoordinateScaling x =
        FromLength(m_origin[0], m_size[0], m_precision);
    const qvVeskanVerifier::FieldCoordinateScaling y =
        FromLength(m_origin[1], m_size[1], m_precision);

    // The intersectors still write into the present grid, so they must go before m_grid.Init
    // replaces it. Both scalings are held in locals until here, so a refused parameter leaves the
    // old state in place.
    DropIntersectors();
    qvvWorkpiece::Initialize();
    m_xScaling = x;
    m_yScaling = y;
    m_nailCountX = static_cast<float>(x.m_count);
    m_nailCountY = static_cast<float>(y.m_count);
    QVV_DEBUG_LOG("3x Workpiece Precision: " + std::to_string(m_precision) + " Array Size is (" +
                  std::to_string(x.m_count) + "/" + std::to_string(y.m_count) + ")");

    m_grid.Init(x, y);
    // Node heights count from this plane; world z is the origin z plus the height.
    m_grid.SetBaseHeight(m_origin[2]);

    m_structures.ResetSingleCore();
    m_structures.ClearInterleaved();
    // Every set-up forgets the registered cutting-result callback, so it has to be set again
    // afterwards.
    m_callbacks = qvvCuttingResultCallbacks();

    // Reads the node counts from m_xScaling and m_yScaling, so it must follow their assignment.
    BuildRenderBlocks();

    m_rasterizing = 1;
    // The rasterizer works in coordinates from 0 to the size, not in world coordinates, and gets
    // the address of the grid's own node vector, so it changes the same heights that the rest of
    // the class reads.
    m_heightRasterizer = misc::qvAutoPointer<qvvTriangleRasterizer>(new qvvTriangleRasterizer(
        x.m_count, y.m_count, m_size[2], qvvPoint3f(0.0f, 0.0f, 0.0f),
        qvvPoint3f(m_size[0], m_size[1], m_size[2]), &m_grid.GetElements(), 0));
    m_changedBoxes.clear();
    m_rasterizing = 0;
    // Set last, so a first set-up that throws leaves the workpiece uninitialised.
    m_initialized = 1;
}

void qvvFieldWorkpiece::BuildRenderBlocks()
{
    if (m_subVolumes.IsNull())
        misc::ThrowNullPointerAccess();
    const int32_t countX = m_xScaling.m_count;
    const int32_t countY = m_yScaling.m_count;
    const int32_t larger = std::max(countX, countY);
    // An edge near the square root of the larger node count keeps both the number of blocks per
    // axis and the nodes per block moderate; 101 by 51 nodes give an edge of 10.
    m_blockEdge = std::max(1, static_cast<int32_t>(std::sqrt(static_cast<double>(larger))));
    QVV_DEBUG_LOG("Subvolumelenght: " + std::to_string(m_blockEdge));
    // Blocks divide the cells, one fewer than the nodes, rounded up: 101 nodes and edge 10 give
    // (100 + 9) / 10 = 10 blocks, 25 nodes and edge 5 give (24 + 4) / 5 = 5.
    m_blocksX = (countX - 1 + m_blockEdge - 1) / m_blockEdge;
    m_blocksY = (countY - 1 + m_blockEdge - 1) / m_blockEdge;

    RenderBlocks& blocks = *m_subVolumes;
    // The display-list numbers of the former blocks are lost here unless ReleaseDisplayLists has
    // collected them before.
    blocks.assign(static_cast<size_t>(m_blocksX) * static_cast<size_t>(m_blocksY),
                  qvvOpenGLRenderSubVolume());
    for (int32_t by = 0; by < m_blocksY; ++by)
    {
        for (int32_t bx = 0; bx < m_blocksX; ++bx)
        {
            qvvOpenGLRenderSubVolume& block =
                blocks[static_cast<size_t>(bx) + static_cast<size_t>(by) * m_blocksX];
            // The last block ends with the grid: no triangulator is handed
            // nodes that do not exist.
            block.m_firstColumn = bx * m_blockEdge;
            block.m_firstRow = by * m_blockEdge;
            // Inclusive, and equal to the first column of the next block: with edge 10 the blocks
            // hold columns 0 to 10, 10 to 20 and so on. The shared border nodes let neighbouring
            // patches meet without a gap.
            block.m_lastColumn = std::min((bx + 1) * m_blockEdge, countX - 1);
            block.m_lastRow = std::min((by + 1) * m_blockEdge, countY - 1);
            block.m_displayList = -1;
            // A new block counts as changed, so HasRenderData reports it until its display list is
            // released.
            block.m_changed = 1;
            block.m_untouched = 0;
        }
    }
}

void qvvFieldWorkpiece::Initialize()
{
    if (m_comparerKind == 1 && m_isTarget)
    {
        QVV_DEBUG_LOG(" 3x Workpieces with DisttoolComparer don't need a rasterized target.");
        return;
    }
    // The order matters: set-up creates default nodes, the stock gives them heights, and the
    // volume is taken from those heights.
    SetUpGrid();
    RasterizeStock();
    InitializeVolume();
}

void qvvFieldWorkpiece::RasterizeGeometry()
{
    if (m_comparerKind == 1 && m_isTarget)
    {
        QVV_DEBUG_LOG(" 3x Workpieces with DisttoolComparer don't need a rasterized target.");
        return;
    }
    // Refills the nodes of the grid already laid out. Unlike Initialize it keeps the blocks,
    // structures and callbacks, so SetUpGrid must have run before.
    RasterizeStock();
    InitializeVolume();
}

void qvvFieldWorkpiece::InitializeVolume()
{
    // Computes the whole field once; ComputeVolume later only updates the region reported as
    // changed.
    m_volumeComputation.Initialize(m_xScaling, m_yScaling, m_grid.GetElements(), kVolumeGroupSize,
                                   kVolumeGroupSize);
    m_volume = m_volumeComputation.IsInitialized() ? m_volumeComputation.GetVolume() : 0.0f;
}

void qvvFieldWorkpiece::CheckRasterizer() const
{
    if (m_heightRasterizer.IsNull())
        misc::ThrowNullPointerAccess();
}

uint64_t qvvFieldWorkpiece::EstimateNailMemory(float cellSize, const qvvFloatBox& box)
{
    float extentX = box.m_max.x - box.m_min.x;
    float extentY = box.m_max.y - box.m_min.y;
    if (m_constraintBoxSet)
    {
        extentX = m_constraintMax.x - m_constraintMin.x;
        extentY = m_constraintMax.y - m_constraintMin.y;
    }
    // Counts nodes only, without render blocks or intersectors. A box of 100 by 50 with cell size
    // 1 needs 101 * 51 nodes of 32 bytes, which is 164832.
    const double bytes = NodeCount(extentX, cellSize) * NodeCount(extentY, cellSize) *
                         static_cast<double>(kBytesPerNode);
    // Saturates, because converting a double beyond the range of uint64_t is undefined. A cell
    // size of 0 makes the count infinite and ends here too.
    if (!(bytes < static_cast<double>(std::numeric_limits<uint64_t>::max())))
        return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(bytes);
}

// Node values

void qvvFieldWorkpiece::GetDeviationExtent(float& minimum, float& maximum)
{
    QVV_DEBUG_LOG("void qvvFieldWorkpiece::GetDeviationExtent( float& min, float& max )");
    minimum = 0.0f;
    maximum = 0.0f;
    float low = 3e38f;
    float high = -3e38f;
    // Without this flag a field with no usable marker would answer the start values of plus and
    // minus 3e38.
    bool counted = false;
    const float sizeZ = m_size[2];
    for (const qvvSurfaceElement& node : m_grid.GetElements())
    {
        const float marker = node.m_data.m_marker;
        // With a size z of 50, the markers 0.2, -0.1, 50 and an unset one give -0.1 and 0.2. Chunk
        // labels and the -1 of empty nodes would count as well, so the markers must hold
        // deviations when this is called.
        if (marker != kUnsetMarker && marker < sizeZ)
        {
            counted = true;
            low = std::min(low, marker);
            high = std::max(high, marker);
        }
    }
    if (counted)
    {
        minimum = low;
        maximum = high;
    }
}

void qvvFieldWorkpiece::ResetSurfaceMoves()
{
    for (qvvSurfaceElement& node : m_grid.GetElements())
        node.m_data.m_value = -1.0f;
}

void qvvFieldWorkpiece::SetAllNailValues(float value)
{
    for (qvvSurfaceElement& node : m_grid.GetElements())
        node.m_data.m_marker = value;
}

// Chunks

int32_t qvvFieldWorkpiece::LabelChunks()
{
    qvvNailVector& nodes = m_grid.GetElements();
    if (nodes.empty())
        return 0;
    SetAllNailValues(kNoMaterialLabel);

    // Labels are merged in sets instead of being rewritten in every node at
    // each contact; the set keeps the label that the node-by-node rewrite
    // would keep, so the numbering is the same.
    const int32_t countX = m_xScaling.m_count;
    const int32_t countY = m_yScaling.m_count;
    // Provisional labels, kept apart from the markers until the sets are final; -1 means not
    // reached yet.
    std::vector<int32_t> labels(nodes.size(), -1);
    ChunkSets sets;
    for (int32_t y = 0; y < countY; ++y)
    {
        for (int32_t x = 0; x < countX; ++x)
        {
            const size_t index = static_cast<size_t>(x) + static_cast<size_t>(y) * countX;
            // The negation leaves out cleared nodes of height 0 as well as nodes never set, whose
            // height is negative.
            if (!(nodes[index].m_height > 0.0f))
                continue;
            // Reached neither from the left nor from the row below, so it may begin a new chunk; a
            // later contact can still join it to another.
            if (labels[index] < 0)
                labels[index] = sets.Add();
            const int32_t own = sets.Find(labels[index]);
            const size_t right = index + 1;
            if (x + 1 < countX && nodes[right].m_height > 0.0f)
            {
                // A label here came from the row below, so two sets meet. In a U of rows "X . X"
                // and "X X X", the arms get labels 0 and 1; the middle of the second row joins 1
                // to 0, and one chunk remains.
                if (labels[right] >= 0)
                {
                    // Join rewrites a single parent entry, so both arguments have to be roots;
                    // joining an inner label would detach it from the rest of its set.
                    const int32_t other = sets.Find(labels[right]);
                    if (other != own)
                        sets.Join(own, other);
                }
                labels[right] = own;
            }
            const size_t up = index + static_cast<size_t>(countX);
            if (y + 1 < countY && nodes[up].m_height > 0.0f)
            {
                // Rows above are reached only from the node below.
                labels[up] = own;
            }
        }
    }

    // Surviving labels in the order they were made get 1, 2, ...
    std::vector<int32_t> roots;
    for (size_t id = 0; id < sets.GetSize(); ++id)
        if (sets.Find(static_cast<int32_t>(id)) == static_cast<int32_t>(id))
            roots.push_back(static_cast<int32_t>(id));
    // The surviving label need not be the oldest of its set. With rows ". X . X" and "X X . .",
    // label 2 takes over label 0 in the second row, so the lone node with label 1 becomes chunk 1
    // and the left chunk becomes 2.
    std::sort(roots.begin(), roots.end(),
              [&sets](int32_t a, int32_t b) { return sets.GetRank(a) < sets.GetRank(b); });
    std::vector<int32_t> number(sets.GetSize(), 0);
    for (size_t i = 0; i < roots.size(); ++i)
        number[static_cast<size_t>(roots[i])] = static_cast<int32_t>(i + 1);
    // Nodes without material keep the -1 written at the start.
    for (size_t index = 0; index < nodes.size(); ++index)
    {
        if (labels[index] >= 0)
            nodes[index].m_data.m_marker =
                static_cast<float>(number[static_cast<size_t>(sets.Find(labels[index]))]);
    }
    return static_cast<int32_t>(roots.size());
}

uint64_t qvvFieldWorkpiece::DeleteOrKeepChunkElements(int32_t chunk, bool keep)
{
    uint64_t cleared = 0;
    for (qvvSurfaceElement& node : m_grid.GetElements())
    {
        // With chunk 2 and keep false, only nodes labelled 2 are cleared. With keep true, all
        // others are, including nodes already empty, and these count in the result too. Neither
        // render blocks nor the volume's changed region are touched; MarkChangedBox covers both.
        if ((LabelOf(node.m_data.m_marker) == chunk) != keep)
        {
            node.m_height = 0.0f;
            node.m_data.m_marker = kNoMaterialLabel;
            ++cleared;
        }
    }
    return cleared;
}

// Render blocks

void qvvFieldWorkpiece::Accept(qvvWorkpieceVisitor& visitor)
{
    visitor.Visit(*this);
}

void qvvFieldWorkpiece::GetFieldScaling(qvVeskanVerifier::FieldCoordinateScaling& x,
                                        qvVeskanVerifier::FieldCoordinateScaling& y,
                                        qvVeskanVerifier::FieldCoordinateScaling& z)
{
    if (m_initialized == 0)
        Fail("Can't return field-scaling for non-initialized workpiece!");
    x = m_xScaling;
    y = m_yScaling;
    // Heights are plain floats on no raster, so z gets default values with a step of 1.
    z = qvVeskanVerifier::FieldCoordinateScaling();
    z.m_step = 1.0f;
}

misc::qvAutoPointer<qvvWorkpiece::RenderBlocks> qvvFieldWorkpiece::GetRenderSubVolumes()
{
    // Pending cuts become block marks only here; without the flush the caller would see outdated
    // marks.
    FlushAllIntersectionStructures();
    return m_subVolumes;
}

void qvvFieldWorkpiece::ReleaseDisplayLists(std::vector<int32_t>& lists)
{
    if (m_subVolumes.IsNull())
        misc::ThrowNullPointerAccess();
    RenderBlocks& blocks = *m_subVolumes;
    lists.reserve(lists.size() + blocks.size());
    for (qvvOpenGLRenderSubVolume& block : blocks)
    {
        lists.push_back(block.m_displayList);
        block.m_displayList = -1;
        // The block no longer counts as waiting; only a new change mark makes HasRenderData report
        // it again.
        block.m_changed = 0;
    }
}

bool qvvFieldWorkpiece::HasRenderData(const qvvTurningSpindleState*)
{
    if (m_subVolumes.IsNull())
        return false;
    // Looks at the marks as they stand, without a flush, so cuts still pending are not noticed.
    const RenderBlocks& blocks = *m_subVolumes;
    return std::any_of(blocks.begin(), blocks.end(),
                       [](const qvvOpenGLRenderSubVolume& block) { return block.m_changed != 0; });
}

void qvvFieldWorkpiece::MarkBlocksOfNodes(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (m_subVolumes.IsNull())
        misc::ThrowNullPointerAccess();
    if (m_blocksX <= 0 || m_blocksY <= 0)
        return;
    const int32_t edge = m_blockEdge;
    // Neighbouring blocks share their border nodes: a rectangle that starts
    // on a border also changes the block before it.
    int32_t firstX = x0 / edge;
    if (x0 > 0 && x0 % edge == 0)
        --firstX;
    // With edge 10, a rectangle starting at row 20 also marks block row 1, whose last row is 20.
    int32_t firstY = y0 / edge;
    if (y0 > 0 && y0 % edge == 0)
        --firstY;
    // No step back is needed at an inner border, because node 20 is also the first column of block
    // 2. At column 100 of 101 the quotient is 10, and the clamp below brings it back to the last
    // block, 9.
    int32_t lastX = x1 / edge;
    if (x1 % edge == 0 && x1 >= m_xScaling.m_count)
        --lastX;
    int32_t lastY = y1 / edge;
    if (y1 % edge == 0 && y1 >= m_yScaling.m_count)
        --lastY;
    firstX = std::max(firstX, 0);
    firstY = std::max(firstY, 0);
    lastX = std::min(lastX, m_blocksX - 1);
    lastY = std::min(lastY, m_blocksY - 1);

    RenderBlocks& blocks = *m_subVolumes;
    for (int32_t by = firstY; by <= lastY; ++by)
    {
        for (int32_t bx = firstX; bx <= lastX; ++bx)
        {
            qvvOpenGLRenderSubVolume& block =
                blocks[static_cast<size_t>(bx) + static_cast<size_t>(by) * m_blocksX];
            block.m_changed = 1;
            block.m_untouched = 0;
        }
    }
}

void qvvFieldWorkpiece::MarkChangedBox(const qvvFloatBox& box, bool)
{
    if (m_subVolumes.IsNull())
        misc::ThrowNullPointerAccess();
    // Rounded outwards so that partly covered cells count: with origin 0 and step 0.5, a box from
    // 1.2 to 2.6 covers nodes 2 to 6.
    const double x0 = std::floor((box.m_min.x - m_xScaling.m_origin) / m_xScaling.m_step);
    const double x1 = std::ceil((box.m_max.x - m_xScaling.m_origin) / m_xScaling.m_step);
    const double y0 = std::floor((box.m_min.y - m_yScaling.m_origin) / m_yScaling.m_step);
    const double y1 = std::ceil((box.m_max.y - m_yScaling.m_origin) / m_yScaling.m_step);
    // Clamped in double: a box far outside (or an axis of step 0) cannot
    // wrap an integer.
    const double lastX = static_cast<double>(m_xScaling.m_count - 1);
    const double lastY = static_cast<double>(m_yScaling.m_count - 1);
    const double cx0 = std::max(x0, 0.0);
    const double cy0 = std::max(y0, 0.0);
    const double cx1 = std::min(x1, lastX);
    const double cy1 = std::min(y1, lastY);
    // A box beside the field ends up with its low bound above its high one, such as 120 against
    // 100, and marks nothing. NaN from 0 / 0 fails the comparison as well, so it never reaches the
    // integer conversion.
    if (cx1 >= cx0 && cy1 >= cy0)
        MarkBlocksOfNodes(static_cast<int32_t>(cx0), static_cast<int32_t>(cy0),
                          static_cast<int32_t>(cx1), static_cast<int32_t>(cy1));
    m_volumeComputation.ExtendChangedRegion(box);
}

void qvvFieldWorkpiece::FlushRasterizerChanges()
{
    CheckRasterizer();
    m_changedBoxes.clear();
    std::vector<qvvChangedBox>& reported = *m_heightRasterizer->GetBorderBoxes();
    m_changedBoxes.insert(m_changedBoxes.end(), reported.begin(), reported.end());
    for (const qvvChangedBox& changed : m_changedBoxes)
    {
        const int32_t ax = static_cast<int32_t>(changed.m_x0);
        const int32_t bx = static_cast<int32_t>(changed.m_x1);
        const int32_t ay = static_cast<int32_t>(changed.m_y0);
        const int32_t by = static_cast<int32_t>(changed.m_y1);
        // The corners of a changed box may come in either order, and they are in node units, not
        // lengths.
        MarkBlocksOfNodes(std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by));

        // The nodes changed as well: the next volume update must see them.
        qvvFloatBox world;
        // Node units become world coordinates for the volume; z spans the full stock height, since
        // the box carries only x and y.
        world.m_min.Set(
            m_xScaling.m_origin + std::min(changed.m_x0, changed.m_x1) * m_xScaling.m_step,
            m_yScaling.m_origin + std::min(changed.m_y0, changed.m_y1) * m_yScaling.m_step,
            m_origin[2]);
        world.m_max.Set(
            m_xScaling.m_origin + std::max(changed.m_x0, changed.m_x1) * m_xScaling.m_step,
            m_yScaling.m_origin + std::max(changed.m_y0, changed.m_y1) * m_yScaling.m_step,
            m_origin[2] + m_size[2]);
        m_volumeComputation.ExtendChangedRegion(world);
    }
    m_changedBoxes.clear();
    // Emptied only after every box has been handled, so each one is marked once and none is lost
    // if the loop throws.
    reported.clear();
}

misc::qvAutoPointer<qvvVertexDataMesh>
qvvFieldWorkpiece::GetSubVolumeMeshAt(const qvvPoint3f& point)
{
    FlushAllIntersectionStructures();
    if (m_subVolumes.IsNull())
        misc::ThrowNullPointerAccess();
    const float px = point.x - m_origin[0];
    const float py = point.y - m_origin[1];
    // Outside the field there is no block.
    if (!(px >= 0.0f && px <= m_size[0] && py >= 0.0f && py <= m_size[1]) || m_blocksX <= 0 ||
        m_blocksY <= 0)
        return misc::qvAutoPointer<qvvVertexDataMesh>();
    // Node position in cells: 101 nodes over a size of 100 put 34.5 at node 34.5, and edge 10
    // makes that block 3. An axis of size 0 would divide by zero and uses node 0 instead.
    const float nodeX = m_size[0] > 0.0f ? (m_nailCountX - 1.0f) / m_size[0] * px : 0.0f;
    const float nodeY = m_size[1] > 0.0f ? (m_nailCountY - 1.0f) / m_size[1] * py : 0.0f;
    // The far border of the field belongs to the last block.
    const int32_t bx = std::min(static_cast<int32_t>(nodeX) / m_blockEdge, m_blocksX - 1);
    const int32_t by = std::min(static_cast<int32_t>(nodeY) / m_blockEdge, m_blocksY - 1);
    // Same numbering as in BuildRenderBlocks: x runs fastest, then y.
    return GetSubVolumeMeshInWorld(by * m_blocksX + bx);
}

misc::qvAutoPointer<qvvVertexDataMesh> qvvFieldWorkpiece::TriangulateSubvolumeToMesh(int32_t index)
{
    FlushAllIntersectionStructures();
    misc::qvAutoPointer<qvvVertexDataMesh> mesh;
    if (m_triangulator.IsNull())
        return mesh;
    if (index == -1)
    {
        m_triangulator->BuildMesh(mesh, *this);
    }
    else
    {
        if (m_subVolumes.IsNull())
            misc::ThrowNullPointerAccess();
        const RenderBlocks& blocks = *m_subVolumes;
        // An index out of range yields an empty mesh here, whereas TriangulateSubvolume refuses
        // it.
        if (index < 0 || static_cast<size_t>(index) >= blocks.size())
            return mesh;
        const qvvOpenGLRenderSubVolume& block = blocks[static_cast<size_t>(index)];
        m_triangulator->BuildMeshOfPatch(mesh, *this, block.m_firstColumn, block.m_lastColumn,
                                         block.m_firstRow, block.m_lastRow);
    }
    // The triangulator delivers node units, so the mesh is scaled afterwards; TriangulateSubvolume
    // passes offset and scale along instead.
    if (!mesh.IsNull())
        ScaleNodesToLengths(mesh);
    return mesh;
}

const qvvTriangulationResult* qvvFieldWorkpiece::TriangulateSubvolume(qvvBinarySTLWriter* writer,
                                                                      const qvvPoint3f& origin,
                                                                      int32_t index)
{
    FlushAllIntersectionStructures();
    if (m_triangulator.IsNull())
        Fail("Oribel : No triangulator");
    const float offset[3] = {origin.x, origin.y, origin.z};
    float scale[3];
    GetNodeSpacing(scale);
    if (index == -1)
        return m_triangulator->WriteSurface(writer, *this, offset, scale);
    if (m_subVolumes.IsNull())
        misc::ThrowNullPointerAccess();
    const RenderBlocks& blocks = *m_subVolumes;
    if (index < 0 || static_cast<size_t>(index) >= blocks.size())
        Fail("Oribel : Invalid subvolume");
    const qvvOpenGLRenderSubVolume& block = blocks[static_cast<size_t>(index)];
    return m_triangulator->TriangulatePatch(writer, *this, offset, scale, block.m_firstColumn,
                                            block.m_lastColumn, block.m_firstRow, block.m_lastRow);
}

uint64_t qvvFieldWorkpiece::EstimateFieldMemory()
{
    // The estimate belongs to the height-field renderer's landscape.
    Fail("Not implemented");
}

// Cutting structures

void qvvFieldWorkpiece::SetCuttingResultCallback(const uint8_t parts[4], CuttingResults* xyz,
                                                 CuttingResults* zxy, CuttingResults* yzx)
{
    // Both checks before anything is stored.
    if (m_initialized == 0)
        Fail("Can't set cutting-result-callback for non-initialized workpiece!");
    if (zxy != nullptr || yzx != nullptr)
        Fail("Cutting-result callback for ZXY- or YZX-coordinate-system can't be set for a "
             "height-field. Only XYZ possible.");
    m_callbacks.Set(parts, xyz);
}

float qvvFieldWorkpiece::GetPrecision()
{
    // The finer of the two steps in use, which can differ from the requested m_precision.
    return std::min(m_xScaling.m_step, m_yScaling.m_step);
}

bool qvvFieldWorkpiece::HasCuttingResultCallback()
{
    return m_callbacks.HasAny();
}

void qvvFieldWorkpiece::SetInterleaving(const FieldInterleaving& interleaving, bool nailGroups)
{
    qvvWorkpiece::SetInterleaving(interleaving, nailGroups);
    const int32_t count = interleaving.GetDivisionCount();
    // Comes before the flags, since a new division may rebuild the structures that receive them.
    m_structures.SetDivision(count, interleaving.GetColumnTileWidth(),
                             interleaving.GetColumnTileOrigin());
    // Nail groups are switched on only in the kind of structure in use: the single core for a
    // count up to 1, the interleaved ones above that.
    if (m_structures.GetSingleCore() != nullptr)
        m_structures.GetSingleCore()->GetNailGroupField().SetModeFlag(count <= 1 && nailGroups ? 1
                                                                                               : 0);
    for (qvvIntersectionStructure* structure : m_structures.GetInterleaved())
        if (structure != nullptr)
            structure->GetNailGroupField().SetModeFlag(count > 1 && nailGroups ? 1 : 0);
}

FieldInterleaving qvvFieldWorkpiece::GetColumnTileDivision(int32_t count) const
{
    if (count <= 1)
        return FieldInterleaving(1, 0);
    // Fitted tiles serve only the thread count they were laid for; another count falls back to an
    // even choice over the whole grid.
    if (m_fittedTiles.m_count == count)
        return FieldInterleaving(count, 0, m_fittedTiles.m_width, m_fittedTiles.m_origin);
    const ColumnTiles tiles =
        ColumnTiles::Choose(m_grid.GetScalingX().m_count, GroupSize(FieldInterleaving()), count);
    return FieldInterleaving(count, 0, tiles.m_width);
}

void qvvFieldWorkpiece::FitColumnTiles(int32_t count, int32_t first, int32_t last)
{
    const int32_t columns = m_grid.GetScalingX().m_count;
    if (count <= 1 || columns <= 0 || last < first)
        return;
    first = std::clamp(first, 0, columns - 1);
    last = std::clamp(last, first, columns - 1);
    const int32_t group = std::max(1, GroupSize(FieldInterleaving()));
    const int64_t span = int64_t(last) - first + 1;
    // Too few columns to share out: the tiles laid stay.
    if (span < 2 * int64_t(group) * count)
        return;
    // The own columns up to last + 1 minus those up to first give each thread's part of the range;
    // the largest part decides whether new tiles pay off.
    const ColumnTiles current = GetColumnTileDivision(count).GetColumnTiles();
    int64_t most = 0;
    for (int32_t thread = 0; thread < count; ++thread)
        most = std::max<int64_t>(most, current.CountOwnColumns(thread, last + 1) -
                                           current.CountOwnColumns(thread, first));
    // Integer form of most <= 9/8 * span / count. For 4 threads and 400 columns the even share is
    // 100, so tiles stay while no thread has more than 112.
    if (8 * most * count <= 9 * span)
        return;
    // Starts on a group border so that no nail group is split. For columns 205 to 604, groups of 8
    // and 4 threads: start 200, share 408 / 4 = 102, width rounded up to 104, origin 200 % 104 =
    // 96, so a tile begins exactly at 200.
    const int64_t start = first - first % group;
    const int64_t share = (int64_t(last) - start + count) / count;
    ColumnTiles tiles;
    tiles.m_count = count;
    tiles.m_width = static_cast<int32_t>((share + group - 1) / group * group);
    tiles.m_origin = static_cast<int32_t>(start % tiles.m_width);
    // Only stored here; the structures follow once the division from GetColumnTileDivision is
    // passed to SetInterleaving.
    m_fittedTiles = tiles;
}

bool qvvFieldWorkpiece::SetSingleCore(bool nailGroups)
{
    const bool result = qvvWorkpiece::SetSingleCore(nailGroups);
    if (m_structures.GetSingleCore() != nullptr)
        m_structures.GetSingleCore()->GetNailGroupField().SetModeFlag(nailGroups ? 1 : 0);
    for (qvvIntersectionStructure* structure : m_structures.GetInterleaved())
        if (structure != nullptr)
            structure->GetNailGroupField().SetModeFlag(0);
    return result;
}

bool qvvFieldWorkpiece::TestBoxAgainstNailGroups(const qvvFloatBox& box,
                                                 const FieldInterleaving& interleaving)
{
    // Heights of the groups are measured from the base plane.
    qvvFloatBox local = box;
    local.m_min.z -= m_origin[2];
    local.m_max.z -= m_origin[2];
    // Mind the negation: true means that the nail groups rule out contact with the box.
    return !m_structures.Get(interleaving).GetNailGroupField().MayTouchMaterial(local);
}

void qvvFieldWorkpiece::FlushIntersectionStructures(const FieldInterleaving& interleaving)
{
    qvvWorkpiece::FlushIntersectionStructures(interleaving);
    qvvIntersectionStructure* structure = m_structures.Find(interleaving);
    if (structure == nullptr)
        return;
    // Flushed before clearing, so that the recorded cuts reach the nodes before their intersectors
    // go.
    structure->GetIntersectorMap().Flush();
    structure->GetIntersectorMap().Clear();
}

void qvvFieldWorkpiece::ClearIntersectionStructures()
{
    qvvWorkpiece::ClearIntersectionStructures();
    if (m_structures.GetSingleCore() != nullptr)
        m_structures.GetSingleCore()->GetIntersectorMap().Clear();
    for (qvvIntersectionStructure* structure : m_structures.GetInterleaved())
        if (structure != nullptr)
            structure->GetIntersectorMap().Clear();
}

void qvvFieldWorkpiece::FlushAllIntersectionStructures()
{
    m_structures.FlushAll();
    FlushRasterizerChanges();
}

// Queries

float qvvFieldWorkpiece::GetMaxDistanceFromPlane(const qvvPoint3f& planePoint,
                                                 const qvvPoint3f& direction,
                                                 const qvvContours& contours)
{
    float result = kNoPlaneDistance;
    const int32_t countX = m_xScaling.m_count;
    const int32_t countY = m_yScaling.m_count;
    if (countX < 2 || countY < 2)
        return result;
    const qvvNailVector& nodes = m_grid.GetElements();
    // Dividing by the squared length lets the direction have any length except zero.
    const float dd = direction * direction;
    const float stepX = m_size[0] / static_cast<float>(countX - 1);
    const float stepY = m_size[1] / static_cast<float>(countY - 1);
    for (int32_t x = 0; x < countX; ++x)
    {
        for (int32_t y = 0; y < countY; ++y)
        {
            const qvvSurfaceElement& node =
                nodes[static_cast<size_t>(x) + static_cast<size_t>(y) * countX];
            const qvvPoint3f top(static_cast<float>(x) * stepX + m_origin[0],
                                 static_cast<float>(y) * stepY + m_origin[1],
                                 m_origin[2] + node.m_height);
            // Parameter of the projection onto the plane along the direction. With direction (0,
            // 0, 2), the plane at z 10 and a top at 14: the product is 8, dd is 4, t is -2, the
            // projection lands at z 10 and the distance is 4.
            const float t = -(direction * (top - planePoint)) / dd;
            const qvvPoint3f projected = top + direction * t;
            const float distance = t <= 0.0f ? (top - projected).Length() : -1.0f;
            // The contour test runs only for nodes that would raise the result. A node with
            // positive t counts as -1, so it can still lift the start value when its projection
            // lies inside.
            if (distance > result &&
                qvvListSurface::IsPointInsideContours(contours, projected, direction, planePoint))
                result = distance;
        }
    }
    return result;
}

float qvvFieldWorkpiece::GetVolume()
{
    if (!m_volumeComputation.IsInitialized())
        Initialize();
    // The stored value; changes made since the last ComputeVolume are not in it.
    return m_volume;
}

float qvvFieldWorkpiece::ComputeVolume()
{
    if (!m_volumeComputation.IsInitialized())
        Initialize();
    try
    {
        // Recomputes only the region gathered by MarkChangedBox and FlushRasterizerChanges. Cuts
        // still pending are not flushed here, so the caller has to do that first.
        m_volumeComputation.Update(m_xScaling, m_yScaling, m_grid.GetElements());
    }
    catch (const qvvVolumeComputation::BBException&)
    {
        // No changed region means nothing to recompute, so the exception is only logged and the
        // previous volume stands.
        QVV_DEBUG_LOG("ComputeVolume: There is no bounding box containing the subvolume where "
                      "changes were made.");
    }
    m_volume = m_volumeComputation.GetVolume();
    return m_volume;
}

// Meshes

misc::qvAutoPointer<cadcam::qvTMeshVNorm<float>>
qvvFieldWorkpiece::MakeVertexNormalMesh(const misc::qvAutoPointer<cadcam::qvTMesh<float>>& mesh)
{
    // The namespace qualifier is essential: the bare name would find this member function and call
    // itself without end.
    return Verifier::MakeVertexNormalMesh(mesh);
}

bool qvvFieldWorkpiece::RepairNails(misc::qvAutoPointer<qvvVertexDataMesh>)
{
    return false;
}

bool qvvFieldWorkpiece::RasterizeTarget(misc::qvAutoPointer<qvvVertexDataMesh>)
{
    return false;
}

bool qvvFieldWorkpiece::RasterizeTargetFresh(misc::qvAutoPointer<qvvVertexDataMesh>)
{
    return false;
}

} // namespace Verifier
