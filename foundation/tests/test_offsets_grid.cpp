/*
 * Checks box queries against a brute-force overlap test, and compares two routes through offset
 * trimming: the single-call functions and a reference put together from the simpler steps. Both
 * routes change the curve they are given, so RawCurve builds a separate raw curve for each from
 * the same polyline. Describe then turns the results into plain lists of numbers, which are
 * compared without a tolerance, so the routes have to agree to the last bit and in element order.
 * The random generators have fixed seeds, so a failing round can be repeated.
 */
#include "foundation/cadcam/qv2dPolygonOffseter.h"
#include "foundation/cadcam/qvBoxGrid.h"
#include "foundation/cadcam/qvOffsetTrimming.h"
#include "foundation/geometry/qv2dArc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace test_offsets_grid
{

using cadcam::qv2dContour;
using cadcam::qv2dPolyLine;
using cadcam::qvBoxGrid;
typedef misc::qvAutoPointer<cadcam::qv2dPoint<double>> PointPtr;

namespace
{

// Closed comparison: boxes that share just an edge or a corner overlap, and a box shrunk to a
// point can still be hit. A NaN in any coordinate makes its comparison false, so this function
// reports no overlap for such a box and the caller has to treat it apart.
bool Overlap(const qvBoxGrid::Box& a, const qvBoxGrid::Box& b)
{
    return a.minX <= b.maxX && a.minY <= b.maxY && a.maxX >= b.minX && a.maxY >= b.minY;
}

// A random walk on a coarse lattice: crossings, touches, reversals and
// collinear runs come often.
qv2dPolyLine<double> RandomWalk(std::mt19937& random, std::size_t count, double step)
{
    // One move covers up to two lattice steps along x and y, backwards as well as forwards, so
    // with step 0.5 a segment spans at most 1 in either direction.
    std::uniform_int_distribution<int> move(-2, 2);
    qv2dPolyLine<double> polyline;
    double x = 0, y = 0;
    polyline.AppendPoint(PointPtr(new cadcam::qv2dPoint<double>(x, y)));
    // Counts points and not draws, so a skipped move does not shorten the walk.
    while (polyline.GetPointCount() < count)
    {
        const int dx = move(random);
        const int dy = move(random);
        // A zero move would repeat the last point and give a segment without a direction, which
        // cannot be offset.
        if (dx == 0 && dy == 0)
            continue;
        x += step * dx;
        y += step * dy;
        polyline.AppendPoint(PointPtr(new cadcam::qv2dPoint<double>(x, y)));
    }
    return polyline;
}

// The raw offset curve as the offsetter builds it, from new objects each time.
qv2dContour<double> RawCurve(const qv2dPolyLine<double>& polyline, double distance)
{
    const cadcam::qv2dBoundingBox<double>& box = polyline.GetBoundingBox();
    // The tolerance grows with the drawing: a bounding box of 30 by 40 has the diagonal 50 and
    // gives 5e-7.
    const double tolerance =
        1e-8 * std::hypot(box.m_max.x - box.m_min.x, box.m_max.y - box.m_min.y);
    misc::qvAutoPointer<qv2dContour<double>> raw = cadcam::OffsetSegments(polyline, distance);
    cadcam::AddJoinArcs(*raw, polyline, distance, tolerance);
    return *raw;
}

// The trimming step by step with the plain searches: every bucket for each
// element, every group for each circle.
void ReferenceTrim(qv2dContour<double>& curve, const std::vector<qv2dPolyLine<double>>& polylines,
                   double distance)
{
    // First step: the raw curve is cut by the cutters made from the polyline segments.
    intersect::qvGroupList groups;
    intersect::SplitIntoGroups(curve, groups);
    std::vector<qv2dContour<double>> segments;
    for (const qv2dPolyLine<double>& polyline : polylines)
    {
        qv2dContour<double> contour;
        for (const auto& segment : polyline.GetElements())
            contour.PushBack(segment);
        segments.push_back(contour);
    }
    // The buckets are built once from the segments of all polylines together, so a curve is also
    // cut where it comes too near to another polyline.
    intersect::TrimGroups(intersect::BuildCutterBuckets(intersect::MakeCutters(segments, distance)),
                          groups);
    // The surviving pieces are joined in group order and split again, because the group sizes
    // depend on the number of elements and the first step has changed that number.
    qv2dContour<double> flat;
    for (qv2dContour<double>& group : groups)
        flat.SpliceBack(group);
    intersect::SplitIntoGroups(flat, groups);
    // Second step: one circle after the other, in vertex order. A later circle works on the pieces
    // left by the earlier ones, so the order has to be that of the tested function for an exact
    // match.
    for (const qv2dPolyLine<double>& polyline : polylines)
        for (const PointPtr& point : polyline.GetPoints())
            intersect::CutGroupsByCircle(point, groups, distance);
    // The contour is rewritten only here. If an earlier step throws, its list of elements has not
    // been replaced yet, and the random test compares the curves after an exception too.
    curve.Clear();
    for (qv2dContour<double>& group : groups)
        curve.SpliceBack(group);
}

// Every number that describes the element, for exact comparison.
std::vector<double> Describe(const cadcam::qv2dGeometry<double>& element)
{
    // The leading 1 or 0 keeps arcs apart from other elements, so an arc cannot match a line by
    // its numbers.
    if (const auto* arc = dynamic_cast<const cadcam::qv2dArc<double>*>(&element))
        return {1,
                arc->GetCenter()->GetX(),
                arc->GetCenter()->GetY(),
                arc->GetRadius(),
                arc->GetStartAngle(),
                arc->GetSweepAngle()};
    // Anything that is not an arc is described by its two end points, which is complete for a
    // straight line.
    const PointPtr s = element.GetStartPoint();
    const PointPtr e = element.GetEndPoint();
    return {0, s->GetX(), s->GetY(), e->GetX(), e->GetY()};
}

// One row per element in contour order, so comparing two results checks count, order and values
// together.
std::vector<std::vector<double>> Describe(const qv2dContour<double>& contour)
{
    std::vector<std::vector<double>> result;
    for (const auto& element : contour.GetElements())
        result.push_back(Describe(*element));
    return result;
}

} // namespace

// Queries a grid of random boxes and checks the answer against a loop over all boxes. The check
// goes one way: a box that overlaps must be reported, while extra ids are accepted, so the grid
// may answer with candidates.
TEST(OffsetGrid, QueriesReturnEveryOverlappingBoxInOrder)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(-50, 50);
    std::uniform_real_distribution<double> size(0, 6);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<qvBoxGrid::Box> boxes;
        for (int i = 0; i < 300; ++i)
        {
            const double x = place(random), y = place(random);
            // Boxes with an index divisible by 7 may be up to 60 wide instead of 6, so that they
            // reach across many others. Braces evaluate from left to right, which keeps the order
            // of the random draws fixed.
            boxes.push_back({x, y, x + size(random) * (i % 7 == 0 ? 10 : 1), y + size(random)});
        }
        // Not finite, a point, and one box over everything.
        boxes.push_back({nan, 0, 1, 1});
        boxes.push_back({3, 3, 3, 3});
        boxes.push_back({-60, -60, 60, 60});
        qvBoxGrid grid(boxes);
        // Grown boxes are found at their new extent.
        boxes[5] = {boxes[5].minX - 20, boxes[5].minY, boxes[5].maxX, boxes[5].maxY + 30};
        // The local copy was changed first, so the overlap check below and the grid work with the
        // same extent. The new box contains the old one: it reaches 20 further left and 30 further
        // up.
        grid.Grow(5, boxes[5]);
        std::vector<std::size_t> ids;
        for (int q = 0; q < 200; ++q)
        {
            const double x = place(random), y = place(random);
            const qvBoxGrid::Box query = {x, y, x + size(random), y + size(random)};
            grid.Query(query, ids);
            // Strictly rising ids mean sorted and without duplicates, even for a large box. The
            // binary search below needs that order.
            for (std::size_t k = 1; k < ids.size(); ++k)
                ASSERT_LT(ids[k - 1], ids[k]);
            for (std::size_t id = 0; id < boxes.size(); ++id)
            {
                // With 303 boxes this is id 300, the one with the NaN coordinate. Overlap denies
                // it, yet the grid must report it for any query, since its place is unknown.
                const bool everywhere = id + 3 == boxes.size();
                if (Overlap(boxes[id], query) || everywhere)
                {
                    ASSERT_TRUE(std::binary_search(ids.begin(), ids.end(), id)) << id;
                }
            }
        }
        // A query that is not finite cannot be placed either, so it must return all ids. The exact
        // count also shows that Query replaces the old content of ids.
        grid.Query({nan, 0, 1, 1}, ids);
        EXPECT_EQ(boxes.size(), ids.size());
    }
}

