#pragma once

#include "verifier/collision/kblRefCounted.h"
#include "verifier/collision/kblVector.h"

#include <array>
#include <cstdint>

namespace Korbel
{

// The edge number of a vertex that lies on no cube edge (inside a face or the cell).
constexpr uint16_t kNoCubeEdge = 99;

// A point where the workpiece surface crosses a cube-cell edge, with the
// surface data the renderer needs at it.
class EdgeVertex : public RefCounted
{
public:
    using Color = std::array<uint8_t, 4>;
    using Attributes = std::array<int32_t, 3>;

    EdgeVertex() noexcept = default;
    EdgeVertex(uint16_t edge, const Vector<float, 3>& position, const Vector<float, 3>& normal,
               const Color& color, int32_t attribute0, int32_t attribute1, int32_t attribute2,
               uint8_t inside) noexcept;
    EdgeVertex(const EdgeVertex&) noexcept = default;
    EdgeVertex& operator=(const EdgeVertex&) noexcept = default;
    ~EdgeVertex() override = default;

    // Lexicographic on (edge, x, y, z), exact: choices made in this order do
    // not depend on memory addresses.
    static bool Less(const EdgeVertex& a, const EdgeVertex& b) noexcept;

    // Cube edge 0..11, or kNoCubeEdge.
    uint16_t m_edge = kNoCubeEdge;
    // Which side of the crossing holds material when the edge is walked in
    // its positive direction.
    uint8_t m_inside = 0;
    Vector<float, 3> m_position;
    Vector<float, 3> m_normal;
    Color m_color = {0, 0, 0, 255};
    // Carried for the renderer, never interpreted here.
    Attributes m_attributes = {0, 0, 0};
};

} // namespace Korbel
