/*
 * Offsets small polylines with the polygon offsetter and compares the contours, element by element
 * and in order, with lines and arcs worked out by hand. A right-side flag of 1 offsets to the
 * right of the direction of travel and 0 to the left, so for a closed shape the order of the
 * points decides between outside and inside. Outer corners are bridged by arcs around the vertex,
 * while inner corners are trimmed to the crossing of the two lines. Angles are in degrees and a
 * positive sweep turns counter-clockwise.
 */
#include "test_cutters_helpers.h"

#include "foundation/cadcam/qv2dPolygonOffseter.h"
#include "foundation/misc/qvcadcamException.h"

#include <cmath>

namespace cutters_test
{
namespace test_offsets_polygon
{

using cadcam::qv2dPolygonOffseter;
using cadcam::qv2dPolyLine;

// Creates new point objects on each call, so polylines made from the same list share none. A
// closed shape has to repeat its first point at the end.
qv2dPolyLine<double> MakePolyline(const std::vector<std::pair<double, double>>& points)
{
    qv2dPolyLine<double> polyline;
    for (const auto& p : points)
        polyline.AppendPoint(
            misc::qvAutoPointer<qv2dPoint<double>>(new qv2dPoint<double>(p.first, p.second)));
    return polyline;
}

// One row per element: 'L' with its end points, or 'A' with centre, radius,
// start and sweep.
struct Element
{
    // Any letter other than 'L' is checked as an arc.
    char kind;
    std::vector<double> values;
};

// A failed ASSERT leaves just this helper and not the calling test, so a test can go on after a
// mismatch here.
void ExpectElements(const std::vector<Element>& expected, const cadcam::qv2dContour<double>& actual)
{
    // Must come before the loop, which indexes expected by the position in actual.
    ASSERT_EQ(expected.size(), actual.GetCount());
    std::size_t i = 0;
    for (const auto& element : actual.GetElements())
    {
        SCOPED_TRACE("element " + std::to_string(i));
        const Element& e = expected[i++];
        if (e.kind == 'L')
        {
            const auto line = misc::DynamicPointerCast<qv2dLine<double>>(element);
            ASSERT_FALSE(line.IsNull());
            ExpectValues(e.values,
                         {line->GetStartPoint()->GetX(), line->GetStartPoint()->GetY(),
                          line->GetEndPoint()->GetX(), line->GetEndPoint()->GetY()},
                         1e-9);
        }
        else
        {
            // Angles are compared as plain numbers, so a start of 360 would not match an expected
            // 0.
            const auto arc = misc::DynamicPointerCast<qv2dArc<double>>(element);
            ASSERT_FALSE(arc.IsNull());
            ExpectValues(e.values,
                         {arc->GetCenter()->GetX(), arc->GetCenter()->GetY(), arc->GetRadius(),
                          arc->GetStartAngle(), arc->GetSweepAngle()},
                         1e-9);
        }
    }
}

// The path turns left at (10, 0), so the right side is the outer one. The offset lines end at (10,
// -1) and begin at (11, 0), and the gap is closed by a quarter circle about the corner from 270 to
// 360 degrees.
TEST(PolygonOffsetTest, LShapeToTheRightGetsAJoinArc)
{
    const qv2dPolygonOffseter<double> offsetter(1, 1, 1);
    const auto result = offsetter.Offset(MakePolyline({{0, 0}, {10, 0}, {10, 10}}), 1.0);
    ExpectElements({{'L', {0, -1, 10, -1}}, {'A', {10, 0, 1, 270, 90}}, {'L', {11, 0, 11, 10}}},
                   *result);
}

// On the inner side the offset lines y = 1 and x = 9 cross at (9, 1). The parts beyond the
// crossing are nearer than 1 to the other segment and are cut off, so no arc remains.
TEST(PolygonOffsetTest, LShapeToTheLeftIsCutBackToTheCorner)
{
    qv2dPolygonOffseter<double> offsetter;
    offsetter.SetRightSide(0);
    const auto result = offsetter.Offset(MakePolyline({{0, 0}, {10, 0}, {10, 10}}), 1.0);
    ExpectElements({{'L', {0, 1, 9, 1}}, {'L', {9, 1, 9, 10}}}, *result);
}

TEST(PolygonOffsetTest, SquareOutwardGetsQuarterArcsInwardNone)
{
    // Counter-clockwise, so the right side lies outside. The repeated first point closes the
    // square, and the corner at (0, 0) gets its arc as the last element.
    const std::vector<std::pair<double, double>> ccw = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    const qv2dPolygonOffseter<double> offsetter(1, 1, 1);
    const auto outward = offsetter.Offset(MakePolyline(ccw), 1.0);
    ExpectElements({{'L', {0, -1, 10, -1}},
                    {'A', {10, 0, 1, 270, 90}},
                    {'L', {11, 0, 11, 10}},
                    {'A', {10, 10, 1, 0, 90}},
                    {'L', {10, 11, 0, 11}},
                    {'A', {0, 10, 1, 90, 90}},
                    {'L', {-1, 10, -1, 0}},
                    {'A', {0, 0, 1, 180, 90}}},
                   *outward);

    // The same square walked the other way: its first side now goes up along x = 0 and the right
    // side lies inside, at x = 1. All four lines lose 1 at both ends.
    const std::vector<std::pair<double, double>> cw(ccw.rbegin(), ccw.rend());
    const auto inward = offsetter.Offset(MakePolyline(cw), 1.0);
    ExpectElements(
        {{'L', {1, 1, 1, 9}}, {'L', {1, 9, 9, 9}}, {'L', {9, 9, 9, 1}}, {'L', {9, 1, 1, 1}}},
        *inward);
}

// The path turns back on itself at (10, 0), so the right side changes from y = -1 to y = 1. The
// arc starts at 270 degrees and sweeps by 180 to join the two.
TEST(PolygonOffsetTest, ReversalGetsAHalfCircle)
{
    const qv2dPolygonOffseter<double> offsetter(1, 1, 1);
    const auto result = offsetter.Offset(MakePolyline({{0, 0}, {10, 0}, {5, 0}}), 1.0);
    ExpectElements({{'L', {0, -1, 10, -1}}, {'A', {10, 0, 1, 270, 180}}, {'L', {10, 1, 5, 1}}},
                   *result);
}

// Checks a property instead of fixed elements: no end point of the result may lie nearer to any
// input segment than the distance. The input has corners to both sides, so both offsets meet inner
// and outer ones.
TEST(PolygonOffsetTest, EveryOffsetPointKeepsTheDistance)
{
    const qv2dPolyLine<double> input =
        MakePolyline({{0, 0}, {6, 1}, {7, 5}, {3, 4}, {4, 8}, {-2, 6}, {1, 3}});
    for (int side : {0, 1})
    {
        const qv2dPolygonOffseter<double> offsetter(1, 1, side);
        const auto result = offsetter.Offset(input, 0.7);
        ASSERT_FALSE(result->IsEmpty());
        for (const auto& element : result->GetElements())
            for (const auto& point : {element->GetStartPoint(), element->GetEndPoint()})
            {
                // Starts above any distance that can occur here, so the first segment sets it.
                double nearest = 1e300;
                for (const auto& segment : input.GetElements())
                    nearest = std::min(nearest, misc::DynamicPointerCast<qv2dLine<double>>(segment)
                                                    ->GetSegmentDistance(*point));
                // A lower bound with 1e-7 of slack for rounding. Points further away than 0.7
                // would also pass.
                EXPECT_GE(nearest, 0.7 - 1e-7) << "side " << side;
            }
    }
}

// For 0 and for 1e-12 the offsetter skips the offset and returns a contour whose single element is
// the whole polyline, not one line per segment.
TEST(PolygonOffsetTest, TinyDistanceGivesACopy)
{
    const qv2dPolyLine<double> input = MakePolyline({{0, 0}, {10, 0}, {10, 10}});
    for (double distance : {0.0, 1e-12})
    {
        const auto result = qv2dPolygonOffseter<double>(1, 1, 0).Offset(input, distance);
        ASSERT_EQ(1u, result->GetCount());
        const auto copy =
            misc::DynamicPointerCast<qv2dPolyLine<double>>(result->GetElements().front());
        ASSERT_FALSE(copy.IsNull());
        ASSERT_EQ(3u, copy->GetPointCount());
        EXPECT_DOUBLE_EQ(10.0, copy->GetPoints().back()->GetX());
        // The copy has its own point objects, so moving a point of the result leaves the input
        // alone.
        EXPECT_NE(input.GetPoints().front().GetPointer(), copy->GetPoints().front().GetPointer());
    }
}

// Each call breaks one or two rules, and the text shows which check comes first.
TEST(PolygonOffsetTest, ErrorsComeInOrder)
{
    const qv2dPolyLine<double> input = MakePolyline({{0, 0}, {10, 0}});
    // Both the first constructor argument and the distance are refused here, and the crossover
    // error wins.
    EXPECT_EQ("2180 Line crossover handling is not implemented yet.",
              ExceptionText([&] { qv2dPolygonOffseter<double>(0, 1, 1).Offset(input, -1.0); }));
    // The crossover check also comes before the shortcut for tiny distances, otherwise this call
    // would return a copy.
    EXPECT_EQ("2180 Line crossover handling is not implemented yet.",
              ExceptionText([&] { qv2dPolygonOffseter<double>(0, 1, 1).Offset(input, 0.0); }));
    EXPECT_EQ("2181 Negative offset distance not allowed.",
              ExceptionText([&] { qv2dPolygonOffseter<double>(1, 1, 1).Offset(input, -1.0); }));
    // Start and end coincide, so the line has no direction from which a normal could be made.
    qv2dLine<double> point = MakeLine(1, 1, 1, 1);
    EXPECT_EQ("2189 Can't normalize null vector.",
              ExceptionText([&] { cadcam::OffsetLine(point, 1, 1); }));
}

} // namespace test_offsets_polygon
} // namespace cutters_test