// The width from -1e308 to 1e308 is 2e308, more than a double can hold, so a cell size computed
// from it would be infinite.
TEST(OffsetGrid, BoxesSpanningMoreThanTheDoublesShareOneCell)
{
    // The extent of the boxes overflows: every query still finds its boxes.
    const std::vector<qvBoxGrid::Box> boxes = {
        {-1e308, 0, -1e307, 1}, {1e307, 0, 1e308, 1}, {0, 0, 1, 1}};
    const qvBoxGrid grid(boxes);
    std::vector<std::size_t> ids;
    // Meets the unit box with id 2 at its upper right corner. The test asks just for its presence,
    // as the other boxes may be returned along with it.
    grid.Query({0.5, 0.5, 2, 2}, ids);
    EXPECT_TRUE(std::binary_search(ids.begin(), ids.end(), std::size_t(2)));
    grid.Query({2e307, 0, 3e307, 1}, ids);
    EXPECT_TRUE(std::binary_search(ids.begin(), ids.end(), std::size_t(1)));
}

// Runs TrimOffsetCurve and ReferenceTrim on the same random input and expects identical elements,
// or the same error from both.
TEST(OffsetGrid, TrimmingMatchesThePlainSearchesOnRandomWalks)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> count(3, 160);
    const std::vector<double> distances = {0.3, 0.75, 1.0, 2.5};
    std::size_t compared = 0;
    for (int round = 0; round < 60; ++round)
    {
        const std::size_t n = static_cast<std::size_t>(count(random));
        const double distance = distances[round % distances.size()];
        std::vector<qv2dPolyLine<double>> polylines(1, RandomWalk(random, n, 0.5));
        // Every fifth round adds a second polyline, so that curves are also cut by a neighbour.
        // Its step of 0.7 puts it on a different lattice from the first walk.
        if (round % 5 == 0)
            polylines.push_back(RandomWalk(random, n / 2 + 2, 0.7));
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(n) + " points");
        qv2dContour<double> expected, actual;
        for (const auto& polyline : polylines)
        {
            qv2dContour<double> a = RawCurve(polyline, distance);
            qv2dContour<double> b = RawCurve(polyline, distance);
            expected.SpliceBack(a);
            actual.SpliceBack(b);
        }
        // Both texts stay empty if nothing is thrown, so one comparison covers success on both
        // sides, the same error on both sides, and an error on one side alone.
        std::string expectedError, actualError;
        try
        {
            ReferenceTrim(expected, polylines, distance);
        }
        catch (const misc::qvException& e)
        {
            expectedError = e.GetErrorMessage();
        }
        try
        {
            intersect::TrimOffsetCurve(actual, polylines, distance);
        }
        catch (const misc::qvException& e)
        {
            actualError = e.GetErrorMessage();
        }
        ASSERT_EQ(expectedError, actualError);
        const auto want = Describe(expected);
        const auto got = Describe(actual);
        ASSERT_EQ(want.size(), got.size());
        for (std::size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(want[i], got[i]) << "element " << i;
        // Adds up the compared elements, so that rounds in which everything was trimmed away
        // cannot make the whole test pass unnoticed.
        compared += want.size();
    }
    // The walks make real work for both steps.
    EXPECT_GT(compared, 1000u);
}

