#include "verifier/workpiece/qvvTriangulationResult.h"

#include <cmath>

namespace Verifier
{
namespace
{

void TransformVertex(qvvTriangulationVertex& vertex, const float scale[3], const float offset[3])
{
    float normal[3];
    float length2 = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        vertex.m_position[i] = vertex.m_position[i] * scale[i] + offset[i];
        normal[i] = vertex.m_normal[i] / scale[i];
        length2 += normal[i] * normal[i];
    }
    const float length = std::sqrt(length2);
    // A zero scale component flattens the mesh and gives no direction: the
    // old normal is kept rather than handing NaN or infinity to the lights.
    if (!std::isfinite(length))
        return;
    if (length > 0.0f)
        for (int i = 0; i < 3; ++i)
            vertex.m_normal[i] = normal[i] / length;
}

} // namespace

void ClearTriangulationResult(qvvTriangulationResult& result)
{
    result.m_sharedVertices.clear();
    result.m_flatVertices.clear();
    result.m_indices.clear();
}

void TransformTriangulationResult(qvvTriangulationResult& result, const float scale[3],
                                  const float offset[3])
{
    for (qvvTriangulationVertex& vertex : result.m_sharedVertices)
        TransformVertex(vertex, scale, offset);
    for (qvvTriangulationVertex& vertex : result.m_flatVertices)
        TransformVertex(vertex, scale, offset);
}

} // namespace Verifier
