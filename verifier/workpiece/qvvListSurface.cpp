/*
 * Stores a solid as a row-major grid of cells, each pointing to a list of boundary elements along
 * one line, called a nail. A cell points either to one of four shared member nails or to a heap
 * nail that it alone owns; writers go through MakePrivate, which copies a shared nail first.
 * Initialize builds the grid, the rasterizer and the render blocks. Samples are then appended to
 * nails, and the merge methods fold the pending ones into the finished boundaries. Cell changes
 * are passed on to the render blocks through MarkCellChanged. Teardown flushes the intersection
 * structures first, because their buffered cuts belong in nails that are about to be deleted.
 */
#include "verifier/workpiece/qvvListSurface.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvmiscException.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvFail.h"
#include "verifier/workpiece/qvvIntersectionStructure.h"
#include "verifier/workpiece/qvvTriangleScanRasterizer.h"
#include "verifier/workpiece/qvvWorkpieceHelpers.h"
#include "verifier/workpiece/qvvWorkpieceTolerances.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <utility>

namespace Verifier
{
namespace
{

constexpr uint32_t kIndexOutOfBounds = 2052;
constexpr uint64_t kMegabyte = 1u << 20;

// Element layout of a 32-bit build, on which the memory figures are based.
constexpr uint64_t kEstimatedNailBytes = 24;
// The estimate charges this per element, so a nail with two boundaries counts 24 + 2 * 32 = 88
// bytes.
constexpr uint64_t kEstimatedElementBytes = 32;

// The far end of the even-odd test segment, and how it is moved off a contour
// vertex that the segment happens to run through.
constexpr float kContourFarOffset = 10.0f;
// Counts replacements of the far end: the first offset plus 100 others are tried, so 101 tests can
// run before the answer falls back to false.
constexpr int kContourMaxAttempts = 100;
constexpr uint32_t kContourPerturbationSeed = 20011;
// Below this share of its length an offset's projection counts as a point.
constexpr float kContourMinProjectedOffset = 1e-3f;

[[noreturn]] void ThrowOutOfBounds()
{
    throw qvmiscException(kIndexOutOfBounds);
}

bool MemoryLogOn()
{
    return qvvIsDebugLogOn() && qvvEngineDebug::GetInstance()->PrintMemorySizes;
}

// The material boundary a rasterizer sample describes.
qvvSurfaceElement SampleElement(float height, const qvvVertexData& data)
{
    // Normal, pending flag, value and flag come from the data, while marker and id are reset. An
    // element copied from a shared nail in SetFaceDepth therefore starts without the marker and id
    // of its source.
    qvvSurfaceElement element(height, data.m_normalX, data.m_normalY, data.m_normalZ,
                              data.m_pending);
    element.m_data.m_value = data.m_value;
    element.m_data.m_flag = data.m_flag;
    element.m_data.m_marker = kUnsetMarker;
    element.m_id = -1;
    return element;
}

// A rounded grid coordinate kept within [low, high], so that the integer
// conversion is defined; NaN gives `low`.
int ClampedCell(double value, double low, double high)
{
    // The negated comparison is what catches NaN; value < low would let it through to the
    // conversion.
    if (!(value >= low))
        return static_cast<int>(low);
    if (value > high)
        return static_cast<int>(high);
    // The callers pass results of floor or ceil, so the truncation here drops no fraction.
    return static_cast<int>(value);
}

// Projection of x onto the plane through q with normal d.
cadcam::qvTPoint3d<float> ProjectToPlane(const cadcam::qvTPoint3d<float>& x,
                                         const cadcam::qvTPoint3d<float>& d,
                                         const cadcam::qvTPoint3d<float>& q)
{
    // Dividing by the squared length lets the normal have any length except zero. For x = (1, 2,
    // 5), d = (0, 0, 2) and q at the origin, dd is 4 and s is 10 / 4 = 2.5, which gives (1, 2, 0).
    const float dd = d.x * d.x + d.y * d.y + d.z * d.z;
    const float s = (d.x * (x.x - q.x) + d.y * (x.y - q.y) + d.z * (x.z - q.z)) / dd;
    return cadcam::qvTPoint3d<float>(x.x - s * d.x, x.y - s * d.y, x.z - s * d.z);
}

float Distance(const cadcam::qvTPoint3d<float>& a, const cadcam::qvTPoint3d<float>& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Even-odd crossings of the segment p-f with the contours, all projected onto
// the plane: 1 when p lies on a contour, -1 when the segment runs through a
// contour vertex (the caller moves f and asks again), else the count.
int CountCrossings(const qvvContours& contours, const cadcam::qvTPoint3d<float>& p,
                   const cadcam::qvTPoint3d<float>& f, const cadcam::qvTPoint3d<float>& normal,
                   const cadcam::qvTPoint3d<float>& planePoint)
{
    // Both ends are projected in the same way as the contour vertices below, so the whole test
    // runs within one plane even when p lies off it.
    const cadcam::qvTPoint3d<float> projP = ProjectToPlane(p, normal, planePoint);
    const cadcam::qvTPoint3d<float> projF = ProjectToPlane(f, normal, planePoint);
    std::vector<cadcam::qvTPoint3d<float>> meetings;
    bool onContour = false;
    bool vertexHit = false;
    int count = 0;
    for (const std::vector<cadcam::qvTPoint3d<float>>& contour : contours)
    {
        // No closing segment is added, so a closed contour has to repeat its first vertex at the
        // end. Writing i + 1 < size() also makes an empty contour yield no segments instead of
        // wrapping around.
        for (size_t i = 0; i + 1 < contour.size(); ++i)
        {
            const cadcam::qvTPoint3d<float> a0 = ProjectToPlane(contour[i], normal, planePoint);
            const cadcam::qvTPoint3d<float> a1 = ProjectToPlane(contour[i + 1], normal, planePoint);
            cadcam::qvTPoint3d<float> onContourSegment;
            cadcam::qvTPoint3d<float> onTestSegment;
            const float distance = SegmentSegmentDistance(a0, a1, projP, projF, false,
                                                          onContourSegment, onTestSegment);
            // Negated so that a NaN distance counts as no meeting.
            if (!(distance <= kContourMeetingDistance))
                continue;
            const cadcam::qvTPoint3d<float>& meeting = onContourSegment;
            // A segment passing through a vertex meets both contour segments that end there.
            // Counting that place once keeps the parity from being changed by the duplicate.
            const bool seen =
                std::any_of(meetings.begin(), meetings.end(),
                            [&meeting](const cadcam::qvTPoint3d<float>& known)
                            { return Distance(known, meeting) < kContourPointTolerance; });
            if (seen)
                continue;
            meetings.push_back(meeting);
            // The point counts as lying on the contour when it is within tolerance of either end
            // or of the segment itself, or when the contour segment coincides with the test
            // segment.
            if ((Distance(a0, projP) < kContourPointTolerance &&
                 Distance(a1, projF) < kContourPointTolerance) ||
                Distance(projP, a0) < kContourPointTolerance ||
                Distance(projP, a1) < kContourPointTolerance ||
                PointSegmentDistance(projP, a0, a1) <= kContourPointTolerance)
                onContour = true;
            // At a vertex the contour may cross the test segment or merely touch it, and one
            // meeting cannot tell which, so the count is not usable.
            if (Distance(meeting, a0) < kContourPointTolerance ||
                Distance(meeting, a1) < kContourPointTolerance)
                vertexHit = true;
            ++count;
        }
    }
    // Tested before the vertex hit: a point on the contour has its answer already, and moving the
    // far end would not change it. The 1 is odd, so the caller reports the point as inside.
    if (onContour)
        return 1;
    return vertexHit ? -1 : count;
}

// Whether the nail starts inside the volume its appended boundaries describe:
// the lowest of them (in merge order) leaves that volume.
bool StartsInsidePending(const qvvSurfaceElementList& nail)
{
    // With pending boundaries at 5 (normal z -1) and 9 (normal z +1) the lowest one enters the
    // volume, so the result is false. With only the one at 9, the first boundary met is an exit,
    // so the nail began inside and the result is true. Without pending elements the result is
    // false.
    const qvvSurfaceElement* lowest = nullptr;
    for (const qvvSurfaceElement& element : nail)
        if (element.m_data.m_pending != 0 && (lowest == nullptr || LessForMerge(element, *lowest)))
            lowest = &element;
    return lowest != nullptr && lowest->m_data.m_normalZ >= 0.0f;
}

} // namespace

qvvListSurface::qvvListSurface(int32_t nailAxis)
    : m_nailAxis(nailAxis), m_structures(new IntersectionStructures(this))
{
    // Steps of 1 keep the divisions by m_step in the coordinate conversions defined before
    // Initialize has set the real scaling.
    m_xScaling.m_step = 1.0f;
    m_yScaling.m_step = 1.0f;
}

qvvListSurface::~qvvListSurface()
{
    // Has to come before the field is destroyed, since the structures flush into nails that must
    // still exist.
    DropIntersectionStructures();
    DestroyField();
}

void qvvListSurface::DropIntersectionStructures()
{
    // Each structure flushes its intersectors while it is deleted; a fresh
    // empty set is made first, so that failing to make it leaves the old one.
    try
    {
        std::unique_ptr<IntersectionStructures> empty(new IntersectionStructures(this));
        // After the swap the local pointer holds the old set, which is deleted at the end of this
        // block. While it flushes, m_structures already refers to the new set.
        m_structures.swap(empty);
    }
    catch (...)
    {
        // Without a replacement the old set stays in place and is emptied instead, so m_structures
        // still points to a usable object.
        m_structures->Reset();
        m_structures->ClearInterleaved();
    }
}

// The ownership test of the class: a cell whose address matches none of these four owns its nail
// and deletes it. Another shared nail would have to be added here, or it would be deleted as if it
// were private.
bool qvvListSurface::IsSharedNail(const qvvSurfaceElementList* nail) const
{
    return nail == &m_defaultNail || nail == &m_emptyNail || nail == &m_minNail ||
           nail == &m_maxNail;
}

// Can be called again on a surface already in use; the old grid is flushed and freed first. The
// shared nails are left empty, so the default, min and max nails have to be set up again
// afterwards.
void qvvListSurface::Initialize(const float extent[3], const float origin[3], float precisionX,
                                float precisionY)
{
    // Everything that can fail is built before the old grid is touched.
    const qvVeskanVerifier::FieldCoordinateScaling yScaling =
        FromLength(origin[1], extent[1], precisionY);
    const qvVeskanVerifier::FieldCoordinateScaling xScaling =
        FromLength(origin[0], extent[0], precisionX);
    // Widened before multiplying, so that the cell count is not computed in 32-bit int.
    const size_t cellCount =
        static_cast<size_t>(xScaling.m_count) * static_cast<size_t>(yScaling.m_count);
    std::vector<qvvSurfaceElementList*> cells(cellCount, &m_emptyNail);

    DropIntersectionStructures();
    DestroyField();
    std::copy(extent, extent + 3, m_extent);
    std::copy(origin, origin + 3, m_origin);
    m_xScaling = xScaling;
    m_yScaling = yScaling;
    m_countX = static_cast<float>(xScaling.m_count);
    m_countY = static_cast<float>(yScaling.m_count);
    // DestroyField has already deleted the private nails and redirected the old cells to
    // m_emptyNail, so the old vector can be dropped without losing an owned nail.
    swap(cells);

    // The Init methods call Fail on a nail that is not empty, so these clears are what permit them
    // to run for the new grid.
    m_defaultNail.Clear();
    m_emptyNail.Clear();
    m_maxNail.Clear();
    m_minNail.Clear();
    ResetToEmpty();
    m_precision = std::min(precisionX, precisionY);

    if (qvvIsDebugLogOn())
    {
        std::ostringstream text;
        text << "List Surface Precision: " << precisionX << "/" << precisionY << " Array Size is ("
             << m_countX << "/" << m_countY << ")";
        QVV_DEBUG_LOG_ALWAYS(text.str());
    }

    // The rasterizer works in a box that starts at zero, not at m_origin. Nail heights follow the
    // same rule, which is why methods taking world heights subtract m_origin[2] first.
    const cadcam::qvTPoint3d<float> boxMin(0.0f, 0.0f, 0.0f);
    const cadcam::qvTPoint3d<float> boxMax(m_extent[0], m_extent[1], m_extent[2]);
    m_rasterizer = misc::qvAutoPointer<qvvTriangleScanRasterizer>(new qvvTriangleScanRasterizer(
        m_xScaling.m_count, m_yScaling.m_count, m_extent[2], boxMin, boxMax, this, 0));
    // The surface owns the rasterizer, so the rasterizer must not own it back.
    misc::qvAutoPointer<detail::qvvRasterizerDepth> target(this);
    target.GiveUpOwnership();
    m_rasterizer->SetDepthTarget(target);

    m_blockSize = kBlockSize;
    AllocateRenderBlocks();
    m_meshOperationFlag = 0;
    std::fill(m_workpieceIntegers, m_workpieceIntegers + 4, 0);
    m_initialized = 1;
    m_structures->ResetSingleCore();

    if (MemoryLogOn())
        QVV_DEBUG_LOG_ALWAYS("Allocated qvvListSurface of size " +
                             std::to_string(EstimateMemory() / kMegabyte) + " Mbytes");
}

void qvvListSurface::AllocateRenderBlocks()
{
    // Rounds up, with room for two more columns than the grid has. MarkBoxChanged can reach column
    // m_countX, whose neighbour across a block border is m_countX + 1. If the block size were 32,
    // 100 columns would give (102 + 31) / 32 = 4 blocks.
    m_blocksX = (static_cast<int32_t>(m_countX + 2.0f) + kBlockSize - 1) / kBlockSize;
    m_blocksY = (static_cast<int32_t>(m_countY + 2.0f) + kBlockSize - 1) / kBlockSize;
    misc::qvAutoPointer<RenderBlocks> blocks(
        new RenderBlocks(static_cast<size_t>(m_blocksX) * static_cast<size_t>(m_blocksY)));
    for (int32_t by = 0; by < m_blocksY; ++by)
    {
        for (int32_t bx = 0; bx < m_blocksX; ++bx)
        {
            qvvOpenGLRenderSubVolume& block = (*blocks)[static_cast<size_t>(by) * m_blocksX + bx];
            // Starting one column early makes neighbouring blocks share a border: the last column
            // of block bx, (bx + 1) * kBlockSize - 1, is also the first column of block bx + 1.
            // Rows work the same way.
            block.m_firstColumn = bx * kBlockSize - 1;
            block.m_firstRow = by * kBlockSize - 1;
            block.m_lastColumn = (bx + 1) * kBlockSize - 1;
            block.m_lastRow = (by + 1) * kBlockSize - 1;
            // -1 means that the block has no display list; CollectDisplayLists skips such blocks.
            block.m_displayList = -1;
            block.m_changed = 1;
            block.m_untouched = 0;
        }
    }
    // Assigned only after each block is filled in, so a failed allocation above leaves the
    // previous blocks in place.
    m_renderBlocks = blocks;
    if (MemoryLogOn())
        QVV_DEBUG_LOG_ALWAYS(
            "Allocated Subvolumes of size " +
            std::to_string(static_cast<int64_t>(m_blocksX) * m_blocksY * 24 / 1024) + " kbytes");
}

// The sign of normalZ gives the side: -1 is a lower boundary, where material begins going up, and
// +1 an upper one, where it ends. The element is created as pending.
void qvvListSurface::InitSharedNail(qvvSurfaceElementList& nail, float height, float normalZ)
{
    nail.push_back(qvvSurfaceElement(height, 0.0f, 0.0f, normalZ, 1));
}

void qvvListSurface::InitDefaultNail(float bottom, float top)
{
    if (!m_defaultNail.empty())
        Fail("DefaultNail is already initialized");
    // Bottom goes in before top; GetDefaultNailRange relies on this order, reading index 0 as the
    // bottom and index 1 as the top.
    m_defaultNail.reserve(2);
    InitSharedNail(m_defaultNail, bottom, -1.0f);
    InitSharedNail(m_defaultNail, top, 1.0f);
}

void qvvListSurface::InitMinNail(float height)
{
    if (!m_minNail.empty())
        Fail("MinNail is already initialized");
    InitSharedNail(m_minNail, height, -1.0f);
}

void qvvListSurface::InitMaxNail(float height)
{
    if (!m_maxNail.empty())
        Fail("MaxNail is already initialized");
    InitSharedNail(m_maxNail, height, 1.0f);
}

// Takes world heights and stores them relative to the origin: with m_origin[2] = -5, the range -5
// to 20 becomes heights 0 to 25. Private nails in the grid are deleted as their cells switch to
// the default nail. The default nail must still be empty, so a second fill needs Initialize in
// between.
void qvvListSurface::FillWithDefaultNail(float zmin, float zmax)
{
    InitDefaultNail(zmin - m_origin[2], zmax - m_origin[2]);
    // A full column is finished material: a later merge must not take its
    // boundaries for appended ones and clear the stock.
    for (qvvSurfaceElement& element : m_defaultNail)
        element.m_data.m_pending = 0;
    m_defaultNail.UpdateTopHeight();
    for (size_t i = 0; i < size(); ++i)
        SetCellShared(static_cast<int64_t>(i), &m_defaultNail);
}

void qvvListSurface::GetDefaultNailRange(float& bottom, float& top) const
{
    if (m_defaultNail.size() != 2)
        Fail("Invalid DefaultNail size");
    bottom = m_defaultNail[0].m_height;
    top = m_defaultNail[1].m_height;
}

// Frees the nail the cell owned before redirecting it, so any pointer a caller still holds to that
// nail becomes invalid. The index is not checked here; callers pass one that is already in range.
void qvvListSurface::SetCellShared(int64_t index, qvvSurfaceElementList* shared)
{
    qvvSurfaceElementList*& cell = (*this)[static_cast<size_t>(index)];
    if (cell != nullptr && !IsSharedNail(cell))
        delete cell;
    cell = shared;
}

void qvvListSurface::ResetToEmpty()
{
    // Nails can be edited in place by the methods that visit the entire grid, so the shared one is
    // emptied again before the cells are pointed at it.
    m_emptyNail.Clear();
    for (size_t i = 0; i < size(); ++i)
        SetCellShared(static_cast<int64_t>(i), &m_emptyNail);
}

void qvvListSurface::ResetCell(int x, int y)
{
    SetCellShared(CheckedCellIndex(x, y), &m_emptyNail);
}

// Cells that received only one of the two faces get a nail of their own, which can then change
// without affecting the others. After this, SetFaceDepth no longer recognises them by address and
// appends the opposite face as an element instead of switching to the default nail.
void qvvListSurface::UnifyDanglingNails()
{
    for (qvvSurfaceElementList*& cell : *this)
    {
        if (cell == &m_minNail)
        {
            QVV_DEBUG_LOG("Unify dangling minNail");
            cell = new qvvSurfaceElementList(m_minNail);
        }
        else if (cell == &m_maxNail)
        {
            QVV_DEBUG_LOG("Unify dangling maxNail");
            cell = new qvvSurfaceElementList(m_maxNail);
        }
    }
}

void qvvListSurface::Release()
{
    if (MemoryLogOn())
        QVV_DEBUG_LOG_ALWAYS("Freeing qvvListSurface of size " +
                             std::to_string(EstimateMemory() / kMegabyte) + " Mbytes");
    DropIntersectionStructures();
    DestroyField();
    // Swapping with a temporary also gives back the capacity, which clear() would keep. The grid
    // counts keep their old values, so the size test in BoundedCellIndex is what makes later
    // lookups return nothing.
    std::vector<qvvSurfaceElementList*>().swap(*this);
}

void qvvListSurface::DestroyField()
{
    QVV_DEBUG_LOG("DestroyField() entered");
    try
    {
        // Buffered cuts are written out while the nails still exist. A qvException is only logged,
        // so that the nails below are freed in spite of it.
        m_structures->FlushAll();
    }
    catch (const misc::qvException& e)
    {
        QVV_DEBUG_LOG("Buffered cuts lost while destroying the field: " + e.GetErrorMessage());
    }
    // No cell is left pointing at a freed nail.
    for (qvvSurfaceElementList*& cell : *this)
    {
        if (cell != nullptr && !IsSharedNail(cell))
            delete cell;
        // With the cell on a shared nail, a second pass finds nothing to delete, so destroying the
        // field twice is harmless.
        cell = &m_emptyNail;
    }
    QVV_DEBUG_LOG("DestroyField() leave");
}

int64_t qvvListSurface::GetCellIndex(int x, int y) const
{
    // The product is formed in 64 bits: 50000 columns times row 50000 is 2.5 billion, more than an
    // int can hold.
    return static_cast<int64_t>(x) + static_cast<int64_t>(m_xScaling.m_count) * y;
}

// Tests the flat index rather than each coordinate, so x has to lie within its row already. With
// 10 columns, (12, 3) gives 42, which is the cell of (2, 4). BoundedCellIndex tests both
// coordinates and answers -1 instead of throwing.
int64_t qvvListSurface::CheckedCellIndex(int x, int y) const
{
    const int64_t index = GetCellIndex(x, y);
    if (index < 0 || static_cast<uint64_t>(index) >= size())
        ThrowOutOfBounds();
    return index;
}

int64_t qvvListSurface::BoundedCellIndex(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_xScaling.m_count || y >= m_yScaling.m_count)
        return -1;
    const int64_t index = GetCellIndex(x, y);
    return static_cast<uint64_t>(index) < size() ? index : -1;
}

const qvvSurfaceElementList* qvvListSurface::GetNail(int x, int y) const
{
    const int64_t index = BoundedCellIndex(x, y);
    return index < 0 ? nullptr : (*this)[static_cast<size_t>(index)];
}

// Coordinates are in grid units and are truncated, not rounded: 3.9 reads column 3. The negated
// test also sends NaN to nullptr.
const qvvSurfaceElementList* qvvListSurface::GetNail(float x, float y) const
{
    // Truncation toward zero keeps (-1, 0) in cell 0; the test comes first so
    // that the conversion is defined.
    if (!(x > -1.0f && y > -1.0f && x < m_countX && y < m_countY))
        return nullptr;
    return GetNail(static_cast<int>(x), static_cast<int>(y));
}

// Copy on write: the returned nail belongs to this cell alone and can be changed without touching
// other cells. A null cell gets a copy of the empty nail. The cell is assigned only after the copy
// exists, so a failed allocation leaves it as it was.
qvvSurfaceElementList* qvvListSurface::MakePrivate(int64_t index)
{
    qvvSurfaceElementList*& cell = (*this)[static_cast<size_t>(index)];
    if (cell == nullptr)
        cell = new qvvSurfaceElementList(m_emptyNail);
    else if (IsSharedNail(cell))
        cell = new qvvSurfaceElementList(*cell);
    return cell;
}

qvvSurfaceElementList* qvvListSurface::GetNailForWrite(int x, int y)
{
    const int64_t index = BoundedCellIndex(x, y);
    return index < 0 ? nullptr : MakePrivate(index);
}

qvvSurfaceElementList* qvvListSurface::GetNailForWrite(float x, float y)
{
    if (!(x > -1.0f && y > -1.0f && x < m_countX && y < m_countY))
        return nullptr;
    return GetNailForWrite(static_cast<int>(x), static_cast<int>(y));
}

// Throws for an index outside the grid, whereas the coordinate overloads return nullptr.
qvvSurfaceElementList* qvvListSurface::GetNailForWriteAt(int64_t index)
{
    if (index < 0 || static_cast<uint64_t>(index) >= size())
        ThrowOutOfBounds();
    return MakePrivate(index);
}

// May return a shared nail, and writing through it would change each cell that points to it;
// GetNailForWrite is the way to get a nail that can be edited.
qvvSurfaceElementList* qvvListSurface::GetCell(int x, int y) const
{
    return (*this)[static_cast<size_t>(CheckedCellIndex(x, y))];
}

// Gives access to the pointer itself. Assigning to it skips the clean-up in SetCellShared, so the
// caller takes over the duty to delete a private nail that it replaces.
qvvSurfaceElementList*& qvvListSurface::GetCellRef(int x, int y)
{
    return (*this)[static_cast<size_t>(CheckedCellIndex(x, y))];
}

bool qvvListSurface::IsInsideGrid(int, int x, int y, int) const
{
    return 0 < x && x < m_xScaling.m_count && 0 < y && y < m_yScaling.m_count;
}

int qvvListSurface::AddDepth(float x, float y, float height, const qvvVertexData& data)
{
    // Appending would spoil a shared nail for its other cells, hence the private copy. Points off
    // the grid are dropped and reported with 0.
    qvvSurfaceElementList* nail = GetNailForWrite(x, y);
    if (nail == nullptr)
        return 0;
    // Goes to the end of the list whatever its height; the order along the nail is left to the
    // merge.
    nail->push_back(SampleElement(height, data));
    return 1;
}

int qvvListSurface::SetMinDepth(int x, int y)
{
    return SetFaceDepth(x, y, m_minNail, m_maxNail, "MinNail is not initialized");
}

int qvvListSurface::SetMaxDepth(int x, int y)
{
    return SetFaceDepth(x, y, m_maxNail, m_minNail, "MaxNail is not initialized");
}

// Adds one face to a cell, avoiding a private nail where it can. An empty cell switches to the
// face's own shared nail, and a cell on the opposite face switches to the full default nail. A
// cell already on the default nail or on this face stays as it is, so repeated calls add nothing
// there. Any other cell gets the face appended to a private nail.
int qvvListSurface::SetFaceDepth(int x, int y, qvvSurfaceElementList& own,
                                 const qvvSurfaceElementList& opposite, const char* uninitialized)
{
    const int64_t index = CheckedCellIndex(x, y);
    // Checked before the cell is touched, so calling this ahead of InitMinNail or InitMaxNail
    // leaves the grid unchanged.
    if (own.empty())
        Fail(uninitialized);
    qvvSurfaceElementList* cell = (*this)[static_cast<size_t>(index)];
    if (cell == &m_emptyNail)
        (*this)[static_cast<size_t>(index)] = &own;
    else if (cell == &opposite)
    {
        // Both faces in one cell: the full default nail.
        if (m_defaultNail.size() != 2)
            Fail("DefaultNail is not initialized");
        (*this)[static_cast<size_t>(index)] = &m_defaultNail;
    }
    else if (cell != &m_defaultNail && cell != &own)
        MakePrivate(index)->push_back(SampleElement(own[0].m_height, own[0].m_data));
    return 1;
}

cadcam::qvTPoint3d<float> qvvListSurface::GetCellSize() const
{
    return m_rasterizer->GetCellSize();
}

void qvvListSurface::MarkAllForRasterization()
{
    m_rasterizer->SetRange(true, 0, m_xScaling.m_count - 1, 0, m_yScaling.m_count - 1);
}

// Finds the users of a shared nail by comparing addresses across the entire grid, because nails
// keep no list of their cells.
void qvvListSurface::MarkCellsOfNail(const qvvSurfaceElementList* nail)
{
    for (int y = 0; y < m_yScaling.m_count; ++y)
        for (int x = 0; x < m_xScaling.m_count; ++x)
            if ((*this)[static_cast<size_t>(GetCellIndex(x, y))] == nail)
                MarkCellChanged(x, y);
}

bool qvvListSurface::NormalizeAll(int32_t mode)
{
    bool changed = false;
    // The Normalize call stands left of the || so that it runs for each cell; the other way round,
    // the first change would stop the rest from being normalized.
    for (qvvSurfaceElementList* cell : *this)
        if (cell != nullptr)
            changed = cell->Normalize(m_extent[2], mode) || changed;
    return changed;
}

// Applies change to each nail in place, including shared ones, which is acceptable only because
// the whole grid is covered. The callback must return whether it changed the nail. A shared nail
// is usually changed on the first cell that shows it, and the later cells then report nothing.
template <class TChange> void qvvListSurface::ChangeEveryCell(TChange change)
{
    std::vector<const qvvSurfaceElementList*> changedShared;
    for (int y = 0; y < m_yScaling.m_count; ++y)
    {
        for (int x = 0; x < m_xScaling.m_count; ++x)
        {
            qvvSurfaceElementList* cell = (*this)[static_cast<size_t>(GetCellIndex(x, y))];
            if (cell == nullptr || !change(*cell))
                continue;
            if (IsSharedNail(cell))
                changedShared.push_back(cell);
            else
                MarkCellChanged(x, y);
        }
    }
    // A shared nail changes for every cell on it, not only for the one that
    // happened to change it.
    for (const qvvSurfaceElementList* nail : changedShared)
        MarkCellsOfNail(nail);
}

bool qvvListSurface::MergePendingAll()
{
    bool changed = false;
    ChangeEveryCell(
        [&changed](qvvSurfaceElementList& nail)
        {
            const bool merged = nail.MergePendingUnforced();
            changed = changed || merged;
            return merged;
        });
    return changed;
}

// A range entirely outside the grid comes out reversed and the callers' loops do nothing: with 100
// columns, 120 to 130 becomes 120 to 99.
void qvvListSurface::ClampRange(int& x0, int& x1, int& y0, int& y1) const
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, m_xScaling.m_count - 1);
    y1 = std::min(y1, m_yScaling.m_count - 1);
}

