/*
 * Builds a perpendicular frame around a direction and classifies 4x4 matrices by their upper 3x3
 * block. ChangesConformation relies on IsOrthonormalMatrix first, so its determinant is near 1 or
 * -1 when it is tested.
 */
#include "foundation/post/qvFrameHelpers.h"

#include "foundation/geometry/qvGeometryTolerances.h"
#include "foundation/misc/qvcadcamException.h"
#include "foundation/post/qvPostTolerances.h"

#include <cmath>

namespace
{

void Normalize(cadcam::qvTPoint3d<double>& n)
{
    const double length = n.Length();
    // The negated comparison makes a NaN length throw as well.
    if (!(length > cadcam::kZeroLength))
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    n.Set(n.x / length, n.y / length, n.z / length);
}

} // namespace

void PerpendicularFrame(cadcam::qvTPoint3d<double>& n, bool isUnit, cadcam::qvTPoint3d<double>& u,
                        cadcam::qvTPoint3d<double>& v)
{
    if (!isUnit)
        Normalize(n);
    // Drop the smaller of x and y so that the remaining pair is never zero.
    if (std::fabs(n.y) <= std::fabs(n.x))
        u = cadcam::qvTPoint3d<double>(-n.z, 0.0, n.x);
    else
        u = cadcam::qvTPoint3d<double>(0.0, n.z, -n.y);
    // For n = (0, 0, 1) this gives u = (-1, 0, 0) and v = (0, -1, 0). With n and u perpendicular
    // units, v needs no scaling, and u, v, n are right-handed.
    Normalize(u);
    v = n.Cross(u);
}

bool IsOrthonormalMatrix(const cadcam::qvMatrix<float, 4, 4>& matrix)
{
    const float* m = matrix.m_values;
    if (m[12] != 0.0f || m[13] != 0.0f || m[14] != 0.0f)
        return false;
    // Compares each pair of rows: 1 with itself, 0 with another. The translation elements 3, 7 and
    // 11 take no part.
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            float product = 0.0f;
            for (int k = 0; k < 3; ++k)
                product += m[4 * i + k] * m[4 * j + k];
            const float expected = (i == j) ? 1.0f : 0.0f;
            if (std::fabs(product - expected) > mathdef::kOrthonormalTolerance)
                return false;
        }
    }
    return true;
}

bool ChangesConformation(const cadcam::qvMatrix<float, 4, 4>& matrix)
{
    if (!IsOrthonormalMatrix(matrix))
        return true;
    const float* m = matrix.m_values;
    const float determinant = m[0] * (m[5] * m[10] - m[6] * m[9]) -
                              m[1] * (m[4] * m[10] - m[6] * m[8]) +
                              m[2] * (m[4] * m[9] - m[5] * m[8]);
    // A mirror such as diag(1, 1, -1) has determinant -1 and gives true; a pure rotation has 1 and
    // gives false.
    return std::fabs(determinant + 1.0f) <= mathdef::kMirrorDeterminantTolerance;
}
