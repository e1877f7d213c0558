#pragma once

#include "foundation/geometry/qvContainerMesh.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"

#include <vector>

namespace Verifier
{

// Closes the sides of an open surface: a wall straight down (-z) from every
// boundary edge to the lowest z of the mesh; the bottom stays open. The mesh
// is changed in place, so every holder of it sees the walls.
class qvvMeshRepair
{
public:
    typedef cadcam::qvContainerMesh<float> Mesh;
    typedef misc::qvAutoPointer<Mesh> MeshPointer;
    typedef cadcam::qvTPoint3d<float> Point;
    typedef std::vector<std::vector<cadcam::qvTPoint3d<double>>> BoundaryLoops;

    qvvMeshRepair();
    ~qvvMeshRepair();
    qvvMeshRepair(const qvvMeshRepair&) = delete;
    qvvMeshRepair& operator=(const qvvMeshRepair&) = delete;

    // An empty pointer throws "Accessing QV_NULL pointer". The mesh changes
    // only when the walls are merged in, the last step.
    void CloseBorders(MeshPointer mesh);

    // The smallest z of all triangle corners; 3e38 without triangles.
    float GetDeepestZ(const MeshPointer& mesh) const;

    // Appends the triangle with its own three points and the unnormalised
    // normal (c - b) x (a - b); a triangle whose normal has a squared length
    // of at most 1e-6 is dropped.
    void AddWallTriangle(const Point& a, const Point& b, const Point& c);

    // Two wall triangles per pair of consecutive loop points, down to z,
    // merged into the mesh with the mesh's units.
    void AddSideWalls(const BoundaryLoops& loops, float z, const MeshPointer& mesh);

    // Merges `other` into `mesh`: points of equal coordinates in the two
    // sorted point lists become one. Different units throw 3512.
    void MergeMeshes(const MeshPointer& mesh, const MeshPointer& other);

private:
    misc::qvAutoPointer<Mesh::PointList> m_wallPoints;
    misc::qvAutoPointer<Mesh::TriangleList> m_wallTriangles;
};

} // namespace Verifier