bool qvvListSurface::MergePendingInRange(int x0, int x1, int y0, int y1, bool forced)
{
    ClampRange(x0, x1, y0, y1);
    // A shared nail is never merged in place: the range covers only some of
    // its cells. Its merge is worked out once per start flag on a copy; cells
    // whose nail changes get the result as a nail of their own.
    struct SharedResult
    {
        const qvvSurfaceElementList* m_source;
        bool m_startInside;
        bool m_changed;
        qvvSurfaceElementList m_result;
    };
    std::vector<SharedResult> sharedResults;
    // Returns a reference into a vector that may move when the next result is added, so it has to
    // be used before the lambda is called again.
    auto sharedMerge = [&](const qvvSurfaceElementList* source, bool startInside) -> SharedResult&
    {
        for (SharedResult& known : sharedResults)
            if (known.m_source == source && known.m_startInside == startInside)
                return known;
        // The result starts as a copy of the source and is merged there; the shared nail keeps its
        // pending elements for cells outside the range.
        sharedResults.push_back(SharedResult{source, startInside, false, *source});
        SharedResult& fresh = sharedResults.back();
        fresh.m_changed = fresh.m_result.MergePending(forced, startInside);
        return fresh;
    };

    bool changed = false;
    for (int y = y0; y <= y1; ++y)
    {
        for (int x = x0; x <= x1; ++x)
        {
            const int64_t index = GetCellIndex(x, y);
            qvvSurfaceElementList*& cell = (*this)[static_cast<size_t>(index)];
            if (cell == nullptr)
                continue;
            // Nothing but pending boundaries means that there is no finished material for a forced
            // merge to work on, so the cell ends up empty. A shared nail is replaced, not cleared,
            // since other cells may still use it.
            if (forced && cell->AllPending())
            {
                changed = changed || !cell->empty();
                if (IsSharedNail(cell))
                    cell = &m_emptyNail;
                else
                    cell->Clear();
                MarkCellChanged(x, y);
                continue;
            }
            // Worked out before the merge, while the pending flags it reads are still set.
            const bool startInside = forced && StartsInsidePending(*cell);
            if (IsSharedNail(cell))
            {
                const SharedResult& result = sharedMerge(cell, startInside);
                if (!result.m_changed)
                    continue;
                // No delete is needed, since the pointer being overwritten refers to a shared nail
                // that the cell did not own.
                cell = new qvvSurfaceElementList(result.m_result);
            }
            else if (!cell->MergePending(forced, startInside))
                continue;
            changed = true;
            MarkCellChanged(x, y);
        }
    }
    return changed;
}

