/*
 * Passes the triangles of the marching-cubes walk to a mesh builder, for drawing, for STL output
 * or as a mesh in field space. CheckWorkpiece has to run before UseLightBuilder, which reads the
 * colour schemes it stores; the choice of builder then fixes scale, origin and m_maySplit for the
 * Walk. Cube triangles are marked at the border and mapped first, face triangles are taken as they
 * come, and both end in AddTriangleChecked, which splits them or hands them to m_builder.
 */
#include "verifier/render/qvv3OrthoWorkpieceTriangulator.h"

#include "foundation/misc/qvAutoPointer.h"
#include "verifier/util/qvvBinarySTLWriter.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"

#include <algorithm>

namespace Verifier
{
namespace
{

// The value of untouched stock, given to the walls in the range's border
// planes.
constexpr float kStockValue = -1.0f;

// The comparison is exact, without a tolerance, so it suits field-space coordinates before any
// scaling has rounded them.
bool AllEqual(float a, float b, float c, float value)
{
    return a == value && b == value && c == value;
}

} // namespace

qvv3OrthoWorkpieceTriangulator::qvv3OrthoWorkpieceTriangulator()
    : m_scale{0.0f, 0.0f, 0.0f}, m_origin{0.0f, 0.0f, 0.0f}, m_maySplit(false)
{
}

qvv3OrthoWorkpieceTriangulator::~qvv3OrthoWorkpieceTriangulator() = default;

void qvv3OrthoWorkpieceTriangulator::CheckWorkpiece(qvvExtFieldWorkpiece& workpiece)
{
    // The workpiece keeps its own reference, so the raw pointer stays valid
    // for the run.
    const misc::qvAutoPointer<qvvEngineColorSchemes> schemes = workpiece.GetColorSchemes();
    if (schemes.IsNull())
        misc::ThrowNullPointerAccess();
    m_colorSchemes = schemes.GetPointer();
}

void qvv3OrthoWorkpieceTriangulator::UseLightBuilder(qvvBinarySTLWriter* writer,
                                                     const float origin[3], const float scale[3])
{
    // Scale and origin are kept here for MapToWorld, and the base class gets the identity instead.
    // Handing it the real values too would map twice: a scale of 2 would act as 4.
    std::copy(scale, scale + 3, m_scale);
    std::copy(origin, origin + 3, m_origin);
    // The vertices arrive mapped already.
    const float unitScale[3] = {1.0f, 1.0f, 1.0f};
    const float zeroOffset[3] = {0.0f, 0.0f, 0.0f};
    qvvExtFieldTriangulator::UseLightBuilder(writer, zeroOffset, unitScale);
    // Only a drawing run follows the display's sharp-edge flag.
    m_maySplit = writer == nullptr && m_colorSchemes->GetSharpEdgesVisible();
}

void qvv3OrthoWorkpieceTriangulator::UseContainerBuilder()
{
    // With unit scale and zero origin MapToWorld changes nothing, which keeps the mesh in field
    // space.
    const float unitScale[3] = {1.0f, 1.0f, 1.0f};
    std::copy(unitScale, unitScale + 3, m_scale);
    std::fill(m_origin, m_origin + 3, 0.0f);
    // Cleared explicitly, because a drawing run before this one may have left it set.
    m_maySplit = false;
    qvvExtFieldTriangulator::UseContainerBuilder();
}

void qvv3OrthoWorkpieceTriangulator::Walk()
{
    // Edge points gathered by the splits of an earlier run must not carry over into this one.
    m_edgePoints.clear();
    WalkCells(*m_workpiece, m_range[0], m_range[1], m_range[2], m_range[3]);
}

void qvv3OrthoWorkpieceTriangulator::MarkBorderTriangle(Vertex v[3]) const
{
    // The upper bound is exclusive: a range ending at 10 has its last plane at 9. A triangle with
    // x = 9, 9, 9 is marked, one with 9, 9, 8.5 keeps its values.
    const float lastX = m_range[1] - 1.0f;
    const float lastY = m_range[3] - 1.0f;
    if (AllEqual(v[0].x, v[1].x, v[2].x, 0.0f) || AllEqual(v[0].y, v[1].y, v[2].y, 0.0f) ||
        AllEqual(v[0].y, v[1].y, v[2].y, lastY) || AllEqual(v[0].x, v[1].x, v[2].x, lastX))
        for (int k = 0; k < 3; ++k)
            v[k].m_data.m_value = kStockValue;
}

void qvv3OrthoWorkpieceTriangulator::EmitCubeTriangle(Vertex vertices[3])
{
    // Midpoint vertices (-42) go on as they are: no repair here.
    MarkBorderTriangle(vertices);
    m_splitting = false;
    // Mapping has to follow the marking, which compares field-space planes: with scale 0.5 and
    // origin 100, x = 9 becomes 104.5 and would no longer match.
    for (int k = 0; k < 3; ++k)
        MapToWorld(vertices[k]);
    AddTriangleChecked(vertices[0], vertices[1], vertices[2]);
}

// Neither maps nor marks, so the vertices must arrive in the builder's coordinates.
void qvv3OrthoWorkpieceTriangulator::EmitFaceTriangle(const Vertex& a, const Vertex& b,
                                                      const Vertex& c)
{
    AddTriangleChecked(a, b, c);
}

void qvv3OrthoWorkpieceTriangulator::MapToWorld(Vertex& vertex) const
{
    vertex.x = vertex.x * m_scale[0] + m_origin[0];
    vertex.y = vertex.y * m_scale[1] + m_origin[1];
    vertex.z = vertex.z * m_scale[2] + m_origin[2];
}

void qvv3OrthoWorkpieceTriangulator::AddTriangleChecked(const Vertex& a, const Vertex& b,
                                                        const Vertex& c)
{
    // The flag comes first, so runs that may not split skip the edge test. When the split reports
    // failure, the whole triangle falls through to the builder.
    if (m_maySplit && HasSharpEdge(a, b, c))
    {
        SharpEdges::qvvVertexTriangles pieces;
        if (SplitAtSharpEdges(SharpEdges::qvvVertexTriangle(a, b, c),
                              qvvEngineDebug::GetInstance()->_3xEdgesTreshold, pieces,
                              m_edgePoints))
        {
            m_splitColor = qvvColor(1.0f, 1.0f, 0.0f);
            m_splitting = true;
            // Each piece goes through the same check and may be split again; the recursion ends
            // where no sharp edge is found or the split fails. The list is local to each level, so
            // inner calls cannot disturb this loop.
            for (const SharpEdges::qvvVertexTriangle& piece : pieces)
                AddTriangleChecked(piece.m_vertices[0], piece.m_vertices[1], piece.m_vertices[2]);
            m_splitting = false;
            return;
        }
    }
    m_builder->AddTriangle(a, b, c);
}

} // namespace Verifier
