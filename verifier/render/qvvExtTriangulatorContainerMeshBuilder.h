#pragma once

#include "verifier/render/qvvExtTriangulatorMeshBuilder.h"

#include <vector>

namespace Verifier
{

// Collects a triangulation into an indexed vertex-data mesh. Triangle
// normals are the raw cross products. The finished mesh shares its lists
// with the builder until the next Begin replaces them, so earlier meshes
// stay as they were.
class qvvExtTriangulatorContainerMeshBuilder : public qvvExtTriangulatorMeshBuilder
{
public:
    typedef qvvVertexDataMesh::PointList VertexList;
    typedef qvvVertexDataMesh::TriangleList TriangleList;

    // Below this squared cross-product length a triangle is dropped.
    static constexpr float kDegenerateNormal2 = 1e-6f;

    qvvExtTriangulatorContainerMeshBuilder() = default;

    // New empty lists, then a new strip.
    void Begin() override;
    // A new mesh of the lists in these units.
    void Finish(Units units) override;
    void AddTriangle(const Vertex& a, const Vertex& b, const Vertex& c) override;
    // A flat quad continuing a flat quad at the same z stretches the
    // previous one instead of adding vertices.
    void AddQuad(const Vertex& p0, const Vertex& p1, const Vertex& p2, const Vertex& p3,
                 bool split13) override;
    void MergeLastQuads() override {}

    // The mesh of the last Finish; empty before.
    misc::qvAutoPointer<qvvVertexDataMesh> GetMesh() const { return m_resultMesh; }

    // The lists under construction (empty before the first Begin).
    const misc::qvAutoPointer<VertexList>& GetVertices() const { return m_vertices; }
    const misc::qvAutoPointer<TriangleList>& GetTriangles() const { return m_triangles; }

private:
    misc::qvAutoPointer<qvvVertexDataMesh> m_resultMesh;
    misc::qvAutoPointer<VertexList> m_vertices;
    misc::qvAutoPointer<TriangleList> m_triangles;
};

} // namespace Verifier
