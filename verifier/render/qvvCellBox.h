#pragma once

#include "verifier/render/qvvSubVolumeAxis.h"

#include <cstdint>

namespace Verifier
{

// A half-open range of render cells on each axis, [m_x0, m_x1) and so on.
// The all-zero box means no pending change.
struct CellBox
{
    int32_t m_x0 = 0;
    int32_t m_x1 = 0;
    int32_t m_y0 = 0;
    int32_t m_y1 = 0;
    int32_t m_z0 = 0;
    int32_t m_z1 = 0;

    CellBox() = default;
    CellBox(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t z0, int32_t z1)
        : m_x0(x0), m_x1(x1), m_y0(y0), m_y1(y1), m_z0(z0), m_z1(z1)
    {
    }

    // Per axis: an empty range of this box takes the other's range, else the
    // smaller start and the larger end.
    void Unite(const CellBox& other);
    // Per axis: a non-empty range of the other box narrows this one (larger
    // start, smaller end); an empty one replaces it.
    void Intersect(const CellBox& other);

    // Some axis has no cell.
    bool IsEmpty() const { return m_x0 >= m_x1 || m_y0 >= m_y1 || m_z0 >= m_z1; }
    // All six words zero.
    bool IsZero() const
    {
        return m_x0 == 0 && m_x1 == 0 && m_y0 == 0 && m_y1 == 0 && m_z0 == 0 && m_z1 == 0;
    }
    bool operator==(const CellBox& o) const
    {
        return m_x0 == o.m_x0 && m_x1 == o.m_x1 && m_y0 == o.m_y0 && m_y1 == o.m_y1 &&
               m_z0 == o.m_z0 && m_z1 == o.m_z1;
    }
    bool operator!=(const CellBox& o) const { return !(*this == o); }
};

// Render block of a world coordinate along one axis: the cell floor((v -
// origin) / cell size), then that cell divided by the block size rounded
// towards minus infinity. Coordinates far outside any grid saturate, and NaN
// gives lowest (towards minus infinity) or highest (towards plus).
int32_t WorldToBlock(const SubVolumeAxis& axis, float v, bool towardsMinus);

// The blocks a world box touches, clamped to the grid: [max(0, block of the
// minimum), min(block count, block of the maximum + 1)) on each axis.
CellBox WorldBoxToCellBox(const SubVolumeAxis& x, const SubVolumeAxis& y, const SubVolumeAxis& z,
                          float minX, float minY, float minZ, float maxX, float maxY, float maxZ);

// Calls (object.*member)(x, y, z) for every cell of the box, x outermost.
template <class TObject, class TMember>
void ForEachCellInBox(const CellBox& box, TObject& object, TMember member)
{
    for (int32_t x = box.m_x0; x < box.m_x1; ++x)
        for (int32_t y = box.m_y0; y < box.m_y1; ++y)
            for (int32_t z = box.m_z0; z < box.m_z1; ++z)
                (object.*member)(x, y, z);
}

} // namespace Verifier
