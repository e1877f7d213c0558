/*
 * Turns a triangle mesh into depth samples on up to three dexel views, one per axis order. Raw
 * meshes first become vertex data meshes with usable normals and can be shifted; the rasterization
 * then permutes each triangle into the view's axes and hands it to the scan rasterizer that the
 * surface holds. Sloped triangles are scanned at once, while flat ones are kept back until the
 * lowest and highest flat heights are known, and a closing step removes the shared nails. The
 * parallel entry runs this once per view and rethrows errors after the join.
 */
#include "verifier/workpiece/qvvDepthRasterization.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvExceptionCatcher.h"
#include "foundation/misc/qvOpenMPParams.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvTriangleScanRasterizer.h"
#include "verifier/workpiece/qvvWorkpieceTolerances.h"

#include <algorithm>
#include <cmath>

namespace Verifier
{
namespace
{

constexpr float kTranslationTolerance = 1e-6f;
constexpr int32_t kMaxViewThreads = 3;
constexpr uint32_t kAllocationErrorCode = 2913;
constexpr const char* kAllocationErrorText = "Error alloc memory.";

// The whole vertex is copied first so that its other data travels along; only the position is then
// replaced by the permuted one. The triangle normal goes through the same permutation, so it keeps
// matching the corners.
qvvVertexTriangle MakeViewTriangle(const qvvVertexDataMesh& mesh, uint32_t index, qvvDepthView view,
                                   bool flip)
{
    qvvVertexTriangle::Point points[3];
    for (unsigned int corner = 0; corner < 3; ++corner)
    {
        const qvvVertexDataPoint& source = mesh.GetTrianglePoint(index, corner);
        const qvvPoint3f permuted = PermuteToView(qvvPoint3f(source.x, source.y, source.z), view);
        points[corner] = source;
        points[corner].x = permuted.x;
        points[corner].y = permuted.y;
        points[corner].z = permuted.z;
    }
    return qvvVertexTriangle(points[0], points[1], points[2],
                             PermuteToView(mesh.GetTriangleNormal(index), view), flip);
}

bool SamePosition(const qvvVertexDataPoint& a, const qvvVertexDataPoint& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

qvvTriangleScanRasterizer& RasterizerOf(qvvListSurface& surface)
{
    const misc::qvAutoPointer<qvvTriangleScanRasterizer>& rasterizer = surface.GetRasterizer();
    return *rasterizer;
}

void CheckMesh(const misc::qvAutoPointer<qvvVertexDataMesh>& mesh)
{
    if (mesh.IsNull() || mesh->GetPointList().IsNull() || mesh->GetTriangleList().IsNull())
        misc::ThrowNullPointerAccess();
}

} // namespace

// Each order is a cyclic shift of the axes, not a mirror, so winding and normals stay consistent
// in every view. The point (1, 2, 3) becomes (3, 1, 2) in the ZXY view and (2, 3, 1) in the YZX
// view; an unknown view value is read as XYZ.
qvvPoint3f PermuteToView(const qvvPoint3f& point, qvvDepthView view)
{
    switch (view)
    {
    case QVV_DEPTH_VIEW_ZXY:
        return qvvPoint3f(point.z, point.x, point.y);
    case QVV_DEPTH_VIEW_YZX:
        return qvvPoint3f(point.y, point.z, point.x);
    case QVV_DEPTH_VIEW_XYZ:
    default:
        return point;
    }
}

misc::qvAutoPointer<qvvVertexDataMesh>
ConvertToVertexDataMesh(const cadcam::qvContainerMesh<float>& mesh)
{
    const misc::qvAutoPointer<cadcam::qvContainerMesh<float>::PointList>& sourcePoints =
        mesh.GetPointList();
    const misc::qvAutoPointer<cadcam::qvContainerMesh<float>::TriangleList>& sourceTriangles =
        mesh.GetTriangleList();
    if (sourcePoints.IsNull() || sourceTriangles.IsNull())
        misc::ThrowNullPointerAccess();

    misc::qvAutoPointer<qvvVertexDataMesh::PointList> points(new qvvVertexDataMesh::PointList());
    points->resize(sourcePoints->size());
    for (size_t i = 0; i < sourcePoints->size(); ++i)
    {
        const qvvPoint3f& source = (*sourcePoints)[i];
        qvvVertexDataPoint& target = (*points)[i];
        target.x = source.x;
        target.y = source.y;
        target.z = source.z;
    }
    misc::qvAutoPointer<qvvVertexDataMesh::TriangleList> triangles(
        new qvvVertexDataMesh::TriangleList(sourceTriangles->begin(), sourceTriangles->end()));
    // Many STL writers leave a facet's normal at zero: such a facet would
    // count as a wall and be left out of every field. Its corners' winding
    // gives the normal instead.
    for (qvvMeshTriangle& triangle : *triangles)
    {
        qvvPoint3f& n = triangle.m_normal;
        if (n.x != 0.0f || n.y != 0.0f || n.z != 0.0f)
            continue;
        const uint32_t* corner = triangle.m_vertexIndex;
        if (corner[0] >= points->size() || corner[1] >= points->size() ||
            corner[2] >= points->size())
            continue;
        const qvvPoint3f& a = (*sourcePoints)[corner[0]];
        const qvvPoint3f& b = (*sourcePoints)[corner[1]];
        const qvvPoint3f& c = (*sourcePoints)[corner[2]];
        // The cross product of two edges: corners (0, 0, 0), (1, 0, 0), (0, 1, 0) give (0, 0, 1).
        // The products are formed in double, as the squares of very large or tiny edges could
        // overflow or vanish in float.
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
        // Zero area or a non-finite coordinate gives no direction; the normal stays zero then.
        if (length > 0.0 && std::isfinite(length))
            n = qvvPoint3f(static_cast<float>(nx / length), static_cast<float>(ny / length),
                           static_cast<float>(nz / length));
    }
    return misc::qvAutoPointer<qvvVertexDataMesh>(
        new qvvVertexDataMesh(points, triangles, mesh.GetUnits()));
}

void TranslateMesh(qvvVertexDataMesh& mesh, const qvvPoint3f& vector)
{
    const misc::qvAutoPointer<qvvVertexDataMesh::PointList>& points = mesh.GetPointList();
    if (points.IsNull())
        misc::ThrowNullPointerAccess();
    const float length = std::sqrt(vector.x * vector.x + vector.y * vector.y + vector.z * vector.z);
    // Written as a negation so that a NaN length returns too and leaves the points untouched.
    if (!(length > kTranslationTolerance))
        return;
    for (qvvVertexDataPoint& point : *points)
    {
        point.x += vector.x;
        point.y += vector.y;
        point.z += vector.z;
    }
}

void RasterizeVertexMeshIntoView(qvvListSurface& surface, qvvDepthView view,
                                 const misc::qvAutoPointer<qvvVertexDataMesh>& mesh, bool flip)
{
    CheckMesh(mesh);
    qvvTriangleScanRasterizer& rasterizer = RasterizerOf(surface);
    const qvvVertexDataMesh& source = *mesh;
    std::vector<uint32_t> flat;
    // Start values that the first flat triangle replaces; with flats at 0, 5 and 10 the loop ends
    // with 0 and 10. Without a flat triangle they are handed on unchanged.
    float lowest = kMissingHeight;
    float highest = -kMissingHeight;
    const unsigned int count = source.GetNumberOfTriangles();
    for (unsigned int t = 0; t < count; ++t)
    {
        const qvvVertexDataPoint& a = source.GetTrianglePoint(t, 0);
        const qvvVertexDataPoint& b = source.GetTrianglePoint(t, 1);
        const qvvVertexDataPoint& c = source.GetTrianglePoint(t, 2);
        // Triangles with two equal corners have no area. They must go before the flat test, or a
        // collapsed one could shift the lowest or highest flat height.
        if (SamePosition(a, b) || SamePosition(b, c) || SamePosition(a, c))
            continue;
        const float za = PermuteToView(qvvPoint3f(a.x, a.y, a.z), view).z;
        const float zb = PermuteToView(qvvPoint3f(b.x, b.y, b.z), view).z;
        const float zc = PermuteToView(qvvPoint3f(c.x, c.y, c.z), view).z;
        if (za == zb && zb == zc)
        {
            // Whether a flat triangle is a top or a bottom depends on the extremes of the whole
            // mesh, so it has to wait for the end of the loop.
            flat.push_back(t);
            highest = std::max(highest, za);
            lowest = std::min(lowest, za);
            continue;
        }
        rasterizer.ScanTriangle(MakeViewTriangle(source, t, view, flip),
                                qvvTriangleScanRasterizer::ACTION_DEPTH);
    }
    RasterizeFlatTriangles(surface, view, mesh, flip, flat, lowest, highest);
}

void RasterizeFlatTriangles(qvvListSurface& surface, qvvDepthView view,
                            const misc::qvAutoPointer<qvvVertexDataMesh>& mesh, bool flip,
                            const std::vector<uint32_t>& flatTriangles, float lowest, float highest)
{
    CheckMesh(mesh);
    qvvTriangleScanRasterizer& rasterizer = RasterizerOf(surface);
    surface.InitDefaultNail(lowest, highest);
    surface.InitMinNail(lowest);
    surface.InitMaxNail(highest);
    for (uint32_t index : flatTriangles)
    {
        const qvvVertexTriangle triangle = MakeViewTriangle(*mesh, index, view, flip);
        const float height = triangle.GetPoint(0).z;
        qvvTriangleScanRasterizer::Action action = qvvTriangleScanRasterizer::ACTION_DEPTH;
        // Exact equality works when the limits were taken from these same heights, as
        // RasterizeVertexMeshIntoView does. With limits 0 and 10, a face at 10 is a top, at 0 a
        // bottom and at 5 a plain depth sample; if both limits are equal, the top wins.
        if (height == highest)
            action = qvvTriangleScanRasterizer::ACTION_TOP_FACE;
        else if (height == lowest)
            action = qvvTriangleScanRasterizer::ACTION_BOTTOM_FACE;
        rasterizer.ScanTriangle(triangle, action);
    }
    FinishRasterization(surface);
}

void FinishRasterization(qvvListSurface& surface)
{
    surface.UnifyDanglingNails();
}

// Non-null views must be different surfaces, as the sections write them at the same time; the mesh
// is only read. A failing section does not stop the others, so some views may already be filled
// when the error is thrown.
void RasterizeVertexMeshIntoViews(qvvListSurface* xyz, qvvListSurface* zxy, qvvListSurface* yzx,
                                  const misc::qvAutoPointer<qvvVertexDataMesh>& mesh, bool flip)
{
    qvvListSurface* const views[kMaxViewThreads] = {xyz, zxy, yzx};
    const qvvDepthView orders[kMaxViewThreads] = {QVV_DEPTH_VIEW_XYZ, QVV_DEPTH_VIEW_ZXY,
                                                  QVV_DEPTH_VIEW_YZX};
    misc::qvAutoPointer<misc::qvException> errors[kMaxViewThreads];
    // num_threads needs a positive value, hence the lower bound of 1. With fewer than three
    // threads, one thread runs several sections.
    const int32_t threads = std::max(1, std::min(misc::GetPhysicalCoreCount(), kMaxViewThreads));

    // Each section rasterizes one view with its own reference to the mesh;
    // nothing a section throws may leave it.
    bool unreported[kMaxViewThreads] = {false, false, false};
    auto runSection = [&](int section) noexcept
    {
        if (views[section] == nullptr)
            return;
        try
        {
            const misc::qvAutoPointer<qvvVertexDataMesh> own(mesh);
            qvvListSurface* view = views[section];
            const qvvDepthView order = orders[section];
            misc::qvExceptionCatcher catcher(
                [view, order, &own, flip]()
                { RasterizeVertexMeshIntoView(*view, order, own, flip); });
            catcher.Run();
            // Each section writes only its own slot, so no lock is needed; the slots are read
            // after the parallel region has joined.
            errors[section] = catcher.GetException();
        }
        catch (...)
        {
            // Not even the catcher could be set up (no memory).
            unreported[section] = true;
        }
    };

#pragma omp parallel sections num_threads(threads)
    {
#pragma omp section
        runSection(0);
#pragma omp section
        runSection(1);
#pragma omp section
        runSection(2);
    }

    // Errors are looked at in section order, not in order of time, so which one is thrown does not
    // depend on thread timing.
    for (int section = 0; section < kMaxViewThreads; ++section)
    {
        if (!errors[section].IsNull())
            errors[section]->Throw();
        if (unreported[section])
            throw misc::qvException(kAllocationErrorCode, kAllocationErrorText, nullptr);
    }
}

} // namespace Verifier
