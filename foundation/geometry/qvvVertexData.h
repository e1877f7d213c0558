#pragma once

#include <cstdint>

namespace Verifier
{

// The per-vertex record of the workpiece meshes and the attribute block of a
// nail boundary; the verifier's colouring, selection and merging give the
// fields their meaning.
struct qvvVertexData
{
    float m_normalX = 0.0f;
    float m_normalY = 0.0f;
    float m_normalZ = 1.0f;
    // Position in the move list of the move that made the surface; -1 none.
    float m_value = -1.0f;
    // Chunk label or deviation; -2147483648 none.
    float m_marker = -2147483648.0f;
    uint8_t m_flag = 0;
    // 1 on a boundary appended by a rasterisation and not yet merged.
    uint8_t m_pending = 0;
};

static_assert(sizeof(qvvVertexData) == 24, "the vertex record is five floats and two bytes");

} // namespace Verifier
