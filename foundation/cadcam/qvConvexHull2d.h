#pragma once

#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/geometry/qvTPoint2d.h"

#include <vector>

namespace cadcam
{

// Replaces the target's points by the closed convex hull of the points,
// counter-clockwise, its last vertex repeated at the start. Points that span
// no area (fewer than three, all on one line within epsilon, or not finite)
// leave the target without points. A negative epsilon counts as 0.
void ComputeConvexHull2d(const std::vector<qvTPoint2d<double>>& points,
                         qv2dPolyLine<double>& target, double epsilon);

} // namespace cadcam
