/*
 * Stateless helpers that fold, blend and convert angles, mostly in degrees, with care for the
 * values where rounding or a change of sign would upset the result.
 */
#include "post/library/qvPostAngles.h"
#include "post/library/qvPostConstants.h"

#include <cmath>

namespace post
{

namespace
{
constexpr double kHalfPi = 1.5707963267948966;
} // namespace

double FitAngleToLimits(double angle, double lo, double hi)
{
    double r = angle;
    if (r != 0.0)
        r -= 360.0 * std::trunc(r / 360.0);
    // With limits 0 and 360, -60 becomes 300. With limits 10 and 20, no single turn helps 50, and
    // it stays 50.
    if (r < lo && r + 360.0 <= hi)
        return r + 360.0;
    if (r > hi && r - 360.0 >= lo)
        return r - 360.0;
    return r;
}

double BlendAngles(double a, double b, double wb, double wa)
{
    const bool opposite = (a < 0.0 && b > 0.0) || (a > 0.0 && b < 0.0);
    const double throughZero = std::fabs(a) + std::fabs(b);
    const double throughHalfTurn = (180.0 - std::fabs(a)) + (180.0 - std::fabs(b));
    // For 170 and -170 the way through zero is 340 and through the half turn 20, so -170 is raised
    // to 190 and equal weights of 0.5 give 180, not 0.
    if (opposite && throughZero >= throughHalfTurn)
    {
        const double raisedA = a < 0.0 ? a + 360.0 : a;
        const double raisedB = b < 0.0 ? b + 360.0 : b;
        const double blend = wb * raisedB + wa * raisedA;
        return blend > 180.0 ? blend - 360.0 : blend;
    }
    return wb * b + wa * a;
}

double ClampedAcos(double x)
{
    if (x > 1.0)
        return 0.0;
    if (x < -0.9999999999999999)
        return kPi;
    return std::acos(x);
}

void WrapAngle360(double& angle)
{
    angle -= std::trunc(angle / 360.0) * 360.0;
    if (angle < 0.0)
        angle += 360.0;
    // A tiny negative angle plus 360 can round to exactly 360, which must become 0.
    if (angle >= 360.0)
        angle -= 360.0;
}

double AngleFromSineSquared(double x)
{
    // x acts as a squared sine: 0.25 gives 30 degrees.
    if (x > 0.0 && x < 1.0)
        return std::acos(std::sqrt(1.0 - x)) * kRadToDeg;
    return 0.0;
}

// theta must lie strictly between 0 and pi, because sin(theta) is a divisor. At t = 0.5 the
// fraction is 0.5 for any such theta.
double ChordFraction(double t, double theta)
{
    return std::sin(t * theta) * std::sin(kHalfPi - theta / 2.0) /
           (std::sin(theta) * std::sin(kHalfPi - t * theta + theta / 2.0));
}

} // namespace post
