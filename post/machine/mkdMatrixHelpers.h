#pragma once

#include "foundation/geometry/qvMatrix.h"

namespace veskan
{

// The matrices of the kinematic tree: 4x4 floats, row by row, acting on column
// vectors with the translation in the last column.
typedef cadcam::qvMatrix<float, 4, 4> mkdMatrix;

// The foundation's matrix is a plain aggregate: every field starts from here.
inline mkdMatrix IdentityMatrix()
{
    mkdMatrix matrix;
    matrix.SetIdentity();
    return matrix;
}

// a x b, so b is applied first; sums in float, in column order.
inline mkdMatrix MultiplyMatrices(const mkdMatrix& a, const mkdMatrix& b)
{
    // Zeroed first: the aggregate has no constructor, and the loop's filling
    // every field is not something a reader should have to check.
    mkdMatrix product{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a(row, k) * b(k, column);
            product(row, column) = sum;
        }
    return product;
}

} // namespace veskan
