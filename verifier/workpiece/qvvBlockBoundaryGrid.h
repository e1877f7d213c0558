#pragma once

#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/util/qvvColor.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvSurfaceElement.h"

#include <cstdint>
#include <vector>

namespace Verifier
{

// One nail boundary of a 3d render block in world terms.
struct qvvBlockBoundaryPoint
{
    // The element's normal in world axis order.
    float m_normalX = 0.0f;
    float m_normalY = 0.0f;
    float m_normalZ = 1.0f;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_z = 0.0f;
    qvvColor m_color;
    // Cell of the boundary along the nail axis.
    int32_t m_cellIndex = 0;
    // As stored in the nail: relative to the view's height origin.
    float m_height = 0.0f;
    int32_t m_chunkId = 0;
    // An entry (even index in its nail).
    bool m_entering = false;
};

// The boundaries of one block, one vector per nail position (i, j) of the
// block at i + j * row length. The caller sizes it and sets the row length;
// the collection writes the scaling of the view's nail axis.
struct qvvBlockBoundaryGrid
{
    std::vector<std::vector<qvvBlockBoundaryPoint>> m_nails;
    uint32_t m_rowLength = 0;
    qvVeskanVerifier::FieldCoordinateScaling m_nailScaling;
};

// Appends a point per boundary element of view `view` in the block whose
// first cells are a and b on the view's grid axes and c along its nails, d
// cells on each axis: the d + 1 nails per grid axis (clipped to the grid)
// and the elements with cell index in [c, c + d). The world scalings of x, y
// and z are the first-axis scalings of the XYZ, YZX and ZXY views, so the
// workpiece needs its three views. A grid too small for the block throws
// std::out_of_range; a workpiece without colour schemes throws "Accessing
// QV_NULL pointer" at the first point.
void CollectBlockBoundaryPoints(const qvvExtFieldWorkpiece& workpiece,
                                qvvExtFieldWorkpiece::ViewIndex view, int32_t a, int32_t b,
                                int32_t c, int32_t d, qvvBlockBoundaryGrid& grid);

// One point from its position in the view's axis order (first, second, along
// the nail), the stored height, the cell index, the element data and whether
// it is an entry; coloured by the workpiece's colour schemes.
qvvBlockBoundaryPoint MakeBlockBoundaryPoint(const qvvExtFieldWorkpiece& workpiece,
                                             qvvExtFieldWorkpiece::ViewIndex view,
                                             const float position[3], float height,
                                             int32_t cellIndex, const qvvSurfaceElementData& data,
                                             bool entering);

} // namespace Verifier