bool qvvListSurface::MergePendingAllCells(bool forced)
{
    return MergePendingInRange(0, m_xScaling.m_count - 1, 0, m_yScaling.m_count - 1, forced);
}

// Takes world heights: with m_origin[2] = 10, a zlow of 12 clips at nail height 2. Shared nails
// are clipped in place, which suits all their cells because the limits hold for the whole grid.
bool qvvListSurface::ClipHeights(float zlow, float zhigh)
{
    const float low = zlow - m_origin[2];
    const float high = zhigh - m_origin[2];
    bool changed = false;
    for (qvvSurfaceElementList* cell : *this)
    {
        if (cell == nullptr)
            continue;
        // Elements exactly at a limit do not count as reaching beyond it, so a nail that already
        // fits is neither clipped nor reported as changed.
        const bool reaches =
            std::any_of(cell->begin(), cell->end(),
                        [low, high](const qvvSurfaceElement& element)
                        { return element.m_height > high || element.m_height < low; });
        if (!reaches)
            continue;
        cell->ClipAbove(high);
        cell->ClipBelow(low);
        changed = true;
    }
    return changed;
}

// Empties the cells on and outside the box borders. With origin 0 and step 0.5, x0 = 1.2 gives
// floor(2.4) = 2, so columns 0 to 2 are cleared, and x1 = 3 gives 6, so columns from 6 on are
// cleared. The clamping limits -1 and countX stand for no column cleared on that side.
bool qvvListSurface::CropToBox(float x0, float y0, float x1, float y1)
{
    const int countX = m_xScaling.m_count;
    const int countY = m_yScaling.m_count;
    // Last column (row) cleared below the box and first one cleared above it.
    const int lowColumn =
        ClampedCell(std::floor((static_cast<double>(x0) - m_xScaling.m_origin) / m_xScaling.m_step),
                    -1.0, countX - 1.0);
    const int highColumn =
        ClampedCell(std::ceil((static_cast<double>(x1) - m_xScaling.m_origin) / m_xScaling.m_step),
                    0.0, static_cast<double>(countX));
    const int lowRow =
        ClampedCell(std::floor((static_cast<double>(y0) - m_yScaling.m_origin) / m_yScaling.m_step),
                    -1.0, countY - 1.0);
    const int highRow =
        ClampedCell(std::ceil((static_cast<double>(y1) - m_yScaling.m_origin) / m_yScaling.m_step),
                    0.0, static_cast<double>(countY));
    bool changed = false;
    for (int y = 0; y < countY; ++y)
    {
        for (int x = 0; x < countX; ++x)
        {
            const bool outside = x <= lowColumn || x >= highColumn || y <= lowRow || y >= highRow;
            const int64_t index = GetCellIndex(x, y);
            // Cells already on the empty nail are skipped, so a second crop to the same box
            // reports no change and marks no blocks.
            if (!outside || (*this)[static_cast<size_t>(index)] == &m_emptyNail)
                continue;
            SetCellShared(index, &m_emptyNail);
            MarkCellChanged(x, y);
            changed = true;
        }
    }
    return changed;
}

