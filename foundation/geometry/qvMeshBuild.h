#pragma once

#include "foundation/geometry/qvContainerMesh.h"
#include "foundation/geometry/qvMeshTriangle.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace cadcam
{

// Error code of a triangle with a corner beyond the coordinate limit.
constexpr uint32_t kMeshInfinityPointsError = 3514;

// Index of a corner not yet welded to a vertex.
constexpr uint32_t kUnassignedVertexIndex = 0xFFFFFFFFu;

// Triangles collected one at a time: the records (indices unassigned while
// building) and three corner points per record, in corner order.
template <class T>
using MeshBuildLists = std::pair<misc::qvAutoPointer<std::vector<qvMeshTriangle<qvTPoint3d<T>>>>,
                                 misc::qvAutoPointer<std::vector<qvTPoint3d<T>>>>;

template <class T> MeshBuildLists<T> CreateMeshBuildLists();

// Room for n + 2 points.
template <class T> void ReserveMeshBuildPoints(const MeshBuildLists<T>& lists, std::size_t n);

// Drops a degenerate triangle silently; a corner beyond the coordinate limit
// throws 3514 and leaves the lists as they were.
template <class T>
void AddMeshTriangle(const MeshBuildLists<T>& lists, const qvTPoint3d<T>& p1,
                     const qvTPoint3d<T>& p2, const qvTPoint3d<T>& p3, const qvTPoint3d<T>& normal);

// Normal (p3 - p2) x (p1 - p2), not normalised.
void AddTriangleWithFaceNormal(const MeshBuildLists<float>& lists, const qvTPoint3d<float>& p1,
                               const qvTPoint3d<float>& p2, const qvTPoint3d<float>& p3);

// Replaces the mesh's contents by the collected triangles, equal points
// welded into one vertex, vertices in ascending (x, y, z) order. Empty lists
// leave the mesh untouched.
template <class T>
void FillMeshFromBuildLists(qvContainerMesh<T>& mesh, const MeshBuildLists<T>& lists);

// Welds the corners of triangles as they are added, so that a large mesh is
// never held as three points per triangle. The mesh it fills is the one that
// FillMeshFromBuildLists gives for the same triangles.
template <class T> class qvMeshWelder
{
public:
    // Room for the given number of triangles.
    explicit qvMeshWelder(std::size_t triangles);
    // The triangles collected in the lists, taken as they are.
    explicit qvMeshWelder(const MeshBuildLists<T>& lists);

    // As AddMeshTriangle: a degenerate triangle is dropped, a corner beyond
    // the coordinate limit throws 3514 and leaves the welder as it was.
    void AddTriangle(const qvTPoint3d<T>& p1, const qvTPoint3d<T>& p2, const qvTPoint3d<T>& p3,
                     const qvTPoint3d<T>& normal);

    // As FillMeshFromBuildLists; the welder is left empty.
    void FillMesh(qvContainerMesh<T>& mesh);

private:
    // Room for this many more points without any allocation in Weld.
    void Reserve(std::size_t points);
    // Number of the point equal to p, a new one for a point not seen yet;
    // the corner takes the given place among the recent ones.
    uint32_t Weld(const qvTPoint3d<T>& p, std::size_t corner);
    uint32_t LookUp(const qvTPoint3d<T>& p);
    void Rehash(std::size_t points);

    // Distinct points in the order of first arrival.
    std::vector<qvTPoint3d<T>> m_points;
    // Open addressing over m_points, at most half full.
    std::vector<uint32_t> m_slots;
    std::vector<qvMeshTriangle<qvTPoint3d<T>>> m_triangles;
    // Numbers of the last triangle's corners: neighbouring facets mostly
    // share corners, found here without a look-up.
    uint32_t m_recent[3] = {kUnassignedVertexIndex, kUnassignedVertexIndex, kUnassignedVertexIndex};
};

// Appends other to mesh in one pass over both sorted vertex lists; different
// units throw 3512.
template <class T> void MergeMesh(qvContainerMesh<T>& mesh, const qvContainerMesh<T>& other);

// Exact copy: units, points, triangles.
void AssignMeshContents(const qvContainerMesh<double>& source, qvContainerMesh<double>& target);

void ConvertMeshToFloat(const qvContainerMesh<double>& source, qvContainerMesh<float>& target);

extern template MeshBuildLists<float> CreateMeshBuildLists<float>();
extern template MeshBuildLists<double> CreateMeshBuildLists<double>();
extern template class qvMeshWelder<float>;
extern template class qvMeshWelder<double>;

} // namespace cadcam
