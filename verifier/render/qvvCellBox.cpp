/*
 * Converts world boxes into half-open ranges of render blocks and combines such ranges axis by
 * axis. WorldBoxToCellBox sends both ends of each axis through WorldToBlock and clamps the results
 * to the grid.
 */
#include "verifier/render/qvvCellBox.h"

#include <algorithm>
#include <cmath>

namespace Verifier
{
namespace
{

// Cell indices beyond any grid, yet safe to add to and divide.
const double kCellIndexLimit = double(int64_t(1) << 30);

void UniteRange(int32_t& a0, int32_t& a1, int32_t b0, int32_t b1)
{
    if (a0 >= a1)
    {
        a0 = b0;
        a1 = b1;
        return;
    }
    a0 = std::min(a0, b0);
    a1 = std::max(a1, b1);
}

void IntersectRange(int32_t& a0, int32_t& a1, int32_t b0, int32_t b1)
{
    if (b0 < b1)
    {
        a0 = std::max(a0, b0);
        a1 = std::min(a1, b1);
        return;
    }
    a0 = b0;
    a1 = b1;
}

} // namespace

void CellBox::Unite(const CellBox& other)
{
    UniteRange(m_x0, m_x1, other.m_x0, other.m_x1);
    UniteRange(m_y0, m_y1, other.m_y0, other.m_y1);
    UniteRange(m_z0, m_z1, other.m_z0, other.m_z1);
}

void CellBox::Intersect(const CellBox& other)
{
    IntersectRange(m_x0, m_x1, other.m_x0, other.m_x1);
    IntersectRange(m_y0, m_y1, other.m_y0, other.m_y1);
    IntersectRange(m_z0, m_z1, other.m_z0, other.m_z1);
}

int32_t WorldToBlock(const SubVolumeAxis& axis, float v, bool towardsMinus)
{
    const float q = (v - axis.m_origin) / axis.m_cellSize;
    double cell;
    // NaN widens: as a minimum it ends up at block 0 and as a maximum at the block count, so the
    // whole axis is covered.
    if (std::isnan(q))
        cell = towardsMinus ? -kCellIndexLimit : kCellIndexLimit;
    else
        cell = std::max(-kCellIndexLimit, std::min(kCellIndexLimit, std::floor(double(q))));
    const int64_t c = static_cast<int64_t>(cell);
    const int64_t s = axis.m_blockSize;
    // Integer division truncates towards zero, so negative cells are shifted first. With block
    // size 16, cell -1 gives -16 / 16 = -1 and cell -17 gives -32 / 16 = -2.
    return static_cast<int32_t>((c < 0 ? c + 1 - s : c) / s);
}

CellBox WorldBoxToCellBox(const SubVolumeAxis& x, const SubVolumeAxis& y, const SubVolumeAxis& z,
                          float minX, float minY, float minZ, float maxX, float maxY, float maxZ)
{
    const auto range = [](const SubVolumeAxis& axis, float lo, float hi, int32_t& b0, int32_t& b1)
    {
        // A box wholly outside the grid leaves start >= end, which IsEmpty reports: a maximum in
        // block -3 gives the range [0, -2).
        b0 = std::max(0, WorldToBlock(axis, lo, true));
        b1 = static_cast<int32_t>(
            std::min<int64_t>(axis.m_blockCount, int64_t(WorldToBlock(axis, hi, false)) + 1));
    };
    CellBox box;
    range(x, minX, maxX, box.m_x0, box.m_x1);
    range(y, minY, maxY, box.m_y0, box.m_y1);
    range(z, minZ, maxZ, box.m_z0, box.m_z1);
    return box;
}

} // namespace Verifier
