/*
 * Checks the geometry code that turns a closed polyline touching or crossing itself into resolved
 * outlines, from the single steps up to the full resolve. Tests build polylines from coordinate
 * lists, run one step and read the points back as a list to compare. The steps run from dropping
 * close points, closing a polygonized curve and deleting spikes, through ranking turns and moving
 * touching vertices apart, to `Resolve` and `ResolveOuterContour`. Shifted points are compared
 * within 1e-12, points merely copied or dropped exactly. Several tests reuse one resolver for call
 * after call, so it must carry nothing over from an earlier call or failure.
 */
#include "foundation/geometry/PolygonizeToClosedPolyLine.h"
#include "foundation/geometry/RemoveClosePoints.h"
#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dSelfintersectionResolver.h"
#include "foundation/geometry/qvPolyLineSelfIntersection.h"
#include "foundation/misc/qvException.h"

#include "foundation/tests/test_polyline_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace test_polygon_resolver
{

using cadcam::qv2dArc;
using cadcam::qv2dPoint;
using cadcam::qv2dPolyLine;
using cadcam::qv2dSelfintersectionResolver;

namespace
{

using polygon_test::Path;
typedef misc::qvAutoPointer<qv2dPoint<double>> PointPtr;

using polygon_test::MakePolyLine;

// Takes the coordinates out by value, so a list made before a call can be compared with the
// polyline after it, and `==` on two lists is an exact comparison.
Path PathOf(const qv2dPolyLine<double>& polyline)
{
    Path path;
    for (const PointPtr& p : polyline.GetPoints())
        path.emplace_back(p->GetX(), p->GetY());
    return path;
}

void ExpectPathNear(const Path& expected, const qv2dPolyLine<double>& polyline, double tolerance)
{
    const Path actual = PathOf(polyline);
    // A failed size check returns from this helper only, which keeps the loop from reading past
    // the shorter list; the calling test carries on.
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR(expected[i].first, actual[i].first, tolerance) << "point " << i;
        EXPECT_NEAR(expected[i].second, actual[i].second, tolerance) << "point " << i;
    }
}

// Runs the call and checks that it fails with code 0 and the given text.
template <class Call> void ExpectFailure(const std::string& text, Call call)
{
    // `ADD_FAILURE` records a failure without throwing, so it does not lead into the handler
    // below. An exception of another type passes through and is reported by gtest for the whole
    // test.
    try
    {
        call();
        ADD_FAILURE() << "no exception, expected \"" << text << "\"";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(0u, e.GetErrorCode());
        EXPECT_EQ(text, e.GetErrorMessage());
    }
}

// The segments (0, 0)-(2, 2) and (2, 0)-(0, 2) cross at (1, 1), which is not a vertex here. As
// listed, the right lobe runs clockwise and the left one counterclockwise.
const Path kFigureEight = {{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}};
// The same shape once resolved: the crossing (1, 1) is a vertex visited twice, and both lobes now
// run counterclockwise.
const Path kFigureEightContour = {{0, 0}, {1, 1}, {2, 0}, {2, 2}, {1, 1}, {0, 2}, {0, 0}};

// Close-point removal.

TEST(RemoveClosePointsTest, KeepsFirstAndLastPoint)
{
    // In the first row (0.5, 0) lies 0.5 from the start, under 0.8, and goes, while (1, 0) stays.
    // In the second row (1, 0) is far enough from the start but only 0.1 from the last point, and
    // the last point wins. The third row shrinks to one point because its two ends coincide,
    // whereas the two-point row keeps both ends although 0.1 is far below 5.
    const struct
    {
        Path input;
        double distance;
        Path expected;
    } cases[] = {
        {{{0, 0}, {0.5, 0}, {1, 0}, {1, 1}, {0, 0}}, 0.8, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}},
        {{{0, 0}, {1, 0}, {1.1, 0}}, 0.5, {{0, 0}, {1.1, 0}}},
        {{{0, 0}, {0.1, 0}, {0.1, 0.1}, {0, 0}}, 1.0, {{0, 0}}},
        {{{0, 0}, {0.1, 0}}, 5.0, {{0, 0}, {0.1, 0}}},
        // Exactly the distance away survives.
        {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 1.0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        // Only the first point is kept before the crowded last one.
        {{{0, 0}, {0.1, 0}, {0.2, 0}}, 1.0, {{0, 0}, {0.2, 0}}},
    };
    for (const auto& c : cases)
    {
        const qv2dPolyLine<double> input = MakePolyLine(c.input);
        const qv2dPolyLine<double> result = cadcam::RemoveClosePoints(input, c.distance);
        EXPECT_EQ(c.expected, PathOf(result));
        EXPECT_EQ(c.input, PathOf(input));
    }
}

TEST(RemoveClosePointsTest, ResultHoldsCopies)
{
    const qv2dPolyLine<double> input = MakePolyLine({{0, 0}, {1, 0}, {1, 1}});
    const qv2dPolyLine<double> result = cadcam::RemoveClosePoints(input, 0.1);
    // The result is const, but its points can still be written through the pointers it hands out.
    // A shared point would therefore carry the 5 over into the input.
    result.GetPoints().front()->SetX(5);
    EXPECT_EQ(0, input.GetPoints().front()->GetX());
    // Two points come back whole whatever the distance, so this input checks that they are copied
    // in that case too.
    const qv2dPolyLine<double> two = MakePolyLine({{0, 0}, {1, 0}});
    const qv2dPolyLine<double> twoResult = cadcam::RemoveClosePoints(two, 0.1);
    twoResult.GetPoints().front()->SetX(5);
    EXPECT_EQ(0, two.GetPoints().front()->GetX());
}

// Closed polygonization.

TEST(PolygonizeToClosedPolyLineTest, ClosesOnlyWhenNeeded)
{
    // Runs from (1, 0) over the top to (-1, 0), so the curve itself is open and needs a closing
    // segment.
    const qv2dArc<double> halfCircle(PointPtr(new qv2dPoint<double>(0, 0)), 1.0, 0.0, 180.0);
    const qv2dPolyLine<double> arc = cadcam::PolygonizeToClosedPolyLine(halfCircle, 0.01);
    // Start, at least one point between, the arc's end and the closing point make four. The check
    // also covers the step back by two from the end further down.
    ASSERT_GE(arc.GetPointCount(), 4u);
    EXPECT_TRUE(arc.IsClosed());
    EXPECT_NEAR(1, arc.GetEndPoint()->GetX(), 1e-12);
    EXPECT_NEAR(0, arc.GetEndPoint()->GetY(), 1e-12);
    // The closing point must be an object of its own with the start's coordinates, not the start
    // point listed twice.
    EXPECT_NE(arc.GetStartPoint().GetPointer(), arc.GetEndPoint().GetPointer());
    // The point before the closing one is the true end of the arc, so closing has added a point
    // and not moved one.
    EXPECT_NEAR(-1, (*std::prev(arc.GetPoints().cend(), 2))->GetX(), 1e-12);

    // Three corners and a closing point: already closed, so no second closing point may appear.
    const qv2dPolyLine<double> square = MakePolyLine({{0, 0}, {1, 0}, {1, 1}, {0, 0}});
    const qv2dPolyLine<double> closed = cadcam::PolygonizeToClosedPolyLine(square, 0.01);
    EXPECT_EQ(PathOf(square), PathOf(closed));
}

// Spike removal.

TEST(DeleteTouchedLinesTest, RemovesShortSegmentsAndSpikes)
{
    // In "reversal" the path goes to x = 2 and back to 1, so the tip (2, 0) goes. Of two points
    // 5e-11 apart the later one stays, except at the closing point: there the old start is dropped
    // and the polyline is closed anew at (1, 0). In "spike made by a deletion" the tip (0.5, 0)
    // goes first, which leaves 2, 1, 1.5 along the axis, so (1, 0) has become a tip and goes as
    // well. A deletion thus means testing the neighbours again.
    const struct
    {
        const char* name;
        Path input;
        Path expected;
    } cases[] = {
        {"reversal", {{0, 0}, {2, 0}, {1, 0}, {1, 1}, {0, 0}}, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}},
        {"short inside",
         {{0, 0}, {1, 0}, {1 + 5e-11, 0}, {1, 1}, {0, 0}},
         {{0, 0}, {1 + 5e-11, 0}, {1, 1}, {0, 0}}},
        {"short before closing",
         {{0, 0}, {1, 0}, {1, 1}, {5e-11, 0}, {0, 0}},
         {{1, 0}, {1, 1}, {5e-11, 0}, {1, 0}}},
        {"spike at first",
         {{3, 0}, {1, 0}, {1, 1}, {2, 0}, {3, 0}},
         {{1, 0}, {1, 1}, {2, 0}, {1, 0}}},
        {"spike made by a deletion",
         {{0, 3}, {2, 0}, {1, 0}, {0.5, 0}, {1.5, 0}, {1.5, 1}, {0, 3}},
         {{0, 3}, {2, 0}, {1.5, 0}, {1.5, 1}, {0, 3}}},
        {"straight on kept",
         {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 0}},
         {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 0}}},
        {"collapse", {{0, 0}, {1, 0}, {0, 0}}, {}},
        {"collapse after deletions", {{0, 0}, {1, 0}, {2, 0}, {1, 0}, {0, 0}}, {}},
    };
    qv2dSelfintersectionResolver resolver;
    for (const auto& c : cases)
    {
        qv2dPolyLine<double> polyline = MakePolyLine(c.input);
        resolver.DeleteTouchedLines(polyline);
        EXPECT_EQ(c.expected, PathOf(polyline)) << c.name;
        if (!c.expected.empty())
        {
            // Deleting the start must leave a closed polyline whose two ends are again separate
            // objects with equal coordinates.
            EXPECT_TRUE(polyline.IsClosed()) << c.name;
            EXPECT_NE(polyline.GetStartPoint().GetPointer(), polyline.GetEndPoint().GetPointer())
                << c.name;
        }
    }
}

