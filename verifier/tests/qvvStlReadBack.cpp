#include "verifier/tests/qvvStlReadBack.h"

// OpenMesh's property vectors append default points, which it leaves
// uninitialised on purpose; gcc warns of the copy once it inlines that far.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <OpenMesh/Core/IO/MeshIO.hh>
#pragma GCC diagnostic pop

#include "foundation/cadcam/qvOpenMeshTraits.h"

#include <vector>

namespace qvvtest
{

StlFacts ReadStlBack(const std::string& path)
{
    qvOpenTriMesh mesh;
    StlFacts facts;
    if (!OpenMesh::IO::read_mesh(mesh, path))
        return facts;
    facts.read = true;
    facts.faces = mesh.n_faces();
    facts.vertices = mesh.n_vertices();
    for (const auto edge : mesh.edges())
        if (mesh.is_boundary(edge))
            ++facts.boundaryEdges;
    for (const auto face : mesh.faces())
    {
        std::vector<OpenMesh::Vec3d> p;
        for (const auto v : mesh.fv_range(face))
        {
            const auto q = mesh.point(v);
            p.emplace_back(q[0], q[1], q[2]);
        }
        facts.volume += OpenMesh::dot(p[0], OpenMesh::cross(p[1], p[2])) / 6.0;
    }
    return facts;
}

} // namespace qvvtest
