/*
 * Splits a 4x4 matrix into rotation and translation, starting from the identity so that an empty
 * pointer can return early.
 */
#include "foundation/post/TransfMatrix.h"

TransfMatrix::TransfMatrix(const misc::qvAutoPointer<cadcam::qvMatrix<double, 4, 4>>& matrix)
{
    m_rotation.SetIdentity();
    if (matrix.IsNull())
        return;
    const cadcam::qvMatrix<double, 4, 4>& m = *matrix;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m_rotation(i, j) = m(i, j);
    m_translation.Set(m(0, 3), m(1, 3), m(2, 3));
}