TEST(DeleteTouchedLinesTest, ClosingPointThatBecomesASpikeFails)
{
    qv2dSelfintersectionResolver resolver;
    // The tip (-1, 0) is deleted first. The path then reaches (0, 0) from (1, 0) and leaves it for
    // (2, 0), so the closing point itself is now a spike, and the call reports failure.
    qv2dPolyLine<double> polyline = MakePolyLine({{0, 0}, {2, 0}, {2, 2}, {1, 0}, {-1, 0}, {0, 0}});
    ExpectFailure("Can't delete touched lines.", [&] { resolver.DeleteTouchedLines(polyline); });
}

// Turn ranks.

TEST(ResolverAngleTest, RanksTurnsFromRightToLeft)
{
    // The walk comes from `a` to `c`, so the way in is +x, and `b` is where it goes next. The rank
    // is 1 minus the cosine of the turn, positive to the right and negative to the left. For (0,
    // 1) the way out is (-1, 1) / sqrt(2) with cosine -0.707, which gives -1.707. The rank thus
    // runs from near -2 for a sharp left to 2 for turning back on the right.
    const qv2dPoint<double> a(0, 0), c(1, 0);
    const struct
    {
        qv2dPoint<double> b;
        double expected;
    } cases[] = {
        {{2, 0}, 0},
        {{1, 1}, -1},
        {{1, -1}, 1},
        {{0, 1}, -1 - std::sqrt(0.5)},
        {{0, -1}, 1 + std::sqrt(0.5)},
        {{0, -1e-6}, 2},
    };
    for (const auto& t : cases)
        EXPECT_NEAR(t.expected, qv2dSelfintersectionResolver::GetAngleCos(a, c, t.b), 1e-9)
            << t.b.GetX() << ", " << t.b.GetY();
    // At the start of a walk the way in is +x.
    EXPECT_NEAR(1, qv2dSelfintersectionResolver::GetAngleCos(c, c, qv2dPoint<double>(1, -3)),
                1e-12);
    // Here the way out is only about 1e-11 long, and the call fails rather than rank a direction
    // from it.
    ExpectFailure(
        "qv2dSelfintersectionResolver::GetAngleCos error",
        [&] { qv2dSelfintersectionResolver::GetAngleCos(a, c, qv2dPoint<double>(1 + 1e-11, 0)); });
}

