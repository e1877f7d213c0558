#include "foundation/geometry/qvMeshBuild.h"

#include "foundation/misc/qvException.h"
#include "foundation/geometry/qvMeshBuildTolerances.h"

#include <algorithm>
#include <cmath>

namespace cadcam
{

namespace
{

// Rounded to T before the comparison, so the float instance overflows to
// infinity exactly where float arithmetic would.
template <class T> T SquaredDistance(const qvTPoint3d<T>& a, const qvTPoint3d<T>& b)
{
    const long double dx = static_cast<long double>(a.x) - b.x;
    const long double dy = static_cast<long double>(a.y) - b.y;
    const long double dz = static_cast<long double>(a.z) - b.z;
    return static_cast<T>(dx * dx + dy * dy + dz * dz);
}

// The double instance squares in extended precision so that only points
// beyond the limit itself are refused.
template <class T> bool IsBeyondLimit(const qvTPoint3d<T>& p)
{
    const T squared = SquaredDistance(p, qvTPoint3d<T>());
    // Written so that a NaN coordinate is refused too: it would break the
    // ordering of the weld.
    return !(std::sqrt(static_cast<long double>(squared)) <= kMeshBuildCoordinateLimit);
}

template <> bool IsBeyondLimit<double>(const qvTPoint3d<double>& p)
{
    const long double x = p.x;
    const long double y = p.y;
    const long double z = p.z;
    return !(std::sqrt(x * x + y * y + z * z) <= kMeshBuildCoordinateLimit);
}

template <class T> bool IsDegenerateEdge(const qvTPoint3d<T>& a, const qvTPoint3d<T>& b)
{
    return SquaredDistance(a, b) < static_cast<T>(kMeshBuildPointTolerance);
}

template <class T> struct VertexRecord
{
    qvTPoint3d<T> m_point;
    uint32_t m_triangle;
    uint32_t m_corner;
};

template <class T> bool LessXyz(const qvTPoint3d<T>& a, const qvTPoint3d<T>& b)
{
    if (a.x != b.x)
        return a.x < b.x;
    if (a.y != b.y)
        return a.y < b.y;
    return a.z < b.z;
}

template <class T> bool SamePoint(const qvTPoint3d<T>& a, const qvTPoint3d<T>& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

template <class V> void ReserveGrowing(V& list, std::size_t more)
{
    const std::size_t needed = list.size() + more;
    if (needed > list.capacity())
        list.reserve(std::max(needed, 2 * list.capacity()));
}

} // namespace

template <class T> MeshBuildLists<T> CreateMeshBuildLists()
{
    return MeshBuildLists<T>(
        misc::qvAutoPointer<std::vector<qvMeshTriangle<qvTPoint3d<T>>>>(
            new std::vector<qvMeshTriangle<qvTPoint3d<T>>>()),
        misc::qvAutoPointer<std::vector<qvTPoint3d<T>>>(new std::vector<qvTPoint3d<T>>()));
}

template <class T> void ReserveMeshBuildPoints(const MeshBuildLists<T>& lists, std::size_t n)
{
    lists.second->reserve(n + 2);
}

template <class T>
void AddMeshTriangle(const MeshBuildLists<T>& lists, const qvTPoint3d<T>& p1,
                     const qvTPoint3d<T>& p2, const qvTPoint3d<T>& p3, const qvTPoint3d<T>& normal)
{
    if (IsDegenerateEdge(p1, p2) || IsDegenerateEdge(p2, p3) || IsDegenerateEdge(p3, p1))
        return;
    if (IsBeyondLimit(p1) || IsBeyondLimit(p2) || IsBeyondLimit(p3))
        throw misc::qvException(kMeshInfinityPointsError,
                                "Operation failed because meshes have infinity points", nullptr);
    std::vector<qvTPoint3d<T>>& points = *lists.second;
    std::vector<qvMeshTriangle<qvTPoint3d<T>>>& triangles = *lists.first;
    // Both reservations first, so that a failed allocation leaves the lists
    // in step; doubled, so that filling stays linear.
    ReserveGrowing(points, 3);
    ReserveGrowing(triangles, 1);
    points.push_back(p1);
    points.push_back(p2);
    points.push_back(p3);
    triangles.emplace_back(kUnassignedVertexIndex, kUnassignedVertexIndex, kUnassignedVertexIndex,
                           normal);
}

void AddTriangleWithFaceNormal(const MeshBuildLists<float>& lists, const qvTPoint3d<float>& p1,
                               const qvTPoint3d<float>& p2, const qvTPoint3d<float>& p3)
{
    const float ax = p3.x - p2.x, ay = p3.y - p2.y, az = p3.z - p2.z;
    const float bx = p1.x - p2.x, by = p1.y - p2.y, bz = p1.z - p2.z;
    const qvTPoint3d<float> normal(ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx);
    AddMeshTriangle(lists, p1, p2, p3, normal);
}

template <class T>
void FillMeshFromBuildLists(qvContainerMesh<T>& mesh, const MeshBuildLists<T>& lists)
{
    const std::vector<qvTPoint3d<T>>& collected = *lists.second;
    const std::vector<qvMeshTriangle<qvTPoint3d<T>>>& records = *lists.first;
    // Touched before the early return so that a mesh without lists fails
    // the same way whatever the lists hold.
    if (mesh.GetPointList().IsNull() || mesh.GetTriangleList().IsNull())
        misc::ThrowNullPointerAccess();
    const std::size_t n = collected.size();
    if (n == 0)
        return;

    std::vector<VertexRecord<T>> vertices(n);
    for (std::size_t i = 0; i < n; ++i)
        vertices[i] = VertexRecord<T>{collected[i], static_cast<uint32_t>(i / 3),
                                      static_cast<uint32_t>(i % 3)};
    std::sort(vertices.begin(), vertices.end(),
              [](const VertexRecord<T>& a, const VertexRecord<T>& b)
              { return LessXyz(a.m_point, b.m_point); });

    misc::qvAutoPointer<typename qvContainerMesh<T>::PointList> points(
        new typename qvContainerMesh<T>::PointList());
    misc::qvAutoPointer<typename qvContainerMesh<T>::TriangleList> triangles(
        new typename qvContainerMesh<T>::TriangleList(records));
    points->reserve(n);
    for (const VertexRecord<T>& record : vertices)
    {
        if (points->empty() || !SamePoint(points->back(), record.m_point))
            points->push_back(record.m_point);
        (*triangles)[record.m_triangle].m_vertexIndex[record.m_corner] =
            static_cast<uint32_t>(points->size() - 1);
    }
    // Assigned through the mesh so that derived meshes refresh their caches.
    mesh = qvContainerMesh<T>(points, triangles, mesh.GetUnits());
}

template <class T> void MergeMesh(qvContainerMesh<T>& mesh, const qvContainerMesh<T>& other)
{
    mesh.Merge(other);
}

void AssignMeshContents(const qvContainerMesh<double>& source, qvContainerMesh<double>& target)
{
    target = source;
}

void ConvertMeshToFloat(const qvContainerMesh<double>& source, qvContainerMesh<float>& target)
{
    ConvertMesh(source, target);
}

#define QV_MESH_BUILD_INSTANCE(T)                                                                  \
    template MeshBuildLists<T> CreateMeshBuildLists<T>();                                          \
    template void ReserveMeshBuildPoints<T>(const MeshBuildLists<T>&, std::size_t);                \
    template void AddMeshTriangle<T>(const MeshBuildLists<T>&, const qvTPoint3d<T>&,               \
                                     const qvTPoint3d<T>&, const qvTPoint3d<T>&,                   \
                                     const qvTPoint3d<T>&);                                        \
    template void FillMeshFromBuildLists<T>(qvContainerMesh<T>&, const MeshBuildLists<T>&);        \
    template void MergeMesh<T>(qvContainerMesh<T>&, const qvContainerMesh<T>&);

QV_MESH_BUILD_INSTANCE(float)
QV_MESH_BUILD_INSTANCE(double)

#undef QV_MESH_BUILD_INSTANCE

} // namespace cadcam
