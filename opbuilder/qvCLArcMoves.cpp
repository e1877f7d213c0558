#include "opbuilder/qvCLArcMoves.h"

#include "foundation/geometry/qvGeometryDefinitions.h"
#include "foundation/geometry/qvLineCircleHelpers.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCimCLParserException.h"

#include <cmath>

namespace
{

mathdef::qvTVector3<double> ToVector(const cadcam::qvTPoint3d<double>& p)
{
    return mathdef::qvTVector3<double>(p.x, p.y, p.z);
}

} // namespace

double ArcBulgeFromRadius(const cadcam::qvTPoint3d<double>& start,
                          const cadcam::qvTPoint3d<double>& end, double radius)
{
    const double chord = (end - start).Length();
    // No chord, no direction to turn: a plunge is not an arc.
    if (!(chord > kArcZeroChord) || !std::isfinite(radius))
        throw qvCimCLParserException(qvCimCLParserException::INVALID_ARC_RADIUS);
    const double q = 16.0 * radius * radius - 4.0 * chord * chord;
    if (!(q >= -kArcRadiusTolerance))
        throw qvCimCLParserException(qvCimCLParserException::INVALID_ARC_RADIUS);
    double bulge = 1.0;
    // (4|R| - sqrt(q)) / 2c written without the cancellation of a large radius.
    if (q > 0.0)
        bulge = 2.0 * chord / (4.0 * std::fabs(radius) + std::sqrt(q));
    if (radius < -kArcNegativeRadius)
        bulge = 1.0 / bulge;
    return bulge;
}

cadcam::qvTPHelixFit MakeArcMoveHelixFit(const misc::qvAutoPointer<cadcam::qvCNCMove>& previousMove,
                                         const misc::qvAutoPointer<qvCLFile>& file,
                                         const cadcam::qvTPoint3d<double>& endPosition,
                                         const cadcam::qvTPoint3d<double>& endOrientation,
                                         double feed, int32_t rapid,
                                         const cadcam::qvTPoint3d<double>& normal, double radius)
{
    if (previousMove.IsNull() || file.IsNull())
        misc::ThrowNullPointerAccess();
    const cadcam::qvTPoint3d<double> start = previousMove->GetPosition();
    const cadcam::qvTPoint3d<double> none(0.0, 0.0, 0.0);
    misc::qvAutoPointer<cadcam::qvCNCMove> endMove(new cadcam::qv5axMove(
        endPosition, endOrientation, none, none, 0, false, feed, rapid != 0, 0, 0.0));
    endMove->SetMoveType(1);

    // The arc lies in the previous move's plane; the height is the helix's.
    const cadcam::qvTPoint3d<double> end =
        cadcam::ProjectPointOnPlane(endMove->GetPosition(), normal, normal.Dot(start));
    const double bulge = ArcBulgeFromRadius(start, end, radius);
    const geoDef::qvParentLocationPointer noParent;
    const cadcam::qvTPHelixFit::Arc arc = geoDef::CreateArcCircleGeometry(
        ToVector(start), ToVector(end), ToVector(normal), bulge, noParent);
    cadcam::qvTPHelixFit fit(previousMove, endMove, arc, file->GetTolerance(),
                             kArcMaxOrientationStepDegrees);
    // The arc runs at its own feed from its start: the steps would blend it
    // from the start move's, which is the feed of the move before.
    for (auto step = fit.begin(); step != fit.end(); ++step)
        if (step != fit.begin())
        {
            (*step)->SetValue2(feed);
            (*step)->SetFlag(rapid != 0);
        }
    return fit;
}
