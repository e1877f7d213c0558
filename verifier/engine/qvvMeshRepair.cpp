#include "verifier/engine/qvvMeshRepair.h"

// OpenMesh stays in this file: its headers are heavy.
#include "foundation/cadcam/qvOpenMeshTraits.h"

#include <OpenMesh/Core/IO/importer/ImporterT.hh>

#include "foundation/cadcam/qvCoarseMeshBoundary.h"
#include "verifier/util/qvvDebugLog.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <numeric>
#include <string>

namespace Verifier
{
namespace
{

const char* const kSourceName = "qvVerifierCore/src/qvvMeshRepair";

// The deepest z of a mesh without triangles.
constexpr float kNoDeepestZ = 3e38f;
// Wall triangles with a smaller squared (unnormalised) normal are dropped.
constexpr float kDegenerateWallNormal = 1e-6f;
// Tolerances of the boundary search.
constexpr double kBoundaryTolerance = 0.5;
constexpr double kBoundaryFirstTolerance = 0.0;

typedef qvvMeshRepair::Point Point;

// x, then y, then z by the float comparison; a NaN coordinate sorts after
// every number so that the order stays strict and weak.
bool CoordinateLess(float a, float b)
{
    if (std::isnan(a))
        return false;
    return std::isnan(b) || a < b;
}

struct PointLess
{
    bool operator()(const Point& a, const Point& b) const
    {
        if (CoordinateLess(a.x, b.x))
            return true;
        if (CoordinateLess(b.x, a.x))
            return false;
        if (CoordinateLess(a.y, b.y))
            return true;
        if (CoordinateLess(b.y, a.y))
            return false;
        return CoordinateLess(a.z, b.z);
    }
};

// A copy of the mesh with its points sorted and its triangles renumbered.
qvvMeshRepair::Mesh SortedCopy(const qvvMeshRepair::Mesh& mesh)
{
    const qvvMeshRepair::Mesh::PointList& points = *mesh.GetPointList();
    const qvvMeshRepair::Mesh::TriangleList& triangles = *mesh.GetTriangleList();
    cadcam::CheckVertexIndices(triangles, points.size());

    std::vector<uint32_t> order(points.size());
    std::iota(order.begin(), order.end(), 0u);
    const PointLess less;
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return less(points[a], points[b]); });

    misc::qvAutoPointer<qvvMeshRepair::Mesh::PointList> sortedPoints(
        new qvvMeshRepair::Mesh::PointList());
    sortedPoints->reserve(points.size());
    std::vector<uint32_t> newIndex(points.size());
    for (std::size_t i = 0; i < order.size(); ++i)
    {
        newIndex[order[i]] = static_cast<uint32_t>(i);
        sortedPoints->push_back(points[order[i]]);
    }
    misc::qvAutoPointer<qvvMeshRepair::Mesh::TriangleList> sortedTriangles(
        new qvvMeshRepair::Mesh::TriangleList(triangles));
    for (cadcam::qvMeshTriangle<Point>& triangle : *sortedTriangles)
        for (uint32_t& index : triangle.m_vertexIndex)
            index = newIndex[index];
    return qvvMeshRepair::Mesh(sortedPoints, sortedTriangles, mesh.GetUnits());
}

// The surface as an OpenMesh mesh: corners of equal coordinates share one
// vertex, and triangles with a repeated corner are left out.
void ConvertToOpenMesh(const qvvMeshRepair::Mesh& mesh, qvOpenTriMesh& openMesh)
{
    OpenMesh::IO::ImporterT<qvOpenTriMesh> importer(openMesh);
    std::map<Point, OpenMesh::VertexHandle, PointLess> vertices;
    const unsigned int triangleCount = mesh.GetNumberOfTriangles();
    std::vector<OpenMesh::VertexHandle> corners(3);
    for (unsigned int t = 0; t < triangleCount; ++t)
    {
        for (unsigned int c = 0; c < 3; ++c)
        {
            const Point& p = mesh.GetTrianglePoint(t, c);
            auto found = vertices.find(p);
            if (found == vertices.end())
                found =
                    vertices.emplace(p, importer.add_vertex(OpenMesh::Vec3f(p.x, p.y, p.z))).first;
            corners[c] = found->second;
        }
        if (corners[0] != corners[1] && corners[1] != corners[2] && corners[0] != corners[2])
            importer.add_face(corners);
    }
}

} // namespace

qvvMeshRepair::qvvMeshRepair() = default;

qvvMeshRepair::~qvvMeshRepair() = default;

