/*
 * Tests the cutter for the rectangle around a line, which reaches the half width to either side
 * and ends squarely at the line's end points. The fixture's rectangle is cut with tables of lines
 * and arcs; the other tests build cutters of their own for the inside test, the sides, the contour
 * and the box. The sign of the half width must make no difference. Zero half width and zero length
 * are tested as limits: the first still works but removes nothing, the second leaves the sides
 * without a direction.
 */
#include "test_cutters_helpers.h"

#include "foundation/cadcam/qv2dRectangleCutter.h"

#include <cmath>

namespace cutters_test
{
namespace test_cutters_rectangle
{

using intersect::qv2dRectangleCutter;

// The open rectangle 0 < x < 4, -1 < y < 1.
class RectangleCutterTest : public ::testing::Test
{
protected:
    // Created anew for each test but shared by the cases within one, so a result left over from
    // the previous case would show.
    qv2dRectangleCutter<double> m_cutter{MakeLine(0, 0, 4, 0), 1.0};
};

struct LineCase
{
    const char* name;
    double x0, y0, x1, y1;
    std::vector<double> kept;
    int state;
};

TEST_F(RectangleCutterTest, Lines)
{
    // State 3 needs a whole long side, in either direction. A part of it, or a line reaching past
    // its corners, is classified by midpoints instead; these lie on the edge, which is not inside,
    // so the line survives with state 0. The same holds along the start line x = 0. For "across
    // both long sides" the line is 6 long and meets y = -1 and y = 1 after 2 and 4 units, hence
    // 1/3 and 2/3.
    const std::vector<LineCase> cases = {
        {"along the centre through both ends", -2, 0, 6, 0, {0.0, 0.25, 0.75, 1.0}, 1},
        {"across both long sides", 2, -3, 2, 3, {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0}, 1},
        {"left side", 0, 1, 4, 1, {0.0, 1.0}, 3},
        {"right side reversed", 4, -1, 0, -1, {0.0, 1.0}, 3},
        {"part of the left side", 1, 1, 3, 1, {0.0, 1.0}, 0},
        {"along the left side beyond the corners", -2, 1, 6, 1, {0.0, 1.0}, 0},
        {"on the start line", 0, -2, 0, 2, {0.0, 1.0}, 0},
        {"touching a corner", -1, 0, 1, 2, {0.0, 1.0}, 0},
        {"inside", 1, 0, 3, 0, {}, 2},
        {"corner to corner", 0, -1, 4, 1, {}, 2},
        {"from inside out", 2, 0, 2, 2, {0.5, 1.0}, 1},
        {"outside", -2, 3, 6, 3, {0.0, 1.0}, 0},
        {"point inside", 2, 0.5, 2, 0.5, {}, 2},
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

TEST_F(RectangleCutterTest, Arcs)
{
    // The same circle shows how parameters depend on the sweep. As a full circle, 30 and 150
    // degrees give 30/360 = 1/12 and 150/360 = 5/12. Run clockwise from 180 degrees over 180, it
    // reaches 150 first, at 30/180 = 1/6, and 30 at 5/6. The part between them lies above the
    // strip and is kept. Tangent contacts from outside split the arc but remove nothing.
    const std::vector<ArcCase> cases = {
        {"inside", 2, 0, 0.5, 0, 360, {}, 2},
        // Radius 2 about (2,0) leaves the strip at 30, 150, 210 and 330 degrees
        // and touches both end lines from inside.
        {"crossing both long sides", 2, 0, 2, 0, 360, {1.0 / 12, 5.0 / 12, 7.0 / 12, 11.0 / 12}, 1},
        {"upper half, clockwise", 2, 0, 2, 180, -180, {1.0 / 6, 5.0 / 6}, 1},
        {"tangent to the left side", 2, 2, 1, 0, 360, {0.0, 1.0}, 0},
        {"tangent to the end line", 6, 0, 2, 90, 180, {0.0, 1.0}, 0},
        {"far away", 10, 10, 1, 0, 90, {0.0, 1.0}, 0},
    };
    for (const ArcCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Outcome outcome = Cut(m_cutter, MakeArc(c.cx, c.cy, c.radius, c.start, c.sweep));
        ExpectValues(c.kept, outcome.kept, 1e-12);
        EXPECT_EQ(c.state, outcome.state);
    }
}

struct PointCase
{
    const char* name;
    double x, y;
    bool inside;
};

// The inside test is strict and has no tolerance; a negative half width gives
// the same rectangle.
TEST(RectangleCutter, InsideIsStrictForBothSigns)
{
    // The offsets of 1e-9 are far larger than double rounding at these coordinates, so they are
    // true positions just on one side of an edge. A tolerance of that size in the inside test
    // would flip them.
    const std::vector<PointCase> cases = {
        {"middle", 2, 0, true},
        {"start point", 0, 0, false},
        {"end point", 4, 0, false},
        {"just after the start", 1e-9, 0, true},
        {"just before the start", -1e-9, 0, false},
        {"just before the end", 4 - 1e-9, 0.5, true},
        {"on the left side", 2, 1, false},
        {"on the right side", 2, -1, false},
        {"just within the left side", 2, 1 - 1e-9, true},
        {"just beyond the right side", 2, -1 - 1e-9, false},
        {"corner", 4, 1, false},
    };
    for (double r : {1.0, -1.0})
    {
        const qv2dRectangleCutter<double> cutter(MakeLine(0, 0, 4, 0), r);
        for (const PointCase& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (r < 0 ? ", negative" : ""));
            EXPECT_EQ(c.inside, cutter.IsInside(qv2dPoint<double>(c.x, c.y)));
        }
    }
}

// Compares start and end separately, so a line with the right position but the opposite direction
// fails. Taking the base type lets it check the sides as well as the contour's elements.
void ExpectLine(const cadcam::qv2dGeometry<double>& element, double x0, double y0, double x1,
                double y1)
{
    EXPECT_NEAR(x0, element.GetStartPoint()->GetX(), 1e-12);
    EXPECT_NEAR(y0, element.GetStartPoint()->GetY(), 1e-12);
    EXPECT_NEAR(x1, element.GetEndPoint()->GetX(), 1e-12);
    EXPECT_NEAR(y1, element.GetEndPoint()->GetY(), 1e-12);
}

TEST(RectangleCutter, SidesAreBuiltOnceAndIgnoreTheSign)
{
    for (double r : {2.0, -2.0})
    {
        SCOPED_TRACE(r);
        // The line points upwards, so left is towards smaller x: 1 - 2 = -1, and right is 1 + 2 =
        // 3. With the half width -2 the sides must not change places.
        const qv2dRectangleCutter<double> cutter(MakeLine(1, 1, 1, 5), r);
        const qv2dLine<double>& left = cutter.GetLeftSide();
        ExpectLine(left, -1, 1, -1, 5);
        ExpectLine(cutter.GetRightSide(), 3, 1, 3, 5);
        // Equal addresses show that the second call returns the stored side instead of building a
        // new one.
        EXPECT_EQ(&left, &cutter.GetLeftSide());
        EXPECT_EQ(&cutter.GetRightSide(), &cutter.GetRightSide());
    }
}

TEST(RectangleCutter, ContourRunsClockwise)
{
    for (double r : {1.0, -1.0})
    {
        SCOPED_TRACE(r);
        qv2dRectangleCutter<double> cutter(MakeLine(0, 0, 1, 0), r);
        cutter.BuildContour();
        const auto& elements = cutter.GetContour()->GetElements();
        // Guards the four dereferences below against a shorter list.
        ASSERT_EQ(4u, elements.size());
        auto it = elements.begin();
        // The order is left side forwards, across the end, right side backwards, then back across
        // the start. Each element begins where the previous one ended, and the last closes the
        // ring at (0,1).
        ExpectLine(**it++, 0, 1, 1, 1);
        ExpectLine(**it++, 1, 1, 1, -1);
        ExpectLine(**it++, 1, -1, 0, -1);
        ExpectLine(**it++, 0, -1, 0, 1);
    }
}

struct BoxCase
{
    const char* name;
    double x0, y0, x1, y1, r;
    double minX, minY, maxX, maxY;
};

TEST(RectangleCutter, BoundingBox)
{
    // For the line (0,0)-(3,4) the direction is (0.6, 0.8), so the corners are offset by (-0.8,
    // 0.6) and (0.8, -0.6) from both ends. That gives x from -0.8 to 3.8 and y from -0.6 to 4.6. A
    // line without length has no direction to offset by; its box shrinks to the point instead of
    // raising an error.
    const std::vector<BoxCase> cases = {
        {"slanted", 0, 0, 3, 4, 1, -0.8, -0.6, 3.8, 4.6},
        {"slanted, negative half width", 0, 0, 3, 4, -1, -0.8, -0.6, 3.8, 4.6},
        {"slanted backwards", 3, 4, 0, 0, 1, -0.8, -0.6, 3.8, 4.6},
        {"horizontal", 0, 0, 4, 0, 1, 0, -1, 4, 1},
        {"zero half width", 0, 0, 3, 4, 0, 0, 0, 3, 4},
        {"zero length", 2, 3, 2, 3, 1, 2, 3, 2, 3},
    };
    for (const BoxCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        qv2dRectangleCutter<double> cutter(MakeLine(c.x0, c.y0, c.x1, c.y1), c.r);
        // The constructor does not compute the box; it becomes valid only through the call below.
        EXPECT_FALSE(cutter.IsBoxValid());
        cutter.CalculateBoundingBox();
        EXPECT_TRUE(cutter.IsBoxValid());
        EXPECT_NEAR(c.minX, cutter.GetBox().m_min.x, 1e-12);
        EXPECT_NEAR(c.minY, cutter.GetBox().m_min.y, 1e-12);
        EXPECT_NEAR(c.maxX, cutter.GetBox().m_max.x, 1e-12);
        EXPECT_NEAR(c.maxY, cutter.GetBox().m_max.y, 1e-12);
    }
}

TEST(RectangleCutter, ZeroHalfWidthCutsNothing)
{
    qv2dRectangleCutter<double> cutter(MakeLine(0, 0, 4, 0), 0.0);
    cutter.BuildPolygon();
    EXPECT_FALSE(cutter.IsInside(qv2dPoint<double>(2, 0)));
    const Outcome across = Cut(cutter, MakeLine(2, -1, 2, 1));
    // The line does cross the flat rectangle at its middle, but neither half has its midpoint
    // inside, so both join into one interval again.
    ExpectValues({0.0, 1.0}, across.kept, 1e-12);
    EXPECT_EQ(0, across.state);
    // The centre line is both sides at once.
    EXPECT_EQ(3, Cut(cutter, MakeLine(4, 0, 0, 0)).state);
}

// Operations that need the sides fail when the null vector is normalised, and a cut passes that
// exception on. The inside test does not need them and just answers false, even for the point
// itself.
TEST(RectangleCutter, ZeroLengthLineHasNoSides)
{
    qv2dRectangleCutter<double> cutter(MakeLine(1, 1, 1, 1), 1.0);
    const std::string nullVector = "2189 Can't normalize null vector.";
    EXPECT_EQ(nullVector, ExceptionText([&] { cutter.GetLeftSide(); }));
    EXPECT_EQ(nullVector, ExceptionText([&] { cutter.GetRightSide(); }));
    EXPECT_EQ(nullVector, ExceptionText([&] { cutter.BuildContour(); }));
    EXPECT_EQ(nullVector, ExceptionText([&] { Cut(cutter, MakeLine(0, 0, 2, 2)); }));
    EXPECT_FALSE(cutter.IsInside(qv2dPoint<double>(1, 1)));
}

} // namespace test_cutters_rectangle
} // namespace cutters_test