// Decides by address, not by content: a private copy equal to the default nail counts as touched,
// as do the min and max nails. A range that misses the grid is untouched.
bool qvvListSurface::IsRangeUntouched(int x0, int x1, int y0, int y1) const
{
    ClampRange(x0, x1, y0, y1);
    for (int y = y0; y <= y1; ++y)
    {
        for (int x = x0; x <= x1; ++x)
        {
            const qvvSurfaceElementList* cell = (*this)[static_cast<size_t>(GetCellIndex(x, y))];
            if (cell != &m_emptyNail && cell != &m_defaultNail)
                return false;
        }
    }
    return true;
}

// Returns the number of erased elements. A shared nail is edited in place, so its elements are
// counted when they are erased and not once per cell.
uint64_t qvvListSurface::RemoveChunkElements(int32_t chunkId, bool keep)
{
    uint64_t removed = 0;
    ChangeEveryCell(
        [&](qvvSurfaceElementList& nail)
        {
            const uint64_t erased = nail.EraseByMarker(chunkId, keep);
            removed += erased;
            return erased != 0;
        });
    return removed;
}

void qvvListSurface::MarkBlock(int x, int y)
{
    RenderBlocks& blocks = *m_renderBlocks;
    // Integer division truncates toward zero, so the margin column -1 still falls in block 0; the
    // same holds for row -1.
    const int bx = x / kBlockSize;
    const int by = y / kBlockSize;
    if (bx < 0 || by < 0 || bx >= m_blocksX || by >= m_blocksY)
        ThrowOutOfBounds();
    qvvOpenGLRenderSubVolume& block = blocks[static_cast<size_t>(by) * m_blocksX + bx];
    block.m_changed = 1;
    block.m_untouched = 0;
}

