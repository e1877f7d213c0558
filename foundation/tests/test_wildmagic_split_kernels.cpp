/*
 * Checks the routines that cut a line or an arc by a directed line segment and sort the pieces by
 * side: those not judged right of it go to the first list, the others to the second. Table rows
 * become curves through MakeLine and MakeArc, run through the kernel, and are compared in order by
 * ExpectLines or ExpectArcs. Further tests cover crossing points, cutting at a given point, the
 * angle helpers and the errors for input that cannot be cut. Arc and line angles are in degrees,
 * angles between directions in radians.
 */
#include "foundation/cadcam/qv2dContourSplitKernels.h"

#include "test_geometry_2d_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace test_wildmagic_split_kernels
{

namespace
{

using namespace geometry2d_test;
using cadcam::qvTPoint2d;
using intersect::GeometryPieceList;

const double kPi = 3.141592653589793;
const double kEps = 1e-9;

// Start point first, end point second. The order matters: it decides which side of a cutting line
// is left, and it shows whether a piece kept the direction of its element.
typedef std::array<Xy, 2> Ends;

qv2dLine<double> MakeLine(Xy a, Xy b)
{
    return qv2dLine<double>(qv2dPoint<double>(a[0], a[1]), qv2dPoint<double>(b[0], b[1]));
}

// Angles are in degrees and a negative sweep runs clockwise, so start 90 with sweep -90 ends at 0
// degrees.
qv2dArc<double> MakeArc(Xy centre, double radius, double start, double sweep)
{
    return qv2dArc<double>(Pt(centre[0], centre[1]), radius, start, sweep);
}

void ExpectLines(const GeometryPieceList& pieces, const std::vector<Ends>& expected)
{
    // Has to be fatal, because the loop reads expected by its own counter. A failed ASSERT leaves
    // only this helper; the calling test goes on.
    ASSERT_EQ(pieces.size(), expected.size());
    size_t i = 0;
    for (const ElementPtr& piece : pieces)
    {
        SCOPED_TRACE(i);
        // A null pointer fails the cast as well, so the reads below have a line to work on.
        ASSERT_NE(dynamic_cast<const qv2dLine<double>*>(piece.GetPointer()), nullptr);
        const Ends& e = expected[i++];
        EXPECT_NEAR(piece->GetStartPoint()->GetX(), e[0][0], kEps);
        EXPECT_NEAR(piece->GetStartPoint()->GetY(), e[0][1], kEps);
        EXPECT_NEAR(piece->GetEndPoint()->GetX(), e[1][0], kEps);
        EXPECT_NEAR(piece->GetEndPoint()->GetY(), e[1][1], kEps);
    }
}

// (start angle, sweep) of each arc piece; every piece keeps the centre and
// radius of the arc it came from.
typedef std::array<double, 2> Angles;

void ExpectArcs(const GeometryPieceList& pieces, const std::vector<Angles>& expected, Xy centre,
                double radius)
{
    ASSERT_EQ(pieces.size(), expected.size());
    size_t i = 0;
    for (const ElementPtr& piece : pieces)
    {
        SCOPED_TRACE(i);
        const auto* arc = dynamic_cast<const qv2dArc<double>*>(piece.GetPointer());
        ASSERT_NE(arc, nullptr);
        const Angles& a = expected[i++];
        // Angles are compared as they stand, without folding by 360, so a piece that begins at 390
        // degrees must report a start of 30.
        EXPECT_NEAR(arc->GetStartAngle(), a[0], kEps);
        EXPECT_NEAR(arc->GetSweepAngle(), a[1], kEps);
        // Radius and centre are compared without tolerance, so a kernel has to carry them over;
        // values worked out again from the end points could differ in the last digit.
        EXPECT_EQ(arc->GetRadius(), radius);
        EXPECT_EQ(arc->GetCenter()->GetX(), centre[0]);
        EXPECT_EQ(arc->GetCenter()->GetY(), centre[1]);
    }
}

// --- side of a line --------------------------------------------------------

TEST(SplitKernels, RightOfLineIsStrictAndFollowsTheDirection)
{
    const struct
    {
        // The expected side follows the sign of the cross product of the direction l0 to l1 with
        // the vector l0 to q. For (0,0) to (1,0) and q = (0.5,-1) it is 1 * -1 - 0 * 0.5 = -1, so
        // q is right. Zero is not right, which covers points on the line's extension and a line of
        // no length.
        Xy l0, l1, q;
        bool right;
    } cases[] = {
        {{0, 0}, {1, 0}, {0.5, -1}, true}, {{0, 0}, {1, 0}, {0.5, 1}, false},
        {{1, 0}, {0, 0}, {0.5, 1}, true},  {{0, 0}, {1, 0}, {7, 0}, false}, // on the line
        {{0, 0}, {0, 1}, {1, 5}, true},    {{0, 0}, {0, 1}, {-1e-300, 5}, false},
        {{0, 0}, {0, 0}, {1, 1}, false}, // a line without direction has no right
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.q[0] << "," << c.q[1]);
        EXPECT_EQ(intersect::IsRightOfLine(MakeLine(c.l0, c.l1), qv2dPoint<double>(c.q[0], c.q[1])),
                  c.right);
    }
}

// --- lines -----------------------------------------------------------------

struct LineSplitCase
{
    // Becomes part of the generated test name, so it must be unique within the table and hold only
    // characters that GoogleTest accepts there, with no spaces.
    const char* name;
    Ends element;
    Ends line;
    // Pieces left of the line or along it. An element that is not cut appears whole in one list
    // and leaves the other empty.
    std::vector<Ends> first;
    std::vector<Ends> second;
};

class SplitLineByLineTest : public testing::TestWithParam<LineSplitCase>
{
};

TEST_P(SplitLineByLineTest, SortsThePiecesBySide)
{
    const LineSplitCase& c = GetParam();
    const qv2dLine<double> element = MakeLine(c.element[0], c.element[1]);
    GeometryPieceList first;
    GeometryPieceList second;
    // True is expected for uncut elements too, as in WhollyLeft, so the return value does not tell
    // whether a cut took place.
    EXPECT_TRUE(intersect::SplitLineByLine(element, MakeLine(c.line[0], c.line[1]), first, second));
    ExpectLines(first, c.first);
    ExpectLines(second, c.second);
    // Pieces are new lines: the element keeps its own points.
    for (const GeometryPieceList* list : {&first, &second})
        for (const ElementPtr& piece : *list)
        {
            // Pointers are compared here, not coordinates. An uncut element therefore has to be
            // copied into its list as well, although its copy starts and ends at the same places.
            EXPECT_NE(piece->GetStartPoint(), element.GetStartPoint());
            EXPECT_NE(piece->GetEndPoint(), element.GetEndPoint());
        }
}

// Most rows cut with y = 1 running towards +x, so left means above. In Crossing the element from
// (0,0) to (0,2) is cut at (0,1); the upper half goes to first, the lower to second, and reversing
// the cutting line swaps them. The touch distance lies between the two near-end rows: an overshoot
// of 5e-7 leaves the element whole, one of 5e-6 gives a piece of its own. In the last row the
// cutting segment ends at x = 1, so the element at x = 5 stays whole although it passes y = 1.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitLineByLineTest,
    testing::Values(
        LineSplitCase{"Crossing",
                      {{{0, 0}, {0, 2}}},
                      {{{-1, 1}, {1, 1}}},
                      {{{{0, 1}, {0, 2}}}},
                      {{{{0, 0}, {0, 1}}}}},
        LineSplitCase{"CrossingReversedSplitLine",
                      {{{0, 0}, {0, 2}}},
                      {{{1, 1}, {-1, 1}}},
                      {{{{0, 0}, {0, 1}}}},
                      {{{{0, 1}, {0, 2}}}}},
        LineSplitCase{"CrossingDownward",
                      {{{0, 2}, {0, 0}}},
                      {{{-1, 1}, {1, 1}}},
                      {{{{0, 2}, {0, 1}}}},
                      {{{{0, 1}, {0, 0}}}}},
        LineSplitCase{
            "EndsOnTheLine", {{{0, 0}, {0, 1}}}, {{{-1, 1}, {1, 1}}}, {}, {{{{0, 0}, {0, 1}}}}},
        LineSplitCase{
            "StartsOnTheLine", {{{0, 1}, {0, 3}}}, {{{-1, 1}, {1, 1}}}, {{{{0, 1}, {0, 3}}}}, {}},
        LineSplitCase{"CrossesWithinTouchOfItsEnd",
                      {{{0, 0}, {0, 1 + 5e-7}}},
                      {{{-1, 1}, {1, 1}}},
                      {},
                      {{{{0, 0}, {0, 1 + 5e-7}}}}},
        LineSplitCase{"CrossesBeyondTouchOfItsEnd",
                      {{{0, 0}, {0, 1 + 5e-6}}},
                      {{{-1, 1}, {1, 1}}},
                      {{{{0, 1}, {0, 1 + 5e-6}}}},
                      {{{{0, 0}, {0, 1}}}}},
        LineSplitCase{"AlongTheLine",
                      {{{-0.5, 1}, {0.5, 1}}},
                      {{{-1, 1}, {1, 1}}},
                      {{{{-0.5, 1}, {0.5, 1}}}},
                      {}},
        LineSplitCase{"AlongTheLineAgainstIt",
                      {{{0.5, 1}, {-0.5, 1}}},
                      {{{-1, 1}, {1, 1}}},
                      {{{{0.5, 1}, {-0.5, 1}}}},
                      {}},
        LineSplitCase{
            "WhollyLeft", {{{0, 2}, {1, 3}}}, {{{-1, 1}, {1, 1}}}, {{{{0, 2}, {1, 3}}}}, {}},
        LineSplitCase{
            "WhollyRight", {{{0, -2}, {1, -3}}}, {{{-1, 1}, {1, 1}}}, {}, {{{{0, -2}, {1, -3}}}}},
        // Only the segment cuts; the side comes from the infinite line.
        LineSplitCase{"BeyondTheSegmentsEnd",
                      {{{5, 0}, {5, 3}}},
                      {{{-1, 1}, {1, 1}}},
                      {{{{5, 0}, {5, 3}}}},
                      {}}),
    [](const testing::TestParamInfo<LineSplitCase>& info) { return info.param.name; });

