#pragma once

#include "foundation/cadcam/qvOctreeNode.h"

#include <ostream>

// Readable cells in failure messages.
inline void PrintTo(const qvOctreeCellIndex& cell, std::ostream* out)
{
    *out << "(" << cell.i << ", " << cell.j << ", " << cell.k << ")";
}
