#pragma once

#include "foundation/geometry/qv2dPolyLine.h"

namespace cadcam
{

// A new polyline of copies of the points, without those closer than the
// distance to the point kept before them. The first and the last point stay.
qv2dPolyLine<double> RemoveClosePoints(const qv2dPolyLine<double>& polyline, double distance);

} // namespace cadcam