// --- arcs ------------------------------------------------------------------

struct ArcSplitCase
{
    const char* name;
    double start, sweep; // unit circle about the origin
    // The extent counts as well as the direction. In LongClockwiseCrossedJustBeforeItsEnd the
    // segment points up from y = 0, so it misses the circle's lower crossing near 270 degrees. The
    // long piece thus stays whole, and its midpoint near -135 degrees, at x about -0.71, puts it
    // on the left.
    Ends line;
    std::vector<Angles> first;
    // Pieces within a list are in the order met along the arc. HalfCrossedTwice passes below the
    // line from 0 to 30 and again from 150 to 180 degrees, which gives {0, 30} and then {150, 30}.
    std::vector<Angles> second;
};

class SplitArcByLineTest : public testing::TestWithParam<ArcSplitCase>
{
};

TEST_P(SplitArcByLineTest, SortsThePiecesBySide)
{
    const ArcSplitCase& c = GetParam();
    const qv2dArc<double> arc = MakeArc({0, 0}, 1, c.start, c.sweep);
    GeometryPieceList first;
    GeometryPieceList second;
    EXPECT_TRUE(intersect::SplitArcByLine(arc, MakeLine(c.line[0], c.line[1]), first, second));
    ExpectArcs(first, c.first, {0, 0}, 1);
    ExpectArcs(second, c.second, {0, 0}, 1);
    // Compares the centre pointers: equal coordinates are expected, but each piece must have a
    // centre object apart from the arc's.
    for (const GeometryPieceList* list : {&first, &second})
        for (const ElementPtr& piece : *list)
            EXPECT_NE(static_cast<const qv2dArc<double>&>(*piece).GetCenter(), arc.GetCenter());
}

