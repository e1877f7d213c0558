#include "foundation/geometry/GetPointContourPosition.h"

#include "foundation/tests/test_polyline_fixtures.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace test_polygon_position
{

using cadcam::GetPointContourPosition;
using cadcam::qv2dPoint;
using cadcam::qv2dPolyLine;

namespace
{

using polygon_test::Path;
typedef misc::qvAutoPointer<qv2dPoint<double>> PointPtr;

using polygon_test::MakePolyLine;

const Path kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
const Path kOpenSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

struct PositionCase
{
    double x;
    double y;
    double tolerance;
    int expected;
};

// The box rejection keeps its own fixed margin whatever the tolerance, so
// (0.5, 1.05) is outside even with t = 0.1.
const PositionCase kSquareCases[] = {
    {0.5, 0.5, 1e-12, 1},  {2, 0.5, 1e-12, 0},         {0.5, 1.5, 1e-12, 0},
    {-0.5, 0.5, 1e-12, 0}, {1, 0.5, 1e-12, 2},         {0.5, 0, 1e-12, 2},
    {0.5, 1, 1e-12, 2},    {0, 0.5, 1e-12, 2},         {0, 0, 1e-12, 2},
    {1, 1, 1e-12, 2},      {1 + 1e-13, 0.5, 1e-12, 2}, {1 + 1e-11, 0.5, 1e-12, 0},
    {0.95, 0.5, 0.1, 2},   {0.5, 0.5, 0.1, 1},         {0.5, 1.05, 0.1, 0},
    {1e-3, 1e-3, 1e-12, 1}};

TEST(PointContourPositionTest, UnitSquareClosedAndOpen)
{
    const qv2dPolyLine<double> closed = MakePolyLine(kSquare);
    const qv2dPolyLine<double> open = MakePolyLine(kOpenSquare);
    for (const PositionCase& c : kSquareCases)
    {
        const qv2dPoint<double> q(c.x, c.y);
        EXPECT_EQ(c.expected, GetPointContourPosition(closed, q, c.tolerance))
            << "closed (" << c.x << ", " << c.y << ") t " << c.tolerance;
        EXPECT_EQ(c.expected, GetPointContourPosition(open, q, c.tolerance))
            << "open (" << c.x << ", " << c.y << ") t " << c.tolerance;
    }
}

TEST(PointContourPositionTest, EmptyAndSinglePoint)
{
    EXPECT_EQ(0, GetPointContourPosition(qv2dPolyLine<double>(), qv2dPoint<double>(0, 0), 1.0));
    const qv2dPolyLine<double> single = MakePolyLine({{1, 2}});
    EXPECT_EQ(2, GetPointContourPosition(single, qv2dPoint<double>(1, 2), 1e-12));
    // Exact match only: the tolerance plays no part here.
    EXPECT_EQ(0, GetPointContourPosition(single, qv2dPoint<double>(1 + 1e-13, 2), 1.0));
}

// Rays through vertices: a peak counts twice, a valley never, a pass once.
TEST(PointContourPositionTest, RaysThroughVertices)
{
    // Diamond: the ray from the centre passes the right corner.
    const qv2dPolyLine<double> diamond = MakePolyLine({{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}});
    // A W-shaped top side: a peak at (2, 1), valleys at (1, 0) and (3, 0).
    const qv2dPolyLine<double> crown =
        MakePolyLine({{0, -2}, {4, -2}, {4, 2}, {3, 0}, {2, 1}, {1, 0}, {0, 2}, {0, -2}});
    const struct
    {
        const qv2dPolyLine<double>* polyline;
        double x;
        double y;
        int expected;
    } cases[] = {
        {&diamond, 0, 0, 1}, {&diamond, -0.9, 0, 1}, {&diamond, -1.5, 0, 0}, {&crown, 0.25, 1, 1},
        {&crown, 1.5, 1, 0}, {&crown, 2.5, 1, 0},    {&crown, 3.75, 1, 1},   {&crown, 0.5, 0, 1},
        {&crown, 2, 0, 1},   {&crown, 2, 1.5, 0},    {&crown, 2, 1, 2},      {&crown, 3.5, 1, 2},
        {&crown, 3.9, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected,
                  GetPointContourPosition(*c.polyline, qv2dPoint<double>(c.x, c.y), 1e-12))
            << "(" << c.x << ", " << c.y << ")";
}

} // namespace

} // namespace test_polygon_position
