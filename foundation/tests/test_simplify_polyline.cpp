#include "foundation/cadcam/SimplifyPolyline.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace test_simplify_polyline
{

namespace
{

using cadcam::qv2dPoint;
using cadcam::qv2dPolyLine;
using cadcam::SimplifyPolyline;

typedef std::array<double, 2> Xy;

// AppendPoint keeps coincident points, which several cases need.
qv2dPolyLine<double> Build(const std::vector<Xy>& points)
{
    qv2dPolyLine<double> polyline;
    for (const Xy& p : points)
        polyline.AppendPoint(
            misc::qvAutoPointer<qv2dPoint<double>>(new qv2dPoint<double>(p[0], p[1])));
    return polyline;
}

std::vector<Xy> Coordinates(const qv2dPolyLine<double>& polyline)
{
    std::vector<Xy> out;
    for (const auto& p : polyline.GetPoints())
        out.push_back({p->GetX(), p->GetY()});
    return out;
}

struct SimplifyCase
{
    std::string name;
    std::vector<Xy> points;
    double tolerance;
    std::vector<Xy> expected;
};

class SimplifyPolylineCases : public ::testing::TestWithParam<SimplifyCase>
{
};

TEST_P(SimplifyPolylineCases, KeepsExpectedPoints)
{
    const SimplifyCase& c = GetParam();
    const qv2dPolyLine<double> source = Build(c.points);
    const qv2dPolyLine<double> result = SimplifyPolyline(source, c.tolerance);
    EXPECT_EQ(Coordinates(result), c.expected);
    // The segments follow the kept points.
    const size_t expectedSegments = c.expected.empty() ? 0 : c.expected.size() - 1;
    EXPECT_EQ(result.GetElements().size(), expectedSegments);
    EXPECT_EQ(Coordinates(source), c.points) << "the source must stay untouched";
}

INSTANTIATE_TEST_SUITE_P(
    Polylines, SimplifyPolylineCases,
    ::testing::Values(
        SimplifyCase{
            "CollinearRunDropped", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 1e-9, {{0, 0}, {3, 0}}},
        SimplifyCase{
            "ZeroToleranceExactLine", {{0, 0}, {1, 1}, {2, 2}, {4, 4}}, 0.0, {{0, 0}, {4, 4}}},
        SimplifyCase{"WobbleWithinTolerance",
                     {{0, 0}, {1, 0.01}, {2, -0.01}, {3, 0}},
                     0.05,
                     {{0, 0}, {3, 0}}},
        SimplifyCase{"WobbleBeyondTolerance",
                     {{0, 0}, {1, 0.01}, {2, -0.01}, {3, 0}},
                     0.005,
                     {{0, 0}, {1, 0.01}, {2, -0.01}, {3, 0}}},
        SimplifyCase{
            "CornerKept", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}, 1e-6, {{0, 0}, {2, 0}, {2, 2}}},
        // A distance equal to the tolerance still fits.
        SimplifyCase{"DistanceEqualToTolerance", {{0, 0}, {1, 0.5}, {2, 0}}, 0.5, {{0, 0}, {2, 0}}},
        SimplifyCase{"DistanceJustAboveTolerance",
                     {{0, 0}, {1, 0.5}, {2, 0}},
                     0.49,
                     {{0, 0}, {1, 0.5}, {2, 0}}},
        // A point beyond the chord's end is measured from that end, not from the line.
        SimplifyCase{
            "BacktrackAlongLineKept", {{0, 0}, {2, 0}, {1, 0}}, 1e-6, {{0, 0}, {2, 0}, {1, 0}}},
        // The scan stops at the first chord that fails even if a longer one would fit.
        SimplifyCase{"FirstFailureNotFarthestFit",
                     {{0, 0}, {5, 0}, {0.1, 0.05}, {10, 0}},
                     0.06,
                     {{0, 0}, {5, 0}, {0.1, 0.05}, {10, 0}}},
        SimplifyCase{"OpenRectangleWithEdgePoints",
                     {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}},
                     1e-6,
                     {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
        SimplifyCase{"ClosedSquareWithEdgePoints",
                     {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}},
                     1e-6,
                     {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}},
        // Closed polylines get no special treatment: a start in mid-edge stays.
        SimplifyCase{"ClosedStartingMidEdge",
                     {{1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}, {1, 0}},
                     1e-6,
                     {{1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}, {1, 0}}},
        // The closing chord has no length: the far point is measured from its midpoint.
        SimplifyCase{"ClosedOutAndBack", {{0, 0}, {1, 0}, {0, 0}}, 1e-6, {{0, 0}, {1, 0}, {0, 0}}},
        // Chords shorter than 1e-12 are points: even the neighbour of the anchor
        // fails, and the walk must still move on to it.
        SimplifyCase{"TinyChordsMeasuredFromMidpoint",
                     {{0, 0}, {3e-14, 0}, {1e-13, 0}},
                     1e-14,
                     {{0, 0}, {3e-14, 0}, {1e-13, 0}}},
        SimplifyCase{"AllPointsEqual", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, 1e-6, {{1, 1}, {1, 1}}},
        SimplifyCase{"TwoEqualPointsCopied", {{3, 4}, {3, 4}}, 1e-6, {{3, 4}, {3, 4}}},
        SimplifyCase{"TwoPointsCopied", {{0, 0}, {5, 5}}, 100.0, {{0, 0}, {5, 5}}},
        SimplifyCase{"OnePoint", {{2, 3}}, 1e-6, {{2, 3}}}, SimplifyCase{"Empty", {}, 1e-6, {}}),
    [](const ::testing::TestParamInfo<SimplifyCase>& info) { return info.param.name; });

// The result owns copies: moving its points must leave the source alone, for
// short polylines copied unchanged as well as for simplified ones.
TEST(SimplifyPolyline, ResultPointsAreCopies)
{
    for (const std::vector<Xy>& points :
         {std::vector<Xy>{{0, 0}, {1, 0}, {2, 0}, {2, 2}}, std::vector<Xy>{{0, 0}, {1, 1}}})
    {
        const qv2dPolyLine<double> source = Build(points);
        const qv2dPolyLine<double> result = SimplifyPolyline(source, 1e-6);
        ASSERT_FALSE(result.GetPoints().empty());
        for (const auto& p : result.GetPoints())
        {
            for (const auto& q : source.GetPoints())
                EXPECT_NE(p.GetPointer(), q.GetPointer());
            p->SetX(p->GetX() + 100.0);
        }
        EXPECT_EQ(Coordinates(source), points);
    }
}

} // namespace

} // namespace test_simplify_polyline
