#pragma once

#include "foundation/geometry/qvGeometryDefinitions.h"
#include "foundation/geometry/qvTPoint3d.h"

namespace geoDef
{

// The centre of the circle through the three points; collinear or
// coincident points throw "Passed points does not define an circle.".
cadcam::qvTPoint3d<double> CircleCenterThroughPoints(const cadcam::qvTPoint3d<double>& p1,
                                                     const cadcam::qvTPoint3d<double>& p2,
                                                     const cadcam::qvTPoint3d<double>& p3);

// The angle between two directions, 0 to pi.
double AngleBetween3d(const cadcam::qvTPoint3d<double>& a, const cadcam::qvTPoint3d<double>& b);

// The sweep, 0 to 2 pi, that runs from a through m to b; all three are taken
// from the centre. Equal a and b are the full circle.
double InnerSweepAngle3d(const cadcam::qvTPoint3d<double>& a, const cadcam::qvTPoint3d<double>& m,
                         const cadcam::qvTPoint3d<double>& b);

// The arc from start through inner to end, in a frame centred on the circle
// whose first axis points at the start; the arc starts at angle 0.
qvTArcCircle<double> ArcThroughThreePoints(const cadcam::qvTPoint3d<double>& start,
                                           const cadcam::qvTPoint3d<double>& inner,
                                           const cadcam::qvTPoint3d<double>& end,
                                           const qvParentLocationPointer& parent);

} // namespace geoDef
