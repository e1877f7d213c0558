#include "foundation/misc/qvSafeMath.h"

#include <cmath>

namespace misc
{

namespace
{
const double kPi = 3.141592653589793;
} // namespace

bool IsEqual(double a, double b)
{
    return std::fabs(a - b) <= kEqualTolerance;
}

double SafeAcos(double x)
{
    if (x > 1.0 + kSafeAcosDomainSlack || std::fabs(x - 1.0) <= kSafeAcosSnap)
        return 0.0;
    if (x < -1.0 - kSafeAcosDomainSlack || std::fabs(x + 1.0) <= kSafeAcosSnap)
        return kPi;
    // NaN falls through to acos and stays NaN.
    return std::acos(x);
}

} // namespace misc
