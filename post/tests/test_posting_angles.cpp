#include "post/library/qvPostAngles.h"

#include <gtest/gtest.h>

namespace test_posting_angles
{

namespace
{

struct FitCase
{
    double angle;
    double lo;
    double hi;
    double expected;
};

TEST(FitAngleToLimits, MovesByOneTurnOnlyWhenThatBringsTheAngleInside)
{
    const FitCase cases[] = {
        {725.0, 0.0, 360.0, 5.0},
        {-10.0, 0.0, 360.0, 350.0},
        {-10.0, -90.0, 90.0, -10.0},
        {370.0, -180.0, 180.0, 10.0},
        // Neither turn brings it inside: it stays where the reduction left it.
        {200.0, -100.0, 100.0, 200.0},
        {-725.0, -100.0, 100.0, -5.0},
        {-725.0, 100.0, 400.0, 355.0},
        // A whole turn reduces to 0; a limit itself counts as inside.
        {360.0, -10.0, 10.0, 0.0},
        {0.0, 0.0, 360.0, 0.0},
        {-360.0, 0.0, 360.0, 0.0},
        {-20.0, 0.0, 340.0, 340.0},
        {-20.0, 0.0, 339.0, -20.0},
        {400.0, 40.0, 100.0, 40.0},
        {400.0, 41.0, 100.0, 40.0},
    };
    for (const FitCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.angle << " in [" << c.lo << ", " << c.hi << "]");
        EXPECT_DOUBLE_EQ(post::FitAngleToLimits(c.angle, c.lo, c.hi), c.expected);
    }
}

struct BlendCase
{
    double a;
    double b;
    double wb;
    double wa;
    double expected;
};

TEST(BlendAngles, TakesTheShortWayBetweenAnglesOfOppositeSign)
{
    const BlendCase cases[] = {
        // Through 180, the way is shorter than through 0.
        {170.0, -170.0, 0.5, 0.5, 180.0},
        {-170.0, 170.0, 0.5, 0.5, 180.0},
        {170.0, -160.0, 0.5, 0.5, -175.0},
        {170.0, -170.0, 0.25, 0.75, 175.0},
        // Through 0 is shorter.
        {10.0, -10.0, 0.5, 0.5, 0.0},
        {100.0, -50.0, 0.5, 0.5, 25.0},
        // Both ways equally long: through 180.
        {90.0, -90.0, 0.5, 0.5, 180.0},
        // Same sign, or a zero angle: the plain weighted sum.
        {30.0, 60.0, 0.25, 0.75, 37.5},
        {-170.0, -10.0, 0.5, 0.5, -90.0},
        {0.0, -180.0, 0.5, 0.5, -90.0},
    };
    for (const BlendCase& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.a << " and " << c.b << " weighted " << c.wa << "/" << c.wb);
        EXPECT_DOUBLE_EQ(post::BlendAngles(c.a, c.b, c.wb, c.wa), c.expected);
    }
}

} // namespace

} // namespace test_posting_angles