// Cuts the unit circle where the sine is 0.5, at 30 and 150 degrees, and reaches past it on both
// sides. It runs towards +x, so the part of an arc above it is on the left.
const Ends kAtHalf = {{{-2, 0.5}, {2, 0.5}}};

// Crossings a few 1e-5 from an end: beyond the touch distance, close enough
// for acos to lose the side of the split point.
Xy UnitAt(double degrees)
{
    return {std::cos(degrees * kPi / 180), std::sin(degrees * kPi / 180)};
}

// 5e-6 radians in degrees.
const double kJustBeside = 5e-6 * 180 / kPi;

// The line through two points of the unit circle, reaching past both.
Ends ChordThrough(double fromDegrees, double toDegrees)
{
    const Xy a = UnitAt(fromDegrees);
    const Xy b = UnitAt(toDegrees);
    // Lengthens the chord by its own length at each end: a - (b - a) = 2a - b, and likewise 2b -
    // a. For 0 and 90 degrees the ends are (2,-1) and (-1,2). The direction from the first angle
    // to the second is kept, which fixes the left side.
    return {{{2 * a[0] - b[0], 2 * a[1] - b[1]}, {2 * b[0] - a[0], 2 * b[1] - a[1]}}};
}

// ThroughZeroDegrees shows the range test: the crossing at 30 degrees counts as 390 and lies
// within 300 to 420, while 150 counts as 510 and is dropped. The pieces are 300 with sweep 90 and,
// folded back, 30 with sweep 30. A tangent point cuts the arc although the side does not change,
// so both halves land in one list. A crossing at an end cuts nothing: CrossedAtBothEnds returns
// its half circle whole. Clockwise arcs give pieces with negative sweeps, as 90 with -90 becomes
// 90 with -60 and 30 with -30.
INSTANTIATE_TEST_SUITE_P(
    Arcs, SplitArcByLineTest,
    testing::Values(
        ArcSplitCase{"QuarterCrossedOnce", 0, 90, kAtHalf, {{30, 60}}, {{0, 30}}},
        ArcSplitCase{
            "QuarterSplitLineReversed", 0, 90, {{{2, 0.5}, {-2, 0.5}}}, {{0, 30}}, {{30, 60}}},
        ArcSplitCase{"QuarterClockwise", 90, -90, kAtHalf, {{90, -60}}, {{30, -30}}},
        ArcSplitCase{"HalfCrossedTwice", 0, 180, kAtHalf, {{30, 120}}, {{0, 30}, {150, 30}}},
        ArcSplitCase{"HalfClockwiseCrossedTwice",
                     180,
                     -180,
                     kAtHalf,
                     {{150, -120}},
                     {{180, -30}, {30, -30}}},
        // Through 360: the range runs from 300 to 420 degrees.
        ArcSplitCase{"ThroughZeroDegrees", 300, 120, kAtHalf, {{30, 30}}, {{300, 90}}},
        // The line touches the top of the circle: both pieces lie below it.
        ArcSplitCase{"Tangent", 0, 180, {{{-2, 1}, {2, 1}}}, {}, {{0, 90}, {90, 90}}},
        ArcSplitCase{
            "TangentFromTheOtherSide", 0, 180, {{{2, 1}, {-2, 1}}}, {{0, 90}, {90, 90}}, {}},
        ArcSplitCase{"CrossedAtItsStartOnly", 0, 90, {{{-2, 0}, {2, 0}}}, {{0, 90}}, {}},
        ArcSplitCase{"CrossedAtBothEnds", 0, 180, {{{-2, 0}, {2, 0}}}, {{0, 180}}, {}},
        ArcSplitCase{
            "CrossedAtItsStartAndInside", 0, 270, {{{-2, 0}, {2, 0}}}, {{0, 180}}, {{180, 90}}},
        ArcSplitCase{"CrossedTwiceJustInsideItsEnds",
                     10,
                     270,
                     ChordThrough(10.005, 279.995),
                     {{10, 0.005}, {279.995, 0.005}},
                     {{10.005, 269.99}}},
        // Clockwise three quarters from 0 to 90, crossed just before its end.
        ArcSplitCase{"LongClockwiseCrossedJustBeforeItsEnd",
                     0,
                     -270,
                     {{{UnitAt(90.002)[0], 0}, {UnitAt(90.002)[0], 2}}},
                     {{0, -269.998}},
                     {{90.002, -0.002}}},
        // A few 1e-6 from an end: past the touch distance, within the angles
        // that acos cannot tell from 0.
        ArcSplitCase{"CrossedJustAfterItsStart",
                     0,
                     90,
                     {{{-2, std::sin(5e-6)}, {2, std::sin(5e-6)}}},
                     {{kJustBeside, 90 - kJustBeside}},
                     {{0, kJustBeside}}},
        ArcSplitCase{"CrossedJustBeforeItsEnd",
                     0,
                     90,
                     {{{std::sin(5e-6), -2}, {std::sin(5e-6), 2}}},
                     {{90 - kJustBeside, kJustBeside}},
                     {{0, 90 - kJustBeside}}},
        ArcSplitCase{"Missed", 0, 90, {{{-2, 2}, {2, 2}}}, {}, {{0, 90}}},
        // The segment stops short of the arc: placed whole by its midpoint.
        ArcSplitCase{"SegmentStopsShort", 0, 90, {{{-2, 0.5}, {0, 0.5}}}, {{0, 90}}, {}},
        // The circle is crossed where the arc is not.
        ArcSplitCase{"CircleCrossedElsewhere", 0, 90, {{{-2, -0.5}, {2, -0.5}}}, {{0, 90}}, {}}),
    [](const testing::TestParamInfo<ArcSplitCase>& info) { return info.param.name; });

