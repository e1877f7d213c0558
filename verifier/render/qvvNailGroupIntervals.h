#pragma once

#include "verifier/workpiece/qvvNailGroupField.h"

#include <cstdint>

namespace Verifier
{

class qvvListSurface;

// The render cells' summary of one nail group, kept in the group records of
// a view's nail-group field: the free intervals hold the common-empty list
// (heights where no nail of the group has material), the second intervals
// the common-material list (heights inside every segment of every nail).
struct NailGroupIntervals
{
    // Rebuilds the record of group (gu, gv) from the nails of the surface:
    // groupSize + 1 nails per axis from gu * groupSize and gv * groupSize,
    // so that a group also covers the first row and column of the next one;
    // clipped to the grid. Heights are the surface's own.
    static void Recompute(qvvIntervalNailGroup& group, const qvvListSurface& surface, int32_t gu,
                          int32_t gv, int32_t groupSize);
};

} // namespace Verifier
