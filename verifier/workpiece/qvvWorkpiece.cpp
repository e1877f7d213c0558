/*
 * Holds what workpieces have in common: the box with its size and origin, the unit factor, the
 * axes, the tolerances and the conversion of meshes between local and world coordinates.
 * SetGeometry derives the box from a geometry, clips it to the constraint box, stores size and
 * origin and then calls Initialize. The origin and the axes are the shared state that the point
 * and mesh conversions read afterwards, so they must be set before those are used. Some methods
 * are mere defaults that return an empty mesh or zero, do nothing, or fail.
 */
#include "verifier/workpiece/qvvWorkpiece.h"

#include "foundation/misc/qvException.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvFail.h"
#include "verifier/util/qvvMemoryStatus.h"
#include "verifier/workpiece/qvvDepthRasterization.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Verifier
{
namespace
{

// Millimetres per unit of length, so a geometry measured in inches gets 25.4.
constexpr float kMetricUnitFactor = 1.0f;
constexpr float kInchUnitFactor = 25.4f;
// A tolerance at or below this counts as not set, and GetTolerance then derives one from the
// geometry's box.
constexpr float kToleranceThreshold = 1e-6f;
constexpr float kToleranceFromBox = 0.001f;
// The base precision value is this share of the cell size.
constexpr float kBasePrecisionFactor = 0.125f;
// A squared distance: a vertex counts as lying in a corner when it is closer than 0.01.
constexpr float kBoxCornerDistance2 = 0.0001f;
constexpr int kMemoryCheckPercentage = 85;
constexpr unsigned int kBoxMeshTriangles = 12;
constexpr float kDefaultTriangulatorFactor = 5.0f;
// Used as a positive minimum and a negative maximum, so the value range starts inverted.
constexpr float kEmptyValueRange = 100000.0f;

float Distance2(const qvvVertexDataPoint& point, const qvvPoint3f& corner)
{
    const float dx = point.x - corner.x;
    const float dy = point.y - corner.y;
    const float dz = point.z - corner.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

qvvWorkpieceInterface::qvvWorkpieceInterface()
    : m_unitFactor(kMetricUnitFactor),
      m_precision(1.0f), m_size{0.0f, 0.0f, 0.0f}, m_origin{0.0f, 0.0f, 0.0f}
{
}

qvvWorkpieceInterface::~qvvWorkpieceInterface() = default;

qvvWorkpiece::qvvWorkpiece()
    : m_intersectorMaps(this, true), m_tolerance(0.0f), m_volume(0.0f),
      m_subVolumes(new RenderBlocks()), m_nailCountX(0.0f), m_nailCountY(0.0f),
      m_axesIdentity(true), m_triangulatorFactor(kDefaultTriangulatorFactor),
      m_constraintBoxSet(false), m_constraintMin(0.0f, 0.0f, 0.0f),
      m_constraintMax(0.0f, 0.0f, 0.0f), m_mode(1), m_valueRangeMin(kEmptyValueRange),
      m_valueRangeMax(-kEmptyValueRange), m_isTarget(false), m_flag(false), m_comparerKind(0)
{
    m_xScaling.m_step = 1.0f;
    m_yScaling.m_step = 1.0f;
    ResetAxes();
}

qvvWorkpiece::~qvvWorkpiece()
{
    QVV_DEBUG_LOG("qvvWorkpiece::~qvvWorkpiece");
}

// The vectors, the flag and the matrix describe the same orientation and must change together,
// since the mesh transforms choose their path by the flag and then rely on the matrix.
void qvvWorkpiece::ResetAxes()
{
    m_axes[0].Set(1.0f, 0.0f, 0.0f);
    m_axes[1].Set(0.0f, 1.0f, 0.0f);
    m_axes[2].Set(0.0f, 0.0f, 1.0f);
    m_axesIdentity = true;
    m_axesMatrix = Identity3x3();
}

void qvvWorkpiece::SetGeometry(const qvvGeometry& geometry)
{
    // The box is worked out first: a geometry that gives no box is refused
    // before anything changes.
    const qvvFloatBox geometryBox = geometry.GetBoundingBox();
    if (!IsBox3dSet(geometryBox))
        Fail("Cannot set up a workpiece for a geometry without a bounding box.");
    qvvPoint3f minimum = geometryBox.m_min;
    qvvPoint3f maximum = geometryBox.m_max;
    // Clips the box axis by axis: a geometry from 20 to 100 in x under a constraint from 50 to 150
    // leaves 50 to 100.
    if (m_constraintBoxSet)
    {
        minimum.Set(std::max(minimum.x, m_constraintMin.x), std::max(minimum.y, m_constraintMin.y),
                    std::max(minimum.z, m_constraintMin.z));
        maximum.Set(std::min(maximum.x, m_constraintMax.x), std::min(maximum.y, m_constraintMax.y),
                    std::min(maximum.z, m_constraintMax.z));
        // Boxes that merely touch pass this test and give a size of zero along that axis. Only a
        // real gap is refused.
        if (minimum.x > maximum.x || minimum.y > maximum.y || minimum.z > maximum.z)
            Fail("The constraint box does not overlap the workpiece geometry: no workpiece box "
                 "is left.");
    }

    const std::string measures = geometry.GetProperty("measures");
    // Any other value keeps the present factor, so a geometry without a known unit takes over the
    // one set before it.
    if (measures == "METRIC")
        m_unitFactor = kMetricUnitFactor;
    else if (measures == "INCH")
        m_unitFactor = kInchUnitFactor;

    m_geometry = geometry;
    ResetAxes();
    // Without a constraint, the box of this geometry becomes one. Later geometries are then
    // clipped to it as well, until SetConstraintBox replaces it.
    if (!m_constraintBoxSet)
    {
        m_constraintMin = minimum;
        m_constraintMax = maximum;
        m_constraintBoxSet = true;
    }
    m_size[0] = maximum.x - minimum.x;
    m_size[1] = maximum.y - minimum.y;
    m_size[2] = maximum.z - minimum.z;
    m_origin[0] = minimum.x;
    m_origin[1] = minimum.y;
    m_origin[2] = minimum.z;
    // Runs last, so that the setup finds the new size, origin and axes in place.
    Initialize();
}

// Does not itself set the size, origin, axes or unit factor, unlike SetGeometry; it goes straight
// from storing the geometry to rasterizing it.
void qvvWorkpiece::SetGeometryAndRasterize(const qvvGeometry& geometry)
{
    m_geometry = geometry;
    RasterizeGeometry();
}

// Only the division count is taken over, and the second argument has no effect.
void qvvWorkpiece::SetInterleaving(const FieldInterleaving& interleaving, bool)
{
    m_intersectorMaps.SetDivisionCount(interleaving.GetDivisionCount());
}

void qvvWorkpiece::Initialize()
{
    m_intersectorMaps.Reset();
}

void qvvWorkpiece::RefreshTriangulator()
{
    if (!m_triangulator.IsNull())
        m_triangulator->Refresh();
}

misc::qvAutoPointer<qvvVertexDataMesh> qvvWorkpiece::GetSubVolumeMeshAt(const qvvPoint3f&)
{
    return misc::qvAutoPointer<qvvVertexDataMesh>();
}

float qvvWorkpiece::GetTopHeight(float, float)
{
    return 0.0f;
}

void qvvWorkpiece::ResetSurfaceMoves()
{
    QVV_DEBUG_LOG("NOT IMPLEMENTED: ResetSurfaceMoves()");
}

void qvvWorkpiece::FlushIntersectionStructures(const FieldInterleaving&) {}

void qvvWorkpiece::ClearIntersectionStructures()
{
    // The single map and each of the interleaved ones may be absent, so every pointer is tested
    // before use.
    if (m_intersectorMaps.GetSingleCore() != nullptr)
        m_intersectorMaps.GetSingleCore()->Clear();
    for (qvvSolidIntersectorMap* map : m_intersectorMaps.GetInterleaved())
        if (map != nullptr)
            map->Clear();
}

const qvvTriangulationResult* qvvWorkpiece::TriangulateSubvolume(qvvBinarySTLWriter*,
                                                                 const qvvPoint3f&, int32_t)
{
    // No value is returned after this call, so the method depends on Fail not coming back.
    Fail("Not implemented");
}

// Only stores the box. The present size and origin stay as they are until the next SetGeometry
// clips against it.
void qvvWorkpiece::SetConstraintBox(const qvvPoint3f& minimum, const qvvPoint3f& maximum)
{
    m_constraintMin = minimum;
    m_constraintMax = maximum;
    m_constraintBoxSet = true;
}

// A plain shift that leaves the axes out, unlike the mesh transforms. With origin (10, 0, 0) the
// point (12, 5, 1) becomes (2, 5, 1), and ToWorld reverses it.
qvvPoint3f qvvWorkpiece::ToLocal(const qvvPoint3f& point) const
{
    return qvvPoint3f(point.x - m_origin[0], point.y - m_origin[1], point.z - m_origin[2]);
}

qvvPoint3f qvvWorkpiece::ToWorld(const qvvPoint3f& point) const
{
    return qvvPoint3f(point.x + m_origin[0], point.y + m_origin[1], point.z + m_origin[2]);
}

qvvWorkpiece::FieldScalings qvvWorkpiece::GetFieldScalings()
{
    FieldScalings scalings;
    GetFieldScaling(scalings.m_x, scalings.m_y, scalings.m_z);
    return scalings;
}

float qvvWorkpiece::GetBasePrecisionValue()
{
    // A positive value set explicitly wins. Otherwise the result follows the precision, so that
    // 0.4 gives 0.05.
    if (m_basePrecisionValue > 0.0f)
        return m_basePrecisionValue;
    return GetPrecision() * kBasePrecisionFactor;
}

float qvvWorkpiece::GetTolerance() const
{
    if (m_tolerance > kToleranceThreshold)
        return m_tolerance;
    // Falls back to a thousandth of the longest edge, so a box of 200 by 80 by 50 gives 0.2. This
    // is the geometry's own box, not the one clipped by the constraint.
    const qvvFloatBox box = m_geometry.GetBoundingBox();
    const float extent =
        std::max({box.m_max.x - box.m_min.x, box.m_max.y - box.m_min.y, box.m_max.z - box.m_min.z});
    return kToleranceFromBox * extent;
}

void qvvWorkpiece::SetTriangulator(const misc::qvAutoPointer<qvvTriangulator>& triangulator)
{
    m_triangulator = triangulator;
}

void qvvWorkpiece::SetRenderer(const misc::qvAutoPointer<qvvWorkpieceRenderer>& renderer)
{
    m_renderer = renderer;
}

misc::qvAutoPointer<qvvEngineColorSchemes> qvvWorkpiece::GetColorSchemes() const
{
    // Throws instead of handing out a null pointer, so callers need not test the result.
    if (m_colorSchemes.IsNull())
        misc::ThrowNullPointerAccess();
    return m_colorSchemes;
}

void qvvWorkpiece::SetColorSchemes(const misc::qvAutoPointer<qvvEngineColorSchemes>& schemes)
{
    m_colorSchemes = schemes;
}

int qvvWorkpiece::CheckMemoryFor(float cellSize, const qvvFloatBox& box)
{
    const uint64_t bytes = EstimateNailMemory(cellSize, box);
    // The shift turns bytes into kbytes for the log only, while the check below uses the full
    // count.
    QVV_DEBUG_LOG("Workpiece needs " + std::to_string(bytes >> 10) + " kbytes of mem.");
    return GetMemoryState(bytes, kMemoryCheckPercentage);
}

// Tells whether the mesh has the makings of the geometry's bounding box: two triangles for each of
// six faces, all vertices in corners and no corner left out. How the triangles join the vertices
// is not examined.
bool qvvWorkpiece::IsBoxMesh(const misc::qvAutoPointer<qvvVertexDataMesh>& mesh) const
{
    if (mesh.IsNull())
        misc::ThrowNullPointerAccess();
    if (mesh->GetNumberOfTriangles() != kBoxMeshTriangles)
        return false;
    QVV_DEBUG_LOG("Initial mesh contains only 12 triangles checking box  !!");
    const misc::qvAutoPointer<qvvVertexDataMesh::PointList>& points = mesh->GetPointList();
    if (points.IsNull())
        misc::ThrowNullPointerAccess();

    const qvvFloatBox box = m_geometry.GetBoundingBox();
    qvvPoint3f corners[8];
    // The three low bits of the index choose the maximum in x, y and z. Corner 5, binary 101, has
    // the largest x, the smallest y and the largest z.
    for (int i = 0; i < 8; ++i)
        corners[i].Set((i & 1) != 0 ? box.m_max.x : box.m_min.x,
                       (i & 2) != 0 ? box.m_max.y : box.m_min.y,
                       (i & 4) != 0 ? box.m_max.z : box.m_min.z);
    bool hit[8] = {false, false, false, false, false, false, false, false};
    for (const qvvVertexDataPoint& point : *points)
    {
        bool inCorner = false;
        // The search goes on after a match, because in a very thin box one vertex can be close to
        // two corners and must mark both.
        for (int i = 0; i < 8; ++i)
        {
            if (Distance2(point, corners[i]) < kBoxCornerDistance2)
            {
                hit[i] = true;
                inCorner = true;
            }
        }
        if (!inCorner)
        {
            QVV_DEBUG_LOG("NOT all vertices are in corners of the BB. !!! ");
            return false;
        }
    }
    QVV_DEBUG_LOG("All vertices are in corners of the BB. OK ");
    // Vertices can all lie in corners and still leave some corner unused, so this is a test of its
    // own. It also refuses an empty point list, which passes the loop above.
    if (!std::all_of(hit, hit + 8, [](bool corner) { return corner; }))
    {
        QVV_DEBUG_LOG("NOT all corners of the BB contain a Vertex. OK  ");
        return false;
    }
    QVV_DEBUG_LOG("All corners of the BB contain a Vertex. OK  ");
    return true;
}

// Changes the given mesh in place. With identity axes a translation is enough, and the matrix is
// not needed.
void qvvWorkpiece::TransformMeshToLocal(const misc::qvAutoPointer<qvvVertexDataMesh>& mesh) const
{
    const qvvPoint3f shift(-m_origin[0], -m_origin[1], -m_origin[2]);
    if (m_axesIdentity)
        TranslateMesh(*mesh, shift);
    else
        TransformMesh(*mesh, m_axesMatrix, shift);
}

void qvvWorkpiece::TransformMeshToWorld(const misc::qvAutoPointer<qvvVertexDataMesh>& mesh) const
{
    const qvvPoint3f shift(m_origin[0], m_origin[1], m_origin[2]);
    if (m_axesIdentity)
        TranslateMesh(*mesh, shift);
    else
        TransformMesh(*mesh, m_axesMatrix, shift);
}

// A row of n nodes has n - 1 gaps, so a size of 100 with 101 nails gives a spacing of 1. The
// counts must be above 1 on both axes for the division to make sense.
void qvvWorkpiece::GetNodeSpacing(float spacing[3]) const
{
    spacing[0] = m_size[0] / (m_nailCountX - 1.0f);
    spacing[1] = m_size[1] / (m_nailCountY - 1.0f);
    spacing[2] = 1.0f;
}

// Expects x and y as node indices: at a spacing of 0.5, node 10 moves to 5. Heights keep their
// values, as the third diagonal entry of the matrix stays 1.
void qvvWorkpiece::ScaleNodesToLengths(const misc::qvAutoPointer<qvvVertexDataMesh>& mesh) const
{
    float spacing[3];
    GetNodeSpacing(spacing);
    qvvMatrix3x3 scale = Identity3x3();
    scale(0, 0) = spacing[0];
    scale(1, 1) = spacing[1];
    ScaleMesh3x3(mesh, scale);
}

misc::qvAutoPointer<qvvVertexDataMesh> qvvWorkpiece::GetSubVolumeMeshInWorld(int32_t index)
{
    misc::qvAutoPointer<qvvVertexDataMesh> mesh = TriangulateSubvolumeToMesh(index);
    // An index that yields no mesh is passed on as a null pointer, which the caller has to test
    // for.
    if (!mesh.IsNull())
        TransformMeshToWorld(mesh);
    return mesh;
}

// Moves the caller's own mesh, not a copy, so handing in the same mesh twice would apply the shift
// twice.
bool qvvWorkpiece::RasterizeTargetInLocal(const misc::qvAutoPointer<qvvVertexDataMesh>& mesh)
{
    TransformMeshToLocal(mesh);
    return RasterizeTargetFresh(mesh);
}

} // namespace Verifier
