#pragma once

// Building and comparing 4x4 transformation matrices in tests.

#include "foundation/geometry/qvMatrix.h"

#include <gtest/gtest.h>

#include <string>

namespace qvtest
{
namespace matrices
{

inline cadcam::qvMatrix<double, 4, 4> Rotation(const cadcam::qvTPoint3d<double>& axis,
                                               double degrees)
{
    cadcam::qvMatrix<double, 4, 4> m;
    cadcam::CreateRotationMatrix(m, axis, degrees);
    return m;
}

// Element by element, so a failure names the element.
inline void ExpectNear(const cadcam::qvMatrix<double, 4, 4>& actual,
                       const cadcam::qvMatrix<double, 4, 4>& expected, double tolerance,
                       const std::string& what)
{
    const int kSize = 4;
    for (int i = 0; i < kSize; ++i)
        for (int j = 0; j < kSize; ++j)
            EXPECT_NEAR(actual(i, j), expected(i, j), tolerance)
                << what << " element (" << i << ", " << j << ")";
}

} // namespace matrices
} // namespace qvtest