// Marks up to four blocks. If the block size were 32, cell (31, 64) would lie in the last column
// of block 0 and the first row of block 2, so blocks (0, 2), (0, 1), (1, 2) and (1, 1) would be
// marked. The render blocks must have been allocated.
void qvvListSurface::MarkCellChanged(int x, int y)
{
    if (m_renderBlocks.IsNull())
        misc::ThrowNullPointerAccess();
    MarkBlock(x, y);
    // A border row or column belongs to both blocks that meet there.
    const bool firstColumn = x % kBlockSize == 0;
    const bool lastColumn = (x + 1) % kBlockSize == 0;
    int neighbourRow = y;
    if (y % kBlockSize == 0)
        neighbourRow = y - 1;
    else if ((y + 1) % kBlockSize == 0)
        neighbourRow = y + 1;
    if (neighbourRow != y)
        MarkBlock(x, neighbourRow);
    int neighbourColumn = x;
    if (firstColumn)
        neighbourColumn = x - 1;
    else if (lastColumn)
        neighbourColumn = x + 1;
    if (neighbourColumn != x)
    {
        MarkBlock(neighbourColumn, y);
        if (neighbourRow != y)
            MarkBlock(neighbourColumn, neighbourRow);
    }
}

void qvvListSurface::MarkBoxChanged(const cadcam::qvTPoint3d<float>& boxMin,
                                    const cadcam::qvTPoint3d<float>& boxMax)
{
    const double countX = m_xScaling.m_count;
    const double countY = m_yScaling.m_count;
    // Clamped only as far as leaves the loops below unchanged.
    const int x0 = ClampedCell(
        std::floor((static_cast<double>(boxMin.x) - m_xScaling.m_origin) / m_xScaling.m_step), 0.0,
        countX + 2.0);
    const int x1 = ClampedCell(
        std::ceil((static_cast<double>(boxMax.x) - m_xScaling.m_origin) / m_xScaling.m_step), -3.0,
        countX - 1.0);
    const int y0 = ClampedCell(
        std::floor((static_cast<double>(boxMin.y) - m_yScaling.m_origin) / m_yScaling.m_step), 0.0,
        countY + 2.0);
    const int y1 = ClampedCell(
        std::ceil((static_cast<double>(boxMax.y) - m_yScaling.m_origin) / m_yScaling.m_step), -3.0,
        countY - 1.0);
    // Widened by one cell on each side, so the loops can run from -1 to the cell count. A box
    // beyond the grid on either side gives an empty range, and so do NaN corners, which turn into
    // 0 and -3.
    for (int x = x0 - 1; x <= x1 + 1; ++x)
        for (int y = y0 - 1; y <= y1 + 1; ++y)
            MarkCellChanged(x, y);
}

