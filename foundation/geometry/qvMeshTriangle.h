#pragma once

#include "foundation/misc/qvRangeException.h"

#include <cstdint>

namespace cadcam
{

// One triangle of a mesh: three positions in the mesh's point list and the
// triangle normal, stored by value in the triangle list.
template <class N> struct qvMeshTriangle
{
    qvMeshTriangle() : m_vertexIndex{0, 0, 0}, m_normal() {}
    qvMeshTriangle(uint32_t a, uint32_t b, uint32_t c, const N& normal)
        : m_vertexIndex{a, b, c}, m_normal(normal)
    {
    }

    // Corners above 2 throw with the maximum 2.
    uint32_t GetTriangleVertexIndex(unsigned int corner) const
    {
        return m_vertexIndex[CheckedCorner(corner)];
    }
    void SetTriangleVertexIndex(unsigned int corner, uint32_t index)
    {
        m_vertexIndex[CheckedCorner(corner)] = index;
    }

    static unsigned int CheckedCorner(unsigned int corner)
    {
        if (corner > 2)
            throw misc::qvIdxRangeException<unsigned int>(2, corner);
        return corner;
    }

    uint32_t m_vertexIndex[3];
    N m_normal;
};

} // namespace cadcam
