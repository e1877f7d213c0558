#include "foundation/post/qvMatrixHelpers.h"

#include "foundation/geometry/qvGeometryTolerances.h"
#include "foundation/misc/qvMathException.h"
#include "foundation/misc/qvcadcamException.h"
#include "foundation/post/qvFrameHelpers.h"

#include <cmath>

namespace
{

using Matrix3 = cadcam::qvMatrix<double, 3, 3>;
using Matrix4 = cadcam::qvMatrix<double, 4, 4>;
using Point = cadcam::qvTPoint3d<double>;

// Rule of Sarrus.
template <class T> T Determinant3x3(const cadcam::qvMatrix<T, 3, 3>& m)
{
    return m(0, 0) * m(1, 1) * m(2, 2) + m(0, 1) * m(1, 2) * m(2, 0) + m(0, 2) * m(1, 0) * m(2, 1) -
           m(0, 2) * m(1, 1) * m(2, 0) - m(0, 0) * m(1, 2) * m(2, 1) - m(0, 1) * m(1, 0) * m(2, 2);
}

template <class T = double> T Sign(int i)
{
    return (i % 2 == 0) ? T(1) : T(-1);
}

// Rodrigues rotation turning v onto u for u . v >= 0; directions whose cross
// product is too short to give an axis count as equal.
Matrix3 RotationWithinHalfTurn(const Point& u, const Point& v)
{
    Matrix3 r;
    r.SetIdentity();
    const Point w = v.Cross(u);
    const double sine = w.Length();
    if (!(sine > cadcam::kZeroLength))
        return r;
    const Point n(w.x / sine, w.y / sine, w.z / sine);
    // atan2 keeps small angles that an arc cosine near 1 would round away.
    const double angle = std::atan2(sine, u * v);
    Matrix3 k;
    k(0, 0) = 0.0;
    k(0, 1) = -n.z;
    k(0, 2) = n.y;
    k(1, 0) = n.z;
    k(1, 1) = 0.0;
    k(1, 2) = -n.x;
    k(2, 0) = -n.y;
    k(2, 1) = n.x;
    k(2, 2) = 0.0;
    mathdef::Add3x3(r, mathdef::Scale3x3(k, std::sin(angle)));
    mathdef::Add3x3(r, mathdef::Scale3x3(mathdef::Multiply3x3(k, k), 1.0 - std::cos(angle)));
    return r;
}

} // namespace

Matrix4 RotationMatrixBetweenVectors(const Point& u, const Point& v, const Point& origin)
{
    if (!(u.Length() > cadcam::kZeroLength) || !(v.Length() > cadcam::kZeroLength))
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    Matrix3 r;
    if (u * v >= 0.0)
        r = RotationWithinHalfTurn(u, v);
    else
    {
        // Near a half turn the axis of v x u is lost to cancellation, so turn
        // v onto -v by a half turn about a perpendicular first (2 a a^T - I,
        // determinant +1, where the point reflection -I would mirror), then
        // -v onto u, which is well conditioned.
        Point n = v;
        Point a;
        Point b;
        PerpendicularFrame(n, false, a, b);
        Matrix3 halfTurn;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                halfTurn(i, j) = 2.0 * a[i] * a[j] - (i == j ? 1.0 : 0.0);
        r = mathdef::Multiply3x3(RotationWithinHalfTurn(u, -v), halfTurn);
    }
    Matrix4 result;
    result.SetIdentity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            result(i, j) = r(i, j);
    result(0, 3) = origin.x;
    result(1, 3) = origin.y;
    result(2, 3) = origin.z;
    return result;
}

namespace mathdef
{

template <class T>
cadcam::qvMatrix<T, 3, 3> Minor4x4(const cadcam::qvMatrix<T, 4, 4>& matrix, int row, int column)
{
    cadcam::qvMatrix<T, 3, 3> minor;
    minor.SetIdentity();
    int next = 0;
    for (int i = 0; i < 4; ++i)
    {
        if (i == row)
            continue;
        for (int j = 0; j < 4; ++j)
        {
            if (j == column)
                continue;
            minor.m_values[next++] = matrix(i, j);
        }
    }
    return minor;
}

template <class T> T Determinant4x4(const cadcam::qvMatrix<T, 4, 4>& matrix)
{
    T determinant = T(0);
    for (int i = 0; i < 4; ++i)
        determinant += Sign<T>(i) * matrix(0, i) * Determinant3x3(Minor4x4(matrix, 0, i));
    return determinant;
}

template cadcam::qvMatrix<float, 3, 3> Minor4x4(const cadcam::qvMatrix<float, 4, 4>&, int, int);
template cadcam::qvMatrix<double, 3, 3> Minor4x4(const cadcam::qvMatrix<double, 4, 4>&, int, int);
template float Determinant4x4(const cadcam::qvMatrix<float, 4, 4>&);
template double Determinant4x4(const cadcam::qvMatrix<double, 4, 4>&);

Matrix4 Invert4x4(const Matrix4& matrix)
{
    const double determinant = Determinant4x4(matrix);
    if (determinant == 0.0)
        throw misc::qvMathException("Can compute inverse only for nonsingular matrices (det != 0)",
                                    misc::qvMathException::ZERO_DETERMINANT);
    // The cofactors over the determinant, row by row; taking them as columns
    // transposes them into the adjugate.
    double cofactors[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            cofactors[i * 4 + j] =
                Sign(i + j) * Determinant3x3(Minor4x4(matrix, i, j)) / determinant;
    return Matrix4::SetFromColumns(cofactors);
}

void TransformPoint(Point& point, const Matrix3& rotation, const Point& translation)
{
    const Point p = point;
    for (int i = 0; i < 3; ++i)
        point[i] =
            rotation(i, 0) * p.x + rotation(i, 1) * p.y + rotation(i, 2) * p.z + translation[i];
}

void RotatePoint(Point& point, const TransfMatrix& transform)
{
    TransformPoint(point, transform.m_rotation, Point());
}

bool AreParallel(const Point& a, const Point& b)
{
    const Point cross = a.Cross(b);
    return cross * cross <= cadcam::kZeroSquaredLength;
}

void Add3x3(Matrix3& a, const Matrix3& b)
{
    for (int i = 0; i < 9; ++i)
        a.m_values[i] += b.m_values[i];
}

Matrix3 Scale3x3(const Matrix3& a, double s)
{
    Matrix3 result = a;
    result.Scale(s);
    return result;
}

Matrix3 Multiply3x3(const Matrix3& a, const Matrix3& b)
{
    Matrix3 result;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            result(i, j) = a(i, 0) * b(0, j) + a(i, 1) * b(1, j) + a(i, 2) * b(2, j);
    return result;
}

} // namespace mathdef
