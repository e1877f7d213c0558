/*
 * Answers vertical ray queries against a triangle mesh: whether a point is inside the volume, and
 * how far below it the surface lies. The constructor copies the triangles and lists them in the
 * cells of an xy grid, so a query tests only the triangles of the one cell its point falls in. The
 * upward cast collects each hit for the parity count of the inside test, while the downward cast
 * keeps just the smallest ray parameter and its normal. Queries change none of these tables.
 */
#include "verifier/engine/qvvMeshQueries.h"

#include "foundation/misc/qvcadcamException.h"
#include "verifier/util/qvvDebugLog.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Verifier
{

namespace
{

typedef cadcam::qvTPoint3d<float> Point;

// The ray-triangle test's limits: a determinant this small means the ray runs
// along the triangle's plane; the barycentric slack accepts hits on an edge.
constexpr float kParallelDeterminant = 1e-5f;
constexpr float kBarycentricSlack = 1e-6f;
// Also the starting value of the bounding box, with the sign reversed for its maximum, so the
// first mesh point replaces both.
constexpr float kNoHit = 3e38f;

Point Minus(const Point& a, const Point& b)
{
    return Point(a.x - b.x, a.y - b.y, a.z - b.z);
}

Point CrossProduct(const Point& a, const Point& b)
{
    return Point(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float DotProduct(const Point& a, const Point& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// floor or ceil of a cell coordinate, kept within 0 .. limit; NaN (a box
// without extent) gives the fallback.
int32_t ClampedCell(float value, int32_t limit, int32_t fallback)
{
    // The range tests come before the cast because converting a float that does not fit an int32_t
    // is undefined. With a limit of 4, the value 7 gives 4 and -2 gives 0.
    if (std::isnan(value))
        return fallback;
    if (value <= 0.0f)
        return 0;
    if (value >= static_cast<float>(limit))
        return limit;
    return static_cast<int32_t>(value);
}

} // namespace

MeshRayIntersector::MeshRayIntersector(const misc::qvAutoPointer<Mesh>& mesh)
    : m_mesh(mesh), m_boxMin(kNoHit, kNoHit, kNoHit), m_boxMax(-kNoHit, -kNoHit, -kNoHit)
{
    const Mesh& source = *m_mesh;
    const misc::qvAutoPointer<Mesh::PointList>& points = source.GetPointList();
    const misc::qvAutoPointer<Mesh::TriangleList>& triangles = source.GetTriangleList();
    if (points.IsNull() || triangles.IsNull())
        misc::ThrowNullPointerAccess();

    const size_t m = triangles->size();
    // Twelve triangles give 3 + 1 = 4 cells per side, 16 in all. The added one leaves a mesh
    // without triangles with a single empty cell, so a look-up still has a cell to read.
    m_cellsPerSide = static_cast<uint32_t>(std::floor(std::sqrt(static_cast<double>(m)))) + 1;
    QVV_DEBUG_LOG("Number of boxes for meshray intersector :" + std::to_string(m_cellsPerSide));
    for (const Point& p : *points)
    {
        m_boxMin.Set(std::min(m_boxMin.x, p.x), std::min(m_boxMin.y, p.y),
                     std::min(m_boxMin.z, p.z));
        m_boxMax.Set(std::max(m_boxMax.x, p.x), std::max(m_boxMax.y, p.y),
                     std::max(m_boxMax.z, p.z));
    }
    const int32_t n = static_cast<int32_t>(m_cellsPerSide);
    m_cellCount = m_cellsPerSide * m_cellsPerSide;
    m_cellWidth = (m_boxMax.x - m_boxMin.x) / static_cast<float>(n);
    m_cellHeight = (m_boxMax.y - m_boxMin.y) / static_cast<float>(n);
    m_cells.assign(m_cellCount, std::vector<uint32_t>());

    m_triangles.resize(m);
    for (size_t index = 0; index < m; ++index)
    {
        const cadcam::qvMeshTriangle<Point>& source = (*triangles)[index];
        Triangle& triangle = m_triangles[index];
        for (int corner = 0; corner < 3; ++corner)
            triangle.m_corners[corner] = points->at(source.m_vertexIndex[corner]);
        const Point* c = triangle.m_corners;
        const float minX = std::min({c[0].x, c[1].x, c[2].x});
        const float maxX = std::max({c[0].x, c[1].x, c[2].x});
        const float minY = std::min({c[0].y, c[1].y, c[2].y});
        const float maxY = std::max({c[0].y, c[1].y, c[2].y});
        // Lower bounds are rounded down, upper bounds up, and the upper cell is left out. With
        // cells 1 wide, x from 1.2 to 2.5 fills columns 1 and 2. A triangle lying wholly at x = 2
        // gets no column, which loses no hit: it is vertical, and Intersect rejects it as
        // parallel. On an axis where the box is flat, the fallbacks 0 and n enter the triangle in
        // each cell.
        const int32_t i0 = ClampedCell(std::floor((minX - m_boxMin.x) / m_cellWidth), n, 0);
        const int32_t j0 = ClampedCell(std::floor((minY - m_boxMin.y) / m_cellHeight), n, 0);
        const int32_t i1 = ClampedCell(std::ceil((maxX - m_boxMin.x) / m_cellWidth), n, n);
        const int32_t j1 = ClampedCell(std::ceil((maxY - m_boxMin.y) / m_cellHeight), n, n);
        for (int32_t j = j0; j < j1; ++j)
            for (int32_t i = i0; i < i1; ++i)
                m_cells[static_cast<size_t>(j) * m_cellsPerSide + i].push_back(
                    static_cast<uint32_t>(index));
    }
}

uint32_t MeshRayIntersector::GetCellIndex(const Point& point) const
{
    // The limit is the last cell, not the cell count: a point on the far edge of a grid with 4
    // cells per side computes 4 and is moved to 3. Points outside the box land in a border cell,
    // where the triangle test turns them away.
    const int32_t last = static_cast<int32_t>(m_cellsPerSide) - 1;
    const int32_t i = ClampedCell(std::floor((point.x - m_boxMin.x) / m_cellWidth), last, 0);
    const int32_t j = ClampedCell(std::floor((point.y - m_boxMin.y) / m_cellHeight), last, 0);
    return static_cast<uint32_t>(j) * m_cellsPerSide + static_cast<uint32_t>(i);
}

// The Möller-Trumbore test, with u and v as barycentric coordinates. The direction has length 1,
// so t is a height difference, negative for a triangle behind the origin. Both windings are
// accepted, since only the determinant's magnitude is tested.
bool MeshRayIntersector::Intersect(const Triangle& triangle, const Point& origin, float directionZ,
                                   float& t)
{
    const Point direction(0.0f, 0.0f, directionZ);
    const Point& v0 = triangle.m_corners[0];
    const Point e1 = Minus(triangle.m_corners[1], v0);
    const Point e2 = Minus(triangle.m_corners[2], v0);
    const Point p = CrossProduct(direction, e2);
    const float determinant = DotProduct(e1, p);
    if (std::fabs(determinant) < kParallelDeterminant)
        return false;
    const float inverse = 1.0f / determinant;
    const Point s = Minus(origin, v0);
    const float u = DotProduct(s, p) * inverse;
    if (u < -kBarycentricSlack || u > 1.0f + kBarycentricSlack)
        return false;
    const Point q = CrossProduct(s, e1);
    const float v = DotProduct(direction, q) * inverse;
    if (v < -kBarycentricSlack || u + v > 1.0f + kBarycentricSlack)
        return false;
    t = DotProduct(e2, q) * inverse;
    return true;
}

// Hits are appended in cell order, neither sorted nor cleared first. Those below the point come
// with a negative parameter.
bool MeshRayIntersector::CastUp(const Point& point, std::vector<float>& hits) const
{
    bool found = false;
    for (const uint32_t index : m_cells[GetCellIndex(point)])
    {
        float t = 0.0f;
        if (Intersect(m_triangles[index], point, 1.0f, t))
        {
            hits.push_back(t);
            found = true;
        }
    }
    return found;
}

void MeshRayIntersector::CastDown(const Point& point, float& t, Point& normal) const
{
    for (const uint32_t index : m_cells[GetCellIndex(point)])
    {
        const Triangle& triangle = m_triangles[index];
        float hit = 0.0f;
        // t is both the bound and the result, so the caller has to set it beforehand. Negative
        // hits pass too, which means a triangle above the point wins over one below.
        if (!Intersect(triangle, point, -1.0f, hit) || !(hit < t))
            continue;
        const Point& v0 = triangle.m_corners[0];
        const Point cross =
            CrossProduct(Minus(triangle.m_corners[1], v0), Minus(triangle.m_corners[2], v0));
        const float length = std::sqrt(DotProduct(cross, cross));
        if (!(length > 0.0f))
            throw cadcam::qvcadcamException(cadcam::qvcadcamException::NULL_VECTOR_NORMALIZE);
        t = hit;
        // The normal's side follows from the order of the corners, not from the ray.
        normal.Set(cross.x / length, cross.y / length, cross.z / length);
    }
}

PointInMeshVolumeTester::PointInMeshVolumeTester(
    const misc::qvAutoPointer<MeshRayIntersector::Mesh>& mesh)
    : m_intersector(new MeshRayIntersector(mesh))
{
}

bool PointInMeshVolumeTester::IsInside(const Point& point) const
{
    std::vector<float> hits;
    if (!m_intersector->CastUp(point, hits))
        return false;
    std::sort(hits.begin(), hits.end());
    // Only hits above the point count, but a gap is measured to the previous hit of either sign.
    // Hits at -2, 1, 1.0005 and 4 count two, as 1.0005 is too close to 1, so the point is outside;
    // hits at -1 and 2 count one, so it is inside.
    int count = hits.front() > 0.0f ? 1 : 0;
    for (size_t k = 1; k < hits.size(); ++k)
        if (hits[k] - hits[k - 1] > m_minimumHitGap && hits[k] > 0.0f)
            ++count;
    return count % 2 == 1;
}

bool PointInMeshVolumeTester::DistanceBelow(const Point& point, float& t, Point& normal) const
{
    // For a point at z = 5 between triangles at 2 and 7 the parameters are 3 and -2; the smaller
    // one stays and the result is false. Without a hit the preset value makes the result true and
    // the normal is left as passed in, so callers have to look at t as well.
    t = kNoHit;
    m_intersector->CastDown(point, t, normal);
    return t >= 0.0f;
}

} // namespace Verifier
