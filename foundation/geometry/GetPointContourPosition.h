#pragma once

#include "foundation/geometry/qv2dPoint.h"
#include "foundation/geometry/qv2dPolyLine.h"

namespace cadcam
{

// Where the point lies against the region of the polyline: 0 outside, 1 inside,
// 2 on the polyline within the tolerance. An open polyline is closed by a
// segment from its last point back to its first.
int GetPointContourPosition(const qv2dPolyLine<double>& polyline, const qv2dPoint<double>& point,
                            double tolerance);

} // namespace cadcam
