#pragma once

#include <cstdint>

namespace Verifier
{
namespace Roam
{

// The settings of one terrain; the terrain fills them when it is built.
struct qvvROAMParameters
{
    // Bytes per arena of a node pool and the most nodes of one pool.
    int32_t m_arenaSize = 0;
    int32_t m_nodeLimit = 0;
    // Grid points along a patch side.
    int32_t m_patchSize = 0;
    // The larger rounded size, which the landscapes validate.
    int32_t m_squareSize = 0;
    // Grid points covered by patches.
    int32_t m_gridWidth = 0;
    int32_t m_gridHeight = 0;
    // Grid points of the field.
    int32_t m_nailsX = 0;
    int32_t m_nailsY = 0;
    // Smallest hypotenuse extent (cells) of a node of the variance tree.
    int32_t m_minimumExtent = 0;
    // Levels of the full tree depth that the variance tree leaves out.
    int32_t m_depthReduction = 0;
    // A node below the threshold merges the diamonds below it.
    uint8_t m_mergeSwitch = 0;
    // The top landscape renews the terrain's colour-scheme reference at each
    // update.
    uint8_t m_refreshColorCache = 0;
    // The finest cells may take the diagonal with the smaller height
    // difference.
    uint8_t m_diagonalChoice = 0;
    uint8_t m_walls = 0;
    uint8_t m_bottomFans = 0;
    // The top landscape's error includes the nails' markers.
    uint8_t m_markersInError = 0;
    // Grid-to-world scale and the world origin of grid point (0, 0).
    float m_cellSize[3] = {0.0f, 0.0f, 0.0f};
    float m_cellSizeCopy[3] = {0.0f, 0.0f, 0.0f};
    float m_origin[3] = {0.0f, 0.0f, 0.0f};
    float m_originCopy[3] = {0.0f, 0.0f, 0.0f};

    void Clear() { *this = qvvROAMParameters(); }
    const float* GetCellSize() const { return m_cellSize; }
    const float* GetOrigin() const { return m_origin; }
};

} // namespace Roam
} // namespace Verifier
