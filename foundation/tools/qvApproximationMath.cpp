/*
 * Supplies guarded maths and small factories for tool profiles. The root and the arcsine forgive
 * arguments that leave their domain by rounding and throw the caller's text beyond that; the arc
 * factory takes its centre from the point factory.
 */
#include "foundation/tools/qvApproximationMath.h"

#include "foundation/misc/qvException.h"
#include "foundation/tools/qvToolTolerances.h"

#include <cmath>

namespace cadcam
{

double ApproximationSqrt(double value, const std::string& failureText)
{
    // Written as a negated comparison so that NaN, which fails every comparison, throws as well.
    if (!(value >= -kApproximationRoundingTolerance))
        throw misc::qvException(0, failureText, nullptr);
    return value > 0.0 ? std::sqrt(value) : 0.0;
}

double ApproximationAsin(double value, const std::string& failureText)
{
    // NaN throws here too, and a slight overshoot is clamped below.
    if (!(std::fabs(value) <= 1.0 + kApproximationRoundingTolerance))
        throw misc::qvException(0, failureText, nullptr);
    if (value > 1.0)
        value = 1.0;
    else if (value < -1.0)
        value = -1.0;
    return std::asin(value);
}

double ApproximationPolarAngle(double dx, double dy)
{
    // dx is tested first, so (0,0) gives 270.
    if (std::fabs(dx) <= kApproximationTolerance)
        return dy > 0.0 ? 90.0 : 270.0;
    if (std::fabs(dy) <= kApproximationTolerance)
        return dx > 0.0 ? 0.0 : 180.0;
    return std::atan2(dy, dx) * kApproximationDegreesPerRadian;
}

misc::qvAutoPointer<qv2dPoint<double>> MakeApproximationPoint(double x, double y)
{
    return misc::qvAutoPointer<qv2dPoint<double>>(new qv2dPoint<double>(x, y));
}

misc::qvAutoPointer<qv2dGeometry<double>> MakeApproximationArc(double cx, double cy, double radius,
                                                               double start, double sweep)
{
    return misc::qvAutoPointer<qv2dGeometry<double>>(
        new qv2dArc<double>(MakeApproximationPoint(cx, cy), radius, start, sweep));
}

} // namespace cadcam
