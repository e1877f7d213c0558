/*
 * Does small linear algebra on three stored rows: products with a vector, the determinant and an
 * inverse by row operations. Rows are handed out by reference, so callers can edit them in place.
 * Inverse relies on a regular matrix, which a caller can establish through Determinant first.
 */
#pragma once

#include "verifier/collision/kblVector.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace Korbel
{

// A 3x3 matrix of three row vectors.
template <typename T> class Matrix3
{
public:
    // The zero matrix.
    Matrix3() noexcept = default;
    Matrix3(const Vector<T, 3>& row0, const Vector<T, 3>& row1, const Vector<T, 3>& row2) noexcept
        : m_rows{row0, row1, row2}
    {
    }

    static Matrix3 Identity() noexcept
    {
        return Matrix3(Vector<T, 3>(T(1), T(0), T(0)), Vector<T, 3>(T(0), T(1), T(0)),
                       Vector<T, 3>(T(0), T(0), T(1)));
    }

    // An index above 2 gives the last row, so the access stays inside the array.
    Vector<T, 3>& operator[](std::size_t row) noexcept { return m_rows[row < 3 ? row : 2]; }
    const Vector<T, 3>& operator[](std::size_t row) const noexcept
    {
        return m_rows[row < 3 ? row : 2];
    }

    // The three row dot products.
    Vector<T, 3> Multiply(const Vector<T, 3>& v) const noexcept
    {
        return Vector<T, 3>(m_rows[0].Dot(v), m_rows[1].Dot(v), m_rows[2].Dot(v));
    }

    // The triple product row0 · (row1 × row2).
    T Determinant() const noexcept
    {
        const Vector<T, 3>& r0 = m_rows[0];
        const Vector<T, 3>& r1 = m_rows[1];
        const Vector<T, 3>& r2 = m_rows[2];
        return (r0[1] * r1[2] - r0[2] * r1[1]) * r2[0] + (r0[2] * r1[0] - r0[0] * r1[2]) * r2[1] +
               (r0[0] * r1[1] - r0[1] * r1[0]) * r2[2];
    }

    // Gauss-Jordan elimination with partial pivoting. The caller makes sure
    // the matrix is regular (|det| at least the kit tolerance).
    Matrix3 Inverse() const noexcept
    {
        Matrix3 a = *this;
        // Receives each row operation applied to a; once a has become the identity, this is the
        // inverse.
        Matrix3 inverse = Identity();
        for (int k = 0; k < 3; ++k)
        {
            int pivot = -1;
            T largest = T(0);
            // Rows above k already hold finished pivots and must not be swapped again. The largest
            // entry keeps the division below from magnifying rounding errors.
            for (int r = k; r < 3; ++r)
            {
                const T magnitude = std::fabs(a.m_rows[r][k]);
                if (magnitude > largest && magnitude != T(0))
                {
                    largest = magnitude;
                    pivot = r;
                }
            }
            if (pivot >= 0 && pivot != k)
            {
                std::swap(a.m_rows[pivot], a.m_rows[k]);
                std::swap(inverse.m_rows[pivot], inverse.m_rows[k]);
            }
            // Copied first: the division turns this entry into 1, and the inverse row still needs
            // the old value.
            const T diagonal = a.m_rows[k][k];
            a.m_rows[k] /= diagonal;
            inverse.m_rows[k] /= diagonal;
            for (int j = 0; j < 3; ++j)
            {
                if (j == k)
                {
                    continue;
                }
                // Clears column k in the other rows: with row k (1, 2, 0) and factor 3, the row
                // (3, 7, 0) becomes (0, 1, 0).
                const T factor = a.m_rows[j][k];
                a.m_rows[j] -= factor * a.m_rows[k];
                inverse.m_rows[j] -= factor * inverse.m_rows[k];
            }
        }
        return inverse;
    }

private:
    Vector<T, 3> m_rows[3];
};

using Matrix3d = Matrix3<double>;

} // namespace Korbel
