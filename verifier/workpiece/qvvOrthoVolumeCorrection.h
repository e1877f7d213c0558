#pragma once

#include "verifier/workpiece/qvvWorkpieceHelpers.h"

#include <cstdint>
#include <vector>

namespace Verifier
{

class qvvListSurface;

// What the side views of a three-view stock add to its XYZ view's volume.
//
// The XYZ view's sum gives each nail the cell around it, so a wall along its
// nails lands halfway between the last nail in the material and the first
// out of it: a slot whose walls lie on rows of nails comes out half a cell
// short (or long) along both walls. The three views' nails run along the
// edges of one lattice, and the view whose nails cross a wall measures it
// exactly. So in each lattice cube where the XYZ view's four nails disagree,
// the cube's share is taken from the view whose four parallel nails agree
// best (they all cross the same face there); where a floor or a top meets a
// wall, from both faces' exact crossings. The difference to the XYZ view's
// share is kept per group of cells, so that after a cut only the groups
// under the changed region are summed again. It stays an estimate: its
// error falls with the cell size (faster than a single view's), it is not
// zero.
class qvvOrthoVolumeCorrection
{
public:
    qvvOrthoVolumeCorrection();

    // The views in the order XYZ, YZX, ZXY; `material` bounds the material
    // across the XYZ view's nails (x and y): the cells beyond the first and
    // the last node inside it are left to the XYZ view's own sum, which
    // reaches to the bounds. Null: every cell of the grid.
    void Initialize(const qvvListSurface& xyz, const qvvListSurface& yzx, const qvvListSurface& zxy,
                    const qvvFloatBox* material, int32_t groupSize);
    // Recomputes the groups under the changed region and empties it; throws
    // qvvVolumeComputation::InitializationException for views whose grid is
    // no longer the one it was initialised on.
    void Update(const qvvListSurface& xyz, const qvvListSurface& yzx, const qvvListSurface& zxy);
    // Widens the changed region by a box in world x and y.
    void ExtendChangedRegion(const qvvFloatBox& box);
    void Reset();

    bool IsInitialized() const { return m_initialized; }
    // The volume to add to the XYZ view's.
    double GetCorrection() const;

private:
    void ComputeGroups(const qvvListSurface& xyz, const qvvListSurface& yzx,
                       const qvvListSurface& zxy, int32_t gx0, int32_t gx1, int32_t gy0,
                       int32_t gy1);
    bool SameLattice(const qvvListSurface& xyz, const qvvListSurface& yzx,
                     const qvvListSurface& zxy) const;
    double CellCorrection(const qvvListSurface& xyz, const qvvListSurface& yzx,
                          const qvvListSurface& zxy, int32_t i, int32_t j) const;

    bool m_initialized = false;
    int32_t m_groupSize = 1;
    int32_t m_groupsX = 0;
    int32_t m_groupsY = 0;
    // Node counts along x, y and z at initialisation.
    int32_t m_counts[3] = {0, 0, 0};
    // The cells corrected: first and end (exclusive) along x and y.
    int32_t m_cells[4] = {0, 0, 0, 0};
    std::vector<double> m_groups;
    float m_changedMin[2];
    float m_changedMax[2];
};

} // namespace Verifier
