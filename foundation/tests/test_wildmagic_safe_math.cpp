/*
 * Checks the two guarded helpers of the misc namespace, the tolerant comparison and the arccosine,
 * by running tables of arguments and expected results through each. The rows sit on both sides of
 * each limit, so that a changed tolerance shows up as a failed row.
 */
#include "foundation/misc/qvSafeMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace test_wildmagic_safe_math
{

namespace
{

const double kPi = 3.141592653589793;

TEST(SafeMath, IsEqualAcceptsExactlyTheTolerance)
{
    const struct
    {
        double a, b;
        bool equal;
    } cases[] = {
        {1, 1, true},
        {0, 1e-12, true},
        {0, -1e-12, true},
        {0, 1.1e-12, false},
        {5, 5 + 2e-12, false},
        {1e6, 1e6 + 1e-9, false}, // absolute, not relative
        {std::numeric_limits<double>::quiet_NaN(), 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
        EXPECT_EQ(misc::IsEqual(c.a, c.b), c.equal);
        // Swapping the arguments must not change the answer.
        EXPECT_EQ(misc::IsEqual(c.b, c.a), c.equal);
    }
}

TEST(SafeMath, SafeAcosSnapsAndClampsAtTheDomainEnds)
{
    const struct
    {
        double x, result;
    } cases[] = {
        {1, 0},
        {1 + 1e-12, 0}, // within the domain slack
        {1 + 1e-6, 0},  // beyond it
        {1 - 9e-11, 0}, // snapped
        {-1, kPi},
        {-1 - 1e-12, kPi},
        {-1 - 1e-6, kPi},
        {-1 + 9e-11, kPi},
        {0, kPi / 2},
        {0.5, kPi / 3},
        {-0.5, 2 * kPi / 3},
        {1 - 1e-8, std::acos(1 - 1e-8)}, // outside the snap: the true value
        {-1 + 1e-8, std::acos(-1 + 1e-8)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x);
        const double r = misc::SafeAcos(c.x);
        EXPECT_FALSE(std::isnan(r));
        // The bound is tight enough to prove the snap: the true arccosine of 1 - 9e-11 is about
        // 1.3e-5, yet 0 is expected.
        EXPECT_NEAR(r, c.result, 1e-15);
    }
}

} // namespace

} // namespace test_wildmagic_safe_math
