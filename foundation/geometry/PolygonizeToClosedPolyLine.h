#pragma once

#include "foundation/geometry/qv2dGeometry.h"
#include "foundation/geometry/qv2dPolyLine.h"

namespace cadcam
{

// The geometry polygonized within the tolerance and closed by a copy of the
// start point when it does not already end there.
qv2dPolyLine<double> PolygonizeToClosedPolyLine(const qv2dGeometry<double>& geometry,
                                                double tolerance);

} // namespace cadcam
