/*
 * Checks the cutter that removes the part of a line or arc lying inside a circle. Elements go
 * through Cut, which gives the surviving parameter ranges and a state, while separate tests look
 * at the steps behind it: the raw intersection parameters, the inside test and the boundary test.
 * Points on the circle count as outside, so touching it cuts nothing. The remaining tests cover
 * the contour, the bounding box and what the constructor copies or refuses.
 */
#include "test_cutters_helpers.h"

#include "foundation/cadcam/qv2dCircleCutter.h"

#include "foundation/misc/qvRangeException.h"

#include <cmath>

namespace cutters_test
{
namespace test_cutters_circle
{

using intersect::qv2dCircleCutter;

class CircleCutterTest : public ::testing::Test
{
protected:
    qv2dCircleCutter<double> m_cutter{qv2dPoint<double>(0, 0), 1.0};
};

struct LineCase
{
    const char* name;
    double x0, y0, x1, y1;
    std::vector<double> kept;
    // 0 for left whole, 1 for partly cut, 2 for removed entirely, 3 for lying on the circle
    // itself.
    int state;
};

TEST_F(CircleCutterTest, Lines)
{
    // The first line is 4 long and meets the circle at x = -1 and x = 1, hence 0.25 and 0.75. A
    // chord with both ends on the circle is removed entirely, and a line of zero length is judged
    // as a single point.
    const std::vector<LineCase> cases = {
        {"through the centre", -2, 0, 2, 0, {0.0, 0.25, 0.75, 1.0}, 1},
        {"tangent", -2, 1, 2, 1, {0.0, 1.0}, 0},
        {"inside", -0.5, 0, 0.5, 0, {}, 2},
        {"outside", -2, 3, 2, 3, {0.0, 1.0}, 0},
        {"from inside out", 0, 0, 2, 0, {0.5, 1.0}, 1},
        {"ending on the circle from outside", -3, 0, -1, 0, {0.0, 1.0}, 0},
        {"chord end to end", -1, 0, 1, 0, {}, 2},
        {"point on the circle", 1, 0, 1, 0, {0.0, 1.0}, 0},
        {"point inside", 0.5, 0, 0.5, 0, {}, 2},
    };
    for (const LineCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Outcome outcome = Cut(m_cutter, MakeLine(c.x0, c.y0, c.x1, c.y1));
        ExpectValues(c.kept, outcome.kept, 1e-12);
        EXPECT_EQ(c.state, outcome.state);
    }
}

struct ArcCase
{
    const char* name;
    double cx, cy, radius, start, sweep;
    std::vector<double> kept;
    int state;
};

TEST_F(CircleCutterTest, Arcs)
{
    // Seen from the arc's own centre (1, 0), the crossings lie at 120 and 240 degrees. A half
    // circle from 0 therefore enters at 120 / 180 = 2/3, the clockwise one from 180 leaves after
    // 60 / 180 = 1/3, and the full circle has both at 1/3 and 2/3.
    const std::vector<ArcCase> cases = {
        {"own circle, quarter", 0, 0, 1, 30, 90, {0.0, 1.0}, 3},
        {"own circle, clockwise", 0, 0, 1, 300, -200, {0.0, 1.0}, 3},
        {"concentric larger", 0, 0, 2, 0, 360, {0.0, 1.0}, 0},
        {"concentric smaller", 0, 0, 0.5, 10, 200, {}, 2},
        // The unit circle about (1,0) crosses the cutter at +-60 degrees.
        {"crossing half", 1, 0, 1, 0, 180, {0.0, 2.0 / 3.0}, 1},
        {"crossing clockwise half", 1, 0, 1, 180, -180, {1.0 / 3.0, 1.0}, 1},
        {"crossing full circle", 1, 0, 1, 0, 360, {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0}, 1},
        {"touching from outside", 3, 0, 2, 90, 180, {0.0, 1.0}, 0},
        {"touching from inside", 0.5, 0, 0.5, 90, 180, {}, 2},
        {"far away", 5, 5, 1, 0, 90, {0.0, 1.0}, 0},
    };
    for (const ArcCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Outcome outcome = Cut(m_cutter, MakeArc(c.cx, c.cy, c.radius, c.start, c.sweep));
        ExpectValues(c.kept, outcome.kept, 1e-12);
        EXPECT_EQ(c.state, outcome.state);
    }
}

TEST_F(CircleCutterTest, InsideToleranceWorksOnSquaredLengths)
{
    struct Case
    {
        double x;
        bool inside;
    };
    // 0.9999999999994^2 lies below 1 - 1e-12, 0.9999999999996^2 above it.
    const std::vector<Case> cases = {
        {0.0, true}, {0.9999999999994, true}, {0.9999999999996, false}, {1.0, false}, {1.5, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.inside, m_cutter.IsInside(qv2dPoint<double>(c.x, 0))) << c.x;
        EXPECT_EQ(c.inside, m_cutter.IsInside(qv2dPoint<double>(0, -c.x))) << c.x;
    }
}

TEST_F(CircleCutterTest, LineGrazingWithinTheToleranceSurvives)
{
    // Its midpoint lies within the circle but counts as outside.
    const Outcome nearTangent = Cut(m_cutter, MakeLine(-2, 0.9999999999996, 2, 0.9999999999996));
    EXPECT_EQ(0, nearTangent.state);
    // The line dips into the circle over roughly 1.8e-6 of its length, yet it must come back as
    // one unbroken piece with exact ends.
    ExpectValues({0.0, 1.0}, nearTangent.kept, 0.0);
}

TEST_F(CircleCutterTest, ParametersAlwaysStartAtZeroAndEndAtOne)
{
    // These are all candidate split points, before any piece is judged inside or outside. The
    // tangent below therefore still reports 0.5, although cutting it leaves one whole piece.
    const std::vector<double> line = m_cutter.GetIntersectionParameters(MakeLine(-2, 0, 2, 0));
    ExpectValues({0.0, 0.25, 0.75, 1.0}, line, 1e-15);
    // Tangent: the double root appears once.
    const std::vector<double> tangent = m_cutter.GetIntersectionParameters(MakeLine(-2, 1, 2, 1));
    ExpectValues({0.0, 0.5, 1.0}, tangent, 1e-12);
    const std::vector<double> apart = m_cutter.GetIntersectionParameters(MakeArc(9, 0, 1, 0, 90));
    EXPECT_EQ((std::vector<double>{0.0, 1.0}), apart);
}

TEST_F(CircleCutterTest, BoundaryTests)
{
    // Centre and radius are compared exactly and the angles are ignored. Unlike the inside test
    // there is no tolerance: the next radius below 1, or a centre off by 1e-300, is already a
    // different circle.
    EXPECT_TRUE(m_cutter.IsOnBoundary(MakeArc(0, 0, 1, 123, -7)));
    EXPECT_FALSE(m_cutter.IsOnBoundary(MakeArc(0, 0, std::nextafter(1.0, 0.0), 0, 90)));
    EXPECT_FALSE(m_cutter.IsOnBoundary(MakeArc(1e-300, 0, 1, 0, 90)));
    EXPECT_FALSE(m_cutter.IsOnBoundary(MakeLine(-1, 0, 1, 0)));
}

TEST(CircleCutter, ContourAndBox)
{
    qv2dCircleCutter<double> cutter(qv2dPoint<double>(2, -1), 0.5);
    EXPECT_FALSE(cutter.IsBoxValid());
    cutter.CalculateBoundingBox();
    EXPECT_TRUE(cutter.IsBoxValid());
    EXPECT_EQ(1.5, cutter.GetBox().m_min.x);
    EXPECT_EQ(-1.5, cutter.GetBox().m_min.y);
    EXPECT_EQ(2.5, cutter.GetBox().m_max.x);
    EXPECT_EQ(-0.5, cutter.GetBox().m_max.y);

    // The contour is built on request and consists of a single full-circle arc.
    cutter.BuildContour();
    ASSERT_FALSE(cutter.GetContour().IsNull());
    ASSERT_EQ(1u, cutter.GetContour()->GetCount());
    const misc::qvAutoPointer<qv2dArc<double>> arc =
        misc::DynamicPointerCast<qv2dArc<double>>(cutter.GetContour()->GetElements().front());
    ASSERT_FALSE(arc.IsNull());
    EXPECT_EQ(2.0, arc->GetCenter()->GetX());
    EXPECT_EQ(-1.0, arc->GetCenter()->GetY());
    EXPECT_EQ(0.5, arc->GetRadius());
    EXPECT_EQ(0.0, arc->GetStartAngle());
    EXPECT_EQ(360.0, arc->GetSweepAngle());
}

TEST(CircleCutter, KeepsItsOwnCentre)
{
    qv2dPoint<double> centre(0, 0);
    qv2dCircleCutter<double> cutter(centre, 1.0);
    // If the cutter shared this point, its circle would now lie around (10, 0) and both checks
    // below would fail.
    centre.SetX(10);
    EXPECT_TRUE(cutter.IsInside(qv2dPoint<double>(0.5, 0)));
    EXPECT_TRUE(cutter.IsOnBoundary(MakeArc(0, 0, 1, 0, 90)));
}

TEST(CircleCutter, NegativeRadiusIsRefused)
{
    // The constructor itself throws, so no cutter with a negative radius can exist.
    EXPECT_THROW(qv2dCircleCutter<double>(qv2dPoint<double>(0, 0), -1.0),
                 misc::qvRangeException<double>);
}

} // namespace test_cutters_circle
} // namespace cutters_test
