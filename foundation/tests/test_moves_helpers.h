/*
 * Gives the move tests the shared error checks under their own namespace, together with a
 * comparison of points by coordinate.
 */
#pragma once

#include "foundation/misc/qvcadcamException.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvException.h"

#include "foundation/tests/test_error_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace movestest
{

using qvtest::ExpectError;
using qvtest::ExpectPlainError;

// The default tolerance of 0 asks for equal coordinates, because EXPECT_NEAR accepts a difference
// no larger than its bound.
inline void ExpectPoint(const cadcam::qvTPoint3d<double>& actual,
                        const cadcam::qvTPoint3d<double>& expected, double tolerance = 0.0)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace movestest
