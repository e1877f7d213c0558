#pragma once

#include "verifier/render/qvvDexelCubeWalk.h"
#include "verifier/render/qvvExtTriangulatorContainerMeshBuilder.h"
#include "verifier/render/qvvExtTriangulatorLightMeshBuilder.h"
#include "verifier/render/qvvTriangulator.h"

#include <cstdint>

namespace Verifier
{

class qvvExtFieldWorkpiece;

// The triangulator of the three-view dexel block: the dexel marching-cubes
// walk into the container mesh builder (a mesh in field space) or into the
// light builder (drawable triangles, each vertex mapped by the caller's
// scale and origin before it reaches the builder, and to an STL writer when
// one is given). Side walls in the border planes of the range get value -1.
//
// Triangles are split at sharp edges only when drawing (light builder, no
// writer) with the colour-scheme set's sharp edges on: meshes and STL
// exports never depend on that display state.
class qvv3OrthoWorkpieceTriangulator : public qvvTriangulator, public qvvDexelCubeWalk
{
public:
    qvv3OrthoWorkpieceTriangulator();
    ~qvv3OrthoWorkpieceTriangulator() override;

    misc::qvAutoPointer<qvvVertexDataMesh>& BuildMesh(misc::qvAutoPointer<qvvVertexDataMesh>& mesh,
                                                      qvvWorkpiece& workpiece) override;
    misc::qvAutoPointer<qvvVertexDataMesh>&
    BuildMeshOfPatch(misc::qvAutoPointer<qvvVertexDataMesh>& mesh, qvvWorkpiece& workpiece,
                     int32_t x0, int32_t x1, int32_t y0, int32_t y1) override;
    const qvvTriangulationResult* WriteSurface(qvvBinarySTLWriter* writer, qvvWorkpiece& workpiece,
                                               const float origin[3],
                                               const float scale[3]) override;
    const qvvTriangulationResult* TriangulatePatch(qvvBinarySTLWriter* writer,
                                                   qvvWorkpiece& workpiece, const float origin[3],
                                                   const float scale[3], int32_t x0, int32_t x1,
                                                   int32_t y0, int32_t y1) override;

    const qvvExtTriangulatorLightMeshBuilder& GetLightBuilder() const { return m_lightBuilder; }
    const qvvExtTriangulatorContainerMeshBuilder& GetContainerBuilder() const
    {
        return m_containerBuilder;
    }
    const float* GetScale() const { return m_scale; }
    const float* GetOrigin() const { return m_origin; }
    // x0, x1, y0, y1 of the last run.
    const float* GetRange() const { return m_range; }

protected:
    // All three vertices in the plane x = 0, y = 0, y = y1 - 1 or
    // x = x1 - 1 of the range (field space, exact): they take value -1.
    void MarkBorderTriangle(Vertex vertices[3]) const;
    // Split at sharp edges when the run may split, the pieces added in turn;
    // else the triangle goes to the current builder.
    void AddTriangleChecked(const Vertex& a, const Vertex& b, const Vertex& c);

    void EmitCubeTriangle(Vertex vertices[3]) override;
    void EmitFaceTriangle(const Vertex& a, const Vertex& b, const Vertex& c) override;
    void MapToWorld(Vertex& vertex) const override;

private:
    // Set-up step 1: the workpiece and its colour-scheme set.
    void UseWorkpiece(qvvWorkpiece& workpiece);
    void SetWholeRange();
    void SetClampedRange(int32_t x0, int32_t x1, int32_t y0, int32_t y1);
    void UseLightBuilder(qvvBinarySTLWriter* writer, const float origin[3], const float scale[3]);
    void UseContainerBuilder();
    // Colour schemes, Begin, the walk, Finish.
    void Run();

    float m_scale[3];
    float m_origin[3];
    qvvExtFieldWorkpiece* m_workpiece;
    qvvExtTriangulatorMeshBuilder* m_builder;
    qvvExtTriangulatorLightMeshBuilder m_lightBuilder;
    qvvExtTriangulatorContainerMeshBuilder m_containerBuilder;
    float m_range[4];
    // Whether the current run splits triangles at sharp edges.
    bool m_maySplit;
};

} // namespace Verifier
