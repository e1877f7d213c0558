/*
 * Turns block indices of a 3d block grid into world-space boxes, one axis at a time, and draws
 * such a box as a wire outline.
 */
#include "verifier/render/qvvFieldSubVolumes3d.h"

#include "verifier/util/qvvDebugDisplayHelpers.h"

namespace Verifier
{
namespace
{

// With 8 cells per block, cell size 0.5 and origin 1, index 2 spans 9 to 13. The range is not cut
// to the field, so a partly filled last block still gets its full size.
void BlockRange(int32_t index, const SubVolumeAxis& axis, float& lo, float& hi)
{
    const float size = static_cast<float>(axis.m_blockSize);
    lo = static_cast<float>(index) * size * axis.m_cellSize + axis.m_origin;
    hi = static_cast<float>(index + 1) * size * axis.m_cellSize + axis.m_origin;
}

} // namespace

void GetCellWorldBox(int32_t x, int32_t y, int32_t z, const SubVolumeAxis& axisX,
                     const SubVolumeAxis& axisY, const SubVolumeAxis& axisZ, float minimum[3],
                     float maximum[3])
{
    BlockRange(x, axisX, minimum[0], maximum[0]);
    BlockRange(y, axisY, minimum[1], maximum[1]);
    BlockRange(z, axisZ, minimum[2], maximum[2]);
}

void DrawCellBox(int32_t x, int32_t y, int32_t z, const SubVolumeAxis& axisX,
                 const SubVolumeAxis& axisY, const SubVolumeAxis& axisZ)
{
    float a[3];
    float b[3];
    GetCellWorldBox(x, y, z, axisX, axisY, axisZ, a, b);
    DrawWireBox(a, b);
}

} // namespace Verifier
