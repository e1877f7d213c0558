/*
 * Compares points within a tolerance and frames by exact equality, one coordinate at a time. The
 * checks are non-fatal, so one call can report several differing coordinates and the test goes on.
 */
#pragma once

// Point and frame comparisons the move tests share.

#include "foundation/geometry/qvTPoint3d.h"
#include "verifier/api/qvvQuaternion.h"

#include <gtest/gtest.h>

namespace qvvtest
{

inline void ExpectNear(const cadcam::qvTPoint3d<float>& expected,
                       const cadcam::qvTPoint3d<float>& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// For moves that must reproduce a frame without rounding; 0.0 and -0.0 still compare equal, a NaN
// position never does.
inline void ExpectExact(const MATH::Frame<float>& expected, const MATH::Frame<float>& actual)
{
    EXPECT_EQ(expected.m_position.x, actual.m_position.x);
    EXPECT_EQ(expected.m_position.y, actual.m_position.y);
    EXPECT_EQ(expected.m_position.z, actual.m_position.z);
    EXPECT_EQ(expected.m_orientation, actual.m_orientation);
}

} // namespace qvvtest
