#pragma once

#include "verifier/render/qvvROAMParameters.h"

#include <cstdint>

namespace Verifier
{
namespace Roam
{

// The smallest 32k + 1 not below the count, and at least 33.
int32_t RoundToPatchSize(int32_t count);
// The exponent of 1, 2, 4 ... 2^31; -1 for any other value.
int32_t Log2OfPowerOfTwo(uint32_t value);
// Above 1 with a power-of-two cell count.
bool IsValidPatchSize(int32_t patchSize);
// At least the patch size, and a whole number of patches of cells.
bool IsValidFieldSize(int32_t squareSize, int32_t patchSize);
// Nodes of a variance tree below a node with hypotenuse A-B at the depth,
// by the tree's splitting rule (no index bound).
int32_t CountTreeNodes(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t depth,
                       int32_t varianceLevels, int32_t minimumExtent);

// The sizes that follow from the parameters, computed once per terrain.
struct qvvROAMGeometry
{
    explicit qvvROAMGeometry(const qvvROAMParameters& parameters);

    int32_t m_patchSize;        // P, 33
    int32_t m_cellsPerPatch;    // C = P - 1, 32
    int32_t m_pointsPerPatch;   // P * P, 1089
    int32_t m_log2Cells;        // L = log2 C, 5
    int32_t m_fullDepth;        // 2L, 10
    int32_t m_fullDepthPlusOne; // 2L + 1, 11
    int32_t m_lastHeapIndex;    // 2^(2L+1) - 2, 2046
    int32_t m_heapSize;         // 2^(2L+1) - 1, 2047
    int32_t m_minimumExtent;
    int32_t m_varianceDepth;  // max(0, 2L - depth reduction), 6
    int32_t m_varianceLevels; // 7
    int32_t m_varianceNodes;  // N per root, 127
    int32_t m_nailsX;
    int32_t m_nailsY;
    int32_t m_cellsX;
    int32_t m_cellsY;
    int32_t m_patchesNeededX; // ceil(cells x / C)
    int32_t m_patchesNeededY;
    int32_t m_gridWidth;  // W
    int32_t m_gridHeight; // H
    int32_t m_lastColumn; // W - 1
    int32_t m_lastRow;    // H - 1
    int32_t m_gridPoints; // W * H
    int32_t m_patchColumns;
    int32_t m_patchRows;
    int32_t m_patchCount;
};

} // namespace Roam
} // namespace Verifier
