/*
 * Small double-precision helpers for the geometry code: rotating a point about an axis through a
 * centre, storing a point with a normalised direction, and comparisons with fixed rules for ties
 * and rounding. They keep no state between calls.
 */
#include "foundation/geometry/qv3dGeometryHelpers.h"
#include "foundation/misc/qvSafeMath.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/geometry/qvGeometryTolerances.h"
#include "foundation/geometry/qvMatrix.h"

#include <cmath>

namespace cadcam
{

qv3dPoint<double> RotateAboutAxis(const qv3dPoint<double>& point, const qv3dPoint<double>& axis,
                                  const qv3dPoint<double>& center, double degrees)
{
    const qv3dPoint<double> unit = axis.GetNormalized();
    qvMatrix<double, 4, 4> rotation;
    CreateRotationMatrix(rotation, qvTPoint3d<double>(unit.GetX(), unit.GetY(), unit.GetZ()),
                         degrees);
    // The matrix turns about the origin, so the centre is subtracted first and added back at the
    // end. For centre (1, 0, 0), point (3, 0, 0), the z axis and 180 degrees, the offset (2, 0, 0)
    // becomes (-2, 0, 0) and the result is (-1, 0, 0).
    const qv3dPoint<double> offset = point - center;
    qvMatrix<double, 4, 1> column;
    column.m_values[0] = offset.GetX();
    column.m_values[1] = offset.GetY();
    column.m_values[2] = offset.GetZ();
    column.m_values[3] = 1.0;
    const qvMatrix<double, 4, 1> turned = rotation * column;
    return center + qv3dPoint<double>(turned.m_values[0], turned.m_values[1], turned.m_values[2]);
}

void SetPointAndUnitDirection(qv3dPointAndDirection& record, const qv3dPoint<double>& point,
                              const qv3dPoint<double>& direction)
{
    record.m_pointX = point.GetX();
    record.m_pointY = point.GetY();
    record.m_pointZ = point.GetZ();
    record.m_directionX = direction.GetX();
    record.m_directionY = direction.GetY();
    record.m_directionZ = direction.GetZ();
    if (direction.GetX() == 0.0 && direction.GetY() == 0.0 && direction.GetZ() == 0.0)
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    const double length = std::sqrt(record.m_directionX * record.m_directionX +
                                    record.m_directionY * record.m_directionY +
                                    record.m_directionZ * record.m_directionZ);
    record.m_directionX /= length;
    record.m_directionY /= length;
    record.m_directionZ /= length;
}

double SafeAcos(double x)
{
    // One rule for the whole system.
    return misc::SafeAcos(x);
}

bool IsGreaterEps(double a, double b)
{
    // The margin must be exceeded, so values that are equal or differ by less than it give false.
    return a > b + kGreaterEps;
}

double MaxOfDoubles(double a, double b)
{
    // A comparison with NaN is false, so b is returned then too: (NaN, 1) gives 1, but (1, NaN)
    // gives NaN.
    return (b < a) ? a : b;
}

double MinOfDoubles(double a, double b)
{
    return (b < a) ? b : a;
}

} // namespace cadcam
