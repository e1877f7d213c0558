#include "post/library/qvPostAngles.h"

#include <cmath>

namespace post
{

double FitAngleToLimits(double angle, double lo, double hi)
{
    double r = angle;
    if (r != 0.0)
        r -= 360.0 * std::trunc(r / 360.0);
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
    if (opposite && throughZero >= throughHalfTurn)
    {
        const double raisedA = a < 0.0 ? a + 360.0 : a;
        const double raisedB = b < 0.0 ? b + 360.0 : b;
        const double blend = wb * raisedB + wa * raisedA;
        return blend > 180.0 ? blend - 360.0 : blend;
    }
    return wb * b + wa * a;
}

} // namespace post
