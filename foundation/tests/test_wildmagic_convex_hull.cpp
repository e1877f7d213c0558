/*
 * Checks that ComputeConvexHull2d turns a point set into a closed counter-clockwise polyline of
 * corner points, replacing whatever the target held. Input without area, or with a NaN or infinite
 * point, leaves the target empty. Because the start vertex is not fixed, the results are compared
 * as cycles by ExpectClosedCycle.
 */
#include "foundation/cadcam/qvConvexHull2d.h"

#include "test_geometry_2d_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace test_wildmagic_convex_hull
{

namespace
{

using namespace geometry2d_test;
using cadcam::qvTPoint2d;

std::vector<qvTPoint2d<double>> PointsOf(const std::vector<Xy>& xy)
{
    std::vector<qvTPoint2d<double>> points;
    for (const Xy& p : xy)
        points.push_back(qvTPoint2d<double>(p[0], p[1]));
    return points;
}

// The closed hull, with its start vertex unknown: the first point is repeated
// at the end and the rest is the expected cycle, rotated.
void ExpectClosedCycle(const qv2dPolyLine<double>& hull, const std::vector<Xy>& cycle)
{
    // The qualified name is needed because the PointsOf above hides the helper of the same name.
    std::vector<Xy> points = geometry2d_test::PointsOf(hull);
    ASSERT_EQ(points.size(), cycle.size() + 1);
    EXPECT_EQ(points.front(), points.back());
    points.pop_back();
    const auto start = std::find(cycle.begin(), cycle.end(), points.front());
    ASSERT_NE(start, cycle.end());
    std::vector<Xy> rotated(cycle);
    // Brings the expected cycle to the start vertex found. If the hull starts at (2,2) in the
    // cycle (0,0), (2,0), (2,2), (0,2), the offset is 2 and the result is (2,2), (0,2), (0,0),
    // (2,0). Direction is kept, so a clockwise hull fails.
    std::rotate(rotated.begin(), rotated.begin() + (start - cycle.begin()), rotated.end());
    EXPECT_EQ(points, rotated);
    // The segments follow the points.
    EXPECT_EQ(hull.GetCount(), cycle.size());
}

TEST(ConvexHull2d, SquareWithAnInnerPointGivesTheClosedSquareCounterClockwise)
{
    qv2dPolyLine<double> hull;
    cadcam::ComputeConvexHull2d(PointsOf({{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}}), hull, 0);
    ExpectClosedCycle(hull, {{0, 0}, {2, 0}, {2, 2}, {0, 2}});
}

TEST(ConvexHull2d, PointsOnTheHullEdgesAndDuplicatesAreLeftOut)
{
    qv2dPolyLine<double> hull;
    // Here (2,0) lies on the bottom edge, (2,3) lies inside, and (0,0) and (4,4) come twice; four
    // corners remain.
    cadcam::ComputeConvexHull2d(
        PointsOf({{4, 0}, {0, 0}, {2, 0}, {4, 4}, {0, 0}, {0, 4}, {2, 3}, {4, 4}}), hull, 0);
    ExpectClosedCycle(hull, {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
}

TEST(ConvexHull2d, PointsWithoutAreaLeaveTheTargetEmpty)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char* name;
        std::vector<Xy> points;
        double epsilon;
    } cases[] = {
        {"NoPoints", {}, 0},
        {"OnePoint", {{1, 1}}, 0},
        {"TwoPoints", {{1, 1}, {2, 3}}, 0},
        {"ThreeCollinear", {{0, 0}, {1, 1}, {2, 2}}, 0},
        {"ThreeCollinearWithEpsilon", {{0, 0}, {1, 1}, {2, 2}}, 1e-12},
        {"ManyCollinear", {{0, 0}, {3, 1}, {6, 2}, {-3, -1}, {9, 3}}, 0},
        {"OnePointRepeated", {{5, 5}, {5, 5}, {5, 5}, {5, 5}}, 0},
        {"TwoPointsRepeated", {{5, 5}, {1, 0}, {5, 5}, {1, 0}}, 0},
        {"NegativeEpsilonCollinear", {{0, 0}, {1, 0}, {2, 0}}, -1},
        {"NaNPoint", {{0, 0}, {2, 0}, {nan, 2}, {0, 2}}, 0},
        {"InfinitePoint", {{0, 0}, {2, 0}, {inf, 2}, {0, 2}}, 0},
    };
    // In the last two cases the three finite points would form a triangle, yet one bad coordinate
    // empties the whole result.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Whatever the target held goes.
        qv2dPolyLine<double> hull = PolyLineOf({{7, 7}, {8, 8}, {7, 9}});
        cadcam::ComputeConvexHull2d(PointsOf(c.points), hull, c.epsilon);
        EXPECT_EQ(hull.GetPointCount(), 0u);
        EXPECT_EQ(hull.GetCount(), 0u);
    }
}

TEST(ConvexHull2d, TargetHoldsOnlyTheHullAfterwards)
{
    qv2dPolyLine<double> hull = PolyLineOf({{7, 7}, {8, 8}, {7, 9}});
    // A negative epsilon does not stop a real triangle from giving its hull.
    cadcam::ComputeConvexHull2d(PointsOf({{0, 0}, {1, 0}, {0, 1}}), hull, -5);
    ExpectClosedCycle(hull, {{0, 0}, {1, 0}, {0, 1}});
}

} // namespace

} // namespace test_wildmagic_convex_hull
