#pragma once

#include "foundation/geometry/qvMatrix.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/post/TransfMatrix.h"

// The rotation that turns direction v onto direction u (R * v = u), with
// origin as its translation. Near-equal directions give the identity rotation
// and near-opposite ones the half turn about a perpendicular, never a mirror.
// A zero direction throws qvcadcamException 2189.
cadcam::qvMatrix<double, 4, 4>
RotationMatrixBetweenVectors(const cadcam::qvTPoint3d<double>& u,
                             const cadcam::qvTPoint3d<double>& v,
                             const cadcam::qvTPoint3d<double>& origin);

namespace mathdef
{

// The 3x3 matrix left when row and column are struck out.
template <class T>
cadcam::qvMatrix<T, 3, 3> Minor4x4(const cadcam::qvMatrix<T, 4, 4>& matrix, int row, int column);

// By cofactors along the first row, in the matrix's own precision: the
// posting's double matrices and the kinematic tree's float ones.
template <class T> T Determinant4x4(const cadcam::qvMatrix<T, 4, 4>& matrix);

inline float Determinant4x4Float(const cadcam::qvMatrix<float, 4, 4>& matrix)
{
    return Determinant4x4(matrix);
}

extern template cadcam::qvMatrix<float, 3, 3> Minor4x4(const cadcam::qvMatrix<float, 4, 4>&, int,
                                                       int);
extern template cadcam::qvMatrix<double, 3, 3> Minor4x4(const cadcam::qvMatrix<double, 4, 4>&, int,
                                                        int);
extern template float Determinant4x4(const cadcam::qvMatrix<float, 4, 4>&);
extern template double Determinant4x4(const cadcam::qvMatrix<double, 4, 4>&);

// Throws misc::qvMathException 7108 only for an exactly zero determinant, so
// nearly singular matrices are inverted.
cadcam::qvMatrix<double, 4, 4> Invert4x4(const cadcam::qvMatrix<double, 4, 4>& matrix);

// point = rotation * point + translation.
void TransformPoint(cadcam::qvTPoint3d<double>& point,
                    const cadcam::qvMatrix<double, 3, 3>& rotation,
                    const cadcam::qvTPoint3d<double>& translation);

// point = rotation of the record * point; directions ignore the translation.
void RotatePoint(cadcam::qvTPoint3d<double>& point, const TransfMatrix& transform);

// The squared length of a x b is at most 1e-24.
bool AreParallel(const cadcam::qvTPoint3d<double>& a, const cadcam::qvTPoint3d<double>& b);

// a += b element by element.
void Add3x3(cadcam::qvMatrix<double, 3, 3>& a, const cadcam::qvMatrix<double, 3, 3>& b);

cadcam::qvMatrix<double, 3, 3> Scale3x3(const cadcam::qvMatrix<double, 3, 3>& a, double s);

cadcam::qvMatrix<double, 3, 3> Multiply3x3(const cadcam::qvMatrix<double, 3, 3>& a,
                                           const cadcam::qvMatrix<double, 3, 3>& b);

} // namespace mathdef
