/*
 * Checks the cutter that removes the part of a line or arc lying in a strip around a centre arc.
 * The strip is bounded by an inner arc, an outer arc and two radial lines, and its boundary counts
 * as outside. Tables of elements go through Cut, which yields the surviving parameter ranges and a
 * state; the other tests probe points, the contour, the bounding box and the radius limits.
 * Parameters run from 0 at the element's start to 1 at its end.
 */
#include "test_cutters_helpers.h"

#include "foundation/cadcam/qv2dArcStripCutter.h"

#include "foundation/misc/qvRangeException.h"

#include <cmath>

namespace cutters_test
{
namespace test_cutters_arc_strip
{

using intersect::qv2dArcStripCutter;

const double kHalfSqrt2 = std::sqrt(0.5);

// The angle is in degrees, as in MakeArc, and the centre is the global origin, so it suits only
// strips centred there.
qv2dPoint<double> Polar(double radius, double degrees)
{
    const double a = degrees * M_PI / 180.0;
    return qv2dPoint<double>(radius * std::cos(a), radius * std::sin(a));
}

// The quarter annulus 1.5 < |p| < 2.5, 0 < angle < 90 degrees.
class ArcStripCutterTest : public ::testing::Test
{
protected:
    // Centre line of radius 2 from 0 to 90 degrees with 0.5 to each side, giving the radii 1.5 and
    // 2.5.
    qv2dArcStripCutter<double> m_cutter{MakeArc(0, 0, 2, 0, 90), 0.5};
};

struct LineCase
{
    const char* name;
    double x0, y0, x1, y1;
    // Pairs of start and end parameters of the pieces that survive; empty when the whole line is
    // removed.
    std::vector<double> kept;
    // 0 when the element is left whole, 1 when part of it is cut away, 2 when nothing remains, 3
    // when it lies on the boundary.
    int state;
};

TEST_F(ArcStripCutterTest, Lines)
{
    const double c = kHalfSqrt2;
    // The first line has length 3, so it meets the radii 1.5 and 2.5 at 0.5 and 5/6 and loses the
    // piece between. A line equal to a radial edge in either direction gives state 3, while a
    // longer one covering that edge gives 0; both survive whole.
    const std::vector<LineCase> cases = {
        {"radial through the strip", 0, 0, 3 * c, 3 * c, {0.0, 0.5, 5.0 / 6.0, 1.0}, 1},
        {"start radial line", 1.5, 0, 2.5, 0, {0.0, 1.0}, 3},
        {"end radial line reversed", 0, 2.5, 0, 1.5, {0.0, 1.0}, 3},
        {"over the start radial line", 0, 0, 3, 0, {0.0, 1.0}, 0},
        {"across the start radial line", 2, -1, 2, 1, {0.0, 0.5}, 1},
        {"tangent to the outer arc",
         2.5 * c + c,
         2.5 * c - c,
         2.5 * c - c,
         2.5 * c + c,
         {0.0, 1.0},
         0},
        // Every point but the touching one lies beyond the inner radius.
        {"tangent to the inner arc",
         1.5 * c + 0.5 * c,
         1.5 * c - 0.5 * c,
         1.5 * c - 0.5 * c,
         1.5 * c + 0.5 * c,
         {},
         2},
        {"in the hole", 0.1, 0.1, 0.5, 0.5, {0.0, 1.0}, 0},
        {"outside the angles", -1, -2, -2, -1, {0.0, 1.0}, 0},
    };
    for (const LineCase& lc : cases)
    {
        SCOPED_TRACE(lc.name);
        const Outcome outcome = Cut(m_cutter, MakeLine(lc.x0, lc.y0, lc.x1, lc.y1));
        ExpectValues(lc.kept, outcome.kept, 1e-9);
        EXPECT_EQ(lc.state, outcome.state);
    }
}

struct ArcCase
{
    const char* name;
    // Angles are in degrees and a negative sweep runs clockwise.
    double cx, cy, radius, start, sweep;
    std::vector<double> kept;
    int state;
};

TEST_F(ArcStripCutterTest, Arcs)
{
    const double c = kHalfSqrt2;
    // Lying on the inner or outer circle is enough for state 3, even from 180 to 270 degrees where
    // the strip has no edge. Parameters are fractions of the sweep: the strip ends at 90 degrees,
    // which is 0.5 of a half circle and 0.25 of a full one.
    const std::vector<ArcCase> cases = {
        {"outer radius beyond the angles", 0, 0, 2.5, 180, 90, {0.0, 1.0}, 3},
        {"inner radius, clockwise", 0, 0, 1.5, 90, -90, {0.0, 1.0}, 3},
        {"centre radius, half circle", 0, 0, 2, 0, 180, {0.5, 1.0}, 1},
        {"centre radius, full circle", 0, 0, 2, 0, 360, {0.25, 1.0}, 1},
        {"centre radius, clockwise", 0, 0, 2, 80, -70, {}, 2},
        {"concentric beyond", 0, 0, 3, 0, 90, {0.0, 1.0}, 0},
        {"tangent to the outer arc", 3.5 * c, 3.5 * c, 1, 0, 360, {0.0, 1.0}, 0},
        {"far away", 10, 10, 1, 0, 90, {0.0, 1.0}, 0},
    };
    for (const ArcCase& ac : cases)
    {
        SCOPED_TRACE(ac.name);
        const Outcome outcome = Cut(m_cutter, MakeArc(ac.cx, ac.cy, ac.radius, ac.start, ac.sweep));
        ExpectValues(ac.kept, outcome.kept, 1e-9);
        EXPECT_EQ(ac.state, outcome.state);
    }
}

struct PointCase
{
    const char* name;
    double radius, degrees;
    bool inside;
};

// The same strip drawn both ways round gives the same answers.
TEST(ArcStripCutter, InsideIsStrictInAngleAndRadius)
{
    // Offsets of 1e-9 are told apart from the boundary, while 1e-13 degrees still counts as lying
    // on it, so the angle tolerance must stay between the two.
    const std::vector<PointCase> cases = {
        {"middle", 2, 45, true},
        {"start angle", 2, 0, false},
        {"end angle", 2, 90, false},
        {"just after the start angle", 2, 1e-9, true},
        {"within the angle tolerance", 2, 1e-13, false},
        {"just before the end angle", 2, 90 - 1e-9, true},
        {"below the start angle", 2, -1, false},
        {"inner radius", 1.5, 45, false},
        {"just beyond the inner radius", 1.5 + 1e-9, 45, true},
        {"outer radius", 2.5, 45, false},
        {"just within the outer radius", 2.5 - 1e-9, 45, true},
        {"opposite", 2, 225, false},
    };
    const qv2dArcStripCutter<double> counterclockwise(MakeArc(0, 0, 2, 0, 90), 0.5);
    const qv2dArcStripCutter<double> clockwise(MakeArc(0, 0, 2, 90, -90), 0.5);
    for (const PointCase& pc : cases)
    {
        SCOPED_TRACE(pc.name);
        EXPECT_EQ(pc.inside, counterclockwise.IsInside(Polar(pc.radius, pc.degrees)));
        EXPECT_EQ(pc.inside, clockwise.IsInside(Polar(pc.radius, pc.degrees)));
    }
}

TEST(ArcStripCutter, FullCircleKeepsItsSeamOutside)
{
    // Start and end angle coincide at 30 degrees. As both are excluded, that one ray is outside
    // although the ring is closed, and points just to either side are inside.
    const qv2dArcStripCutter<double> cutter(MakeArc(0, 0, 2, 30, 360), 0.5);
    EXPECT_FALSE(cutter.IsInside(Polar(2, 30)));
    EXPECT_TRUE(cutter.IsInside(Polar(2, 30 + 1e-9)));
    EXPECT_TRUE(cutter.IsInside(Polar(2, 30 - 1e-9)));
    EXPECT_TRUE(cutter.IsInside(Polar(2, 210)));
}

// With r >= R the strip reaches the centre, which stays outside.
TEST(ArcStripCutter, WideStripReachesTheCentre)
{
    qv2dArcStripCutter<double> cutter(MakeArc(1, 1, 1, 0, 90), 2);
    // 1 - 2 would be negative, so the inner radius becomes 0; the outer one is 1 + 2 = 3.
    EXPECT_EQ(0.0, cutter.GetInnerArc().GetRadius());
    EXPECT_EQ(3.0, cutter.GetOuterArc().GetRadius());
    EXPECT_FALSE(cutter.IsInside(qv2dPoint<double>(1, 1)));
    // A distance this small is still taken for the centre itself.
    EXPECT_FALSE(cutter.IsInside(qv2dPoint<double>(1 + 1e-13, 1 + 1e-13)));
    EXPECT_TRUE(cutter.IsInside(qv2dPoint<double>(1 + 1e-6, 1 + 1e-6)));

    const Outcome diagonal = Cut(cutter, MakeLine(0, 0, 2, 2));
    // The line reaches the centre (1, 1) at 0.5. Before that it lies at 225 degrees, outside the
    // strip; after it, at 45 degrees, it is inside up to its end.
    ExpectValues({0.0, 0.5}, diagonal.kept, 1e-9);
    EXPECT_EQ(1, diagonal.state);
    // The radial lines start at the centre.
    EXPECT_EQ(3, Cut(cutter, MakeLine(1, 1, 4, 1)).state);
}

// Start and end are compared separately, so an element with the right points in the opposite
// direction fails.
void ExpectEnds(const cadcam::qv2dGeometry<double>& element, double x0, double y0, double x1,
                double y1)
{
    EXPECT_NEAR(x0, element.GetStartPoint()->GetX(), 1e-12);
    EXPECT_NEAR(y0, element.GetStartPoint()->GetY(), 1e-12);
    EXPECT_NEAR(x1, element.GetEndPoint()->GetX(), 1e-12);
    EXPECT_NEAR(y1, element.GetEndPoint()->GetY(), 1e-12);
}

TEST(ArcStripCutter, ContourAndBox)
{
    qv2dArcStripCutter<double> cutter(MakeArc(0, 0, 2, 0, 90), 0.5);
    EXPECT_FALSE(cutter.IsBoxValid());
    // The box is not valid until this call.
    cutter.CalculateBoundingBox();
    EXPECT_TRUE(cutter.IsBoxValid());
    EXPECT_NEAR(0.0, cutter.GetBox().m_min.x, 1e-12);
    EXPECT_NEAR(0.0, cutter.GetBox().m_min.y, 1e-12);
    EXPECT_NEAR(2.5, cutter.GetBox().m_max.x, 1e-12);
    EXPECT_NEAR(2.5, cutter.GetBox().m_max.y, 1e-12);

    const auto& elements = cutter.GetContour()->GetElements();
    // Stops the test on a wrong count, since the iterator below is advanced four times without
    // looking at the end.
    ASSERT_EQ(4u, elements.size());
    auto it = elements.begin();
    // The order is inner arc, end radial line, outer arc, start radial line. Each keeps its own
    // direction, so they do not join head to tail: the second ends at (0, 2.5) and the third
    // starts at (2.5, 0).
    ExpectEnds(**it++, 1.5, 0, 0, 1.5);
    ExpectEnds(**it++, 0, 1.5, 0, 2.5);
    ExpectEnds(**it++, 2.5, 0, 0, 2.5);
    ExpectEnds(**it++, 1.5, 0, 2.5, 0);
}

TEST(ArcStripCutter, OuterRadiusOutOfRangeIsRefused)
{
    // The sum of the radii is still a finite double, so the refusal comes from a range check and
    // not from an overflow to infinity.
    EXPECT_THROW(qv2dArcStripCutter<double>(MakeArc(0, 0, 1e308, 0, 90), 1e300),
                 misc::qvRangeException<double>);
}

} // namespace test_cutters_arc_strip
} // namespace cutters_test
