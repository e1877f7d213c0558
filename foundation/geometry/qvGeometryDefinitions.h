#pragma once

#include "foundation/geometry/qvTAbstractCoordSystem3d.h"
#include "foundation/geometry/qvTArcCircle.h"
#include "foundation/geometry/qvTHelix.h"

namespace geoDef
{

typedef qvTAbstractCoordSystem3d<double> qvCoordSystem3d;
typedef misc::qvAutoPointer<qvTParentLocation<qvCoordSystem3d>> qvParentLocationPointer;

// The unit part of x perpendicular to base; x itself (normalised) when it is
// already perpendicular. Parallel vectors throw "Can not build orthogonal
// vector on base".
mathdef::qvTVector3<double> BuildOrthogonalVector(const mathdef::qvTVector3<double>& base,
                                                  const mathdef::qvTVector3<double>& x);

// The arc from start to end in the plane with the given normal: a positive
// bulge turns counter-clockwise about the normal by 4 atan(bulge), a negative
// one takes the other arc of the same circle clockwise. Angles in radians.
qvTArcCircle<double, qvCoordSystem3d>
CreateArcCircleGeometry(const mathdef::qvTVector3<double>& start,
                        const mathdef::qvTVector3<double>& end,
                        const mathdef::qvTVector3<double>& normalToPlane, double bulge,
                        const qvParentLocationPointer& parent);

// The helix that starts at the arc's angle 0, turns like the arc about its
// frame's i x j and rises pitch per radian.
qvTHelix<double, qvCoordSystem3d>
CreateHelixGeometry(const qvTArcCircle<double, qvCoordSystem3d>& arc, double pitch,
                    const qvParentLocationPointer& parent);

} // namespace geoDef
