/*
 * Fills the vertex from the caller's values and orders vertices by cube edge first, then by
 * position.
 */
#include "verifier/collision/kblEdgeVertex.h"

namespace Korbel
{

EdgeVertex::EdgeVertex(uint16_t edge, const Vector<float, 3>& position,
                       const Vector<float, 3>& normal, const Color& color, int32_t attribute0,
                       int32_t attribute1, int32_t attribute2, uint8_t inside) noexcept
    : m_edge(edge), m_inside(inside), m_position(position), m_normal(normal),
      m_color(color), m_attributes{attribute0, attribute1, attribute2}
{
}

bool EdgeVertex::Less(const EdgeVertex& a, const EdgeVertex& b) noexcept
{
    if (a.m_edge != b.m_edge)
    {
        return a.m_edge < b.m_edge;
    }
    // The first differing coordinate decides: (1, 5, 0) sorts before (2, 0, 0). Equal positions
    // give false both ways, so vertices that differ only in normal or colour count as equivalent.
    for (int i = 0; i < 3; ++i)
    {
        if (a.m_position[i] < b.m_position[i])
        {
            return true;
        }
        if (b.m_position[i] < a.m_position[i])
        {
            return false;
        }
    }
    return false;
}

} // namespace Korbel
