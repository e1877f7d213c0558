/*
 * Builds a 4x4 rotation matrix from an axis and an angle with Rodrigues' formula, overwriting the
 * caller's matrix and returning that same object.
 */
#include "foundation/geometry/qvMatrix.h"

#include "foundation/geometry/qvGeometryTolerances.h"

#include <cmath>

namespace cadcam
{

qvMatrix<double, 4, 4>& CreateRotationMatrix(qvMatrix<double, 4, 4>& matrix,
                                             const qvTPoint3d<double>& axis, double degrees)
{
    const double radians = degrees * kDegreesToRadians;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double t = 1.0 - c;
    const double ax = axis.x;
    const double ay = axis.y;
    const double az = axis.z;

    // Drops whatever the matrix held before, translation included, and sets the last row and
    // column, which the assignments below leave alone.
    matrix.SetIdentity();
    // Axis (0, 0, 1) and 90 degrees give about -1 at (0, 1) and 1 at (1, 0), so +x turns to +y.
    matrix(0, 0) = c + t * ax * ax;
    matrix(0, 1) = t * ax * ay - s * az;
    matrix(0, 2) = t * ax * az + s * ay;
    matrix(1, 0) = t * ax * ay + s * az;
    matrix(1, 1) = c + t * ay * ay;
    matrix(1, 2) = t * ay * az - s * ax;
    matrix(2, 0) = t * ax * az - s * ay;
    matrix(2, 1) = t * ay * az + s * ax;
    matrix(2, 2) = c + t * az * az;
    return matrix;
}

} // namespace cadcam