void qvvMeshRepair::CloseBorders(MeshPointer mesh)
{
    const Mesh& surface = *mesh;

    qvvDebugLog(kSourceName, __LINE__, "Retrieve the deepest z-value in the mesh");
    const float z = GetDeepestZ(mesh);

    qvvDebugLog(kSourceName, __LINE__, "Convert to Open Mesh");
    qvOpenTriMesh openMesh;
    ConvertToOpenMesh(surface, openMesh);

    qvvDebugLog(kSourceName, __LINE__, "GetCoarseBoundary");
    const BoundaryLoops loops =
        GetCoarseBoundary(openMesh, kBoundaryTolerance, kBoundaryFirstTolerance);

    qvvDebugLog(kSourceName, __LINE__,
                "Pull down the borders to the point of deepest to get closed sides");
    AddSideWalls(loops, z, mesh);
}

float qvvMeshRepair::GetDeepestZ(const MeshPointer& mesh) const
{
    const Mesh& surface = *mesh;
    // A mesh without its triangle list has nothing to measure.
    const unsigned int triangleCount = static_cast<unsigned int>(surface.GetTriangleList()->size());
    float deepest = kNoDeepestZ;
    for (unsigned int t = 0; t < triangleCount; ++t)
        for (unsigned int c = 0; c < 3; ++c)
            deepest = std::min(deepest, surface.GetTrianglePoint(t, c).z);
    return deepest;
}

void qvvMeshRepair::AddWallTriangle(const Point& a, const Point& b, const Point& c)
{
    const Point ab(a.x - b.x, a.y - b.y, a.z - b.z);
    const Point cb(c.x - b.x, c.y - b.y, c.z - b.z);
    const Point n(cb.y * ab.z - cb.z * ab.y, cb.z * ab.x - cb.x * ab.z, cb.x * ab.y - cb.y * ab.x);
    if (n.x * n.x + n.y * n.y + n.z * n.z <= kDegenerateWallNormal)
        return;
    // Collectors come with each AddSideWalls; a direct call gets them here.
    if (m_wallPoints.IsNull())
        m_wallPoints = misc::qvAutoPointer<Mesh::PointList>(new Mesh::PointList());
    if (m_wallTriangles.IsNull())
        m_wallTriangles = misc::qvAutoPointer<Mesh::TriangleList>(new Mesh::TriangleList());
    const uint32_t first = static_cast<uint32_t>(m_wallPoints->size());
    m_wallPoints->push_back(a);
    m_wallPoints->push_back(b);
    m_wallPoints->push_back(c);
    m_wallTriangles->emplace_back(first, first + 1, first + 2, n);
}

void qvvMeshRepair::AddSideWalls(const BoundaryLoops& loops, float z, const MeshPointer& mesh)
{
    m_wallPoints = misc::qvAutoPointer<Mesh::PointList>(new Mesh::PointList());
    m_wallTriangles = misc::qvAutoPointer<Mesh::TriangleList>(new Mesh::TriangleList());

    std::size_t added = 0;
    for (const std::vector<cadcam::qvTPoint3d<double>>& loop : loops)
        for (std::size_t i = 1; i < loop.size(); ++i)
        {
            const Point a(static_cast<float>(loop[i - 1].x), static_cast<float>(loop[i - 1].y),
                          static_cast<float>(loop[i - 1].z));
            const Point b(static_cast<float>(loop[i].x), static_cast<float>(loop[i].y),
                          static_cast<float>(loop[i].z));
            const Point aBelow(a.x, a.y, z);
            const Point bBelow(b.x, b.y, z);
            AddWallTriangle(a, aBelow, b);
            AddWallTriangle(b, aBelow, bBelow);
            // Dropped triangles count too.
            added += 2;
        }

    qvvDebugLog(kSourceName, __LINE__,
                "Create additional " + std::to_string(added) + " triangles. ");

    const MeshPointer walls(new Mesh(m_wallPoints, m_wallTriangles, mesh->GetUnits()));
    MergeMeshes(mesh, walls);
}

void qvvMeshRepair::MergeMeshes(const MeshPointer& mesh, const MeshPointer& other)
{
    Mesh& target = *mesh;
    const Mesh& source = *other;
    // Different units, nothing to add or nothing to merge with: the mesh's
    // own merge gives the answer (and the error 3512) as it is.
    if (target.GetUnits() != source.GetUnits() || source.GetNumberOfPoints() == 0 ||
        target.GetNumberOfPoints() == 0)
    {
        target.Merge(source);
        return;
    }
    // Walked in sorted order, every point of one mesh meets its equal of the
    // other. The caller's mesh changes only in the final assignment.
    Mesh merged = SortedCopy(target);
    merged.Merge(SortedCopy(source));
    target = merged;
}

} // namespace Verifier
