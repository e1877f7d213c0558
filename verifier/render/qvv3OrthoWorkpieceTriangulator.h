#pragma once

#include "verifier/render/qvvDexelCubeWalk.h"
#include "verifier/render/qvvExtFieldTriangulator.h"

namespace Verifier
{

// The triangulator of the three-view dexel block: the dexel marching-cubes
// walk into the container mesh builder (a mesh in field space) or into the
// light builder (drawable triangles, each vertex mapped by the caller's
// scale and origin before it reaches the builder, and to an STL writer when
// one is given). Side walls in the border planes of the range get value -1.
//
// Triangles are split at sharp edges only when drawing (light builder, no
// writer) with the colour-scheme set's sharp edges on: meshes and STL
// exports never depend on that display state.
class qvv3OrthoWorkpieceTriangulator : public qvvExtFieldTriangulator, public qvvDexelCubeWalk
{
public:
    qvv3OrthoWorkpieceTriangulator();
    ~qvv3OrthoWorkpieceTriangulator() override;

    const float* GetScale() const { return m_scale; }
    const float* GetOrigin() const { return m_origin; }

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

    // A workpiece without a colour-scheme set throws.
    void CheckWorkpiece(qvvExtFieldWorkpiece& workpiece) override;
    // The vertices reach the builder mapped already.
    void UseLightBuilder(qvvBinarySTLWriter* writer, const float origin[3],
                         const float scale[3]) override;
    void UseContainerBuilder() override;
    void Walk() override;

private:
    float m_scale[3];
    float m_origin[3];
    // Whether the current run splits triangles at sharp edges.
    bool m_maySplit;
};

} // namespace Verifier
