#pragma once

#include "foundation/geometry/qvTPoint3d.h"

namespace cadcam
{

// R x C values stored row by row: element (i, j) is value i * C + j.
// A 4x4 transformation multiplies column vectors from the right, so its
// translation stands in column 3.
template <class T, int R, int C> struct qvMatrix
{
    T& operator()(int row, int column) { return m_values[row * C + column]; }
    const T& operator()(int row, int column) const { return m_values[row * C + column]; }

    void SetIdentity()
    {
        static_assert(R == C, "only square matrices have an identity");
        for (int i = 0; i < R; ++i)
            for (int j = 0; j < C; ++j)
                m_values[i * C + j] = (i == j) ? T(1) : T(0);
    }

    // Every diagonal element within tolerance of 1 and every other within
    // tolerance of 0.
    bool IsIdentity(T tolerance) const
    {
        static_assert(R == C, "only square matrices have an identity");
        for (int i = 0; i < R; ++i)
            for (int j = 0; j < C; ++j)
            {
                const T value = m_values[i * C + j] - ((i == j) ? T(1) : T(0));
                if (!(value <= tolerance && -value <= tolerance))
                    return false;
            }
        return true;
    }

    // The matrix whose column c holds values 4c to 4c + 3 from the top: the
    // transpose of the values read in storage order.
    static qvMatrix SetFromColumns(const T* values)
    {
        qvMatrix matrix;
        matrix.SetIdentity();
        for (int c = 0; c < C; ++c)
            for (int r = 0; r < R; ++r)
                matrix(r, c) = values[c * R + r];
        return matrix;
    }

    // Multiplies every element, the translation and last row included.
    void Scale(T factor)
    {
        for (T& value : m_values)
            value *= factor;
    }

    T m_values[R * C];
};

// M x v for a column of four values; no division by the fourth result.
template <class T>
qvMatrix<T, 4, 1> operator*(const qvMatrix<T, 4, 4>& matrix, const qvMatrix<T, 4, 1>& column)
{
    qvMatrix<T, 4, 1> result;
    for (int i = 0; i < 4; ++i)
    {
        T sum = T(0);
        for (int j = 0; j < 4; ++j)
            sum += matrix(i, j) * column.m_values[j];
        result.m_values[i] = sum;
    }
    return result;
}

// Rotation by an angle in degrees about an axis through the origin, right-hand
// rule. The axis is used as given: callers pass a unit vector.
qvMatrix<double, 4, 4>& CreateRotationMatrix(qvMatrix<double, 4, 4>& matrix,
                                             const qvTPoint3d<double>& axis, double degrees);

} // namespace cadcam