// Hands the list ids over to the caller: each is appended once and forgotten by its block, so
// freeing the lists is then up to the caller. Blocks without a list keep their flags.
void qvvListSurface::CollectDisplayLists(std::vector<int32_t>& lists)
{
    RenderBlocks& blocks = *m_renderBlocks;
    for (qvvOpenGLRenderSubVolume& block : blocks)
    {
        if (block.m_displayList == -1)
            continue;
        lists.push_back(block.m_displayList);
        // Asked before the id is overwritten in the next line.
        const bool valid = IsValidDisplayList(block.m_displayList);
        block.m_displayList = -1;
        block.m_changed = 0;
        if (valid)
            block.m_untouched = 0;
    }
}

// Largest distance from the plane among the elements lying on the side direction points to, or on
// the plane, whose projections fall inside the contours; 0 when there are none. The direction may
// have any length but zero, and the grid needs at least two columns and two rows for the position
// formula.
float qvvListSurface::GetMaxPlaneDistance(const cadcam::qvTPoint3d<float>& point,
                                          const cadcam::qvTPoint3d<float>& direction,
                                          const qvvContours& contours) const
{
    float result = 0.0f;
    const float dd =
        direction.x * direction.x + direction.y * direction.y + direction.z * direction.z;
    for (int x = 0; x < m_xScaling.m_count; ++x)
    {
        for (int y = 0; y < m_yScaling.m_count; ++y)
        {
            const qvvSurfaceElementList* nail = GetNail(x, y);
            if (nail == nullptr)
                continue;
            for (const qvvSurfaceElement& element : *nail)
            {
                // Spreads the columns so that 0 lies at the origin and the last one at origin plus
                // extent; rows likewise.
                const cadcam::qvTPoint3d<float> p(
                    static_cast<float>(x) * m_extent[0] / (m_countX - 1.0f) + m_origin[0],
                    static_cast<float>(y) * m_extent[1] / (m_countY - 1.0f) + m_origin[1],
                    m_origin[2] + element.m_height);
                // The step along direction that reaches the plane, negative for points in front of
                // it. For a plane through the origin with direction (0, 0, 2) and p = (0, 0, 3),
                // dd is 4, t is -6 / 4 = -1.5 and the distance is 3.
                const float t = -(direction.x * (p.x - point.x) + direction.y * (p.y - point.y) +
                                  direction.z * (p.z - point.z)) /
                                dd;
                const cadcam::qvTPoint3d<float> projected(
                    p.x + t * direction.x, p.y + t * direction.y, p.z + t * direction.z);
                // Elements behind the plane get -1, which cannot exceed a result that starts at 0,
                // so they also skip the costly contour test.
                const float distance = t <= 0.0f ? Distance(p, projected) : -1.0f;
                // The contour test decides only what the distance could change.
                if (distance > result &&
                    IsPointInsideContours(contours, projected, direction, point))
                    result = distance;
            }
        }
    }
    return result;
}