// Compares the circle step alone, before the groups are joined, so a piece that ends up in the
// wrong group shows even if the flat order is right.
TEST(OffsetGrid, CircleStepKeepsGroupsAndOrder)
{
    std::mt19937 random(5);
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::vector<qv2dPolyLine<double>> polylines(1, RandomWalk(random, 80, 0.5));
        const double distance = 0.8;
        qv2dContour<double> a = RawCurve(polylines.front(), distance);
        qv2dContour<double> b = RawCurve(polylines.front(), distance);
        intersect::qvGroupList expected, actual;
        intersect::SplitIntoGroups(a, expected);
        intersect::SplitIntoGroups(b, actual);
        for (const PointPtr& point : polylines.front().GetPoints())
            intersect::CutGroupsByCircle(point, expected, distance);
        intersect::CutGroupsByCircles(polylines, actual, distance);
        // Empty groups count here: both routes must drop or keep the same ones.
        ASSERT_EQ(expected.size(), actual.size());
        for (std::size_t g = 0; g < expected.size(); ++g)
            ASSERT_EQ(Describe(expected[g]), Describe(actual[g])) << "group " << g;
    }
}

TEST(OffsetGrid, CircleStepWithoutVerticesLeavesTheGroups)
{
    // The second group stays empty on purpose, to see whether a call without vertices tidies it
    // away.
    intersect::qvGroupList groups(2);
    groups.front().PushBack(
        misc::qvAutoPointer<cadcam::qv2dGeometry<double>>(new cadcam::qv2dLine<double>(
            cadcam::qv2dPoint<double>(0, 0), cadcam::qv2dPoint<double>(1, 0))));
    intersect::CutGroupsByCircles(std::vector<qv2dPolyLine<double>>(), groups, 1.0);
    // Like no call of CutGroupsByCircle at all: the empty group stays.
    ASSERT_EQ(2u, groups.size());
    EXPECT_EQ(1u, groups.front().GetCount());
}

} // namespace test_offsets_grid