// Point separation.

TEST(SeparateTouchingPointsTest, FigureEightCrossingMovesAlongBisectors)
{
    const double s = 0.01;
    qv2dSelfintersectionResolver resolver;
    std::vector<qv2dPolyLine<double>> out = {MakePolyLine(kFigureEightContour)};
    // The first visit to (1, 1) has both neighbours below and moves down, the second has both
    // above and moves up. This opens a channel 2 * s wide between the lobes, and the outline no
    // longer meets itself.
    resolver.SeparateTouchingPoints(out, 0, s);
    ExpectPathNear({{0, 0}, {1, 1 - s}, {2, 0}, {2, 2}, {1, 1 + s}, {0, 2}, {0, 0}}, out[0], 1e-12);
    EXPECT_FALSE(cadcam::HasSelfIntersections(out[0]));
}

TEST(SeparateTouchingPointsTest, BoxesFollowTheMovedPoints)
{
    // The square's straight-through vertex meets the triangle's tip.
    const Path square = {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
    const Path triangle = {{1, 0}, {2, -1}, {1, -1}, {1, 0}};
    qv2dSelfintersectionResolver resolver;
    std::vector<qv2dPolyLine<double>> out = {MakePolyLine(square), MakePolyLine(triangle)};
    // Both boxes are read before the shift, so a box remembered from this moment would show up as
    // wrong in the checks at the end.
    EXPECT_EQ(0, out[0].GetBoundingBox().m_min.y);
    EXPECT_EQ(0, out[1].GetBoundingBox().m_max.y);
    resolver.SeparateTouchingPoints(out, 0, 0.1);
    ExpectPathNear({{0, 0}, {1, -0.1}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}, out[0], 1e-12);
    // The tip moves along the bisector of (0, -1) and (1, -1) / sqrt(2).
    const double h = std::sqrt(0.5);
    // The two unit directions add up to (h, -(1 + h)), about (0.707, -1.707) with length 1.848. A
    // shift of 0.1 along it puts the tip at about (1.038, -0.092).
    const double length = std::hypot(h, 1 + h);
    const Path tip = {{1 + 0.1 * h / length, -0.1 * (1 + h) / length}};
    // The tip is the triangle's first point, so its closing copy has to move with it.
    ExpectPathNear({tip[0], {2, -1}, {1, -1}, tip[0]}, out[1], 1e-12);
    EXPECT_NEAR(-0.1, out[0].GetBoundingBox().m_min.y, 1e-12);
    EXPECT_NEAR(tip[0].second, out[1].GetBoundingBox().m_max.y, 1e-12);
}

TEST(SeparateTouchingPointsTest, PolylinesBeforeFirstStayAndOthersSeparate)
{
    qv2dSelfintersectionResolver resolver;
    const Path left = {{0, 0}, {1, 1}, {0, 2}, {0, 0}};
    const Path right = {{2, 0}, {2, 2}, {1, 1}, {2, 0}};
    std::vector<qv2dPolyLine<double>> out = {MakePolyLine(kFigureEightContour), MakePolyLine(left),
                                             MakePolyLine(right)};
    // Starting at index 1 leaves the first polyline alone, although it passes through (1, 1) twice
    // and meets both tips there.
    resolver.SeparateTouchingPoints(out, 1, 0.1);
    EXPECT_EQ(kFigureEightContour, PathOf(out[0]));
    // Each tip moves into its own triangle, away from the other.
    EXPECT_NEAR(1 - 0.1, PathOf(out[1])[1].first, 1e-12);
    EXPECT_NEAR(1 + 0.1, PathOf(out[2])[2].first, 1e-12);
}

TEST(ShiftVertexTest, StraightThroughMovesToTheRight)
{
    qv2dSelfintersectionResolver resolver;
    qv2dPolyLine<double> polyline = MakePolyLine({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}});
    // The directions to the two neighbours are opposite and cancel out, so there is no bisector to
    // follow. The vertex goes to the right of the walk instead, which is -y when walking along +x.
    EXPECT_TRUE(resolver.ShiftVertex(polyline, std::next(polyline.GetPoints().cbegin()), 0.1));
    ExpectPathNear({{0, 0}, {1, -0.1}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}, polyline, 1e-12);
}

