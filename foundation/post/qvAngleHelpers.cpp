#include "foundation/post/qvAngleHelpers.h"

#include "foundation/geometry/qvGeometryTolerances.h"

#include <cmath>
#include <limits>

namespace
{

constexpr double kHalfTurn = 180.0;

} // namespace

void NormalizeAngle360(double& angle)
{
    angle = std::fmod(angle, cadcam::kFullTurnDegrees);
    if (angle < 0.0)
        angle += cadcam::kFullTurnDegrees;
}

void NormalizeAngle180(double& angle)
{
    // fmod is exact, so one step lands where stepping by whole turns would,
    // without looping over huge angles.
    angle = std::fmod(angle, cadcam::kFullTurnDegrees);
    if (angle > kHalfTurn)
        angle -= cadcam::kFullTurnDegrees;
    else if (angle <= -kHalfTurn)
        angle += cadcam::kFullTurnDegrees;
}

int AngleTurnCount(double a, double b)
{
    const double d = b - a;
    if (!(d < -kHalfTurn) && !(d > kHalfTurn))
        return 0;
    const double turns = std::trunc((std::fabs(d) - kHalfTurn) / cadcam::kFullTurnDegrees);
    // Room for the one turn added below.
    const double limit = static_cast<double>(std::numeric_limits<int>::max() - 1);
    const int count =
        turns >= limit ? std::numeric_limits<int>::max() - 1 : static_cast<int>(turns);
    return d < -kHalfTurn ? count + 1 : -(count + 1);
}

bool IsAngleInRange(double start, double end, double angle, double tolerance)
{
    if (end - start >= cadcam::kFullTurnDegrees - tolerance)
        return true;
    NormalizeAngle360(start);
    NormalizeAngle360(end);
    NormalizeAngle360(angle);
    // An ordinary range needs the first two; one across 0 has the third and
    // needs one of the others.
    const int holding = (start <= angle + tolerance ? 1 : 0) + (angle <= end + tolerance ? 1 : 0) +
                        (end <= start + tolerance ? 1 : 0);
    return holding >= 2;
}

namespace mathdef
{

double AngleDifference(double a, double b)
{
    NormalizeAngle360(a);
    NormalizeAngle360(b);
    const double lo = a < b ? a : b;
    const double hi = a < b ? b : a;
    const double direct = hi - lo;
    const double around = lo + cadcam::kFullTurnDegrees - hi;
    return direct < around ? direct : around;
}

} // namespace mathdef