TEST(SplitKernels, ArcCrossingPointsLieOnTheArcAndTheSegment)
{
    const struct
    {
        const char* name;
        double start, sweep;
        // May have no length. Such a line meets the arc only if its point lies on it: (0,1) does,
        // (0,0.5) is inside the circle, and (0,-1) is on the circle but at 270 degrees, outside
        // the sweep of 180.
        Ends line;
        std::vector<Xy> points;
    } cases[] = {
        {"TwoOnAFullCircle", 0, 360, {{{-2, 0}, {2, 0}}}, {{1, 0}, {-1, 0}}},
        {"OneInRange", 0, 90, kAtHalf, {{std::sqrt(0.75), 0.5}}},
        {"PointLineOnTheArc", 0, 180, {{{0, 1}, {0, 1}}}, {{0, 1}}},
        {"PointLineOffTheArc", 0, 180, {{{0, -1}, {0, -1}}}, {}},
        {"PointLineInside", 0, 180, {{{0, 0.5}, {0, 0.5}}}, {}},
        {"SegmentInsideTheCircle", 0, 180, {{{-0.5, 0.5}, {0.5, 0.5}}}, {}},
        {"Tangent", 0, 180, {{{-2, 1}, {2, 1}}}, {{0, 1}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const intersect::ArcLineIntersection found = intersect::IntersectArcWithLine(
            MakeArc({0, 0}, 1, c.start, c.sweep), MakeLine(c.line[0], c.line[1]));
        // A flag and not a count: it is 1 for one point and for two.
        EXPECT_EQ(found.found, c.points.empty() ? 0 : 1);
        ASSERT_EQ(found.points.size(), c.points.size());
        for (const Xy& expected : c.points)
        {
            // The order of the points is left open, so each expected point is looked for among all
            // those found. With the sizes equal and the expected points far apart, this pairs them
            // one to one.
            bool matched = false;
            for (const qvTPoint2d<double>& p : found.points)
                matched = matched || (std::fabs(p.x - expected[0]) < kEps &&
                                      std::fabs(p.y - expected[1]) < kEps);
            EXPECT_TRUE(matched) << expected[0] << "," << expected[1];
        }
    }
}

TEST(SplitKernels, ArcSplitAtAPointKeepsDirectionAndCircle)
{
    const qv2dArc<double> arc = MakeArc({3, -2}, 2, 90, -90);
    // The point at 30 degrees.
    const auto pieces = intersect::SplitArcAtPoint(arc, qvTPoint2d<double>(3 + std::sqrt(3.0), -1));
    // The arc runs clockwise from 90 to 0 degrees and is cut at 30, since (3 + 2 cos 30, -2 + 2
    // sin 30) = (3 + sqrt(3), -1). The sweeps -60 and -30 add up to the original -90, and the
    // second piece still ends at (5,-2).
    EXPECT_NEAR(pieces.first->GetStartAngle(), 90, kEps);
    EXPECT_NEAR(pieces.first->GetSweepAngle(), -60, kEps);
    EXPECT_NEAR(pieces.second->GetStartAngle(), 30, kEps);
    EXPECT_NEAR(pieces.second->GetSweepAngle(), -30, kEps);
    EXPECT_EQ(pieces.second->GetRadius(), 2);
    EXPECT_EQ(pieces.second->GetCenter()->GetX(), 3);
    EXPECT_NEAR(pieces.second->GetEndPoint()->GetX(), 5, kEps);
    EXPECT_NEAR(pieces.second->GetEndPoint()->GetY(), -2, kEps);
}

// The pieces meet at the split point and keep the arc's ends, also for a point
// whose angle from an end is too small for acos to see.
TEST(SplitKernels, ArcSplitJustBesideItsEndsKeepsThePoint)
{
    // At 5e-6 radians from an end the cosine is 1 - 1.25e-11, so near 1 that misc::SafeAcos
    // returns 0. An angle found that way would put the cut on the end itself. The rows cover both
    // ends, both directions, a large radius and an arc that passes 0 degrees.
    const struct
    {
        double radius, start, sweep, at; // at: degrees on the circle
    } cases[] = {
        {1, 0, 90, 5e-6 * 180 / kPi},          {1, 0, 90, 90 - 5e-6 * 180 / kPi},
        {100, 0, 90, 1e-5 * 180 / kPi},        {100, 30, -60, -1e-5 * 180 / kPi},
        {100, 30, -60, 30 - 1e-7 * 180 / kPi}, {1, 350, 20, 360 - 2e-6 * 180 / kPi},
        {1, 350, 20, 2e-6 * 180 / kPi},        {1, 0, 180, 180 - 3e-6 * 180 / kPi},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.radius << " " << c.start << " " << c.sweep << " " << c.at);
        const qv2dArc<double> arc = MakeArc({0, 0}, c.radius, c.start, c.sweep);
        const qvTPoint2d<double> p(c.radius * std::cos(c.at * kPi / 180),
                                   c.radius * std::sin(c.at * kPi / 180));
        const auto pieces = intersect::SplitArcAtPoint(arc, p);
        // Grows with the radius, as rounding in the coordinates does. At radius 100 it is 1e-7,
        // still a hundred times less than the smallest offset there, 1e-7 radians or 1e-5 along
        // the arc.
        const double tolerance = 1e-9 * c.radius;
        const auto expectAt = [&](const qv2dPoint<double>& point, const qvTPoint2d<double>& where)
        {
            EXPECT_NEAR(point.GetX(), where.x, tolerance);
            EXPECT_NEAR(point.GetY(), where.y, tolerance);
        };
        expectAt(*pieces.first->GetStartPoint(), arc.GetStartPoint()->GetCoordinates());
        expectAt(*pieces.first->GetEndPoint(), p);
        expectAt(*pieces.second->GetStartPoint(), p);
        expectAt(*pieces.second->GetEndPoint(), arc.GetEndPoint()->GetCoordinates());
        // The end points cannot tell a sweep of 90 from one of -270. The sum can, so a piece that
        // runs the wrong way round the circle fails here.
        EXPECT_NEAR(pieces.first->GetSweepAngle() + pieces.second->GetSweepAngle(), c.sweep, 1e-9);
    }
}

TEST(SplitKernels, ArcCannotBeSplitAtItsEndsOrAsAFullCircle)
{
    const std::string text = "Inner point is equal with start point or end point.";
    const qv2dArc<double> quarter = MakeArc({0, 0}, 1, 0, 90);
    // (1,0) is the start of the quarter and (0,1) its end; a cut at either would leave a piece
    // without sweep.
    ExpectPlainError([&] { intersect::SplitArcAtPoint(quarter, qvTPoint2d<double>(1, 0)); }, text);
    ExpectPlainError([&] { intersect::SplitArcAtPoint(quarter, qvTPoint2d<double>(0, 1)); }, text);
    // The circle starts and ends at (1,0), so (0,1) is well away from its ends, yet the cut is
    // refused with the same text. Finding crossings on a full circle does work, as
    // TwoOnAFullCircle shows.
    const qv2dArc<double> circle = MakeArc({0, 0}, 1, 0, 360);
    ExpectPlainError([&] { intersect::SplitArcAtPoint(circle, qvTPoint2d<double>(0, 1)); }, text);

    // A kernel that fails appends nothing.
    GeometryPieceList first;
    GeometryPieceList second;
    // The line meets the circle at 30 and 150 degrees, so the kernel has something to cut and
    // fails while cutting. Both lists must still be empty afterwards, which holds only if nothing
    // is left in them when an error is thrown.
    ExpectPlainError(
        [&] {
            intersect::SplitArcByLine(circle, MakeLine({-2, 0.5}, {2, 0.5}), first, second);
        },
        text);
    EXPECT_TRUE(first.empty());
    EXPECT_TRUE(second.empty());
}

TEST(SplitKernels, OtherCurvesAreNotCut)
{
    const qv2dEllipse<double> ellipse(Pt(0, 0), 2, 1);
    GeometryPieceList first;
    GeometryPieceList second;
    ExpectPlainError(
        [&] {
            // The line passes through the ellipse's centre, so the refusal comes from the kind of
            // curve and not from a missed crossing.
            intersect::SplitCurveByLine(ellipse, MakeLine({-3, 0}, {3, 0}), first, second);
        },
        "Not Implemented yet");
    EXPECT_TRUE(first.empty());
    EXPECT_TRUE(second.empty());
}

TEST(SplitKernels, ElementWithoutPointsIsRefused)
{
    // The start point is a null pointer and the end point is real. The line is tried both as the
    // element and as the cutting line, because each is read by the kernel.
    const qv2dLine<double> broken(PointPtr(), Pt(1, 1));
    GeometryPieceList first;
    GeometryPieceList second;
    ExpectPlainError(
        [&] {
            intersect::SplitLineByLine(broken, MakeLine({-1, 0}, {1, 0}), first, second);
        },
        kNull);
    ExpectPlainError(
        [&] {
            intersect::SplitLineByLine(MakeLine({-1, 0}, {1, 0}), broken, first, second);
        },
        kNull);
}

// --- angle helpers ---------------------------------------------------------

TEST(SplitKernels, AngleHelpersCoverTheirWholeRanges)
{
    const struct
    {
        Xy a, b;
        // lineDegrees runs from 0 up to but not including 360. The other two are radians: between
        // has no direction and ends at pi, while clockwise is the turn from a to b and can
        // approach 2 pi. Where b is (1,0), clockwise equals the line angle, as 270 degrees and 1.5
        // pi for (0,-2).
        double lineDegrees, between, clockwise;
    } cases[] = {
        // The line from (0, 0) to a; angles between a and b.
        {{1, 0}, {1, 0}, 0, 0, 0},
        {{0, 1}, {1, 0}, 90, kPi / 2, kPi / 2},
        {{-1, 0}, {1, 0}, 180, kPi, kPi},
        {{0, -2}, {1, 0}, 270, kPi / 2, 1.5 * kPi},
        {{1, -1}, {1, 0}, 315, kPi / 4, 1.75 * kPi},
        {{1, 0}, {0, 1}, 0, kPi / 2, 1.5 * kPi},
        {{3, 3}, {-1, -1}, 45, kPi, kPi},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.a[0] << "," << c.a[1] << " / " << c.b[0] << "," << c.b[1]);
        const qvTPoint2d<double> a(c.a[0], c.a[1]);
        const qvTPoint2d<double> b(c.b[0], c.b[1]);
        // The upper limit needs care: for the direction (1,-1e-300), adding 360 to the tiny
        // negative angle rounds to exactly 360, which the check after the loop does not accept.
        EXPECT_NEAR(intersect::GetLineAngle(MakeLine({0, 0}, c.a)), c.lineDegrees, 1e-12);
        EXPECT_NEAR(intersect::GetAngleBetween(a, b), c.between, 1e-12);
        EXPECT_NEAR(intersect::GetClockwiseAngle(a, b), c.clockwise, 1e-12);
    }
    // The line angle stays below 360 for a direction just below +x.
    EXPECT_LT(intersect::GetLineAngle(MakeLine({0, 0}, {1, -1e-300})), 360.0);
}

