#pragma once

#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/render/qvvCellBox.h"
#include "verifier/render/qvvRenderCell.h"
#include "verifier/render/qvvSubVolumeAxis.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Verifier
{

// A 3d field cut into cubic blocks of field cells: one entry per block,
// block (x, y, z) at x + nx * (y + ny * z), the blocked form of each axis and
// the three field scalings.
template <class TScalingX, class TScalingY, class TScalingZ, class TSubVolume>
class qvvFieldSubVolumes3d
{
public:
    typedef std::vector<TSubVolume> Cells;

    qvvFieldSubVolumes3d(const TScalingX& scalingX, const TScalingY& scalingY,
                         const TScalingZ& scalingZ, int32_t blockSizeX, int32_t blockSizeY,
                         int32_t blockSizeZ)
        : m_axisX(scalingX, blockSizeX), m_axisY(scalingY, blockSizeY),
          m_axisZ(scalingZ, blockSizeZ), m_scalingX(scalingX), m_scalingY(scalingY),
          m_scalingZ(scalingZ)
    {
        m_cells.resize(Count(m_axisX) * Count(m_axisY) * Count(m_axisZ));
    }
    virtual ~qvvFieldSubVolumes3d() = default;

    qvvFieldSubVolumes3d(const qvvFieldSubVolumes3d&) = default;
    qvvFieldSubVolumes3d& operator=(const qvvFieldSubVolumes3d&) = default;

    size_t GetCellCount() const { return m_cells.size(); }
    Cells& GetCells() { return m_cells; }
    const Cells& GetCells() const { return m_cells; }

    int32_t GetCountX() const { return m_axisX.m_blockCount; }
    int32_t GetCountY() const { return m_axisY.m_blockCount; }
    int32_t GetCountZ() const { return m_axisZ.m_blockCount; }

    // Outside the grid std::out_of_range.
    TSubVolume& At(int32_t x, int32_t y, int32_t z) { return m_cells.at(Index(x, y, z)); }
    const TSubVolume& At(int32_t x, int32_t y, int32_t z) const
    {
        return m_cells.at(Index(x, y, z));
    }

    // x + nx * (y + ny * z); the cell count for a block outside the grid.
    size_t Index(int32_t x, int32_t y, int32_t z) const
    {
        if (x < 0 || y < 0 || z < 0 || x >= GetCountX() || y >= GetCountY() || z >= GetCountZ())
            return m_cells.size();
        return size_t(x) + size_t(GetCountX()) * (size_t(y) + size_t(GetCountY()) * size_t(z));
    }
    void Coordinates(size_t index, int32_t& x, int32_t& y, int32_t& z) const
    {
        const size_t nx = size_t(GetCountX());
        const size_t layer = nx * size_t(GetCountY());
        z = int32_t(index / layer);
        y = int32_t((index % layer) / nx);
        x = int32_t(index % nx);
    }

    void MarkCellChanged(int32_t x, int32_t y, int32_t z) { At(x, y, z).m_changed = 1; }

    // The cells a world box touches, clamped to the grid.
    CellBox ToCellBox(float minX, float minY, float minZ, float maxX, float maxY, float maxZ) const
    {
        return WorldBoxToCellBox(m_axisX, m_axisY, m_axisZ, minX, minY, minZ, maxX, maxY, maxZ);
    }
    // [0, nx) x [0, ny) x [0, nz).
    CellBox GetGridBox() const { return CellBox(0, GetCountX(), 0, GetCountY(), 0, GetCountZ()); }

    const SubVolumeAxis& GetAxisX() const { return m_axisX; }
    const SubVolumeAxis& GetAxisY() const { return m_axisY; }
    const SubVolumeAxis& GetAxisZ() const { return m_axisZ; }
    const TScalingX& GetScalingX() const { return m_scalingX; }
    const TScalingY& GetScalingY() const { return m_scalingY; }

private:
    static size_t Count(const SubVolumeAxis& axis)
    {
        return axis.m_blockCount > 0 ? size_t(axis.m_blockCount) : 0;
    }

    Cells m_cells;
    SubVolumeAxis m_axisX;
    SubVolumeAxis m_axisY;
    SubVolumeAxis m_axisZ;
    TScalingX m_scalingX;
    TScalingY m_scalingY;
    TScalingZ m_scalingZ;
};

// The render cells of the dexel block.
template <class TScalingX = qvVeskanVerifier::FieldCoordinateScaling,
          class TScalingY = qvVeskanVerifier::FieldCoordinateScaling,
          class TScalingZ = qvVeskanVerifier::FieldCoordinateScaling>
class qvvFieldRenderSubVolumes3d
    : public qvvFieldSubVolumes3d<TScalingX, TScalingY, TScalingZ, qvvRenderCell>
{
public:
    using qvvFieldSubVolumes3d<TScalingX, TScalingY, TScalingZ,
                               qvvRenderCell>::qvvFieldSubVolumes3d;
    ~qvvFieldRenderSubVolumes3d() override = default;
};

typedef qvvFieldRenderSubVolumes3d<> qvvRenderCellGrid;

// World box of block (x, y, z): index * block size * cell size + origin to
// the next index, on each axis with its own values.
void GetCellWorldBox(int32_t x, int32_t y, int32_t z, const SubVolumeAxis& axisX,
                     const SubVolumeAxis& axisY, const SubVolumeAxis& axisZ, float minimum[3],
                     float maximum[3]);

// The wire box of block (x, y, z).
void DrawCellBox(int32_t x, int32_t y, int32_t z, const SubVolumeAxis& axisX,
                 const SubVolumeAxis& axisY, const SubVolumeAxis& axisZ);

} // namespace Verifier
