#pragma once

#include "foundation/geometry/qvContainerMesh.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"

#include <cstdint>
#include <vector>

namespace Verifier
{

// Vertical rays against a target mesh: an xy grid of about as many cells as
// triangles, each cell listing the triangles whose xy box overlaps it. Built
// on one thread, then only read: the queries may run on many threads at once.
class MeshRayIntersector
{
public:
    typedef cadcam::qvTPoint3d<float> Point;
    typedef cadcam::qvContainerMesh<float, Point, Point> Mesh;

    // "Accessing QV_NULL pointer" without the mesh or one of its lists.
    explicit MeshRayIntersector(const misc::qvAutoPointer<Mesh>& mesh);

    // Ray parameters of every hit upwards from the point (of any sign); true
    // with a hit.
    bool CastUp(const Point& point, std::vector<float>& hits) const;
    // The nearest hit below t downwards, with the unit normal of its
    // triangle; t stays when nothing is hit below it. A hit triangle without
    // normal throws the cadcam error 2189.
    void CastDown(const Point& point, float& t, Point& normal) const;

    uint32_t GetCellsPerSide() const { return m_cellsPerSide; }
    uint32_t GetCellCount() const { return m_cellCount; }
    // The triangles listed for the cell (row-major, j * n + i).
    const std::vector<uint32_t>& GetCellTriangles(uint32_t cell) const { return m_cells[cell]; }
    // The cell of a point; i and j are each clamped to the grid, so points on
    // the box's far edges find the triangles there.
    uint32_t GetCellIndex(const Point& point) const;

private:
    // The corners in mesh order, copied so that a later change of the shared
    // lists cannot reach a query.
    struct Triangle
    {
        Point m_corners[3];
    };

    // The ray parameter of the hit, false without hit.
    static bool Intersect(const Triangle& triangle, const Point& origin, float directionZ,
                          float& t);

    misc::qvAutoPointer<Mesh> m_mesh;
    Point m_boxMin;
    Point m_boxMax;
    uint32_t m_cellsPerSide = 0;
    uint32_t m_cellCount = 0;
    float m_cellWidth = 0.0f;
    float m_cellHeight = 0.0f;
    std::vector<std::vector<uint32_t>> m_cells;
    std::vector<Triangle> m_triangles;
};

// Inside test and downward distance over a target mesh; both may be called
// from several threads at once.
class PointInMeshVolumeTester
{
public:
    typedef cadcam::qvTPoint3d<float> Point;

    explicit PointInMeshVolumeTester(const misc::qvAutoPointer<MeshRayIntersector::Mesh>& mesh);

    // By the parity of the hits above the point; hits closer than the minimum
    // gap (a shared edge or vertex) count once.
    bool IsInside(const Point& point) const;
    // t: the smallest ray parameter downwards (negative when a triangle lies
    // above the point, 3e38 without hit); true when t >= 0.
    bool DistanceBelow(const Point& point, float& t, Point& normal) const;

    const MeshRayIntersector& GetIntersector() const { return *m_intersector; }

private:
    misc::qvAutoPointer<MeshRayIntersector> m_intersector;
    float m_minimumHitGap = 0.001f;
};

} // namespace Verifier