TEST(ShiftVertexTest, FirstPointMovesWithItsCopyAndInvalidShiftsAreUndone)
{
    qv2dSelfintersectionResolver resolver;
    qv2dPolyLine<double> square = MakePolyLine({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}});
    // The neighbours lie along +x and +y, so sqrt(2) along the diagonal lands on (1, 1). The
    // closing copy must follow or the square would come open.
    EXPECT_TRUE(resolver.ShiftVertex(square, square.GetPoints().cbegin(), std::sqrt(2.0)));
    ExpectPathNear({{1, 1}, {2, 0}, {2, 2}, {0, 2}, {1, 1}}, square, 1e-12);

    // Every weighting of the bisector pushes the corner across the far side.
    qv2dPolyLine<double> thin = MakePolyLine({{0, 0}, {4, 0}, {4, 1}, {0, 1}, {0, 0}});
    const Path before = PathOf(thin);
    qv2dPolyLine<double> tried = MakePolyLine(before);
    // With equal weights the corner (4, 0) goes to about (1.88, 2.12), above the strip's top side
    // at y = 1.
    EXPECT_FALSE(resolver.TryShiftVertex(tried, std::next(tried.GetPoints().cbegin()), 3, 1, 1));
    // The attempt itself leaves the vertex moved; undoing is the caller's part.
    EXPECT_NE(before, PathOf(tried));
    // Unlike the single attempt, this call puts the vertex back when no attempt succeeds, to the
    // exact old coordinates.
    EXPECT_FALSE(resolver.ShiftVertex(thin, std::next(thin.GetPoints().cbegin()), 3));
    EXPECT_EQ(before, PathOf(thin));
    // For the first point the undo has to cover the closing copy as well.
    EXPECT_FALSE(resolver.ShiftVertex(thin, thin.GetPoints().cbegin(), 3));
    EXPECT_EQ(before, PathOf(thin));
}

