#pragma once

#include "foundation/geometry/qvMatrix.h"
#include "foundation/geometry/qvTPoint3d.h"

namespace cadcam
{

// In place, p' = M x (x, y, z, 1); the fourth result is dropped.
void Transform(qvTPoint3d<double>& point, const qvMatrix<double, 4, 4>& matrix);
void Transform(qvTPoint3d<float>& point, const qvMatrix<float, 4, 4>& matrix);

// Rigid transform of a float point by a rotation of nine floats stored row by
// row and a translation: p' = R x p + t.
void Transform(qvTPoint3d<float>& point, const float rotation[9],
               const qvTPoint3d<float>& translation);

// p' = R x p, R nine floats row by row.
void Rotate(qvTPoint3d<float>& point, const float rotation[9]);

} // namespace cadcam
