#pragma once

namespace Verifier
{

// The per-vertex record of the workpiece meshes; the verifier's colouring and
// selection give the fields their meaning.
struct qvvVertexData
{
    float m_normalX = 0.0f;
    float m_normalY = 0.0f;
    float m_normalZ = 1.0f;
    float m_value = -1.0f;
    float m_marker = -2147483648.0f;
    bool m_flag = false;
};

} // namespace Verifier