bool qvvListSurface::IsPointInsideContours(const qvvContours& contours,
                                           const cadcam::qvTPoint3d<float>& point,
                                           const cadcam::qvTPoint3d<float>& planeNormal,
                                           const cadcam::qvTPoint3d<float>& planePoint)
{
    // The parity only holds when the far end lies outside every contour: the
    // offset is stretched beyond the projected contours' reach from the point.
    const cadcam::qvTPoint3d<float> projP = ProjectToPlane(point, planeNormal, planePoint);
    float reach = 0.0f;
    for (const std::vector<cadcam::qvTPoint3d<float>>& contour : contours)
        for (const cadcam::qvTPoint3d<float>& vertex : contour)
            reach =
                std::max(reach, Distance(ProjectToPlane(vertex, planeNormal, planePoint), projP));
    // The extra 1 puts the far end strictly beyond the farthest vertex and keeps the reach above
    // zero when there are no contours.
    reach += 1.0f;
    const cadcam::qvTPoint3d<float> origin(0.0f, 0.0f, 0.0f);
    cadcam::qvTPoint3d<float> offset(kContourFarOffset, kContourFarOffset, kContourFarOffset);
    // A fixed sequence: the answer must not depend on the time or on other
    // users of a process-wide generator.
    std::minstd_rand generator(kContourPerturbationSeed);
    auto next = [&generator]() { return static_cast<int>(generator() % 20u); };
    int attempt = 0;
    for (;;)
    {
        const float length = Distance(offset, origin);
        // The offset is a direction, so it is projected onto the parallel plane through the
        // origin. The first offset (10, 10, 10) shrinks to a point here when the normal is
        // parallel to (1, 1, 1).
        const float projected = Distance(ProjectToPlane(offset, planeNormal, origin), origin);
        // An offset along the normal projects to a point and crosses nothing:
        // it is treated like a vertex hit and replaced.
        int crossings = -1;
        if (projected > kContourMinProjectedOffset * length)
        {
            // With normal (0, 0, 1) the first offset projects to a length of about 14.14; a reach
            // of 101 then needs a stretch of about 7.14. Offsets that already reach far enough are
            // not shortened.
            const float stretch = std::max(1.0f, reach / projected);
            const cadcam::qvTPoint3d<float> far(point.x + stretch * offset.x,
                                                point.y + stretch * offset.y,
                                                point.z + stretch * offset.z);
            crossings = CountCrossings(contours, point, far, planeNormal, planePoint);
        }
        // -1 is the request for another far end, so it has to be handled before the parity is
        // taken.
        if (crossings != -1)
            return crossings % 2 == 1;
        ++attempt;
        if (attempt > kContourMaxAttempts)
            return false;
        // Each component has a size from 10 to 29, so no replacement offset is zero. The sign
        // changes at multiples of 3, 5 and 7 send the segment into different octants: attempt 15
        // flips x and y but not z.
        float dx = static_cast<float>(next() + 10);
        float dy = static_cast<float>(next() + 10);
        float dz = static_cast<float>(next() + 10);
        if (attempt % 3 == 0)
            dx = -dx;
        if (attempt % 5 == 0)
            dy = -dy;
        if (attempt % 7 == 0)
            dz = -dz;
        offset.Set(dx, dy, dz);
    }
}

// Charges each cell for the full nail it points to, so a shared nail is counted once per cell. The
// figure can therefore lie well above what the elements really occupy.
uint64_t qvvListSurface::EstimateMemory() const
{
    uint64_t bytes = 4;
    for (const qvvSurfaceElementList* cell : *this)
        bytes +=
            kEstimatedNailBytes + (cell == nullptr ? 0 : kEstimatedElementBytes * cell->size());
    return bytes;
}

} // namespace Verifier
