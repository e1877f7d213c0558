/*
 * Makes a full circle through three points by building the arc through them and keeping only its
 * radius and coordinate system.
 */
#include "foundation/post/qvTCircle.h"

#include "foundation/post/qvArcThroughPoints.h"

namespace geoDef
{

qvTCircle<double> CreateCircleThroughPoints(const cadcam::qvTPoint3d<double>& p1,
                                            const cadcam::qvTPoint3d<double>& p2,
                                            const cadcam::qvTPoint3d<double>& p3,
                                            const qvParentLocationPointer& parent)
{
    const qvTArcCircle<double> arc = ArcThroughThreePoints(p1, p2, p3, parent);
    const qvTCircleBase<double> base(arc.GetBaseGeometry2d().GetRadius());
    // The arc holds its system by pointer and the circle takes a reference, so a null one must
    // throw before it is dereferenced.
    const misc::qvAutoPointer<qvCoordSystem3d>& system = arc.GetCoordSystem();
    if (system.IsNull())
        misc::ThrowNullPointerAccess();
    return qvTCircle<double>(base, *system, parent);
}

} // namespace geoDef
