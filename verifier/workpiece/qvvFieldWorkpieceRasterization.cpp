/*
 * Fills the height grid of the field workpiece from its stock geometry and cuts it with triangle
 * meshes. RasterizeStock chooses by geometry kind: a box gives all nodes one height, a cylinder is
 * intersected once per node, and other meshes go triangle by triangle through the height
 * rasterizer in upper mode. The cut and penetration calls run the same rasterizer in lower mode
 * and take their result from its changed count, which they reset first. Mode and dry-run state
 * live in that shared rasterizer, so each path has to set what it relies on.
 */
#include "foundation/misc/qvException.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/workpiece/qvvCylinderRasterizer.h"
#include "verifier/workpiece/qvvDepthRasterization.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvWorkpieceTolerances.h"

#include <cmath>

namespace Verifier
{
namespace
{

// Sets the flag for the lifetime of the guard, also when a rasterisation
// throws.
class FlagGuard
{
public:
    // The destructor stores 0 rather than the former value, so two guards on the same flag must
    // not be nested: the inner one would clear it too early.
    explicit FlagGuard(uint8_t& flag) : m_flag(flag) { m_flag = 1; }
    ~FlagGuard() { m_flag = 0; }
    // A copy would clear the flag at its own end while the first guard is still active.
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    uint8_t& m_flag;
};

// Ends the dry run on an exception as well. The rasterizer is shared, so a dry run left on would
// carry over into the next real cut.
class DryRunGuard
{
public:
    explicit DryRunGuard(qvvTriangleRasterizer& rasterizer) : m_rasterizer(rasterizer)
    {
        m_rasterizer.SetDryRun(true);
    }
    ~DryRunGuard() { m_rasterizer.SetDryRun(false); }
    DryRunGuard(const DryRunGuard&) = delete;
    DryRunGuard& operator=(const DryRunGuard&) = delete;

private:
    qvvTriangleRasterizer& m_rasterizer;
};

bool IsFinite(const qvvPoint3f& point)
{
    return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
}

void CheckMesh(const misc::qvAutoPointer<qvvVertexDataMesh>& mesh)
{
    // The mesh pointer is tested first, so the list getters are not reached through an empty one.
    if (mesh.IsNull() || mesh->GetTriangleList().IsNull() || mesh->GetPointList().IsNull())
        misc::ThrowNullPointerAccess();
}

// A face seen edge-on from above covers no node.
bool IsVerticalFace(const qvvPoint3f& normal)
{
    // A NaN z compares false and is not taken for vertical; RasterizeMesh drops such a face in its
    // finite check when it raises stock.
    return std::fabs(normal.z) < kVerticalFaceNormalZ;
}

// The template of a triangle: its (downward) normal and the data of its first
// vertex.
qvvVertexData TriangleData(const qvvVertexDataPoint& first, const qvvPoint3f& normal)
{
    // Value, flag and marker come from the first corner alone; the data of the other two corners
    // is not used.
    qvvVertexData data = first.m_data;
    data.m_normalX = normal.x;
    data.m_normalY = normal.y;
    data.m_normalZ = normal.z;
    return data;
}

qvvPoint3f PositionOf(const qvvVertexDataPoint& point)
{
    return qvvPoint3f(point.x, point.y, point.z);
}

} // namespace

void qvvFieldWorkpiece::RasterizeStock()
{
    switch (m_geometry.GetKind())
    {
    case qvvGeometry::GEOMETRY_MESH:
    {
        const misc::qvAutoPointer<cadcam::qvTMesh<float>> source = m_geometry.GetMesh();
        if (source.IsNull())
            misc::ThrowNullPointerAccess();
        const misc::qvAutoPointer<qvvVertexDataMesh> mesh = ConvertToVertexDataMesh(*source);
        if (IsBoxMesh(mesh))
        {
            QVV_DEBUG_LOG("Box assumed !!");
            FillAsBox();
            break;
        }
        // Set only after the box test, so the FillAsBox path above runs without the flag.
        FlagGuard rasterizing(m_rasterizing);
        // Node heights count from m_origin, so the mesh has to be in local coordinates before it
        // is rasterised.
        TransformMeshToLocal(mesh);
        RasterizeMesh(mesh, true);
        break;
    }
    case qvvGeometry::GEOMETRY_BOX:
        FillAsBox();
        break;
    case qvvGeometry::GEOMETRY_CYLINDER:
        RasterizeCylinder();
        break;
    default:
        break;
    }
}

// Changes only the height of the nodes; their normals and other data stay as they are. The checks
// come before the first write, so a missing block list leaves the grid unchanged.
void qvvFieldWorkpiece::FillAsBox()
{
    CheckRasterizer();
    if (m_subVolumes.IsNull())
        misc::ThrowNullPointerAccess();
    const float top = m_size[2];
    for (qvvSurfaceElement& node : m_grid.GetElements())
        node.m_height = top;
    // Untouched blocks are drawn as the stock box.
    for (qvvOpenGLRenderSubVolume& block : *m_subVolumes)
        block.m_untouched = 1;
    // The whole grid was just refilled, so boxes gathered from earlier changes no longer describe
    // it.
    m_changedBoxes.clear();
    m_heightRasterizer->GetBorderBoxes()->clear();
}

// Sends one vertical nail through the cylinder per node and keeps only the upper intersection,
// since a node stores a single height. The lower one and its normal are ignored.
void qvvFieldWorkpiece::RasterizeCylinder()
{
    const qvvCylinderRasterizer cylinder(m_geometry.GetAxis(), m_geometry.GetPosition(),
                                         m_geometry.GetRadius(), m_geometry.GetLength());
    qvvSurfaceElement empty;
    empty.m_height = 0.0f;
    empty.m_data = qvvHeightFieldGrid::DefaultElement().m_data;
    qvvNailVector& nodes = m_grid.GetElements();
    // Nodes the cylinder misses are skipped below and keep this height of 0, the local floor.
    std::fill(nodes.begin(), nodes.end(), empty);

    const int32_t countX = m_xScaling.m_count;
    const int32_t countY = m_yScaling.m_count;
    for (int32_t x = 0; x < countX; ++x)
    {
        for (int32_t y = 0; y < countY; ++y)
        {
            // Node index to world position: with step 0.5 and origin 10, x = 5 gives 12.5.
            const float wx = static_cast<float>(x) * m_xScaling.m_step + m_xScaling.m_origin;
            const float wy = static_cast<float>(y) * m_yScaling.m_step + m_yScaling.m_origin;
            float low = 0.0f;
            float high = 0.0f;
            qvvPoint3f entryNormal;
            qvvPoint3f exitNormal;
            if (!cylinder.IntersectNail(wx, wy, low, high, entryNormal, exitNormal))
                continue;
            // Tested before the origin is subtracted, as the shifted value might no longer equal
            // the marker.
            if (high == kMissingHeight || high == -kMissingHeight)
                continue;
            // World to local height: a top at 30 over an origin of 12 is stored as 18.
            const float height = high - m_origin[2];
            qvvSurfaceElement& node =
                nodes[static_cast<size_t>(x) + static_cast<size_t>(y) * countX];
            // The node still holds 0 here, so a top at or below the local floor leaves it empty
            // with default data.
            if (node.m_height < height)
            {
                node.m_height = height;
                node.m_data = empty.m_data;
                node.m_data.m_normalX = exitNormal.x;
                node.m_data.m_normalY = exitNormal.y;
                node.m_data.m_normalZ = exitNormal.z;
            }
        }
    }
}

void qvvFieldWorkpiece::RasterizeMesh(const misc::qvAutoPointer<qvvVertexDataMesh>& mesh,
                                      bool raise)
{
    CheckRasterizer();
    CheckMesh(mesh);
    qvvTriangleRasterizer& rasterizer = *m_heightRasterizer;
    // Set on every call because the rasterizer keeps the mode of its previous user.
    rasterizer.SetMode(raise ? qvvTriangleRasterizer::MODE_UPPER
                             : qvvTriangleRasterizer::MODE_LOWER);
    const qvvVertexDataMesh::PointList& points = *mesh->GetPointList();
    const qvvVertexDataMesh::TriangleList& triangles = *mesh->GetTriangleList();
    // Covers the whole triangle list before the first node can change.
    cadcam::CheckVertexIndices(triangles, points.size());
    for (const qvvMeshTriangle& triangle : triangles)
    {
        qvvPoint3f normal = triangle.m_normal;
        if (IsVerticalFace(normal))
            continue;
        const qvvVertexDataPoint& a = points[triangle.m_vertexIndex[0]];
        const qvvVertexDataPoint& b = points[triangle.m_vertexIndex[1]];
        const qvvVertexDataPoint& c = points[triangle.m_vertexIndex[2]];
        // Applies to stock only; when cutting, such a face is passed on to the rasterizer.
        if (raise && !(IsFinite(normal) && IsFinite(PositionOf(a)) && IsFinite(PositionOf(b)) &&
                       IsFinite(PositionOf(c))))
        {
            // A stock the rasterizer would refuse half way is filled by its
            // other faces instead of being left half filled.
            QVV_DEBUG_LOG("Skipped a stock triangle without a finite normal or corner.");
            continue;
        }
        rasterizer.SetTolerance(m_tolerance);
        // Gives upper and lower faces alike a downward normal: (0.6, 0, 0.8) becomes (-0.6, 0,
        // -0.8).
        if (normal.z > 0.0f)
            normal = -normal;
        rasterizer.RasterizeTriangle(PositionOf(a), PositionOf(b), PositionOf(c),
                                     TriangleData(a, normal));
    }
}

void qvvFieldWorkpiece::RasterizeUpperFaces(const misc::qvAutoPointer<qvvVertexDataMesh>& mesh)
{
    CheckRasterizer();
    CheckMesh(mesh);
    qvvTriangleRasterizer& rasterizer = *m_heightRasterizer;
    rasterizer.SetMode(qvvTriangleRasterizer::MODE_LOWER);
    const qvvVertexDataMesh::PointList& points = *mesh->GetPointList();
    const qvvVertexDataMesh::TriangleList& triangles = *mesh->GetTriangleList();
    cadcam::CheckVertexIndices(triangles, points.size());
    for (const qvvMeshTriangle& triangle : triangles)
    {
        if (IsVerticalFace(triangle.m_normal))
            continue;
        // A mesh normal of (0, 0, 1) turns into (0, 0, -1) and is drawn; (0, 0, -1) turns into (0,
        // 0, 1) and is skipped.
        const qvvPoint3f normal = -triangle.m_normal;
        // Reversed, an upper face points down.
        const bool skip = rasterizer.GetMode() == qvvTriangleRasterizer::MODE_LOWER
                              ? normal.z > 0.0f
                              : normal.z < 0.0f;
        if (skip)
            continue;
        const qvvVertexDataPoint& a = points[triangle.m_vertexIndex[0]];
        const qvvVertexDataPoint& b = points[triangle.m_vertexIndex[1]];
        const qvvVertexDataPoint& c = points[triangle.m_vertexIndex[2]];
        rasterizer.RasterizeTriangle(PositionOf(a), PositionOf(b), PositionOf(c),
                                     TriangleData(a, normal));
    }
}

bool qvvFieldWorkpiece::TestMeshPenetration(misc::qvAutoPointer<qvvVertexDataMesh> mesh)
{
    CheckRasterizer();
    m_heightRasterizer->SetChangedCount(0);
    {
        // The inner block ends the dry run before the count is read.
        DryRunGuard dryRun(*m_heightRasterizer);
        RasterizeMesh(mesh, false);
    }
    return m_heightRasterizer->GetChangedCount() > 0;
}

bool qvvFieldWorkpiece::CutWithMesh(misc::qvAutoPointer<qvvVertexDataMesh> mesh)
{
    CheckRasterizer();
    m_heightRasterizer->SetChangedCount(0);
    RasterizeMesh(mesh, false);
    // Read before the flush, so the result does not depend on what flushing does to the counter.
    const bool lowered = m_heightRasterizer->GetChangedCount() > 0;
    FlushRasterizerChanges();
    return lowered;
}

bool qvvFieldWorkpiece::CutWithUpperFaces(misc::qvAutoPointer<qvvVertexDataMesh> mesh)
{
    CheckRasterizer();
    m_heightRasterizer->SetChangedCount(0);
    RasterizeUpperFaces(mesh);
    return m_heightRasterizer->GetChangedCount() > 0;
}

} // namespace Verifier