TEST(SplitKernels, AngleThroughTakesTheSideOfTheInnerDirection)
{
    const struct
    {
        // Only directions count, so lengths may differ, as (1,1) beside (1,0) shows. The inner
        // direction picks the way round: from (1,0) to (0,1) it is 90 degrees through (1,1), but
        // 270 through (-1,-1).
        Xy a, inner, b;
        double angle;
    } cases[] = {
        {{1, 0}, {1, 1}, {0, 1}, kPi / 2},
        {{1, 0}, {-1, -1}, {0, 1}, 1.5 * kPi},
        {{1, 0}, {0, -1}, {-1, 0}, kPi}, // opposite directions: pi on either side
        {{1, 0}, {0, 1}, {1, 0}, 2 * kPi},
        {{2, 0}, {0, 2}, {1.5, std::sqrt(1.75)}, 2 * kPi - std::acos(0.75)},
        // The inner direction close to one side, or the sides nearly opposite:
        // sums of acos values are too coarse there to find the inner side.
        {{1, 0}, UnitAt(10), UnitAt(10.001), 10.001 * kPi / 180},
        {{1, 0}, UnitAt(10), UnitAt(10.005), 10.005 * kPi / 180},
        {{1, 0}, UnitAt(17), UnitAt(17.004), 17.004 * kPi / 180},
        {{1, 0}, UnitAt(-0.002), UnitAt(60), 300 * kPi / 180},
        {{1, 0}, {0, 1}, UnitAt(179.998), 179.998 * kPi / 180},
        {{1, 0}, {0, -1}, UnitAt(179.998), 180.002 * kPi / 180},
        // Sides closer than acos can tell from 0 still give their angle.
        {{1, 0}, UnitAt(0.0002), UnitAt(0.0005), 0.0005 * kPi / 180},
        {{1, 0}, UnitAt(-0.0002), UnitAt(0.0005), 2 * kPi - 0.0005 * kPi / 180},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.angle);
        // The bound rules out a plain arccosine for the closest sides. 0.0005 degrees is 8.7e-6
        // radians with a cosine of 1 - 3.8e-11, which misc::SafeAcos turns into 0.
        EXPECT_NEAR(intersect::GetAngleThrough(qvTPoint2d<double>(c.a[0], c.a[1]),
                                               qvTPoint2d<double>(c.inner[0], c.inner[1]),
                                               qvTPoint2d<double>(c.b[0], c.b[1])),
                    c.angle, 1e-12);
    }
    const std::string text = "Inner point is equal with start point or end point.";
    ExpectPlainError(
        []
        {
            // With the inner direction on a side, neither way round contains it, so there is no
            // angle to choose.
            intersect::GetAngleThrough(qvTPoint2d<double>(1, 0), qvTPoint2d<double>(1, 0),
                                       qvTPoint2d<double>(0, 1));
        },
        text);
    ExpectPlainError(
        []
        {
            // The 1e-13 survives in a double, so the numbers differ, but the inner point and b
            // have the same direction and count as equal.
            intersect::GetAngleThrough(qvTPoint2d<double>(1, 0), qvTPoint2d<double>(0, 1),
                                       qvTPoint2d<double>(0, 1 + 1e-13));
        },
        text);
}

} // namespace

} // namespace test_wildmagic_split_kernels