TEST(SeparateTouchingPointsTest, FailsWhenNeitherPointCanMove)
{
    // Two thin strips meeting at (4, 0): every shift of either corner by 3
    // throws it across its own strip's far side.
    const Path upper = {{0, 0}, {4, 0}, {4, 1}, {0, 1}, {0, 0}};
    const Path lower = {{4, 0}, {8, 0}, {8, -1}, {4, -1}, {4, 0}};
    qv2dSelfintersectionResolver resolver;
    std::vector<qv2dPolyLine<double>> out = {MakePolyLine(upper), MakePolyLine(lower)};
    ExpectFailure("Can't resolve self-intersection.",
                  [&] { resolver.SeparateTouchingPoints(out, 0, 3); });
    // A failed separation leaves both strips exactly as they were, so the same list can go into
    // the next call.
    EXPECT_EQ(upper, PathOf(out[0]));
    EXPECT_EQ(lower, PathOf(out[1]));
    // A small separation moves both corners.
    resolver.SeparateTouchingPoints(out, 0, 0.1);
    EXPECT_NE(upper, PathOf(out[0]));
    EXPECT_NE(lower, PathOf(out[1]));
    // Both entries started as (4, 0). The upper corner moves up and left into its strip, the lower
    // one down and right into its own.
    EXPECT_NE(PathOf(out[0])[1], PathOf(out[1])[0]);
}

// Resolving.

TEST(ResolverTest, OpenPolyLineIsRefused)
{
    qv2dSelfintersectionResolver resolver;
    std::vector<qv2dPolyLine<double>> out;
    ExpectFailure("Can't process open polyLine.",
                  [&] {
                      resolver.Resolve(MakePolyLine({{0, 0}, {1, 0}, {1, 1}}), out, 0, false);
                  });
    EXPECT_TRUE(out.empty());
}

TEST(ResolverTest, PolyLineWithoutContactIsAppendedAsItIs)
{
    const Path squares[] = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}},
                            {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}};
    for (const Path& square : squares)
    {
        qv2dSelfintersectionResolver resolver;
        const qv2dPolyLine<double> input = MakePolyLine(square);
        // The list starts with one polyline in it, which shows that results are added behind what
        // is already there.
        std::vector<qv2dPolyLine<double>> out(1);
        resolver.Resolve(input, out, 0.1, false);
        ASSERT_EQ(2u, out.size());
        // Without contact neither the order of the points nor the separation of 0.1 changes
        // anything: the clockwise square stays clockwise.
        EXPECT_EQ(square, PathOf(out[1]));
        // The input keeps its own points.
        EXPECT_NE(input.GetStartPoint().GetPointer(), out[1].GetStartPoint().GetPointer());
    }
}

TEST(ResolverTest, CollapsedPolyLineGivesNothing)
{
    qv2dSelfintersectionResolver resolver;
    std::vector<qv2dPolyLine<double>> out;
    // The path runs out along the x axis and back, so it encloses nothing. `Resolve` then adds no
    // polyline, while `ResolveOuterContour` returns one without points; neither counts as an
    // error.
    resolver.Resolve(MakePolyLine({{0, 0}, {2, 0}, {1, 0}, {0, 0}}), out, 0, false);
    EXPECT_TRUE(out.empty());
    const qv2dPolyLine<double> outer =
        resolver.ResolveOuterContour(MakePolyLine({{0, 0}, {2, 0}, {0, 0}}), 0.1);
    EXPECT_EQ(0u, outer.GetPointCount());
}

