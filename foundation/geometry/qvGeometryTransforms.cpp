/*
 * Moves 3d points in place, either by a 4 x 4 matrix in double or float, or by a float rotation
 * stored as nine values with an optional translation. The matrix overloads share one template, and
 * the rigid transform is built on Rotate.
 */
#include "foundation/geometry/qvGeometryTransforms.h"

namespace cadcam
{

namespace
{

// All three results are computed from the old coordinates before any is stored.
template <class T> void TransformByMatrix(qvTPoint3d<T>& p, const qvMatrix<T, 4, 4>& m)
{
    const T x = m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3);
    const T y = m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3);
    const T z = m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3);
    p.x = x;
    p.y = y;
    p.z = z;
}

} // namespace

void Transform(qvTPoint3d<double>& point, const qvMatrix<double, 4, 4>& matrix)
{
    TransformByMatrix(point, matrix);
}

void Transform(qvTPoint3d<float>& point, const qvMatrix<float, 4, 4>& matrix)
{
    TransformByMatrix(point, matrix);
}

void Transform(qvTPoint3d<float>& point, const float rotation[9],
               const qvTPoint3d<float>& translation)
{
    // The rotation must come first, or the translation would be turned too: a quarter turn about z
    // and a shift of (5,0,0) take (1,0,0) to (5,1,0), not (0,6,0).
    Rotate(point, rotation);
    point.x += translation.x;
    point.y += translation.y;
    point.z += translation.z;
}

void Rotate(qvTPoint3d<float>& point, const float r[9])
{
    const float x = r[0] * point.x + r[1] * point.y + r[2] * point.z;
    const float y = r[3] * point.x + r[4] * point.y + r[5] * point.z;
    const float z = r[6] * point.x + r[7] * point.y + r[8] * point.z;
    point.x = x;
    point.y = y;
    point.z = z;
}

} // namespace cadcam
