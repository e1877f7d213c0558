/*
 * Checks how pieces are taken out of lines and arcs by parameter, and how the interval lists that
 * select such pieces are intersected. A parameter runs from 0 at the start of the element to 1 at
 * its end, in proportion to length or sweep. SplitByIntervals returns one piece for each interval
 * of a list, and IntersectDoubleIntervals narrows its first list in place to the parts it shares
 * with the second.
 */
#include "test_cutters_helpers.h"

#include "foundation/cadcam/qv2dSubGeometryCalculator.h"
#include "foundation/misc/qvRangeException.h"

namespace cutters_test
{
namespace test_offsets_subgeometry
{

using intersect::GetSubGeometry;
using intersect::IntersectDoubleIntervals;
using intersect::SplitByIntervals;

// A quarter and a half of the length 4 give the piece from x = 1 to x = 2.
TEST(SubGeometryTest, LinePieceHasNewPoints)
{
    const qv2dLine<double> line = MakeLine(0, 0, 4, 0);
    const auto piece = misc::DynamicPointerCast<qv2dLine<double>>(GetSubGeometry(line, 0.25, 0.5));
    ASSERT_FALSE(piece.IsNull());
    EXPECT_DOUBLE_EQ(1.0, piece->GetStartPoint()->GetX());
    EXPECT_DOUBLE_EQ(2.0, piece->GetEndPoint()->GetX());
    EXPECT_DOUBLE_EQ(0.0, piece->GetEndPoint()->GetY());
    // Moving the start of the piece must not move the line, so a piece may not share its points
    // with the element it came from.
    piece->GetStartPoint()->SetX(7);
    EXPECT_DOUBLE_EQ(0.0, line.GetStartPoint()->GetX());
}

// Angles are in degrees and a negative sweep runs clockwise. t0 and t1 are fractions of the sweep.
struct ArcCase
{
    const char* name;
    double start, sweep, t0, t1;
    double expectedStart, expectedSweep;
};

TEST(SubGeometryTest, ArcPieces)
{
    // The new start is start + t0 * sweep, brought back below 360, and the new sweep is (t1 - t0)
    // * sweep. For the first row 350 + 0.5 * 20 = 360 is stored as 0, with a sweep of 10. The sign
    // of the sweep is kept.
    const std::vector<ArcCase> cases = {
        {"wrapping past 360", 350, 20, 0.5, 1, 0, 10},
        {"clockwise first half", 90, -90, 0, 0.5, 90, -45},
        {"middle of a half circle", 0, 180, 0.25, 0.75, 45, 90},
        {"clockwise across 0", 10, -20, 0.5, 1, 0, -10},
    };
    for (const ArcCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qv2dArc<double> arc = MakeArc(1, 2, 3, c.start, c.sweep);
        const auto piece =
            misc::DynamicPointerCast<qv2dArc<double>>(GetSubGeometry(arc, c.t0, c.t1));
        ASSERT_FALSE(piece.IsNull());
        EXPECT_NEAR(c.expectedStart, piece->GetStartAngle(), 1e-12);
        EXPECT_NEAR(c.expectedSweep, piece->GetSweepAngle(), 1e-12);
        EXPECT_DOUBLE_EQ(3.0, piece->GetRadius());
        EXPECT_DOUBLE_EQ(1.0, piece->GetCenter()->GetX());
        // Compares the position as well as the angles: the piece must begin where the parent arc
        // has the parameter t0.
        const qv2dPoint<double> expectedStart = intersect::GetPointAtParameter(arc, c.t0);
        EXPECT_NEAR(expectedStart.GetX(), piece->GetStartPoint()->GetX(), 1e-12);
        EXPECT_NEAR(expectedStart.GetY(), piece->GetStartPoint()->GetY(), 1e-12);
    }
}

// Parameter 2 asks for 540 degrees of an arc that sweeps by 270.
TEST(SubGeometryTest, ParametersBeyondTheArcThrowRange)
{
    const qv2dArc<double> arc = MakeArc(0, 0, 1, 0, 270);
    EXPECT_THROW(GetSubGeometry(arc, 0, 2), misc::qvRangeException<double>);
}

// A point can be passed as a geometry, but it is neither a line nor an arc.
TEST(SubGeometryTest, OtherKindsAreNotImplemented)
{
    const qv2dPoint<double> point(1, 1);
    EXPECT_EQ("0 Not implemented", ExceptionText([&] { GetSubGeometry(point, 0, 1); }));
}

// On a line of length 10 the intervals 0 to 0.2 and 0.5 to 0.7 give pieces from 0 to 2 and from 5
// to 7. What lies between them is left out, and an empty list gives an empty contour.
TEST(SubGeometryTest, SplitByIntervalsGivesOnePiecePerInterval)
{
    const qv2dLine<double> line = MakeLine(0, 0, 10, 0);
    qvIntervalVector intervals(0, 0.2);
    intervals.AddDoubleInterval(0.5, 0.7, 0);
    const cadcam::qv2dContour<double> pieces = SplitByIntervals(line, intervals);
    ASSERT_EQ(2u, pieces.GetCount());
    EXPECT_DOUBLE_EQ(2.0, pieces.GetElements().front()->GetEndPoint()->GetX());
    EXPECT_DOUBLE_EQ(5.0, pieces.GetElements().back()->GetStartPoint()->GetX());
    EXPECT_TRUE(SplitByIntervals(line, qvIntervalVector()).IsEmpty());
}

// Reads the values as pairs of lower and upper end. A value left over at the end is ignored.
qvIntervalVector MakeIntervals(const std::vector<double>& values)
{
    qvIntervalVector result;
    for (std::size_t i = 0; i + 1 < values.size(); i += 2)
        result.AddDoubleInterval(values[i], values[i + 1], 0);
    return result;
}

struct IntersectCase
{
    const char* name;
    std::vector<double> a, b, expected;
};

TEST(IntervalIntersectionTest, Cases)
{
    // Lists that meet in one value give an interval of zero length, 0.5 to 0.5, and not an empty
    // result. In the last case the single interval is cut by three others, and its own ends 0.1
    // and 0.9 replace the outer ones.
    const std::vector<IntersectCase> cases = {
        {"gap inside", {0, 0.4, 0.6, 1}, {0.3, 0.7}, {0.3, 0.4, 0.6, 0.7}},
        {"empty second", {0, 1}, {}, {}},
        {"empty first", {}, {0, 1}, {}},
        {"touching", {0, 0.5}, {0.5, 1}, {0.5, 0.5}},
        {"disjoint", {0, 0.2}, {0.3, 1}, {}},
        {"one spanning several",
         {0.1, 0.9},
         {0, 0.2, 0.4, 0.5, 0.8, 1},
         {0.1, 0.2, 0.4, 0.5, 0.8, 0.9}},
    };
    for (const IntersectCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Not const, because the intersection is written back into the first list.
        qvIntervalVector a = MakeIntervals(c.a);
        IntersectDoubleIntervals(a, MakeIntervals(c.b), 0);
        // The resulting ends are taken from the input and not computed, so they are compared with
        // a tolerance of 0.
        ExpectValues(c.expected, a.GetValues(), 0);
    }
}

} // namespace test_offsets_subgeometry
} // namespace cutters_test
