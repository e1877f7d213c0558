#pragma once

#include "foundation/geometry/qv3dPoint.h"

namespace cadcam
{

// A point and a unit direction, as filled by SetPointAndUnitDirection.
struct qv3dPointAndDirection
{
    double m_pointX = 0.0;
    double m_pointY = 0.0;
    double m_pointZ = 0.0;
    double m_directionX = 0.0;
    double m_directionY = 0.0;
    double m_directionZ = 0.0;
};

// c + R (p - c), R the rotation about the normalised axis by an angle in
// degrees. An axis of exactly (0, 0, 0) throws qvcadcamException 2189.
qv3dPoint<double> RotateAboutAxis(const qv3dPoint<double>& point, const qv3dPoint<double>& axis,
                                  const qv3dPoint<double>& center, double degrees);

// Stores the point and the direction divided by its length; a direction of
// exactly (0, 0, 0) throws 2189 after both have been stored.
void SetPointAndUnitDirection(qv3dPointAndDirection& record, const qv3dPoint<double>& point,
                              const qv3dPoint<double>& direction);

// acos that accepts rounding just beyond +-1 (radians).
double SafeAcos(double x);

bool IsGreaterEps(double a, double b);
// b on ties.
double MaxOfDoubles(double a, double b);
// a on ties.
double MinOfDoubles(double a, double b);

} // namespace cadcam
