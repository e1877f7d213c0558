#pragma once

#include "verifier/render/qvvExtTriangulatorMeshBuilder.h"
#include "verifier/workpiece/qvvTriangulationResult.h"

namespace Verifier
{

class qvvBinarySTLWriter;

// Collects a triangulation as flat coloured vertices, three to a triangle,
// ready for vertex arrays; with a writer set, Finish also streams every
// triangle to it. Fills only the flat vertices of its result.
class qvvExtTriangulatorLightMeshBuilder : public qvvExtTriangulatorMeshBuilder
{
public:
    qvvExtTriangulatorLightMeshBuilder();

    // Empties the result, then a new strip.
    void Begin() override;
    // Hands the triangles to the writer (with the builder's scale and
    // offset), then maps the result by scale and offset.
    void Finish(Units units) override;
    // Exchanges vertex data by the vertices' tool numbers so that a triangle
    // between two tools takes the colour of the later tool.
    void AddTriangle(const Vertex& a, const Vertex& b, const Vertex& c) override;
    // A flat quad continuing a flat quad at the same z stretches the
    // previous one in y.
    void AddQuad(const Vertex& p0, const Vertex& p1, const Vertex& p2, const Vertex& p3,
                 bool split13) override;
    // Joins the last two quads when the second continues the first along x.
    void MergeLastQuads() override;

    void SetScale(const float scale[3]);
    void SetOffset(const float offset[3]);
    const float* GetScale() const { return m_scale; }
    const float* GetOffset() const { return m_offset; }
    // Not owned; null for drawing runs.
    void SetWriter(qvvBinarySTLWriter* writer) { m_writer = writer; }
    qvvBinarySTLWriter* GetWriter() const { return m_writer; }

    const qvvTriangulationResult& GetResult() const { return m_result; }
    qvvTriangulationResult& GetResult() { return m_result; }

    // Position, colour of the set's colouring and unit normal of a vertex.
    // A zero normal gives (0, 0, 1); the callers that can, replace it by the
    // face normal. Without a colour-scheme set it throws "Accessing QV_NULL
    // pointer".
    qvvTriangulationVertex MakeResultVertex(const Vertex& vertex) const;
    // The unit normal (b - a) x (c - a) on all three; (0, 0, 0) when the
    // triangle has no area.
    static void SetFaceNormal(qvvTriangulationVertex& a, qvvTriangulationVertex& b,
                              qvvTriangulationVertex& c);

private:
    float m_scale[3];
    float m_offset[3];
    qvvTriangulationResult m_result;
    qvvBinarySTLWriter* m_writer;
};

} // namespace Verifier
