#include "verifier/collision/kblProfilePolygon.h"

#include "platform/qvGL.h"
#include "verifier/tests/qvvGLTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace test_kit_polygon
{

namespace
{

using Korbel::LineCrossing;
using Korbel::ProfilePolygon;
using Korbel::RayCrossing;
using Korbel::Vector;

typedef Vector<double, 2> V2;
typedef Vector<double, 3> V3;

// Closes the points into a polygon; edge k gets id firstId + k.
ProfilePolygon MakePolygon(const std::vector<V2>& points, int32_t firstId = 0)
{
    ProfilePolygon polygon;
    for (size_t k = 0; k < points.size(); ++k)
        polygon.AddEdge(points[k], points[(k + 1) % points.size()],
                        firstId + static_cast<int32_t>(k));
    return polygon;
}

// Winding number of the polygon's edges around p: an oracle of inside-ness
// that does not use the crossing code.
int Winding(const ProfilePolygon& polygon, const V2& p)
{
    double angle = 0.0;
    for (const ProfilePolygon::ProfileEdge& e : polygon.GetEdges())
    {
        const V2 a = *e.m_from - p;
        const V2 b = *e.m_to - p;
        angle += std::atan2(a[0] * b[1] - a[1] * b[0], a.Dot(b));
    }
    return static_cast<int>(std::lround(angle / (2.0 * 3.14159265358979323846)));
}

bool Inside(const ProfilePolygon& polygon, const V2& p)
{
    return Winding(polygon, p) != 0;
}

// Shoelace area of the edges: every edge counted on its own.
double EdgeArea(const ProfilePolygon& polygon)
{
    double sum = 0.0;
    for (const ProfilePolygon::ProfileEdge& e : polygon.GetEdges())
        sum += (*e.m_from)[0] * (*e.m_to)[1] - (*e.m_to)[0] * (*e.m_from)[1];
    return 0.5 * sum;
}

// Every vertex starts as many edges as it ends.
bool IsClosed(const ProfilePolygon& polygon)
{
    for (const auto& vertex : polygon.GetVertices())
    {
        int balance = 0;
        for (const ProfilePolygon::ProfileEdge& e : polygon.GetEdges())
        {
            balance += e.m_from == &vertex.first ? 1 : 0;
            balance -= e.m_to == &vertex.first ? 1 : 0;
        }
        if (balance != 0)
            return false;
    }
    return true;
}

const std::vector<V2> kSquare = {V2(0, 0), V2(2, 0), V2(2, 2), V2(0, 2)};
// A star with five spikes: a horizontal line meets it up to ten times.
std::vector<V2> Star()
{
    std::vector<V2> points;
    for (int k = 0; k < 10; ++k)
    {
        const double a = 3.14159265358979323846 * k / 5.0 + 0.1;
        const double r = k % 2 == 0 ? 10.0 : 4.0;
        points.emplace_back(20.0 + r * std::cos(a), 15.0 + r * std::sin(a));
    }
    return points;
}

// --- welding ------------------------------------------------------------------

TEST(KitPolygon, SnapRoundsHalvesAwayFromZero)
{
    struct Case
    {
        double in;
        double out;
    };
    // 0.000125 and 0.999995 are halves of the grid exactly once scaled.
    ASSERT_EQ(12.5, 0.000125 * 100000.0);
    ASSERT_EQ(99999.5, 0.999995 * 100000.0);
    const Case cases[] = {
        {1.234564, 1.23456},   {1.2345649, 1.23456}, {1.2345651, 1.23457},   {-1.2345651, -1.23457},
        {-1.234564, -1.23456}, {0.000004, 0.0},      {0.000125, 0.00013},    {-0.000125, -0.00013},
        {0.999995, 1.0},       {-0.999995, -1.0},    {1e6 + 0.3, 1e6 + 0.3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.in);
        EXPECT_NEAR(c.out, ProfilePolygon::Snap(c.in), 1e-12);
    }
    EXPECT_EQ(0.0, ProfilePolygon::Snap(0.0));
    EXPECT_FALSE(std::signbit(ProfilePolygon::Snap(0.0)));
    EXPECT_FALSE(std::signbit(ProfilePolygon::Snap(-0.000004)));
}

TEST(KitPolygon, PointsOnOneGridPointWeldIntoOneVertex)
{
    ProfilePolygon polygon;
    // Both ends snap to (1, 1): nothing added, the vertex comes back.
    const V2* vertex = polygon.AddEdge(V2(1.000002, 0.999996), V2(0.999998, 1.000004), 7);
    ASSERT_NE(nullptr, vertex);
    EXPECT_EQ(V2(1, 1), *vertex);
    EXPECT_TRUE(polygon.GetEdges().empty());
    EXPECT_FALSE(polygon.IsDirty());
    EXPECT_EQ(std::numeric_limits<double>::infinity(), polygon.GetBox().GetMin()[0]);

    // Edges that meet at points a grid cell apart do not share their vertex,
    // those within half a cell do.
    EXPECT_EQ(nullptr, polygon.AddEdge(V2(0, 0), V2(3.0000004, 0), 1));
    EXPECT_EQ(nullptr, polygon.AddEdge(V2(2.9999996, 0.0000001), V2(3, 4), 2));
    EXPECT_EQ(nullptr, polygon.AddEdge(V2(3.00001, 4), V2(0, 0), 3));
    EXPECT_TRUE(polygon.IsDirty());
    ASSERT_EQ(3u, polygon.GetEdges().size());
    EXPECT_EQ(5u, polygon.GetVertices().size());
    EXPECT_EQ(polygon.GetEdges()[0].m_to, polygon.GetEdges()[1].m_from);
    EXPECT_NE(polygon.GetEdges()[1].m_to, polygon.GetEdges()[2].m_from);
    EXPECT_EQ(polygon.GetEdges()[2].m_to, polygon.GetEdges()[0].m_from);
    // The box holds the raw points.
    EXPECT_EQ(3.00001, polygon.GetBox().GetMax()[0]);
    EXPECT_EQ(0.0, polygon.GetBox().GetMin()[1]);
}

// --- orientation and simplicity -----------------------------------------------

TEST(KitPolygon, OrientationAndSimplicity)
{
    struct Case
    {
        const char* name;
        std::vector<V2> points;
        double area;
        bool clockwise;
        bool simple;
    };
    const Case cases[] = {
        {"square ccw", kSquare, 4.0, false, true},
        {"square cw", {V2(0, 0), V2(0, 2), V2(2, 2), V2(2, 0)}, -4.0, true, true},
        {"bow-tie", {V2(0, 0), V2(2, 2), V2(2, 0), V2(0, 2)}, 0.0, true, false},
        {"star", Star(), 0.0, false, true},
        {"L shape", {V2(0, 0), V2(3, 0), V2(3, 1), V2(1, 1), V2(1, 3), V2(0, 3)}, 5.0, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProfilePolygon polygon = MakePolygon(c.points);
        const double area = EdgeArea(polygon);
        if (c.area != 0.0)
        {
            EXPECT_NEAR(c.area, area, 1e-12);
        }
        EXPECT_NEAR(area, polygon.SignedArea(), 1e-9);
        EXPECT_EQ(c.clockwise, polygon.IsClockwise());
        EXPECT_FALSE(polygon.IsDirty());
        EXPECT_EQ(c.simple, polygon.IsSimple());
    }
    EXPECT_EQ(0.0, ProfilePolygon().SignedArea());
}

// The flag follows the area: edges added after a query can turn the
// orientation round, and an area of 0 is not counter-clockwise.
TEST(KitPolygon, OrientationFollowsEdgesAddedLater)
{
    ProfilePolygon polygon;
    polygon.AddEdge(V2(0, 0), V2(1, 0), 0);
    polygon.AddEdge(V2(1, 0), V2(0, 1), 1);
    polygon.AddEdge(V2(0, 1), V2(0, 0), 2);
    EXPECT_FALSE(polygon.IsClockwise());
    // A large clockwise loop outweighs the small triangle.
    polygon.AddEdge(V2(0, 0), V2(0, 10), 3);
    polygon.AddEdge(V2(0, 10), V2(10, 10), 4);
    polygon.AddEdge(V2(10, 10), V2(10, 0), 5);
    polygon.AddEdge(V2(10, 0), V2(0, 0), 6);
    EXPECT_LT(polygon.SignedArea(), 0.0);
    EXPECT_TRUE(polygon.IsClockwise());
}

// --- line crossings -----------------------------------------------------------

TEST(KitPolygon, LineThroughVerticesCountsEachOnce)
{
    ProfilePolygon diamond = MakePolygon({V2(1, 0), V2(2, 1), V2(1, 2), V2(0, 1)});
    std::vector<LineCrossing> out;
    ASSERT_EQ(2, diamond.HorizontalLineCrossings(0.5, 1.0, out));
    EXPECT_DOUBLE_EQ(-0.5, out[0].m_t);
    EXPECT_DOUBLE_EQ(1.5, out[1].m_t);
    EXPECT_EQ(2, out[0].m_id);
    EXPECT_EQ(1, out[1].m_id);
    // Right-hand normals, outward for this counter-clockwise polygon.
    const double h = std::sqrt(0.5);
    EXPECT_NEAR(-h, out[0].m_normal[0], 1e-15);
    EXPECT_NEAR(h, out[0].m_normal[1], 1e-15);
    EXPECT_NEAR(h, out[1].m_normal[0], 1e-15);
    EXPECT_NEAR(h, out[1].m_normal[1], 1e-15);

    ProfilePolygon square = MakePolygon(kSquare);
    struct Case
    {
        double y;
        int count;
    };
    // The bottom edge lies on y = 0: only the upward edges count; the top
    // vertices start no upward edge.
    const Case cases[] = {{-0.1, 0}, {0.0, 2}, {1.0, 2}, {2.0, 0}, {2.1, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.y);
        out.assign(3, LineCrossing());
        EXPECT_EQ(c.count, square.HorizontalLineCrossings(0.0, c.y, out));
        EXPECT_EQ(static_cast<size_t>(c.count), out.size());
    }
    ASSERT_EQ(2, square.VerticalLineCrossings(1.0, 0.5, out));
    EXPECT_DOUBLE_EQ(-0.5, out[0].m_t);
    EXPECT_DOUBLE_EQ(1.5, out[1].m_t);
    EXPECT_DOUBLE_EQ(-1.0, out[0].m_normal[1]);
    EXPECT_DOUBLE_EQ(1.0, out[1].m_normal[1]);
    EXPECT_EQ(0, square.VerticalLineCrossings(2.5, 0.5, out));
}

// Along the line the inside of the polygon changes exactly at the crossings.
TEST(KitPolygon, LineCrossingsAreSortedAndBoundTheInside)
{
    ProfilePolygon star = MakePolygon(Star());
    std::vector<LineCrossing> out;
    for (double y : {8.0, 12.5, 15.0, 17.3, 21.0})
    {
        SCOPED_TRACE(y);
        const double x0 = 3.0;
        const int n = star.HorizontalLineCrossings(x0, y, out);
        EXPECT_EQ(0, n % 2);
        EXPECT_GE(n, 2);
        for (int k = 1; k < n; ++k)
            EXPECT_LE(out[k - 1].m_t, out[k].m_t);
        for (double x = 5.0; x <= 35.0; x += 0.0137)
        {
            int before = 0;
            for (const LineCrossing& c : out)
                before += c.m_t < x - x0 ? 1 : 0;
            ASSERT_EQ(before % 2 == 1, Inside(star, V2(x, y))) << "x " << x;
        }
    }
    for (double x : {13.0, 19.9, 26.0})
    {
        SCOPED_TRACE(x);
        const int n = star.VerticalLineCrossings(x, 0.0, out);
        EXPECT_EQ(0, n % 2);
        for (double y = 2.0; y <= 28.0; y += 0.0131)
        {
            int before = 0;
            for (const LineCrossing& c : out)
                before += c.m_t < y ? 1 : 0;
            ASSERT_EQ(before % 2 == 1, Inside(star, V2(x, y))) << "y " << y;
        }
    }
}

// --- revolved crossings ---------------------------------------------------------

// Inside the polygon revolved about the x axis.
bool InsideRevolved(const ProfilePolygon& polygon, const V3& p)
{
    return Inside(polygon, V2(p[0], std::hypot(p[1], p[2])));
}

// Crossings of a ray along axis from start bound the revolved solid.
void ExpectRayBoundsSolid(ProfilePolygon& polygon, const V3& start, int axis,
                          const std::vector<RayCrossing>& out, double from, double to)
{
    for (double t = from; t <= to; t += 0.0173)
    {
        V3 p = start;
        p[axis] += t;
        int before = 0;
        for (const RayCrossing& c : out)
            before += c.m_t < t ? 1 : 0;
        ASSERT_EQ(before % 2 == 1, InsideRevolved(polygon, p)) << "t " << t;
    }
}

TEST(KitPolygon, RevolvedCrossingsAlongZOfATube)
{
    // Revolved: a tube of inner radius 2 and outer radius 5 along x in [0, 10].
    ProfilePolygon tube = MakePolygon({V2(0, 2), V2(10, 2), V2(10, 5), V2(0, 5)});
    std::vector<RayCrossing> out;
    const V3 start(3, 1, -10);
    ASSERT_EQ(4, tube.RevolvedCrossingsAlongZ(start, out));
    const double outer = std::sqrt(24.0);
    const double inner = std::sqrt(3.0);
    const double expected[] = {10 - outer, 10 - inner, 10 + inner, 10 + outer};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(expected[k], out[k].m_t, 1e-12) << k;
    // Symmetric about z' = 0.
    EXPECT_NEAR(out[0].m_t + out[3].m_t, 2 * -start[2], 1e-12);
    // Outward on the outer wall, towards the axis on the inner one.
    EXPECT_NEAR(1 / 5.0, out[3].m_normal[1], 1e-12);
    EXPECT_NEAR(outer / 5.0, out[3].m_normal[2], 1e-12);
    EXPECT_NEAR(-1 / 2.0, out[2].m_normal[1], 1e-12);
    EXPECT_NEAR(-inner / 2.0, out[2].m_normal[2], 1e-12);
    EXPECT_NEAR(1.0, out[0].m_normal.Length(), 1e-12);
    ExpectRayBoundsSolid(tube, start, 2, out, 0.0, 20.0);
    EXPECT_EQ(1u, tube.GetCachedLineCount());

    // Past the outer radius, and beside the polygon's x range.
    EXPECT_EQ(0, tube.RevolvedCrossingsAlongZ(V3(3, 5.5, -10), out));
    EXPECT_EQ(2, tube.RevolvedCrossingsAlongZ(V3(3, 3, -10), out));
    EXPECT_EQ(0, tube.RevolvedCrossingsAlongZ(V3(10.5, 1, -10), out));
    EXPECT_EQ(1u, tube.GetCachedLineCount());
}

TEST(KitPolygon, RevolvedCrossingsAlongYSwapTheRoles)
{
    ProfilePolygon tube = MakePolygon({V2(0, 2), V2(10, 2), V2(10, 5), V2(0, 5)});
    std::vector<RayCrossing> out;
    const V3 start(7, -8, 1.5);
    ASSERT_EQ(4, tube.RevolvedCrossingsAlongY(start, out));
    EXPECT_NEAR(8 - std::sqrt(25 - 2.25), out[0].m_t, 1e-12);
    EXPECT_NEAR(8 + std::sqrt(25 - 2.25), out[3].m_t, 1e-12);
    // The crossing at y' > 0 on the outer wall: normal (0, y'/5, z/5).
    EXPECT_NEAR(std::sqrt(25 - 2.25) / 5, out[3].m_normal[1], 1e-12);
    EXPECT_NEAR(1.5 / 5, out[3].m_normal[2], 1e-12);
    ExpectRayBoundsSolid(tube, start, 1, out, 0.0, 16.0);
}

// A polygon across the axis revolves into a solid of its larger radius.
TEST(KitPolygon, RevolvedPolygonAcrossTheAxisKeepsItsLargerRadius)
{
    struct Case
    {
        double low;
        double high;
        double radius;
    };
    const Case cases[] = {{-3, 5, 5}, {-5, 3, 5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.low);
        ProfilePolygon slab =
            MakePolygon({V2(0, c.low), V2(4, c.low), V2(4, c.high), V2(0, c.high)});
        std::vector<RayCrossing> out;
        ASSERT_EQ(2, slab.RevolvedCrossingsAlongZ(V3(2, 1, 0), out));
        const double z = std::sqrt(c.radius * c.radius - 1);
        EXPECT_NEAR(-z, out[0].m_t, 1e-12);
        EXPECT_NEAR(z, out[1].m_t, 1e-12);
        // The entry is trimmed once: asking again gives the same.
        ASSERT_EQ(2, slab.RevolvedCrossingsAlongZ(V3(2.000001, 1, 0), out));
        EXPECT_NEAR(z, out[1].m_t, 1e-12);
    }
}

TEST(KitPolygon, RevolvedCrossingsAlongX)
{
    ProfilePolygon tube = MakePolygon({V2(0, 2), V2(10, 2), V2(10, 6), V2(0, 6)}, 20);
    std::vector<RayCrossing> out;
    // rho = 5: the line y = 5 crosses the ends of the tube.
    ASSERT_EQ(2, tube.RevolvedCrossingsAlongX(V3(-5, 3, 4), out));
    EXPECT_DOUBLE_EQ(5.0, out[0].m_t);
    EXPECT_DOUBLE_EQ(15.0, out[1].m_t);
    EXPECT_EQ(23, out[0].m_id);
    EXPECT_EQ(21, out[1].m_id);
    EXPECT_DOUBLE_EQ(-1.0, out[0].m_normal[0]);
    EXPECT_DOUBLE_EQ(1.0, out[1].m_normal[0]);
    EXPECT_EQ(0, tube.RevolvedCrossingsAlongX(V3(-5, 6, 8), out));

    // A slanted polygon on both sides of the axis: the crossings at +rho
    // come first, then those at -rho with their radial normal turned over.
    ProfilePolygon both = MakePolygon({V2(0, -4), V2(8, -4), V2(8, 4), V2(2, 4)});
    ASSERT_EQ(4, both.RevolvedCrossingsAlongX(V3(0, 0, 3), out));
    EXPECT_NEAR(1.75, out[0].m_t, 1e-12);
    EXPECT_DOUBLE_EQ(8.0, out[1].m_t);
    EXPECT_NEAR(0.25, out[2].m_t, 1e-12);
    EXPECT_LT(out[2].m_normal[2], 0.0);
    EXPECT_DOUBLE_EQ(8.0, out[3].m_t);
    // The slanted edge's normal (-8, 2)/|.| has a radial part pointing out,
    // seen from +rho, along +z for this ray.
    EXPECT_GT(out[0].m_normal[2], 0.0);
    EXPECT_LT(out[0].m_normal[0], 0.0);
    // On the axis the radial components are 0.
    ASSERT_EQ(4, both.RevolvedCrossingsAlongX(V3(-1, 0, 0), out));
    for (const RayCrossing& c : out)
    {
        EXPECT_EQ(0.0, c.m_normal[1]);
        EXPECT_EQ(0.0, c.m_normal[2]);
    }
}

// --- sweep ------------------------------------------------------------------------

TEST(KitPolygon, SweepOfASquareAddsTwoConnectingEdges)
{
    ProfilePolygon square = MakePolygon(kSquare, 10);
    ProfilePolygon swept;
    square.Sweep(V2(0, 0), V2(5, 0), swept);
    ASSERT_EQ(6u, swept.GetEdges().size());
    EXPECT_TRUE(IsClosed(swept));
    EXPECT_NEAR(14.0, swept.SignedArea(), 1e-12);
    EXPECT_FALSE(swept.IsClockwise());
    // The connecting edges: from the trailing copy to the leading one with
    // the id of the edge before, back with the id of the edge after.
    std::vector<int32_t> ids;
    for (const ProfilePolygon::ProfileEdge& e : swept.GetEdges())
        ids.push_back(e.m_id);
    EXPECT_EQ((std::vector<int32_t>{10, 10, 11, 12, 12, 13}), ids);
    EXPECT_EQ(V2(2, 0), *swept.GetEdges()[1].m_from);
    EXPECT_EQ(V2(7, 0), *swept.GetEdges()[1].m_to);
    EXPECT_EQ(V2(7, 2), *swept.GetEdges()[3].m_from);
    EXPECT_EQ(V2(2, 2), *swept.GetEdges()[3].m_to);
}

TEST(KitPolygon, SweepCoversEveryTranslate)
{
    struct Case
    {
        const char* name;
        std::vector<V2> points;
        V2 p;
        V2 q;
    };
    const Case cases[] = {
        {"square diagonal", kSquare, V2(1, -1), V2(4, 3)},
        {"hexagon backwards",
         {V2(0, 0), V2(2, -1), V2(4, 0), V2(4, 2), V2(2, 3), V2(0, 2)},
         V2(0, 0),
         V2(-3, -0.5)},
        {"triangle upwards", {V2(0, 0), V2(3, 0), V2(1, 2)}, V2(0, 0), V2(0, 4)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProfilePolygon polygon = MakePolygon(c.points);
        ProfilePolygon swept;
        polygon.Sweep(c.p, c.q, swept);
        EXPECT_TRUE(IsClosed(swept));
        EXPECT_EQ(polygon.GetEdges().size() + 2, swept.GetEdges().size());
        // A point is swept over when some translate holds it.
        for (double x = -6; x <= 10; x += 0.37)
        {
            for (double y = -4; y <= 9; y += 0.41)
            {
                bool covered = false;
                for (int s = 0; s <= 400 && !covered; ++s)
                {
                    const V2 shift = c.p + (s / 400.0) * (c.q - c.p);
                    covered = Winding(polygon, V2(x, y) - shift) != 0;
                }
                const bool inside = Inside(swept, V2(x, y));
                // Sampled translates can miss a thin sliver at the border.
                if (covered != inside)
                {
                    bool nearBorder = false;
                    for (double dx : {-0.02, 0.02})
                        for (double dy : {-0.02, 0.02})
                            nearBorder = nearBorder || Inside(swept, V2(x + dx, y + dy)) != inside;
                    ASSERT_TRUE(nearBorder) << x << ", " << y;
                }
            }
        }
    }
}

TEST(KitPolygon, SweepWithoutMotionIsATranslatedCopy)
{
    ProfilePolygon square = MakePolygon(kSquare, 4);
    square.Update();
    ProfilePolygon copy;
    square.Sweep(V2(1, 2), V2(1.000005, 2), copy);
    ASSERT_EQ(4u, copy.GetEdges().size());
    for (size_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ(kSquare[k] + V2(1, 2), *copy.GetEdges()[k].m_from);
        EXPECT_EQ(4 + static_cast<int32_t>(k), copy.GetEdges()[k].m_id);
    }
    EXPECT_TRUE(copy.IsSimple());
    EXPECT_FALSE(copy.IsClockwise());
}

// --- mirror, reverse, copy -----------------------------------------------------

TEST(KitPolygon, MirrorNegatesRadiiAndTwiceRestores)
{
    ProfilePolygon polygon = MakePolygon({V2(0, 1), V2(4, 1), V2(4, 3), V2(1, 5)}, 3);
    std::vector<RayCrossing> rays;
    polygon.RevolvedCrossingsAlongZ(V3(2, 0, 0), rays);
    const bool ccw = polygon.IsCcw();
    ASSERT_TRUE(ccw);
    polygon.Mirror();
    EXPECT_EQ(0u, polygon.GetCachedLineCount());
    EXPECT_FALSE(polygon.IsCcw());
    EXPECT_TRUE(polygon.IsClockwise());
    EXPECT_EQ(V2(4, -1), *polygon.GetEdges()[1].m_from);
    EXPECT_EQ(-5.0, polygon.GetBox().GetMin()[1]);
    EXPECT_EQ(-1.0, polygon.GetBox().GetMax()[1]);
    polygon.Mirror();
    EXPECT_EQ(ccw, polygon.IsCcw());
    EXPECT_FALSE(polygon.IsClockwise());
    const std::vector<V2> original = {V2(0, 1), V2(4, 1), V2(4, 3), V2(1, 5)};
    ASSERT_EQ(4u, polygon.GetEdges().size());
    for (size_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ(original[k], *polygon.GetEdges()[k].m_from);
        EXPECT_EQ(3 + static_cast<int32_t>(k), polygon.GetEdges()[k].m_id);
    }
    EXPECT_EQ(4u, polygon.GetVertices().size());
}

// Reversal turns every normal round, also those of crossings asked before.
TEST(KitPolygon, ReverseTurnsEdgesAndDropsCachedNormals)
{
    ProfilePolygon polygon = MakePolygon({V2(0, 2), V2(10, 2), V2(10, 5), V2(0, 5)}, 1);
    std::vector<RayCrossing> before;
    ASSERT_EQ(4, polygon.RevolvedCrossingsAlongZ(V3(3, 1, -10), before));
    polygon.Reverse();
    EXPECT_FALSE(polygon.IsCcw());
    EXPECT_TRUE(polygon.IsClockwise());
    EXPECT_EQ(0u, polygon.GetCachedLineCount());
    ASSERT_EQ(4u, polygon.GetEdges().size());
    EXPECT_EQ(V2(0, 2), *polygon.GetEdges()[0].m_from);
    EXPECT_EQ(V2(0, 5), *polygon.GetEdges()[0].m_to);
    EXPECT_EQ(4, polygon.GetEdges()[0].m_id);
    std::vector<RayCrossing> after;
    ASSERT_EQ(4, polygon.RevolvedCrossingsAlongZ(V3(3, 1, -10), after));
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_DOUBLE_EQ(before[k].m_t, after[k].m_t);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(-before[k].m_normal[i], after[k].m_normal[i], 1e-15) << k;
    }
    polygon.Reverse();
    EXPECT_TRUE(polygon.IsCcw());
}

TEST(KitPolygon, CopiesOwnTheirVertices)
{
    ProfilePolygon copy;
    {
        ProfilePolygon original = MakePolygon(Star(), 5);
        original.Update();
        std::vector<RayCrossing> rays;
        original.RevolvedCrossingsAlongZ(V3(20, 0, 0), rays);
        copy = original;
        EXPECT_EQ(0u, copy.GetCachedLineCount());
        ProfilePolygon second(original);
        EXPECT_EQ(original.GetEdges().size(), second.GetEdges().size());
        EXPECT_EQ(original.IsSimple(), second.IsSimple());
    }
    ASSERT_EQ(10u, copy.GetEdges().size());
    EXPECT_FALSE(copy.IsDirty());
    EXPECT_TRUE(copy.IsSimple());
    EXPECT_FALSE(copy.IsClockwise());
    for (const ProfilePolygon::ProfileEdge& e : copy.GetEdges())
    {
        EXPECT_EQ(1u, copy.GetVertices().count(*e.m_from));
        EXPECT_EQ(&copy.GetVertices().find(*e.m_from)->first, e.m_from);
    }
    EXPECT_TRUE(IsClosed(copy));
}

// --- drawing ------------------------------------------------------------------------

TEST(KitPolygon, DrawEdgesIssuesOneLinePerEdge)
{
    platform::gl::GLRecorder gl;
    {
        platform::gl::ScopedApi scoped(gl.Table());
        MakePolygon(kSquare).DrawEdges();
        ProfilePolygon().DrawEdges();
    }
    EXPECT_EQ(1u, gl.Count("Begin(1)"));
    EXPECT_EQ(1u, gl.Count("End"));
    EXPECT_EQ(8u, gl.Count("Vertex3d"));
    EXPECT_EQ(2u, gl.Count("Vertex3d(2, 0, 0)"));
    EXPECT_EQ(10u, gl.Calls().size());
}

class KitPolygonGL : public qvvtest::GLTest
{
};

TEST_F(KitPolygonGL, DrawnEdgesLightTheOutlineOnly)
{
    UsePixelCamera(1.0);
    ClearTo(0, 0, 0, 1);
    Gl().Color3f(1, 1, 1);
    MakePolygon({V2(50.5, 50.5), V2(200.5, 50.5), V2(200.5, 150.5), V2(50.5, 150.5)}).DrawEdges();
    Gl().Finish();
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), Gl().GetError());
    const std::vector<uint8_t> rgba = Context().ReadPixelsRGBA();
    const uint8_t black[4] = {0, 0, 0, 255};
    // The bottom edge lights its row, the inside stays dark.
    EXPECT_GE(CountPixelsUnlike(rgba, black, 60, 50, 190, 51), 120);
    EXPECT_GE(CountPixelsUnlike(rgba, black, 50, 60, 51, 140), 70);
    EXPECT_EQ(0, CountPixelsUnlike(rgba, black, 55, 55, 195, 145));
    EXPECT_EQ(0, CountPixelsUnlike(rgba, black, 210, 0, 256, 256));
}

} // namespace

} // namespace test_kit_polygon
