/*
 * Collects single triangles into a working mesh and turns that mesh into an indexed one.
 * AddMeshTriangle appends three points and one record per triangle, so point i belongs to triangle
 * i / 3, and MergeWorkingMesh relies on that layout to find the owner of a point. The merge sorts
 * tagged copies of the points, keeps one point for each run of equal neighbours and writes its
 * index back through the tags. The working mesh is only read.
 */
#include "verifier/render/qvvROAMMeshBuild.h"

#include "foundation/geometry/qvMeshBuild.h"
#include "foundation/misc/qvException.h"
#include "verifier/render/qvvROAMTerrain.h"
#include "verifier/workpiece/qvvRenderTolerances.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Verifier
{
namespace Roam
{
namespace
{

float SquaredDistance(const qvvVertexDataPoint& a, const qvvVertexDataPoint& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// NaN is refused with the infinities: it cannot be placed either.
bool IsFinitePoint(const qvvVertexDataPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Exact comparison without a tolerance: corners that differ in the last bit stay separate points,
// while 0.0 and -0.0 count as equal.
bool SamePosition(const qvvVertexDataPoint& a, const qvvVertexDataPoint& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace

void AddMeshTriangle(qvvVertexDataMesh& mesh, const qvvVertexDataPoint& p0,
                     const qvvVertexDataPoint& p1, const qvvVertexDataPoint& p2,
                     const qvvPoint3f& normal)
{
    // Squared lengths are compared, which saves the roots: an edge of (3, 4, 0) counts as 25. This
    // test runs before the finite check, so a triangle with two coinciding corners is dropped even
    // if its third corner is not finite. A NaN distance compares false and goes on to the check
    // below.
    if (SquaredDistance(p0, p1) < kRoamDegenerateEdge2 ||
        SquaredDistance(p1, p2) < kRoamDegenerateEdge2 ||
        SquaredDistance(p2, p0) < kRoamDegenerateEdge2)
        return;
    if (!IsFinitePoint(p0) || !IsFinitePoint(p1) || !IsFinitePoint(p2))
        throw misc::qvException(cadcam::kMeshInfinityPointsError,
                                "Operation failed because meshes have infinity points", nullptr);
    qvvVertexDataMesh::PointList& points = *mesh.GetPointList();
    qvvVertexDataMesh::TriangleList& triangles = *mesh.GetTriangleList();
    // Both reservations first, so that a failed allocation leaves the lists
    // in step.
    points.reserve(points.size() + 3);
    triangles.reserve(triangles.size() + 1);
    points.push_back(p0);
    points.push_back(p1);
    points.push_back(p2);
    triangles.emplace_back(cadcam::kUnassignedVertexIndex, cadcam::kUnassignedVertexIndex,
                           cadcam::kUnassignedVertexIndex, normal);
}

bool IsSameVertexData(const qvvVertexData& a, const qvvVertexData& b)
{
    return a.m_normalX == b.m_normalX && a.m_normalY == b.m_normalY && a.m_normalZ == b.m_normalZ &&
           a.m_value == b.m_value && a.m_marker == b.m_marker && a.m_flag == b.m_flag &&
           a.m_pending == b.m_pending;
}

misc::qvAutoPointer<qvvVertexDataMesh> MergeWorkingMesh(const qvvVertexDataMesh& mesh,
                                                        measures::qvUnitsFactory::Units units)
{
    misc::qvAutoPointer<qvvVertexDataMesh> result(new qvvVertexDataMesh(units));
    const qvvVertexDataMesh::PointList& working = *mesh.GetPointList();
    if (working.empty())
        return result;

    std::vector<qvvTriangleCornerVertex> corners;
    corners.reserve(working.size());
    // Each copy remembers where it came from, since the sort destroys the order: point 7 is corner
    // 1 of triangle 2.
    for (std::size_t i = 0; i < working.size(); ++i)
        corners.emplace_back(working[i], static_cast<int32_t>(i / 3), static_cast<int32_t>(i % 3));

    qvvVertexDataMesh::TriangleList& triangles = *result->GetTriangleList();
    qvvVertexDataMesh::PointList& points = *result->GetPointList();
    triangles = *mesh.GetTriangleList();
    points.reserve(corners.size() + 2);
    // Provisional indices into the unmerged order; the loop over the sorted corners replaces them.
    for (std::size_t t = 0; t < triangles.size(); ++t)
        for (unsigned int c = 0; c < 3; ++c)
            triangles[t].SetTriangleVertexIndex(c, static_cast<uint32_t>(3 * t + c));

    std::stable_sort(corners.begin(), corners.end(), CompareVertexPosition);

    const qvvTriangleCornerVertex* current = nullptr;
    for (const qvvTriangleCornerVertex& corner : corners)
    {
        // Only the latest kept point is compared. The sort looks at positions alone, so data A, B,
        // A at one position gives three points.
        if (current == nullptr || !SamePosition(corner, *current) ||
            !IsSameVertexData(corner.m_data, current->m_data))
        {
            current = &corner;
            // Later corners of the run refer to this point as points.size() - 1.
            points.push_back(corner.GetVertex());
        }
        // The corner check throws qvIdxRangeException with the maximum 2.
        triangles.at(static_cast<std::size_t>(corner.m_triangle))
            .SetTriangleVertexIndex(static_cast<unsigned int>(corner.m_corner),
                                    static_cast<uint32_t>(points.size() - 1));
    }
    return result;
}

} // namespace Roam
} // namespace Verifier
