/*
 * Holds a workpiece as fields of nails, either one view with nails along z or three views with
 * nails along z, x and y, and rasterizes the geometry into them. Initialize builds the grids with
 * a small margin, fills and clips the views and then attaches the volume counters that later
 * volume queries update. The views rotate the world axes cyclically, so sizes, boxes and indices
 * are permuted wherever they enter one. Code that changes nails directly has to mark the render
 * blocks afterwards, and intersectors must be flushed or dropped while the nails still exist.
 */
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvPerformanceTimer.h"
#include "foundation/misc/qvmiscException.h"
#include "verifier/util/qvvBinStreams.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvFail.h"
#include "verifier/util/qvvMemoryStatus.h"
#include "verifier/workpiece/qvvCylinderRasterizer.h"
#include "verifier/workpiece/qvvDepthRasterization.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvDexelFieldCellHealer.h"
#include "verifier/workpiece/qvvIntersectionStructure.h"
#include "verifier/workpiece/qvvNailGroupField.h"
#include "verifier/workpiece/qvvNailStatistics.h"
#include "verifier/workpiece/qvvSolidRasterizationOffsettedMesh.h"
#include "verifier/workpiece/qvvTriangleScanRasterizer.h"
#include "verifier/workpiece/qvvWorkpieceTolerances.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Verifier
{
namespace
{

// Keeps the outermost nails outside the material: a fraction of the
// precision added around the box on every side.
constexpr float kGridMarginFactor = 0.143497f;
constexpr int32_t kVolumeBlockSize = 10;
// EstimateNailMemory charges these 128 bytes to each cell, so a grid of 1000 by 1000 cells counts
// as 128,000,000 bytes in one view.
constexpr uint64_t kNailBytesPerCell = 32 * 4;
constexpr uint64_t kFieldBytesPerNail = 792;
// GetTopHeight answers this where it finds no nail or an empty one.
constexpr float kNoTopHeight = -100.0f;
constexpr int kMegabyteShift = 20;
// Deserialize compares the whole string, trailing space included, so changing it makes streams
// written before unreadable.
constexpr const char* kStreamHeader = "Verifier ext-field-workpiece ";

// Percentage of the physical memory a loaded grid may bring into use.
const int kLoadMemoryPercentage = 85;
// Thrown by CheckLoadableGrid when the stream is too short for the cells its grid would need.
constexpr uint32_t kEndOfStreamCode = 2018;

std::string Megabytes(uint64_t bytes)
{
    // The shift rounds down to whole units of 1048576 bytes: 3000000 bytes print as 2.
    return std::to_string(bytes >> kMegabyteShift);
}

// A float coordinate to an index, or -1 when it cannot be one (NaN, huge).
int ToIndex(double value)
{
    // Comparisons with NaN are false, so the negated form sends NaN to the -1 branch too. The test
    // has to come before the cast, because converting a double outside the int range is undefined.
    if (!(value > -2.0 && value < 2147483647.0))
        return -1;
    // The cast truncates towards zero: -1.5 becomes -1, while -0.4 becomes 0 and so counts as the
    // first index.
    return static_cast<int>(value);
}

void MarkBlocksChanged(const misc::qvAutoPointer<qvvListSurface::RenderBlocks>& blocks)
{
    // A null block list throws here, so callers that may hold a view without blocks test for it
    // first.
    if (blocks.IsNull())
        misc::ThrowNullPointerAccess();
    for (qvvOpenGLRenderSubVolume& block : *blocks)
    {
        // The two flags go together: a block that is changed but still flagged untouched would
        // contradict itself.
        block.m_changed = 1;
        block.m_untouched = 0;
    }
}

// Each view gets depth(view, lo, hi) over its nail axis, then its cells are
// cropped to the box across; the YZX and ZXY views only with three views.
template <class TDepth>
void TrimViewsToBox(qvvListSurface* views, bool threeViews, const qvvPoint3f& lo,
                    const qvvPoint3f& hi, TDepth depth)
{
    qvvListSurface& xyz = views[qvvExtFieldWorkpiece::VIEW_XYZ];
    // Depth comes before the crop because RasterizeBox fills the view in this step, and the crop
    // then takes away the cells beside the box.
    depth(xyz, lo.z, hi.z);
    xyz.CropToBox(lo.x, lo.y, hi.x, hi.y);
    if (!threeViews)
        return;
    // The YZX view spans y and z and has its nails along x, hence the x range as depth and the y
    // and z limits for the crop. The ZXY view below goes one axis further.
    qvvListSurface& yzx = views[qvvExtFieldWorkpiece::VIEW_YZX];
    depth(yzx, lo.x, hi.x);
    yzx.CropToBox(lo.y, lo.z, hi.y, hi.z);
    qvvListSurface& zxy = views[qvvExtFieldWorkpiece::VIEW_ZXY];
    depth(zxy, lo.y, hi.y);
    zxy.CropToBox(lo.z, lo.x, hi.z, hi.x);
}

qvvFloatBox PlaneBox(float minA, float minB, float maxA, float maxB)
{
    // A region across the nails: the view's two grid axes go into x and y, and z is 0 in both
    // corners.
    qvvFloatBox box;
    box.m_min.Set(minA, minB, 0.0f);
    box.m_max.Set(maxA, maxB, 0.0f);
    return box;
}

// Calls apply(entry, singleCore) for the single-core entry and for every
// interleaved one that exists.
template <class Structures, class Apply> void ForEachEntry(Structures& structures, Apply apply)
{
    // The single-core entry and any interleaved slot may be null, and apply gets only entries that
    // exist. The flag tells it which kind it has, as SetNailGroupFlags needs.
    if (structures.GetSingleCore() != nullptr)
        apply(*structures.GetSingleCore(), true);
    for (auto* entry : structures.GetInterleaved())
        if (entry != nullptr)
            apply(*entry, false);
}

// Empties the turning maps and the intersection structures of the first
// viewCount views.
void ClearEntries(qvvExtFieldWorkpiece::ExtIntersectorMaps& maps, qvvListSurface* views,
                  int viewCount)
{
    // The turning maps belong to the workpiece as a whole and the intersection structures to
    // single views, so both have to be emptied.
    ForEachEntry(maps, [](qvvTurningIntersectorMap& map, bool) { map.Clear(); });
    for (int view = 0; view < viewCount; ++view)
        ForEachEntry(views[view].GetIntersectionStructures(),
                     [](qvvIntersectionStructure& structure, bool) { structure.ClearAll(); });
}

} // namespace

// The surfaces are created with 2, 0 and 1, which are the world axes along the nails of the XYZ,
// YZX and ZXY views. The material box starts inverted, with its minimum at kMissingHeight and its
// maximum at the negative of it, which GetMaterialBox reads as not yet computed.
qvvExtFieldWorkpiece::qvvExtFieldWorkpiece()
    : m_extMaps(this, true), m_turningCut(false), m_rotational(false), m_turningAxis(0),
      m_displayListsPending(false), m_views{qvvListSurface(2), qvvListSurface(0),
                                            qvvListSurface(1)},
      m_cellSize{1.0f, 1.0f, 1.0f}, m_gridMargin(0.0f), m_rasterizing(false), m_initialized(false),
      m_threeViews(false), m_materialMin(kMissingHeight, kMissingHeight, kMissingHeight),
      m_materialMax(-kMissingHeight, -kMissingHeight, -kMissingHeight),
      m_renderManager(CreateRenderCells(*this)), m_rotationalField(*this)
{
    QVV_DEBUG_LOG("qvvExtFieldWorkpiece::qvvExtFieldWorkpiece( void )");
}

qvvExtFieldWorkpiece::~qvvExtFieldWorkpiece()
{
    QVV_DEBUG_LOG("qvvExtFieldWorkpiece::~qvvExtFieldWorkpiece - started");
    // Intersectors are flushed as they are dropped, so the nails have to outlive them;
    // ReleaseNails must stay second.
    DropIntersectors();
    ReleaseNails();
    QVV_DEBUG_LOG("qvvExtFieldWorkpiece::~qvvExtFieldWorkpiece - ended");
}

bool qvvExtFieldWorkpiece::SkipsTargetRasterization() const
{
    // True only for a target with three views while UseGECalculationMode is not zero. Initialize
    // and RasterizeGeometry then return before any grid is built, so a new workpiece stays
    // uninitialized and GetFieldScaling fails on it.
    return m_threeViews && m_isTarget && qvvEngineDebug::GetInstance()->UseGECalculationMode != 0;
}

// Builds the grids from the current origin and size, so the caller must already have added the
// margin to both. It also renews the copies taken from the XYZ view, which other methods read
// instead of asking the view.
void qvvExtFieldWorkpiece::SetUpViews(const float cellSize[3])
{
    const float* s = m_size;
    const float* o = m_origin;
    const float extentXYZ[3] = {s[0], s[1], s[2]};
    const float originXYZ[3] = {o[0], o[1], o[2]};
    m_views[VIEW_XYZ].Initialize(extentXYZ, originXYZ, cellSize[0], cellSize[1]);
    if (m_threeViews)
    {
        // Sizes, origins and cell sizes rotate together: a stock of 30 by 20 by 10 gives this view
        // 20 by 10 cells' extent with nails 30 long, and the ZXY view 10 by 30 with nails 20 long.
        const float extentYZX[3] = {s[1], s[2], s[0]};
        const float originYZX[3] = {o[1], o[2], o[0]};
        m_views[VIEW_YZX].Initialize(extentYZX, originYZX, cellSize[1], cellSize[2]);
        const float extentZXY[3] = {s[2], s[0], s[1]};
        const float originZXY[3] = {o[2], o[0], o[1]};
        m_views[VIEW_ZXY].Initialize(extentZXY, originZXY, cellSize[2], cellSize[0]);
    }
    std::copy(cellSize, cellSize + 3, m_cellSize);
    const qvvListSurface& xyz = m_views[VIEW_XYZ];
    m_nailCountX = xyz.GetCountX();
    m_nailCountY = xyz.GetCountY();
    m_xScaling = xyz.GetXScaling();
    m_yScaling = xyz.GetYScaling();
    // m_subVolumes is the block list of the XYZ view and has to be taken again after each set-up,
    // or later marks would go to the blocks of the former grid.
    m_subVolumes = xyz.GetRenderBlocks();
    // Inverting the box makes GetMaterialBox compute it anew for the new grid.
    m_materialMin.Set(kMissingHeight, kMissingHeight, kMissingHeight);
    m_materialMax.Set(-kMissingHeight, -kMissingHeight, -kMissingHeight);
}

// Runs in a fixed order: base class, grid with margin, rasterizing, volumes. Origin and size stay
// enlarged by the margin afterwards, and AttachVolumes takes it off again by means of
// m_gridMargin.
void qvvExtFieldWorkpiece::Initialize()
{
    qvvWorkpiece::Initialize();
    if (SkipsTargetRasterization())
    {
        QVV_DEBUG_LOG(" 3+2 Workpieces with DisttoolComparer don't need a rasterized target.");
        return;
    }

    float cellSize[3];
    // The cell sizes follow from the extents without the margin; CheckLoadableGrid repeats this
    // calculation and has to change with it.
    for (int axis = 0; axis < 3; ++axis)
        cellSize[axis] = GridCellSize(m_size[axis], m_precision);
    const float margin = m_precision * kGridMarginFactor;
    const float savedOrigin[3] = {m_origin[0], m_origin[1], m_origin[2]};
    const float savedSize[3] = {m_size[0], m_size[1], m_size[2]};
    for (int axis = 0; axis < 3; ++axis)
    {
        // At precision 0.1 the margin is 0.0143497, so an axis from 0 to 10 becomes one from
        // -0.0143497 with a length of 10.0286994.
        m_origin[axis] -= margin;
        m_size[axis] += 2.0f * margin;
    }
    try
    {
        SetUpViews(cellSize);
    }
    catch (...)
    {
        // m_gridMargin is set only after success, so a failed set-up must return the box without
        // its margin to keep the two in agreement.
        std::copy(savedOrigin, savedOrigin + 3, m_origin);
        std::copy(savedSize, savedSize + 3, m_size);
        throw;
    }
    m_gridMargin = margin;
    // Turning intersectors refer to the former grid state and are reset before new nails are
    // filled in.
    m_extMaps.Reset();
    if (m_renderManager)
        m_renderManager->DeleteRenderInstance();
    m_initialized = true;

    auto viewMemory = [this]()
    {
        uint64_t bytes = 0;
        for (int view = 0; view < GetViewCount(); ++view)
            bytes += m_views[view].EstimateMemory();
        return bytes;
    };
    if (qvvIsDebugLogOn())
        QVV_DEBUG_LOG_ALWAYS("After init     " + Megabytes(viewMemory()) + " Mbytes");

    // The flag holds only while the views are being filled, so the exception path below has to
    // clear it as well.
    m_rasterizing = true;
    try
    {
        RasterizeGeometryIntoViews();
    }
    catch (...)
    {
        m_rasterizing = false;
        throw;
    }
    if (qvvIsDebugLogOn())
    {
        QVV_DEBUG_LOG_ALWAYS("After add " + Megabytes(viewMemory()) + " Mbytes");
        QVV_DEBUG_LOG_ALWAYS("Process Memory " + std::to_string(0) + " Mbytes");
    }
    m_rasterizing = false;

    // The counters read finished nails, so they attach only after rasterizing and clipping.
    AttachVolumes();
    // The sum is stored because GetVolume answers it without counting again.
    m_volume = StockVolume();
}

// Fills the views again from the geometry. A workpiece without a grid goes through Initialize,
// which rasterizes by itself, hence the return after it. Otherwise origin and size already contain
// the margin, and the stored cell sizes are used so that the grid stays the same.
void qvvExtFieldWorkpiece::RasterizeGeometry()
{
    if (SkipsTargetRasterization())
    {
        QVV_DEBUG_LOG(" 3+2 Workpieces with DisttoolComparer don't need a rasterized target.");
        return;
    }
    if (!m_initialized)
    {
        Initialize();
        return;
    }
    // Fresh nails on the same grid: the shared nails of the views are set up
    // by the rasterization itself.
    SetUpViews(m_cellSize);
    m_rasterizing = true;
    try
    {
        RasterizeGeometryIntoViews();
    }
    catch (...)
    {
        m_rasterizing = false;
        throw;
    }
    m_rasterizing = false;
    AttachVolumes();
}

// Picks the rasterizer by the kind of geometry. A kind not listed adds no nails, but the clipping
// after the switch still runs.
void qvvExtFieldWorkpiece::RasterizeGeometryIntoViews()
{
    switch (m_geometry.GetKind())
    {
    case qvvGeometryInterface::GEOMETRY_MESH:
        RasterizeMesh();
        break;
    case qvvGeometryInterface::GEOMETRY_BOX:
        RasterizeBox();
        break;
    case qvvGeometryInterface::GEOMETRY_CYLINDER:
        RasterizeCylinder();
        break;
    case qvvGeometryInterface::GEOMETRY_SOLID:
        RasterizeOffsetMesh();
        break;
    default:
        break;
    }
    ClipViewsToConstraintBox();
}

// Converts the mesh to one with vertex data, takes the shortcut for boxes and otherwise rasterizes
// the triangles and repairs the nails. The mesh from the geometry itself is not altered, since the
// transformation works on the converted one.
void qvvExtFieldWorkpiece::RasterizeMesh()
{
    const misc::qvAutoPointer<qvvGeometry::Mesh> mesh = m_geometry.GetMesh();
    if (mesh.IsNull())
        misc::ThrowNullPointerAccess();
    misc::qvAutoPointer<qvvVertexDataMesh> vertexMesh;
    if (qvvEngineDebug::GetInstance()->UseMeshVNorm)
    {
        const misc::qvAutoPointer<cadcam::qvTMeshVNorm<float>> smooth = MakeVertexNormalMesh(mesh);
        vertexMesh = ConvertToVertexDataMesh(*smooth);
        const std::vector<qvvPoint3f>& normals = smooth->GetVertexNormals();
        qvvVertexDataMesh::PointList& points = *vertexMesh->GetPointList();
        // Normals are copied by position, which needs both meshes to list their points in the same
        // order; the shorter list ends the loop.
        for (size_t i = 0; i < points.size() && i < normals.size(); ++i)
        {
            points[i].m_data.m_normalX = normals[i].x;
            points[i].m_data.m_normalY = normals[i].y;
            points[i].m_data.m_normalZ = normals[i].z;
        }
    }
    else
        vertexMesh = ConvertToVertexDataMesh(*mesh);

    // Tested before the transformation to local coordinates. RasterizeBox then takes its limits
    // from the geometry's bounding box and not from this mesh, so the triangles are no longer
    // needed.
    if (IsBoxMesh(vertexMesh))
    {
        QVV_DEBUG_LOG("Box assumed !!");
        RasterizeBox();
        return;
    }
    TransformMeshToLocal(vertexMesh);
    // The views are passed in the order XYZ, ZXY, YZX, which is not the order of the index
    // constants. Null stands for a view that the workpiece does not have.
    RasterizeVertexMeshIntoViews(&m_views[VIEW_XYZ], m_threeViews ? &m_views[VIEW_ZXY] : nullptr,
                                 m_threeViews ? &m_views[VIEW_YZX] : nullptr, vertexMesh, false);
    RepairViews();
}

// Normalizes the nails just rasterized. Unlike RepairNails it neither reports changes nor marks
// render blocks.
void qvvExtFieldWorkpiece::RepairViews()
{
    const int32_t mode = qvvEngineDebug::GetInstance()->ElementListRepairMode;
    for (int view = 0; view < GetViewCount(); ++view)
        m_views[view].NormalizeAll(mode);
}

void qvvExtFieldWorkpiece::RasterizeBox()
{
    const qvvFloatBox box = m_geometry.GetBoundingBox();
    // Each view is filled with a default nail between the box limits on its own nail axis, and
    // cropping removes it from the cells outside. For a box from 0 to 10 in z, the XYZ view gets
    // nails from 0 to 10.
    TrimViewsToBox(m_views, m_threeViews, box.m_min, box.m_max,
                   [](qvvListSurface& view, float lo, float hi)
                   { view.FillWithDefaultNail(lo, hi); });
    // Cells still holding the box's default nails are drawn from the box.
    if (m_threeViews && m_renderManager)
        m_renderManager->RecomputeSubVolumes3dState();
}

// Builds one rasterizer for each view from the same cylinder and then fills the views. With a
// single view the two side rasterizers are not built at all.
void qvvExtFieldWorkpiece::RasterizeCylinder()
{
    const qvvPoint3f& axis = m_geometry.GetAxis();
    const qvvPoint3f& base = m_geometry.GetPosition();
    const float height = m_geometry.GetLength();
    const float radius = m_geometry.GetRadius();
    // Every set-up error comes before any nail changes.
    const qvvCylinderRasterizer xyz(axis, base, radius, height);
    if (!m_threeViews)
    {
        RasterizeCylinderIntoView(qvvListSurfaceView(m_views[VIEW_XYZ]), xyz);
        return;
    }
    // Axis and base are rotated into the view alike; radius and height do not depend on the axes
    // and stay as they are.
    const qvvCylinderRasterizer yzx(PermuteToView(axis, QVV_DEPTH_VIEW_YZX),
                                    PermuteToView(base, QVV_DEPTH_VIEW_YZX), radius, height);
    const qvvCylinderRasterizer zxy(PermuteToView(axis, QVV_DEPTH_VIEW_ZXY),
                                    PermuteToView(base, QVV_DEPTH_VIEW_ZXY), radius, height);
    RasterizeCylinderIntoView(qvvListSurfaceView(m_views[VIEW_XYZ]), xyz);
    RasterizeCylinderIntoView(qvvListSurfaceView(m_views[VIEW_YZX]), yzx);
    RasterizeCylinderIntoView(qvvListSurfaceView(m_views[VIEW_ZXY]), zxy);
}

void qvvExtFieldWorkpiece::RasterizeOffsetMesh()
{
    const misc::qvAutoPointer<qvvOffsetMesh> solid = m_geometry.GetSolid();
    if (solid.IsNull())
        misc::ThrowNullPointerAccess();
    // The last argument names the view whose axes are meant: 0 for XYZ, 1 for YZX and 2 for ZXY.
    // It has to match the surface passed first.
    RasterizeOffsettedMeshIntoListSurface(qvvListSurfaceView(m_views[VIEW_XYZ]), solid, 0);
    if (!m_threeViews)
        return;
    RasterizeOffsettedMeshIntoListSurface(qvvListSurfaceView(m_views[VIEW_YZX]), solid, 1);
    RasterizeOffsettedMeshIntoListSurface(qvvListSurfaceView(m_views[VIEW_ZXY]), solid, 2);
}

// Cuts existing nails to the constraint box in depth and across. It does not ask whether a box was
// set, so the two corners must hold limits that enclose the stock when there is no constraint.
void qvvExtFieldWorkpiece::ClipViewsToConstraintBox()
{
    TrimViewsToBox(m_views, m_threeViews, m_constraintMin, m_constraintMax,
                   [](qvvListSurface& view, float lo, float hi) { view.ClipHeights(lo, hi); });
}

void qvvExtFieldWorkpiece::AttachVolumes()
{
    // The stock's faces lie the margin inside the grid, between the last
    // nail that holds material and the first that the margin keeps empty:
    // the volume counts the nails' cells up to the faces, not up to the
    // empty nails. A grid without a margin has its border nails on the faces.
    float lo[3];
    float hi[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        // Undoes the margin: an origin of -0.0143497 and a size of 10.0286994 give faces at 0 and
        // 10.
        lo[axis] = m_origin[axis] + m_gridMargin;
        hi[axis] = m_origin[axis] + m_size[axis] - m_gridMargin;
    }
    // The world axes across the nails of each view.
    const int across[VIEW_COUNT][2] = {{0, 1}, {1, 2}, {2, 0}};
    // In the order YZX, ZXY, XYZ.
    const ViewIndex order[VIEW_COUNT] = {VIEW_YZX, VIEW_ZXY, VIEW_XYZ};
    for (ViewIndex view : order)
    {
        // With one view only the XYZ counter is attached; the other two are passed over.
        if (view != VIEW_XYZ && !m_threeViews)
            continue;
        if (m_gridMargin > 0.0f)
        {
            const int a = across[view][0];
            const int b = across[view][1];
            // The box is given in the view's own two grid axes, so for the YZX view its x holds
            // world y and its y holds world z.
            m_volumes[view].Initialize(m_views[view], kVolumeBlockSize, kVolumeBlockSize,
                                       PlaneBox(lo[a], lo[b], hi[a], hi[b]));
        }
        else
            m_volumes[view].Initialize(m_views[view], kVolumeBlockSize, kVolumeBlockSize);
    }
    if (!m_threeViews)
    {
        // The reset leaves the correction uninitialized, which is how StockVolume knows to do
        // without it, for example after a change from three views to one.
        m_orthoVolume.Reset();
        return;
    }
    const qvvFloatBox material = PlaneBox(lo[0], lo[1], hi[0], hi[1]);
    // The correction is laid out over the XYZ plane, hence the x and y limits. Null tells it that
    // the border nails already lie on the faces.
    m_orthoVolume.Initialize(m_views[VIEW_XYZ], m_views[VIEW_YZX], m_views[VIEW_ZXY],
                             m_gridMargin > 0.0f ? &material : nullptr, kVolumeBlockSize);
}

float qvvExtFieldWorkpiece::StockVolume()
{
    // The XYZ view's sum crosses floors and tops exactly but places a wall
    // along its nails halfway between them: where walls lie on rows of
    // nails, a slot came out 0.8 % small at precision 0.1. The side views
    // cross those walls exactly and correct the sum there. (A mean of the
    // three views carries the side views' sampling of the floors instead:
    // 3 % high at 0.5.)
    double volume = m_volumes[VIEW_XYZ].GetVolume();
    // Sum and correction are added in double and narrowed once at the end, which keeps a small
    // correction from being lost against a large sum.
    if (m_threeViews && m_orthoVolume.IsInitialized())
        volume += m_orthoVolume.GetCorrection();
    return static_cast<float>(volume);
}

// Answers the stored volume and does not look at cuts made since; ComputeVolume brings it up to
// date. Only a view without an attached counter makes it initialize the workpiece first.
float qvvExtFieldWorkpiece::GetVolume()
{
    for (int view = 0; view < GetViewCount(); ++view)
    {
        if (!m_volumes[view].IsInitialized())
        {
            Initialize();
            // One Initialize attaches the counters of all views in use, so a second round would be
            // wasted.
            break;
        }
    }
    return m_volume;
}

// Recounts what changed since the last count and stores the result. Initialize is called first if
// a counter is not attached.
float qvvExtFieldWorkpiece::ComputeVolume()
{
    for (int view = 0; view < GetViewCount(); ++view)
    {
        if (!m_volumes[view].IsInitialized())
        {
            Initialize();
            break;
        }
    }
    // Checked again because Initialize returns early for a target that needs no rasterizing. The
    // counters are then still not attached and must not be updated, so the stored volume is the
    // answer.
    for (int view = 0; view < GetViewCount(); ++view)
        if (!m_volumes[view].IsInitialized())
            return m_volume;
    try
    {
        const ViewIndex order[VIEW_COUNT] = {VIEW_YZX, VIEW_ZXY, VIEW_XYZ};
        for (ViewIndex view : order)
            if (view == VIEW_XYZ || m_threeViews)
                m_volumes[view].Update(m_views[view]);
    }
    catch (const qvvVolumeComputation::BBException&)
    {
        // A counter without a changed region reports this by the exception. It is not treated as
        // an error: the volume below is formed from the sums at hand.
        QVV_DEBUG_LOG("ComputeVolume: There is no bounding box containing the subvolume where "
                      "changes were made.");
    }
    if (m_threeViews)
        m_orthoVolume.Update(m_views[VIEW_XYZ], m_views[VIEW_YZX], m_views[VIEW_ZXY]);
    // GetVolume answers the last computed volume.
    m_volume = StockVolume();
    return m_volume;
}

uint64_t qvvExtFieldWorkpiece::EstimateNailMemory(float cellSize, const qvvFloatBox& box)
{
    // A constraint box replaces the given one, since material outside it is clipped away anyway.
    const qvvPoint3f& lo = m_constraintBoxSet ? m_constraintMin : box.m_min;
    const qvvPoint3f& hi = m_constraintBoxSet ? m_constraintMax : box.m_max;
    const uint64_t countX = static_cast<uint64_t>(FromLength(0.0f, hi.x - lo.x, cellSize).m_count);
    const uint64_t countY = static_cast<uint64_t>(FromLength(0.0f, hi.y - lo.y, cellSize).m_count);
    // In 64 bits: a large grid must not pass the memory check by wrapping.
    const uint64_t bytes = countX * countY * kNailBytesPerCell;
    // The side views are estimated to be as large as the XYZ view. At a cell size of 0.1, a base
    // of 100 by 50 has about 500000 cells, so 64 million bytes for one view and 192 million for
    // three.
    return m_threeViews ? bytes * 3 : bytes;
}

// Finds the smallest and largest marker on the nails of the XYZ view. Both results are 0 if no
// element carries a usable marker, so a caller cannot tell that case from a deviation of exactly
// 0.
void qvvExtFieldWorkpiece::GetDeviationExtent(float& minimum, float& maximum)
{
    QVV_DEBUG_LOG("void qvvExtFieldWorkpiece::GetDeviationExtent( float& min, float& max )");
    minimum = 0.0f;
    maximum = 0.0f;
    bool found = false;
    float low = kMissingHeight;
    float high = -kMissingHeight;
    for (const qvvSurfaceElementList* nail : m_views[VIEW_XYZ])
    {
        if (nail == nullptr)
            continue;
        for (const qvvSurfaceElement& element : *nail)
        {
            const float marker = element.m_data.m_marker;
            // Skips unset markers and those not below the z size; written as a negation, the test
            // skips NaN as well, which would otherwise upset the minimum and maximum.
            if (marker == kUnsetMarker || !(marker < m_size[2]))
                continue;
            low = std::min(low, marker);
            high = std::max(high, marker);
            found = true;
        }
    }
    if (found)
    {
        minimum = low;
        maximum = high;
    }
}

// Labels the connected chunks of each view with separate number ranges and then uses the XYZ nails
// to match the labels of the side views. With 3 chunks in XYZ and 4 in YZX the ranges start at 0,
// 3 and 7, so no label is given twice before matching.
int32_t qvvExtFieldWorkpiece::LabelChunks()
{
    const int32_t countXYZ = m_views[VIEW_XYZ].LabelChunks(0);
    if (!m_threeViews)
        return countXYZ;
    const int32_t countYZX = m_views[VIEW_YZX].LabelChunks(countXYZ);
    m_views[VIEW_ZXY].LabelChunks(countXYZ + countYZX);

    // The lower limit of 1 keeps a setting of zero or less from making the loop over i endless. A
    // larger step visits fewer columns and so trades matches for time.
    const int32_t step = std::max(1, qvvEngineDebug::GetInstance()->OrthoChunkNailStep);
    const float cellsPerUnitYZX = m_views[VIEW_XYZ].GetCellSize().x;
    const float cellsPerUnitZXY = m_views[VIEW_YZX].GetCellSize().x;
    const qvvListSurface& xyz = m_views[VIEW_XYZ];
    for (int32_t i = 0; i < xyz.GetXScaling().m_count; i += step)
    {
        for (int32_t j = 0; j < xyz.GetYScaling().m_count; ++j)
        {
            const qvvSurfaceElementList* nail = xyz.GetNail(i, j);
            // Nails with at most two elements take no part in the matching.
            if (nail == nullptr || nail->size() <= 2)
                continue;
            // The two grid positions are swapped between the calls: y is the first axis of the YZX
            // view, so j comes first here, while the ZXY view crosses at x and gets i first.
            m_views[VIEW_YZX].UnifyAcrossViewY(*nail, static_cast<float>(j), static_cast<float>(i),
                                               cellsPerUnitYZX);
            m_views[VIEW_ZXY].UnifyAcrossViewX(*nail, static_cast<float>(i), static_cast<float>(j),
                                               cellsPerUnitZXY);
        }
    }
    // Only the chunks counted in the XYZ view are returned, not the labels used for the side
    // views.
    return countXYZ;
}

// Removes the elements of one chunk or, with keep set, those of the others. The chunk number is a
// label from LabelChunks, so the labels must be current. Only the XYZ count is returned, because
// each view holds the same material.
uint64_t qvvExtFieldWorkpiece::DeleteOrKeepChunkElements(int32_t chunk, bool keep)
{
    // Tested before the first removal: MarkAllSubVolumesChanged would throw on the missing blocks
    // only after the nails had gone.
    if (m_subVolumes.IsNull())
        misc::ThrowNullPointerAccess();
    uint64_t removedXYZ = 0;
    for (int view = 0; view < GetViewCount(); ++view)
    {
        const uint64_t removed = m_views[view].RemoveChunkElements(chunk, keep);
        if (view == VIEW_XYZ)
            removedXYZ = removed;
    }
    MarkAllSubVolumesChanged();
    return removedXYZ;
}

void qvvExtFieldWorkpiece::MarkAllSubVolumesChanged()
{
    // Nails changed behind the render manager's back: nothing it knows of
    // the cells holds any more, and none of them is stock any longer.
    if (m_threeViews && m_renderManager && m_renderManager->HasRenderInstance())
    {
        m_renderManager->InvalidateAll();
        m_renderManager->SetSubVolumes3dState(0);
    }
    // m_subVolumes already covers the XYZ view, which is why the loop below starts with YZX. A
    // side view may lack blocks and is skipped then.
    MarkBlocksChanged(m_subVolumes);
    for (int view = VIEW_YZX; view < GetViewCount(); ++view)
        if (!m_views[view].GetRenderBlocks().IsNull())
            MarkBlocksChanged(m_views[view].GetRenderBlocks());
}

void qvvExtFieldWorkpiece::Accept(qvvWorkpieceVisitor& visitor)
{
    visitor.Visit(*this);
}

void qvvExtFieldWorkpiece::GetFieldScaling(qvVeskanVerifier::FieldCoordinateScaling& x,
                                           qvVeskanVerifier::FieldCoordinateScaling& y,
                                           qvVeskanVerifier::FieldCoordinateScaling& z)
{
    if (!m_initialized)
        Fail("Can't return field-scaling for non-initialized workpiece!");
    x = m_views[VIEW_XYZ].GetXScaling();
    y = m_views[VIEW_XYZ].GetYScaling();
    // The first grid axis of the ZXY view is world z, so its x scaling describes z.
    if (m_threeViews)
        z = m_views[VIEW_ZXY].GetXScaling();
    else
    {
        // With one view there is no grid along z; a step of 1 keeps the scaling usable as a
        // divisor.
        z = qvVeskanVerifier::FieldCoordinateScaling();
        z.m_step = 1.0f;
    }
}

misc::qvAutoPointer<qvvWorkpiece::RenderBlocks> qvvExtFieldWorkpiece::GetRenderSubVolumes()
{
    // Brings pending intersector work into the nails before the blocks are handed out for drawing.
    FlushAllIntersectionStructures();
    return m_views[VIEW_XYZ].GetRenderBlocks();
}

// Gathers the display lists once after they became pending and then clears the flag, so a second
// call adds nothing.
void qvvExtFieldWorkpiece::ReleaseDisplayLists(std::vector<int32_t>& lists)
{
    if (!m_displayListsPending)
        return;
    // Runs over all three views and not only those in use, so that blocks of side views are
    // covered even when the workpiece now has one view.
    for (int view = 0; view < VIEW_COUNT; ++view)
        if (!m_views[view].GetRenderBlocks().IsNull())
            m_views[view].CollectDisplayLists(lists);
    m_displayListsPending = false;
}

bool qvvExtFieldWorkpiece::HasRenderData(const qvvTurningSpindleState* turning)
{
    // A turning state that suits the rotational field is answered by that field alone; the render
    // manager is asked in other cases, and without one there is nothing to draw.
    if (turning != nullptr && UseRotationalField(*turning, *this))
    {
        return m_rotationalField.IsRendererDirty();
    }
    return m_renderManager && m_renderManager->HasPendingChanges();
}

// Reports a changed box in world axes to the nail blocks, the render manager and the volume
// regions. With nailsOnly set just the render manager is left out, so the next ComputeVolume still
// recounts the region.
void qvvExtFieldWorkpiece::MarkChangedBox(const qvvFloatBox& box, bool nailsOnly)
{
    if (m_initialized)
        m_views[VIEW_XYZ].MarkBoxChanged(box.m_min, box.m_max);
    if (!nailsOnly && m_renderManager)
    {
        const cadcam::qv3dBoundingBox<float> changed(box.m_min, box.m_max);
        m_renderManager->MarkChangedSubVolumes2d(changed);
        m_renderManager->MarkChangedSubVolumes3d(changed);
    }
    const qvvPoint3f& lo = box.m_min;
    const qvvPoint3f& hi = box.m_max;
    // Each counter gets the box in its own grid axes: a change from (1, 2, 3) to (4, 5, 6) becomes
    // (2, 3) to (5, 6) in the YZX view.
    m_volumes[VIEW_YZX].ExtendChangedRegion(PlaneBox(lo.y, lo.z, hi.y, hi.z));
    m_volumes[VIEW_ZXY].ExtendChangedRegion(PlaneBox(lo.z, lo.x, hi.z, hi.x));
    m_volumes[VIEW_XYZ].ExtendChangedRegion(PlaneBox(lo.x, lo.y, hi.x, hi.y));
    m_orthoVolume.ExtendChangedRegion(PlaneBox(lo.x, lo.y, hi.x, hi.y));
}

void qvvExtFieldWorkpiece::SetCuttingResultCallback(const uint8_t parts[4], CuttingResults* xyz,
                                                    CuttingResults* zxy, CuttingResults* yzx)
{
    // This check and the next come before the first callback is set, so a refused call leaves the
    // callbacks as they were. Mind the parameter order XYZ, ZXY, YZX.
    if (!m_threeViews && (zxy != nullptr || yzx != nullptr))
        Fail("Cutting-result callback for ZXY- or YZX-coordinate-system can't be set for a "
             "one-view-dexel-field. Only XYZ possible.");
    for (int view = 0; view < GetViewCount(); ++view)
        if (!m_views[view].IsInitialized())
            Fail("Can't set cutting-result-callback for non-initialized workpiece!");
    m_callbacks[VIEW_XYZ].Set(parts, xyz);
    if (!m_threeViews)
        return;
    m_callbacks[VIEW_YZX].Set(parts, yzx);
    m_callbacks[VIEW_ZXY].Set(parts, zxy);
}

// Answers the finest step of the grids, which can be smaller than m_precision because GridCellSize
// makes thinner cells for a thin stock. World z is covered only with three views.
float qvvExtFieldWorkpiece::GetPrecision()
{
    float precision =
        std::min(m_views[VIEW_XYZ].GetXScaling().m_step, m_views[VIEW_XYZ].GetYScaling().m_step);
    if (m_threeViews)
        precision = std::min(precision, m_views[VIEW_ZXY].GetXScaling().m_step);
    return precision;
}

bool qvvExtFieldWorkpiece::HasCuttingResultCallback()
{
    for (int view = 0; view < GetViewCount(); ++view)
        if (m_callbacks[view].HasAny())
            return true;
    return false;
}

// True proves that the box misses the material. False only means that no view could prove it, so
// the caller then has to test the box exactly.
bool qvvExtFieldWorkpiece::TestBoxAgainstNailGroups(const qvvFloatBox& box,
                                                    const FieldInterleaving& interleaving)
{
    const qvvFloatBox workpiece(
        qvvPoint3f(m_origin[0], m_origin[1], m_origin[2]),
        qvvPoint3f(m_origin[0] + m_size[0], m_origin[1] + m_size[1], m_origin[2] + m_size[2]));
    // A box that misses the whole grid is clear without asking any view.
    if (!BoxesOverlap(workpiece, box))
        return true;
    // Each view holds the whole material: one whose groups show the box clear
    // proves it. Views are asked in the order XYZ, ZXY, YZX; the box goes
    // into the view's axes with its nail axis measured from the origin.
    const ViewIndex order[VIEW_COUNT] = {VIEW_XYZ, VIEW_ZXY, VIEW_YZX};
    for (ViewIndex view : order)
    {
        if (view >= GetViewCount())
            continue;
        qvvIntersectionStructure* structure =
            m_views[view].GetIntersectionStructures().Find(interleaving);
        // Without a structure for this interleaving the view cannot prove anything, and the next
        // one is asked.
        if (structure == nullptr)
            continue;
        // Yields the grid axes a and b and the nail axis n: 0, 1, 2 for XYZ, then 1, 2, 0 for YZX
        // and 2, 0, 1 for ZXY.
        const int a = view == VIEW_XYZ ? 0 : (view == VIEW_YZX ? 1 : 2);
        const int b = (a + 1) % 3;
        const int n = (a + 2) % 3;
        const qvvFloatBox local(qvvPoint3f(box.m_min[a], box.m_min[b], box.m_min[n] - m_origin[n]),
                                qvvPoint3f(box.m_max[a], box.m_max[b], box.m_max[n] - m_origin[n]));
        if (!structure->GetNailGroupField().MayTouchMaterial(local))
            return true;
    }
    return false;
}

float qvvExtFieldWorkpiece::GetMaxDistanceFromPlane(const qvvPoint3f& planePoint,
                                                    const qvvPoint3f& direction,
                                                    const qvvContours& contours)
{
    return m_views[VIEW_XYZ].GetMaxPlaneDistance(planePoint, direction, contours);
}

uint64_t qvvExtFieldWorkpiece::EstimateFieldMemory()
{
    // Only the cells of the XYZ view are counted here, also with three views.
    return static_cast<uint64_t>(m_views[VIEW_XYZ].size()) * kFieldBytesPerNail;
}

misc::qvAutoPointer<qvvVertexDataMesh>
qvvExtFieldWorkpiece::GetSubVolumeMeshAt(const qvvPoint3f& point)
{
    const qvvPoint3f local = ToLocal(point);
    const qvvListSurface& xyz = m_views[VIEW_XYZ];
    // Scales the position to nail numbers: with 101 nails over a length of 10, a local x of 5.07
    // gives 50.7 and so column 50.
    const int column = ToIndex(static_cast<double>(local.x) * (xyz.GetCountX() - 1.0f) / m_size[0]);
    const int row = ToIndex(static_cast<double>(local.y) * (xyz.GetCountY() - 1.0f) / m_size[1]);
    if (column < 0 || row < 0)
        return misc::qvAutoPointer<qvvVertexDataMesh>();
    // Blocks are numbered row by row: with 4 blocks across, block column 1 in block row 2 has
    // index 9.
    const int32_t index =
        (row / qvvListSurface::kBlockSize) * xyz.GetBlocksX() + column / qvvListSurface::kBlockSize;
    return GetSubVolumeMeshInWorld(index);
}

// Gives the world height of the highest material at the nail nearest to the point.
float qvvExtFieldWorkpiece::GetTopHeight(float x, float y)
{
    const double stepX = static_cast<double>(m_size[0]) / (m_nailCountX - 1.0);
    const double stepY = static_cast<double>(m_size[1]) / (m_nailCountY - 1.0);
    // Adding 0.5 before the floor rounds to the nearest nail: 0.26 from the origin at a step of
    // 0.1 gives 2.6 and so nail 3. A point beyond the grid depends on GetNail answering null for
    // its index.
    const int i = ToIndex(std::floor((x - m_origin[0]) / stepX + 0.5));
    const int j = ToIndex(std::floor((y - m_origin[1]) / stepY + 0.5));
    const qvvSurfaceElementList* nail = GetNail(i, j);
    if (nail == nullptr || nail->empty())
        return kNoTopHeight;
    // The last element counts as the top, which needs the nail to be sorted by rising height. Nail
    // heights are measured from the grid origin, so its z is added.
    return nail->back().m_height + m_origin[2];
}

misc::qvAutoPointer<cadcam::qvTMeshVNorm<float>>
qvvExtFieldWorkpiece::MakeVertexNormalMesh(const misc::qvAutoPointer<cadcam::qvTMesh<float>>& mesh)
{
    // The qualified name reaches the free function; without it the call would find this method and
    // recurse without end.
    return ::Verifier::MakeVertexNormalMesh(mesh);
}

// Visits the elements cell by cell in all views in use. Cells can share a nail, so apply may meet
// the same element repeatedly and must give the same result each time.
template <class TApply> void qvvExtFieldWorkpiece::ForEachElement(TApply apply)
{
    for (int view = 0; view < GetViewCount(); ++view)
        for (qvvSurfaceElementList* nail : m_views[view])
            if (nail != nullptr)
                for (qvvSurfaceElement& element : *nail)
                    apply(element);
}

void qvvExtFieldWorkpiece::ResetSurfaceMoves()
{
    ForEachElement([](qvvSurfaceElement& element) { element.m_data.m_value = -1.0f; });
}

void qvvExtFieldWorkpiece::SetAllNailValues(float value)
{
    // Writes the marker that GetDeviationExtent reads, so the former deviations are lost.
    ForEachElement([value](qvvSurfaceElement& element) { element.m_data.m_marker = value; });
}

void qvvExtFieldWorkpiece::DropIntersectors()
{
    // Every map flushes an intersector before it deletes it and never throws.
    qvvWorkpiece::ClearIntersectionStructures();
    // Takes all three views, since this also serves the destructor and no structure may be left
    // behind in a view that is no longer in use.
    ClearEntries(m_extMaps, m_views, VIEW_COUNT);
}

// Allows range bounding only for the kind of entry that matches the division count. With a count
// of 4 and nail groups on, the interleaved entries get it and the single-core entry is switched
// off; with a count of 1 it is the other way round.
void qvvExtFieldWorkpiece::SetNailGroupFlags(int32_t count, bool nailGroups)
{
    for (int view = 0; view < GetViewCount(); ++view)
        ForEachEntry(
            m_views[view].GetIntersectionStructures(),
            [count, nailGroups](qvvIntersectionStructure& structure, bool singleCore)
            { structure.SetRangeBounding((singleCore ? count <= 1 : count > 1) && nailGroups); });
}

void qvvExtFieldWorkpiece::SetInterleaving(const FieldInterleaving& interleaving, bool nailGroups)
{
    qvvWorkpiece::SetInterleaving(interleaving, nailGroups);
    const int32_t count = interleaving.GetDivisionCount();
    m_extMaps.SetDivisionCount(count);
    for (int view = 0; view < GetViewCount(); ++view)
        m_views[view].GetIntersectionStructures().SetDivisionCount(count);
    // Comes last, because the structures have to be laid out for the new count before their flags
    // can be set.
    SetNailGroupFlags(count, nailGroups);
}

bool qvvExtFieldWorkpiece::SetSingleCore(bool nailGroups)
{
    const bool result = qvvWorkpiece::SetSingleCore(nailGroups);
    // A count of 1 also switches range bounding off in the interleaved entries left from an
    // earlier setting.
    SetNailGroupFlags(1, nailGroups);
    return result;
}

// Finishes the work of one interleaving and leaves the entries of the others alone, for the
// turning map as well as for each view.
void qvvExtFieldWorkpiece::FlushIntersectionStructures(const FieldInterleaving& interleaving)
{
    qvvWorkpiece::FlushIntersectionStructures(interleaving);
    qvvTurningIntersectorMap* map = m_extMaps.Find(interleaving);
    if (map != nullptr)
    {
        // Flushing comes before clearing so that the intersectors finish their work on the nails
        // before they go.
        map->FlushAll();
        map->Clear();
    }
    for (int view = 0; view < GetViewCount(); ++view)
    {
        qvvIntersectionStructure* structure =
            m_views[view].GetIntersectionStructures().Find(interleaving);
        if (structure == nullptr)
            continue;
        structure->FlushAll();
        structure->ClearAll();
    }
}

void qvvExtFieldWorkpiece::ClearIntersectionStructures()
{
    qvvWorkpiece::ClearIntersectionStructures();
    ClearEntries(m_extMaps, m_views, GetViewCount());
    const std::shared_ptr<const qvvEngineDebug> debug = qvvEngineDebug::GetInstance();
    // The statistics are printed before the reset below would wipe them. They are global, so the
    // reset affects more than this workpiece.
    if (debug->PrintSolidNailCuts)
        SI::PrintGlobalNailStats();
    SI::ResetGlobalNailStats();
}

// Writes out pending work but keeps the intersectors, unlike FlushIntersectionStructures, which
// also clears them.
void qvvExtFieldWorkpiece::FlushAllIntersectionStructures()
{
    m_extMaps.FlushAll();
    for (int view = 0; view < GetViewCount(); ++view)
        m_views[view].GetIntersectionStructures().FlushAll();
}

void qvvExtFieldWorkpiece::ReleaseNails()
{
    for (int view = 0; view < GetViewCount(); ++view)
        m_views[view].Release();
}

// Works on the nails alone and therefore ignores the mesh. Blocks are marked only in views where
// normalizing changed something, and the result tells whether any did.
bool qvvExtFieldWorkpiece::RepairNails(misc::qvAutoPointer<qvvVertexDataMesh>)
{
    const int32_t mode = qvvEngineDebug::GetInstance()->ElementListRepairMode;
    bool changed = false;
    for (int view = 0; view < GetViewCount(); ++view)
    {
        if (!m_views[view].NormalizeAll(mode))
            continue;
        changed = true;
        MarkBlocksChanged(m_views[view].GetRenderBlocks());
    }
    return changed;
}

// Adds a mesh to the existing nails after marking every view for rasterization. The mesh goes in
// as it is, without the step to local coordinates that RasterizeMesh makes, so it must already be
// local.
bool qvvExtFieldWorkpiece::RasterizeTarget(misc::qvAutoPointer<qvvVertexDataMesh> mesh)
{
    if (mesh.IsNull())
        misc::ThrowNullPointerAccess();
    for (int view = 0; view < GetViewCount(); ++view)
        m_views[view].MarkAllForRasterization();
    RasterizeVertexMeshIntoViews(&m_views[VIEW_XYZ], m_threeViews ? &m_views[VIEW_ZXY] : nullptr,
                                 m_threeViews ? &m_views[VIEW_YZX] : nullptr, mesh, false);
    bool changed = false;
    const int32_t mode = qvvEngineDebug::GetInstance()->ElementListRepairMode;
    for (int view = 0; view < GetViewCount(); ++view)
    {
        qvvListSurface& surface = m_views[view];
        const qvvTriangleScanRasterizer& rasterizer = *surface.GetRasterizer();
        // A view that has no range was not reached and keeps its nails and blocks as they are.
        if (!rasterizer.HasRange())
            continue;
        surface.NormalizeAll(mode);
        MarkBlocksChanged(surface.GetRenderBlocks());
        changed = true;
    }
    return changed;
}

// Differs from RasterizeTarget in the preparation: the ranges are reset and the views are not
// marked as a whole, so the range test below speaks for this mesh alone.
bool qvvExtFieldWorkpiece::RasterizeTargetFresh(misc::qvAutoPointer<qvvVertexDataMesh> mesh)
{
    if (mesh.IsNull())
        misc::ThrowNullPointerAccess();
    // Only what this mesh reaches counts as a change.
    for (int view = 0; view < GetViewCount(); ++view)
        m_views[view].GetRasterizer()->ResetRange();
    RasterizeVertexMeshIntoViews(&m_views[VIEW_XYZ], m_threeViews ? &m_views[VIEW_ZXY] : nullptr,
                                 m_threeViews ? &m_views[VIEW_YZX] : nullptr, mesh, false);
    bool changed = false;
    const int32_t mode = qvvEngineDebug::GetInstance()->ElementListRepairMode;
    for (int view = 0; view < GetViewCount(); ++view)
    {
        qvvListSurface& surface = m_views[view];
        if (!surface.GetRasterizer()->HasRange())
            continue;
        surface.NormalizeAll(mode);
        MarkBlocksChanged(surface.GetRenderBlocks());
        changed = true;
    }
    return changed;
}

// Builds the mesh of one block, or of the whole surface for index -1. Without a triangulator or
// with an index out of range the result is a null pointer, where TriangulateSubvolume throws
// instead.
misc::qvAutoPointer<qvvVertexDataMesh>
qvvExtFieldWorkpiece::TriangulateSubvolumeToMesh(int32_t index)
{
    FlushAllIntersectionStructures();
    misc::qvAutoPointer<qvvVertexDataMesh> mesh;
    if (m_triangulator.IsNull())
        return mesh;
    if (index == -1)
        m_triangulator->BuildMesh(mesh, *this);
    else
    {
        if (m_subVolumes.IsNull() || index < 0 ||
            static_cast<size_t>(index) >= m_subVolumes->size())
            return mesh;
        const qvvOpenGLRenderSubVolume& block = (*m_subVolumes)[static_cast<size_t>(index)];
        m_triangulator->BuildMeshOfPatch(mesh, *this, block.m_firstColumn, block.m_lastColumn,
                                         block.m_firstRow, block.m_lastRow);
    }
    // The triangulator was given neither origin nor spacing here, so its nodes are scaled to
    // lengths afterwards.
    if (!mesh.IsNull())
        ScaleNodesToLengths(mesh);
    return mesh;
}

const qvvTriangulationResult* qvvExtFieldWorkpiece::TriangulateSubvolume(qvvBinarySTLWriter* writer,
                                                                         const qvvPoint3f& origin,
                                                                         int32_t index)
{
    if (m_triangulator.IsNull())
        Fail("No triangulator");
    float spacing[3];
    // Origin and spacing go to the triangulator, so the nodes need no scaling later.
    GetNodeSpacing(spacing);
    const float point[3] = {origin.x, origin.y, origin.z};
    if (index == -1)
        return m_triangulator->WriteSurface(writer, *this, point, spacing);
    if (m_subVolumes.IsNull())
        misc::ThrowNullPointerAccess();
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one. The value -1 never gets here, as it stands for the whole surface.
    if (index < 0 || static_cast<size_t>(index) >= m_subVolumes->size())
        Fail("Invalid subvolume");
    const qvvOpenGLRenderSubVolume& block = (*m_subVolumes)[static_cast<size_t>(index)];
    return m_triangulator->TriangulatePatch(writer, *this, point, spacing, block.m_firstColumn,
                                            block.m_lastColumn, block.m_firstRow, block.m_lastRow);
}

const qvvTriangulationResult*
qvvExtFieldWorkpiece::TriangulateSubvolumeAtOrigin(qvvBinarySTLWriter* writer, int32_t index)
{
    const float* origin = GetOrigin();
    return TriangulateSubvolume(writer, qvvPoint3f(origin[0], origin[1], origin[2]), index);
}

const qvvSurfaceElementList* qvvExtFieldWorkpiece::GetNail(int i, int j) const
{
    return m_views[VIEW_XYZ].GetNail(i, j);
}

const qvvSurfaceElementList* qvvExtFieldWorkpiece::GetNail(float i, float j) const
{
    return m_views[VIEW_XYZ].GetNail(i, j);
}

void qvvExtFieldWorkpiece::GetMaterialBox(qvvPoint3f& minimum, qvvPoint3f& maximum)
{
    // The box is computed once and kept until SetUpViews inverts it again. Exact comparison is
    // enough because the start values are assigned and not calculated.
    if (!(m_materialMin.x == kMissingHeight && m_materialMin.y == kMissingHeight &&
          m_materialMin.z == kMissingHeight && m_materialMax.x == -kMissingHeight &&
          m_materialMax.y == -kMissingHeight && m_materialMax.z == -kMissingHeight))
    {
        minimum = m_materialMin;
        maximum = m_materialMax;
        return;
    }
    float bottom[3];
    float top[3];
    // Each extent is read from the view whose nails run along that axis: x from YZX, y from ZXY
    // and z from XYZ.
    m_views[VIEW_YZX].GetDefaultNailRange(bottom[0], top[0]);
    m_views[VIEW_ZXY].GetDefaultNailRange(bottom[1], top[1]);
    m_views[VIEW_XYZ].GetDefaultNailRange(bottom[2], top[2]);
    const float offsets[3] = {m_views[VIEW_YZX].GetOrigin()[2], m_views[VIEW_ZXY].GetOrigin()[2],
                              m_views[VIEW_XYZ].GetOrigin()[2]};
    // Nail heights are relative to the view's origin: a default nail from 0.01 to 10.01 in a view
    // starting at -0.01 gives 0 to 10.
    m_materialMin.Set(bottom[0] + offsets[0], bottom[1] + offsets[1], bottom[2] + offsets[2]);
    m_materialMax.Set(top[0] + offsets[0], top[1] + offsets[1], top[2] + offsets[2]);
    minimum = m_materialMin;
    maximum = m_materialMax;
}

bool qvvExtFieldWorkpiece::AreCellsDefault(int x0, int x1, int y0, int y1, int z0, int z1) const
{
    if (!m_views[VIEW_XYZ].IsRangeUntouched(x0, x1, y0, y1))
        return false;
    if (!m_threeViews)
        return true;
    // Each view is asked for the ranges of its own two grid axes. All three must agree, because a
    // small cut can fall between the nails of one view and still show in another.
    return m_views[VIEW_ZXY].IsRangeUntouched(z0, z1, x0, x1) &&
           m_views[VIEW_YZX].IsRangeUntouched(y0, y1, z0, z1);
}

namespace
{

// Describes the views to the healer. The result points into the workpiece's own surfaces, so it
// must not be used after them.
qvvDexelFieldCellHealer::Views HealerViews(qvvListSurface* views)
{
    // In the healer's order XYZ, ZXY, YZX; each with its first grid axis.
    qvvDexelFieldCellHealer::Views result;
    qvvListSurface* ordered[3] = {&views[qvvExtFieldWorkpiece::VIEW_XYZ],
                                  &views[qvvExtFieldWorkpiece::VIEW_ZXY],
                                  &views[qvvExtFieldWorkpiece::VIEW_YZX]};
    for (int i = 0; i < 3; ++i)
    {
        result[static_cast<size_t>(i)].m_scaling = ordered[i]->GetXScaling();
        // The third origin component is the one along the nails.
        result[static_cast<size_t>(i)].m_baseHeight = ordered[i]->GetOrigin()[2];
        result[static_cast<size_t>(i)].m_surface = ordered[i];
    }
    return result;
}

} // namespace

bool qvvExtFieldWorkpiece::HealAllFirstPass()
{
    if (!m_threeViews)
        return true;
    // Covers the whole grid; the cell count along z comes from the ZXY view, whose first axis it
    // is. Unlike the local variant this does not ask the Heal switch.
    return qvvDexelFieldCellHealer::HealCorners(
        0, m_views[VIEW_XYZ].GetXScaling().m_count, 0, m_views[VIEW_XYZ].GetYScaling().m_count, 0,
        m_views[VIEW_ZXY].GetXScaling().m_count, HealerViews(m_views), GetTolerance());
}

void qvvExtFieldWorkpiece::HealAllSecondPass()
{
    if (!m_threeViews)
        return;
    qvvDexelFieldCellHealer::HealOn3Ortho(
        0, m_views[VIEW_XYZ].GetXScaling().m_count, 0, m_views[VIEW_XYZ].GetYScaling().m_count, 0,
        m_views[VIEW_ZXY].GetXScaling().m_count, HealerViews(m_views), GetTolerance());
}

bool qvvExtFieldWorkpiece::HealCellsLocal(int x0, int x1, int y0, int y1, int z0, int z1)
{
    // With one view there is nothing to compare the nails with, so the range counts as healed; the
    // same holds when healing is switched off.
    if (!m_threeViews || !qvvEngineDebug::GetInstance()->Heal)
        return true;
    return qvvDexelFieldCellHealer::HealCorners(x0, x1, y0, y1, z0, z1, HealerViews(m_views),
                                                GetTolerance());
}

void qvvExtFieldWorkpiece::HealCellsLong(int x0, int x1, int y0, int y1, int z0, int z1)
{
    if (!m_threeViews || !qvvEngineDebug::GetInstance()->Heal)
        return;
    qvvDexelFieldCellHealer::HealOn3Ortho(x0, x1, y0, y1, z0, z1, HealerViews(m_views),
                                          GetTolerance());
}

void qvvExtFieldWorkpiece::HealAll()
{
    if (!m_threeViews)
        return;
    misc::qvPerformanceTimer timer;
    timer.Start();
    // Cleared before and after the run, so that the log shows this run only and nothing is carried
    // into the next.
    qvvDexelFieldCellHealer::ResetHealStatistics();
    // The corner pass goes first and the second pass works on its result; the value returned by
    // the first is not needed here.
    HealAllFirstPass();
    HealAllSecondPass();
    QVV_DEBUG_LOG("heal all took " + std::to_string(timer.GetElapsedSeconds()));
    qvvDexelFieldCellHealer::LogHealStatistics();
    qvvDexelFieldCellHealer::ResetHealStatistics();
}

// The order of the writes is the stream format: header, grid box, view flag, precision, geometry
// box, then the views. Deserialize reads in the same order, so both have to change together.
void qvvExtFieldWorkpiece::Serialize(VerifierUtil::qvvBinOutputStream& stream)
{
    QVV_DEBUG_LOG("void qvvExtFieldWorkpiece::Serialize(qvvBinOutputStream&)");
    misc::qvBOBasicTypes& writer = stream.GetBasicWriter();
    writer << std::string(kStreamHeader);
    for (int axis = 0; axis < 3; ++axis)
        writer << m_origin[axis];
    // The upper corner is written and not the size; both corners include the margin.
    for (int axis = 0; axis < 3; ++axis)
        writer << m_origin[axis] + m_size[axis];
    writer << m_threeViews;
    writer << m_precision;
    const qvvFloatBox box = m_geometry.GetBoundingBox();
    for (const qvvPoint3f* corner : {&box.m_min, &box.m_max})
    {
        writer << corner->x;
        writer << corner->y;
        writer << corner->z;
    }
    for (int view = 0; view < GetViewCount(); ++view)
        m_views[view].Serialize(stream);
}

float qvvExtFieldWorkpiece::GridCellSize(float extent, float precision)
{
    // No larger than half the extent, so that a thin stock still has nails
    // inside it; a flat axis keeps the precision.
    const float half = extent * 0.5f;
    // At precision 0.5 an extent of 10 gives cells of 0.5, an extent of 0.6 gives cells of 0.3,
    // and an extent of 0 gives 0.5 again.
    return half > 0.0f && half < precision ? half : precision;
}

void qvvExtFieldWorkpiece::CheckLoadableGrid(float precision, const float corners[6],
                                             bool threeViews, uint64_t readableBytes,
                                             uint32_t countBytes)
{
    // A stream names its grid before it holds a single nail: a crafted or
    // damaged one must not make the grid allocate what the machine cannot hold.
    if (!std::isfinite(precision) || !(precision > 0.0f))
        Fail("qvvExtFieldWorkpiece::Deserialize found an invalid precision");
    // An infinite or NaN corner has to be caught before any count is derived from it, as its
    // conversion to an integer would be undefined.
    for (int i = 0; i < 6; ++i)
    {
        if (!std::isfinite(corners[i]))
            Fail("qvvExtFieldWorkpiece::Deserialize found an invalid bounding box");
    }
    uint64_t counts[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        const float extent = corners[axis + 3] - corners[axis];
        // Refuses corners in the wrong order; an extent of 0 is allowed.
        if (!(extent >= 0.0f))
            Fail("qvvExtFieldWorkpiece::Deserialize found an invalid bounding box");
        // As the grid is built: thin stocks get thin cells over the margin too.
        const float length = extent + 2.0f * precision * kGridMarginFactor;
        counts[axis] = static_cast<uint64_t>(
                           FromLength(0.0f, length, GridCellSize(extent, precision)).m_count) +
                       2;
    }
    // Every cell holds at least its pointer; the nails come on top of that.
    uint64_t cells = counts[0] * counts[1];
    if (threeViews)
        cells += counts[1] * counts[2] + counts[2] * counts[0];
    // The stream stores every cell of every view with its count: a grid of
    // more cells than that ends before its nails, so it is refused as the
    // short stream it is before the grid is built. The grid has at least
    // the inner cells, two fewer across each axis than counted above.
    uint64_t inner[3];
    for (int axis = 0; axis < 3; ++axis)
        inner[axis] = counts[axis] - 2;
    uint64_t storedCells = inner[0] * inner[1];
    if (threeViews)
        storedCells += inner[1] * inner[2] + inner[2] * inner[0];
    // Dividing the bytes avoids an overflow that multiplying the cells could cause. With 4000
    // readable bytes and counts of 4 bytes, 1000 cells are the most that can follow.
    if (storedCells > readableBytes / countBytes)
        throw qvmiscException(kEndOfStreamCode);
    // Counted twice because Deserialize holds the loaded workpiece and this one at the same time.
    const uint64_t bytes = cells * sizeof(qvvSurfaceElementList*) * 2;
    if (GetMemoryState(bytes, kLoadMemoryPercentage) >= QVV_MEMORY_CRITICAL)
        Fail("qvvExtFieldWorkpiece::Deserialize: not enough memory for the stored grid");
}

void qvvExtFieldWorkpiece::Deserialize(VerifierUtil::qvvBinInputStream& stream)
{
    QVV_DEBUG_LOG("void qvvExtFieldWorkpiece::Deserialize(qvvBinInputStream& )");
    misc::qvBIBasicTypes& reader = stream.GetBasicReader();
    std::string header;
    reader >> header;
    if (header != kStreamHeader)
        Fail("qvvExtFieldWorkpiece::Deserialize found wrong static header");
    // The stored box follows again from the geometry box.
    float dropped = 0.0f;
    // The six values must be read although they are not used, or the fields after them would be
    // read from the wrong place.
    for (int i = 0; i < 6; ++i)
        reader >> dropped;
    bool threeViews = false;
    float precision = 0.0f;
    reader >> threeViews;
    reader >> precision;
    float corners[6];
    for (float& corner : corners)
        reader >> corner;
    qvvGeometry geometry;
    geometry.SetBoundingBox(qvvFloatBox(qvvPoint3f(corners[0], corners[1], corners[2]),
                                        qvvPoint3f(corners[3], corners[4], corners[5])));
    CheckLoadableGrid(precision, corners, threeViews, stream.GetReadableBytes(),
                      stream.Is64Bit() ? 8u : 4u);

    // The stock is read into a workpiece of its own and taken over only when
    // every view was read: a stream that does not fit loses nothing.
    qvvExtFieldWorkpiece loaded;
    // View flag, precision and constraint box have to be in place before SetGeometry, since the
    // grid and its clipping depend on them.
    loaded.m_threeViews = threeViews;
    loaded.m_precision = precision;
    loaded.m_isTarget = m_isTarget;
    if (m_constraintBoxSet)
        loaded.SetConstraintBox(m_constraintMin, m_constraintMax);
    loaded.SetGeometry(geometry);
    for (int view = 0; view < loaded.GetViewCount(); ++view)
        loaded.m_views[view].Deserialize(stream);

    // Up to this point this workpiece is unchanged, so a failure while reading leaves its stock as
    // it was.
    m_threeViews = threeViews;
    m_precision = precision;
    SetGeometry(geometry);
    for (int view = 0; view < GetViewCount(); ++view)
    {
        qvvListSurface& target = m_views[view];
        qvvListSurface& source = loaded.m_views[view];
        // Both grids follow from the same geometry, precision and view flag, so equal cell numbers
        // mean the same place; the two size limits guard the access.
        for (size_t cell = 0; cell < source.size() && cell < target.size(); ++cell)
        {
            qvvSurfaceElementList*& from = source[cell];
            // Shared nails belong to their own surface and are not moved; the target cell keeps
            // what it has.
            if (from == nullptr || source.IsSharedNail(from))
                continue;
            qvvSurfaceElementList*& to = target[cell];
            // A nail of the cell's own is freed before it is replaced, while a shared one must
            // stay for the other cells.
            if (to != nullptr && !target.IsSharedNail(to))
                delete to;
            to = from;
            // Ownership has moved to the target; without the null the destructor of the loaded
            // workpiece would free the nail a second time.
            from = nullptr;
        }
    }
    // The nails were replaced without the render manager, so nothing drawn before may be kept.
    MarkAllSubVolumesChanged();
    // The volume of what was loaded, not of the empty grid.
    if (m_initialized)
    {
        // The counters are attached again because their sums still describe the nails before the
        // exchange.
        AttachVolumes();
        m_volume = StockVolume();
    }
}

} // namespace Verifier
