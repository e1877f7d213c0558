/*
 * Checks the point-in-contours test of the list surface, and the plane distance that is limited by
 * contours, against an independent oracle. Shapes are drawn in 2d in long double, where a winding
 * number and a distance to the edges give the expected answer. A plane then carries contours and
 * sample points into 3d floats, and the surface code is asked the same question there. Points on a
 * contour count as inside, points inside an even number of loops as outside, and the height above
 * the plane must not matter.
 */
#include "verifier/workpiece/qvvListSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace test_contour_inside
{

namespace
{

using Verifier::qvvListSurface;
typedef cadcam::qvTPoint3d<float> P3;
// The oracle works in long double while the tested code takes float, so rounding on the oracle's
// side stays far below the tolerances used here.
typedef std::pair<long double, long double> P2;
typedef std::vector<P2> Loop; // open: the last vertex joins the first

// ---------------------------------------------------------------- oracle

// Winding number of the closed loop around (x, y), by signed upward and
// downward edge crossings in long double.
int Winding(const Loop& loop, long double x, long double y)
{
    int winding = 0;
    for (size_t i = 0; i < loop.size(); ++i)
    {
        const P2& a = loop[i];
        const P2& b = loop[(i + 1) % loop.size()];
        // Twice the signed area of the triangle a, b, point: positive when the point lies left of
        // the edge. For the square from 20 to 30 and the point (25, 25), the edge going up at x =
        // 30 gives 50 and counts +1; the edge going down at x = 20 gives 50 as well and does not
        // count, so the winding number is 1.
        const long double side =
            (b.first - a.first) * (y - a.second) - (x - a.first) * (b.second - a.second);
        // One end is compared with <= and the other with >, so a vertex exactly at height y is
        // counted for one of its two edges only, and a horizontal edge is never counted.
        if (a.second <= y)
        {
            if (b.second > y && side > 0)
                ++winding;
        }
        else if (b.second <= y && side < 0)
            --winding;
    }
    return winding;
}

// The shortest distance to any edge, found by projecting the point on each edge and clamping to
// its ends. Loops have to stay open here: repeating the first vertex would create an edge without
// length and divide zero by zero.
long double DistanceToLoops(const std::vector<Loop>& loops, long double x, long double y)
{
    long double best = 1e30L;
    for (const Loop& loop : loops)
        for (size_t i = 0; i < loop.size(); ++i)
        {
            const P2& a = loop[i];
            const P2& b = loop[(i + 1) % loop.size()];
            const long double dx = b.first - a.first;
            const long double dy = b.second - a.second;
            long double t = ((x - a.first) * dx + (y - a.second) * dy) / (dx * dx + dy * dy);
            t = std::max(0.0L, std::min(1.0L, t));
            best = std::min(best, std::hypot(a.first + t * dx - x, a.second + t * dy - y));
        }
    return best;
}

// Even-odd over simple, non-crossing loops: inside an odd number of them.
// A point on a loop counts as inside.
bool OracleInside(const std::vector<Loop>& loops, long double x, long double y)
{
    if (DistanceToLoops(loops, x, y) <= 1e-6L)
        return true;
    int enclosing = 0;
    // Only whether the winding number is zero matters, so clockwise loops with -1 count like the
    // others. In the square with a hole, (20, 0) is enclosed once and is inside, while (0, 0) is
    // enclosed twice and is outside.
    for (const Loop& loop : loops)
        enclosing += Winding(loop, x, y) != 0 ? 1 : 0;
    return enclosing % 2 == 1;
}

// ---------------------------------------------------------------- planes

// A plane with an orthonormal in-plane basis; 2d (a, b) maps to
// origin + a u + b v, lifted by h along the unit normal.
struct Plane
{
    const char* name;
    P3 normal; // as handed to the test, not normalised
    P3 origin;
    P3 u;
    P3 v;

    // The basis is orthonormal, so distances in the 2d drawing stay the same in space, and the
    // oracle's distances hold for the mapped points.
    P3 At(long double a, long double b, long double h = 0.0L) const
    {
        // The normal is normalised here so that h is a true distance whatever its length. With the
        // normal (0, 0, -3) and origin height -2, h = 3.5 leads to z = -5.5.
        const long double n = std::sqrt(static_cast<long double>(normal.x) * normal.x +
                                        static_cast<long double>(normal.y) * normal.y +
                                        static_cast<long double>(normal.z) * normal.z);
        return P3(static_cast<float>(origin.x + a * u.x + b * v.x + h * normal.x / n),
                  static_cast<float>(origin.y + a * u.y + b * v.y + h * normal.y / n),
                  static_cast<float>(origin.z + a * u.z + b * v.z + h * normal.z / n));
    }

    Verifier::qvvContours Contours(const std::vector<Loop>& loops) const
    {
        Verifier::qvvContours contours;
        for (const Loop& loop : loops)
        {
            std::vector<P3> contour;
            for (const P2& p : loop)
                contour.push_back(At(p.first, p.second));
            // The tested code gets closed contours, so the first vertex is repeated. It goes
            // through the same computation, so both ends are equal to the last bit.
            contour.push_back(At(loop.front().first, loop.front().second));
            contours.push_back(contour);
        }
        return contours;
    }
};

std::vector<Plane> Planes()
{
    const float r2 = 1.0f / std::sqrt(2.0f);
    // Scales (1, 1, -2) to unit length, since 1 + 1 + 4 = 6; r2 does the same for (1, -1, 0).
    const float r6 = 1.0f / std::sqrt(6.0f);
    return {
        {"z up", P3(0, 0, 1), P3(0, 0, 5), P3(1, 0, 0), P3(0, 1, 0)},
        // The default far offset (10, 10, 10) lies along this normal and
        // projects to a single point.
        {"along (1,1,1)", P3(2, 2, 2), P3(1, -2, 3), P3(r2, -r2, 0), P3(r6, r6, -2 * r6)},
        {"tilted (0,1,2)", P3(0, 1, 2), P3(-3, 4, 1), P3(1, 0, 0),
         P3(0, 2 / std::sqrt(5.0f), -1 / std::sqrt(5.0f))},
        {"facing down", P3(0, 0, -3), P3(0, 0, -2), P3(1, 0, 0), P3(0, -1, 0)},
    };
}

// ---------------------------------------------------------------- shapes

struct Shape
{
    const char* name;
    std::vector<Loop> loops;
};

std::vector<Shape> Shapes()
{
    Loop star;
    // Sixteen vertices 22.5 degrees apart alternate between radius 20 and 8, which gives eight
    // tips with a concave corner between each pair.
    for (int i = 0; i < 16; ++i)
    {
        const long double angle = i * 3.14159265358979323846L / 8.0L;
        const long double radius = i % 2 == 0 ? 20.0L : 8.0L;
        star.emplace_back(radius * std::cos(angle), radius * std::sin(angle));
    }
    return {
        {"square 20..30", {{{20, 20}, {30, 20}, {30, 30}, {20, 30}}}},
        {"clockwise square", {{{20, 20}, {20, 30}, {30, 30}, {30, 20}}}},
        // Concave, with corners on the diagonals x = y and x = y + 10.
        {"U", {{{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}}}},
        {"comb",
         {{{0, 0},
           {40, 0},
           {40, 25},
           {32, 25},
           {32, 8},
           {24, 8},
           {24, 25},
           {16, 25},
           {16, 8},
           {8, 8},
           {8, 25},
           {0, 25}}}},
        {"star", {star}},
        {"square with a hole",
         {{{-40, -40}, {40, -40}, {40, 40}, {-40, 40}},
          {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}}},
        {"two squares",
         {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{20, 20}, {30, 20}, {30, 30}, {20, 30}}}},
    };
}

// Grid points over the shape's box widened by a quarter, points along both
// diagonals through every vertex, and points just beside every edge.
std::vector<P2> SamplePoints(const std::vector<Loop>& loops)
{
    long double x0 = 1e30L, y0 = 1e30L, x1 = -1e30L, y1 = -1e30L;
    for (const Loop& loop : loops)
        for (const P2& p : loop)
        {
            x0 = std::min(x0, p.first);
            x1 = std::max(x1, p.first);
            y0 = std::min(y0, p.second);
            y1 = std::max(y1, p.second);
        }
    // A quarter of the box is added on each side: the square from 20 to 30 is sampled from 17.5 to
    // 32.5, so the grid has points both inside and outside.
    const long double mx = (x1 - x0) / 4, my = (y1 - y0) / 4;
    std::vector<P2> points;
    const int n = 37;
    // Both ends are included, so this makes 38 x 38 = 1444 points for every shape.
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            points.emplace_back(x0 - mx + (x1 - x0 + 2 * mx) * i / n,
                                y0 - my + (y1 - y0 + 2 * my) * j / n);
    // Offsets along the diagonals put points in line with corners, where a diagonal test segment
    // meets two edges at once. Some land on the contour itself, such as (20, 20) plus 10, and the
    // caller drops those.
    const long double steps[] = {-25, -15, -10, -7.5, -3, -0.5, 0.5, 3, 7.5, 10, 15, 25};
    for (const Loop& loop : loops)
        for (size_t k = 0; k < loop.size(); ++k)
        {
            const P2& a = loop[k];
            const P2& b = loop[(k + 1) % loop.size()];
            for (long double s : steps)
            {
                points.emplace_back(a.first + s, a.second + s);
                points.emplace_back(a.first + s, a.second - s);
            }
            const long double dx = b.first - a.first, dy = b.second - a.second;
            const long double length = std::hypot(dx, dy);
            // Steps 0.02 to either side of the edge's middle, along its normal. For the edge from
            // (20, 20) to (30, 20) this gives (25, 19.98) outside and (25, 20.02) inside. The step
            // has to stay above the 0.01 that the comparison leaves out, or these points would be
            // skipped.
            for (long double side : {-0.02L, 0.02L})
                points.emplace_back((a.first + b.first) / 2 - side * dy / length,
                                    (a.second + b.second) / 2 + side * dx / length);
        }
    return points;
}

// ---------------------------------------------------------------- tests

TEST(ContourInside, ReportedSquareFarFromTheStock)
{
    // The square from 20 to 30 that put stock points from 0 to 12 inside it:
    // the first test segments run diagonally through its corners.
    const Verifier::qvvContours square = {
        {P3(20, 20, 0), P3(30, 20, 0), P3(30, 30, 0), P3(20, 30, 0), P3(20, 20, 0)}};
    const P3 up(0, 0, 1);
    const P3 origin(0, 0, 0);
    struct Case
    {
        float x, y;
        bool inside;
    };
    const Case cases[] = {
        {5, 5, false},
        {10, 10, false},
        {12, 12, false},
        {15, 15, false},
        {19.9f, 19.9f, false},
        {25, 25, true},
        {29.9f, 29.9f, true},
        {30.1f, 30.1f, false},
        {35, 35, false},
        {15, 35, false},
        {35, 15, false},
        {10, 25, false},
        {25, 10, false},
        {14, 16, false},
        {12, 3, false},
        {21, 29, true},
        // On the contour counts as inside, within 1e-4 of it too.
        {20, 20, true},
        {30, 30, true},
        {20, 30, true},
        {25, 20, true},
        {20, 25, true},
        {30, 22.5f, true},
        {25, 30.00005f, true},
        {25, 30.01f, false},
        {19.99f, 25, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        // The contour lies at z = 0; points below, on and above it must give the same answer,
        // since the test projects them along the normal first.
        for (float z : {-7.0f, 0.0f, 4.0f})
            EXPECT_EQ(qvvListSurface::IsPointInsideContours(square, P3(c.x, c.y, z), up, origin),
                      c.inside);
    }
}

TEST(ContourInside, AgreesWithAWindingOracleInEveryPlane)
{
    for (const Plane& plane : Planes())
        for (const Shape& shape : Shapes())
        {
            SCOPED_TRACE(testing::Message() << plane.name << " / " << shape.name);
            const Verifier::qvvContours contours = plane.Contours(shape.loops);
            int checked = 0, inside = 0, wrong = 0;
            for (const P2& p : SamplePoints(shape.loops))
            {
                // Near an edge float rounding and the meeting tolerance decide.
                if (DistanceToLoops(shape.loops, p.first, p.second) < 0.01L)
                    continue;
                const bool expected = OracleInside(shape.loops, p.first, p.second);
                ++checked;
                inside += expected ? 1 : 0;
                // The point is taken into the plane first: its height is irrelevant.
                const P3 point = plane.At(p.first, p.second, checked % 2 == 0 ? 3.5L : -6.0L);
                const bool got = qvvListSurface::IsPointInsideContours(contours, point,
                                                                       plane.normal, plane.origin);
                // The counter rises for every mismatch but only the first five are printed; the
                // check after the loop still sees the full number.
                if (got != expected && ++wrong <= 5)
                    ADD_FAILURE() << "at " << static_cast<double>(p.first) << ", "
                                  << static_cast<double>(p.second) << " expected " << expected;
            }
            EXPECT_EQ(wrong, 0);
            // Guards against a test that passes because nearly everything was skipped. The two
            // squares have the fewest inside points: they cover 200 of 2025 square units, about
            // 142 of the 1444 grid points.
            EXPECT_GT(checked, 1000);
            EXPECT_GT(inside, 100);
        }
}

TEST(ContourInside, PointsOnTheContourAreInside)
{
    for (const Plane& plane : Planes())
        for (const Shape& shape : Shapes())
        {
            SCOPED_TRACE(testing::Message() << plane.name << " / " << shape.name);
            const Verifier::qvvContours contours = plane.Contours(shape.loops);
            for (const Loop& loop : shape.loops)
                for (size_t k = 0; k < loop.size(); ++k)
                {
                    const P2& a = loop[k];
                    const P2& b = loop[(k + 1) % loop.size()];
                    // The far end, t = 1, is left out because it is the start of the next edge.
                    // After rounding to float these points may lie slightly beside the line, so
                    // the result relies on the meeting tolerance. The edges of a hole count as
                    // inside as well.
                    for (long double t : {0.0L, 0.3L, 0.5L})
                    {
                        const long double x = a.first + t * (b.first - a.first);
                        const long double y = a.second + t * (b.second - a.second);
                        EXPECT_TRUE(qvvListSurface::IsPointInsideContours(
                            contours, plane.At(x, y, 2.0L), plane.normal, plane.origin))
                            << static_cast<double>(x) << ", " << static_cast<double>(y);
                    }
                }
        }
}

TEST(ContourInside, ContoursMuchLargerThanTheFirstTestSegment)
{
    const P3 up(0, 0, 1);
    const P3 origin(0, 0, 0);
    // From most points inside, every edge is hundreds of units away, so a test segment that is too
    // short would end within the square and meet nothing.
    const Verifier::qvvContours big = {{P3(-1000, -1000, 0), P3(1000, -1000, 0), P3(1000, 1000, 0),
                                        P3(-1000, 1000, 0), P3(-1000, -1000, 0)}};
    EXPECT_TRUE(qvvListSurface::IsPointInsideContours(big, P3(0, 0, 0), up, origin));
    EXPECT_TRUE(qvvListSurface::IsPointInsideContours(big, P3(-990, 995, 3), up, origin));
    EXPECT_FALSE(qvvListSurface::IsPointInsideContours(big, P3(-1010, 0, 0), up, origin));
    EXPECT_FALSE(qvvListSurface::IsPointInsideContours(big, P3(0, 1001, 0), up, origin));
    // Without contours there is nothing to be inside of, so the answer is false and not
    // "unlimited".
    EXPECT_FALSE(qvvListSurface::IsPointInsideContours({}, P3(0, 0, 0), up, origin));
}

TEST(ContourInside, PlaneDistanceIgnoresTheStockOutsideTheContours)
{
    // Stock cells from 0 to 12 with unit spacing, material from z 1 to 4 and
    // one column up to 9 at cell (1, 1).
    const float extent[3] = {12.0f, 12.0f, 10.0f};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    std::unique_ptr<qvvListSurface> surface(new qvvListSurface(2));
    surface->Initialize(extent, origin, 1.0f, 1.0f);
    surface->FillWithDefaultNail(1.0f, 4.0f);
    // The last element carries the top of the nail; raising it from 4 to 9 directly leaves the
    // stored top height behind, so UpdateTopHeight has to follow before the surface is queried.
    Verifier::qvvSurfaceElementList* tall = surface->GetNailForWrite(1, 1);
    tall->back().m_height = 9.0f;
    tall->UpdateTopHeight();

    const P3 planePoint(0, 0, 0);
    const P3 up(0, 0, 1);
    // Builds a closed square contour in the plane z = 0, with the first point repeated at the end.
    auto square = [](float low, float high)
    {
        return Verifier::qvvContours{{P3(low, low, 0), P3(high, low, 0), P3(high, high, 0),
                                      P3(low, high, 0), P3(low, low, 0)}};
    };
    struct Case
    {
        float low, high, expected;
    };
    // The plane is z = 0 and looks up, so the distance of a column is its top height. The square
    // from 0.5 to 1.5 holds only the grid position (1, 1) and gives 9; the one from 5 to 7.5
    // misses the tall column and gives 4.
    const Case cases[] = {
        {20, 30, 0},     // nothing of the stock inside: the starting value
        {-1, 13, 9},     // the whole stock, larger than the first test segment
        {0.5f, 1.5f, 9}, // only the tall column
        {5, 7.5f, 4},    // cells 5..7 of the plain stock
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.low << ".." << c.high);
        EXPECT_EQ(surface->GetMaxPlaneDistance(planePoint, up, square(c.low, c.high)), c.expected);
    }
}

} // namespace

} // namespace test_contour_inside