TEST(ResolverTest, FigureEight)
{
    qv2dSelfintersectionResolver resolver;
    std::vector<qv2dPolyLine<double>> out;
    // A separation of 0 leaves the crossing as two equal vertices at (1, 1).
    resolver.Resolve(MakePolyLine(kFigureEight), out, 0, false);
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(kFigureEightContour, PathOf(out[0]));

    // The other orientation gives the same counterclockwise boundary.
    Path reversed(kFigureEight.rbegin(), kFigureEight.rend());
    EXPECT_EQ(kFigureEightContour, PathOf(resolver.ResolveOuterContour(MakePolyLine(reversed), 0)));

    const double s = 1e-3;
    const qv2dPolyLine<double> separated =
        resolver.ResolveOuterContour(MakePolyLine(kFigureEight), s);
    ExpectPathNear({{0, 0}, {1, 1 - s}, {2, 0}, {2, 2}, {1, 1 + s}, {0, 2}, {0, 0}}, separated,
                   1e-12);
    EXPECT_FALSE(cadcam::HasSelfIntersections(separated));
}

TEST(ResolverTest, InnerCurlIsDropped)
{
    // The segment from (1, 3) down to (1, 1) crosses the one from (0, 2) to (2, 2) at (1, 2). The
    // small square cut off there lies inside the outline.
    const Path curl = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 2},
                       {2, 2}, {2, 3}, {1, 3}, {1, 1}, {0, 0}};
    const Path outer = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 2}, {1, 2}, {1, 1}, {0, 0}};
    qv2dSelfintersectionResolver resolver;
    EXPECT_EQ(outer, PathOf(resolver.ResolveOuterContour(MakePolyLine(curl), 0)));

    std::vector<qv2dPolyLine<double>> out;
    // `Resolve` also delivers the curl as a polyline of its own, after the outer one, whereas
    // `ResolveOuterContour` leaves it out.
    resolver.Resolve(MakePolyLine(curl), out, 0, false);
    ASSERT_EQ(2u, out.size());
    EXPECT_EQ(outer, PathOf(out[0]));
    EXPECT_EQ((Path{{1, 3}, {1, 2}, {2, 2}, {2, 3}, {1, 3}}), PathOf(out[1]));
}

TEST(ResolverTest, OverlapIsWalkedTwice)
{
    // Two rooms joined by a corridor of zero width along the bottom.
    const Path rooms = {{0, 0}, {4, 0}, {4, 2}, {3, 2}, {3, 0}, {1, 0}, {1, 2}, {0, 2}, {0, 0}};
    qv2dSelfintersectionResolver resolver;
    std::vector<qv2dPolyLine<double>> out;
    // The way out covers x = 0 to 4 on the axis and the way back covers 3 to 1. The points (1, 0)
    // and (3, 0) are inserted into the long segment, so each appears twice, and nine points become
    // eleven.
    resolver.Resolve(MakePolyLine(rooms), out, 0, false);
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ((Path{{0, 0},
                    {1, 0},
                    {3, 0},
                    {4, 0},
                    {4, 2},
                    {3, 2},
                    {3, 0},
                    {1, 0},
                    {1, 2},
                    {0, 2},
                    {0, 0}}),
              PathOf(out[0]));
}

TEST(ResolverTest, AdjacentOverlapFails)
{
    // A fold too wide for the spike test but within the contact tolerance.
    const Path fold = {{0, 0}, {2, 0}, {2 - 2e-7, 2e-11}, {1, 1}, {0, 0}};
    qv2dSelfintersectionResolver resolver;
    std::vector<qv2dPolyLine<double>> out;
    ExpectFailure("Can't resolve self-intersection.",
                  [&] { resolver.Resolve(MakePolyLine(fold), out, 0, false); });
}

TEST(ResolverTest, ResolverServesOneResolveAfterAnother)
{
    qv2dSelfintersectionResolver resolver;
    const qv2dPolyLine<double> eight = MakePolyLine(kFigureEight);
    const qv2dPolyLine<double> first = resolver.ResolveOuterContour(eight, 0);
    const qv2dPolyLine<double> second = resolver.ResolveOuterContour(eight, 0);
    // Equal results show that the second run does not see points or contacts left by the first.
    EXPECT_EQ(PathOf(first), PathOf(second));
    EXPECT_EQ(kFigureEight, PathOf(eight));
}

} // namespace

} // namespace test_polygon_resolver
