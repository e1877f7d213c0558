#pragma once

#include "foundation/geometry/qv3dPoint.h"
#include "foundation/geometry/qvTPoint3d.h"

namespace cadcam
{

// The coordinates of a point element as a plain point.
qvTPoint3d<double> ToPlainPoint(const qv3dPoint<double>& point);

} // namespace cadcam
