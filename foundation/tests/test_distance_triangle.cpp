/*
 * Checks the point-to-triangle arithmetic on its own, without a mesh or a built tree. TreeDistance
 * prepares a triangle's data and passes it to the closest-point function; ReferenceDistance works
 * out the same distance in double by another route, from a plane projection and the three edges.
 * Fixed cases name the corner, edge or interior that should be hit, and random triangles compare
 * the two routes. Degenerate triangles and the prepared values themselves are tested separately.
 */
#include "foundation/cadcam/qvDistToolMeshPoint.h"
#include "foundation/cadcam/qvMeshBspTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace test_distance_triangle
{

namespace
{

typedef cadcam::qvTPoint3d<float> Point;
typedef distcalc::qvMeshBspTree<float> Tree;
typedef std::array<double, 3> Vec;

Vec ToVec(const Point& p)
{
    return {p.x, p.y, p.z};
}
Vec Sub(const Vec& a, const Vec& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec Add(const Vec& a, const Vec& b)
{
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
Vec Mul(double s, const Vec& a)
{
    return {s * a[0], s * a[1], s * a[2]};
}
double Dot(const Vec& a, const Vec& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec Cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double SegmentDistance(const Vec& p, const Vec& a, const Vec& b)
{
    const Vec ab = Sub(b, a);
    const double len = Dot(ab, ab);
    // Two equal corners give length 0; u then stays 0 and the distance is measured to a, without
    // dividing by zero.
    double u = len > 0 ? Dot(Sub(p, a), ab) / len : 0.0;
    // Clamping keeps the closest point on the segment: from (0,0,0) to (2,0,0), the point (3,0,0)
    // gives u = 1.5, cut to 1, and distance 1.
    u = std::min(1.0, std::max(0.0, u));
    const Vec d = Sub(p, Add(a, Mul(u, ab)));
    return std::sqrt(Dot(d, d));
}

// Independent reference in double: the projection when it falls inside,
// otherwise the nearest of the three edges.
double ReferenceDistance(const Point& pf, const Point& af, const Point& bf, const Point& cf)
{
    const Vec p = ToVec(pf), a = ToVec(af), b = ToVec(bf), c = ToVec(cf);
    const Vec n = Cross(Sub(b, a), Sub(c, a));
    const double nn = Dot(n, n);
    const double edges = std::min(SegmentDistance(p, a, b),
                                  std::min(SegmentDistance(p, a, c), SegmentDistance(p, b, c)));
    // Without an area there is no plane to project onto, so the edges alone decide.
    if (nn <= 0)
        return edges;
    // This is a multiple of the unnormalised n, not a length. For (0,0,0), (2,0,0), (0,2,0) and p
    // = (0.5, 0.5, 3), n is (0, 0, 4) and h is 12 / 16 = 0.75. The distance is then 0.75 * 4 = 3.
    const double h = Dot(Sub(p, a), n) / nn;
    const Vec q = Sub(p, Mul(h, n));
    // Inside when q is on the inner side of all three edges.
    const bool inside = Dot(Cross(Sub(b, a), Sub(q, a)), n) >= 0 &&
                        Dot(Cross(Sub(c, b), Sub(q, b)), n) >= 0 &&
                        Dot(Cross(Sub(a, c), Sub(q, c)), n) >= 0;
    // The sign of h only tells the side of the plane, so it is dropped.
    return inside ? std::fabs(h) * std::sqrt(nn) : edges;
}

float TreeDistance(const Point& p, const Point& a, const Point& b, const Point& c, Point& q)
{
    distcalc::qvTriangleDistanceData<float> data;
    // The data belongs to these corners in this order, so both calls must receive the same a, b
    // and c.
    Tree::PrepareTriangleDistanceData(a, b, c, data);
    return std::sqrt(Tree::ClosestPointOnTriangle(p, a, b, c, data, q));
}

struct RegionCase
{
    std::string name;
    Point p;
    Point closest;
};

// Right triangle A (0,0,0), B (2,0,0), C (0,2,0) and an obtuse one below.
class DistanceClosestPointRegions : public ::testing::TestWithParam<RegionCase>
{
};

TEST_P(DistanceClosestPointRegions, LandsOnTheExpectedFeature)
{
    const RegionCase& c = GetParam();
    const Point a(0, 0, 0), b(2, 0, 0), cc(0, 2, 0);
    Point q;
    const float d = TreeDistance(c.p, a, b, cc, q);
    EXPECT_FLOAT_EQ(q.x, c.closest.x);
    EXPECT_FLOAT_EQ(q.y, c.closest.y);
    EXPECT_FLOAT_EQ(q.z, c.closest.z);
    // The distance is checked against the expected point and then against the reference, so a
    // mistake in the table shows up as well.
    EXPECT_NEAR(d, (c.p - c.closest).Length(), 1e-6);
    EXPECT_NEAR(d, ReferenceDistance(c.p, a, b, cc), 1e-6);
}

// In BeyondB, (3, 0.5) is past B on both of its edges: along BC the product is -2 * 1 + 2 * 0.5 =
// -1, which is negative, so the corner is nearest. EdgeBC has 4 / 8 = 0.5 there and lands halfway,
// at (1, 1, 0).
INSTANTIATE_TEST_SUITE_P(
    RightTriangle, DistanceClosestPointRegions,
    ::testing::Values(RegionCase{"Interior", Point(0.5f, 0.5f, 3), Point(0.5f, 0.5f, 0)},
                      RegionCase{"InteriorBelow", Point(0.5f, 0.25f, -2), Point(0.5f, 0.25f, 0)},
                      RegionCase{"OnTriangle", Point(0.5f, 0.5f, 0), Point(0.5f, 0.5f, 0)},
                      RegionCase{"VertexA", Point(-1, -1, 1), Point(0, 0, 0)},
                      RegionCase{"VertexB", Point(3, -1, 0), Point(2, 0, 0)},
                      RegionCase{"VertexC", Point(-1, 3, 0), Point(0, 2, 0)},
                      RegionCase{"BeyondB", Point(3, 0.5f, 0), Point(2, 0, 0)},
                      RegionCase{"EdgeAB", Point(1, -1, 1), Point(1, 0, 0)},
                      RegionCase{"EdgeAC", Point(-1, 1, -1), Point(0, 1, 0)},
                      RegionCase{"EdgeBC", Point(2, 2, 0), Point(1, 1, 0)}),
    [](const ::testing::TestParamInfo<RegionCase>& info) { return info.param.name; });

// Random triangles, obtuse and thin ones included, against the double
// reference: every region of the case table is reached many times.
TEST(DistanceClosestPoint, AgreesWithIndependentReference)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-2.0f, 2.0f);
    const auto randomPoint = [&]()
    { return Point(coordinate(random), coordinate(random), coordinate(random)); };
    for (int i = 0; i < 20000; ++i)
    {
        const Point a = randomPoint(), b = randomPoint(), c = randomPoint();
        // Doubling spreads the points over -4 to 4, twice the range of the corners, so many fall
        // well outside the triangle.
        const Point p = randomPoint() * 2.0f;
        Point q;
        const float d = TreeDistance(p, a, b, c, q);
        const double reference = ReferenceDistance(p, a, b, c);
        // The tolerance is wider than in the fixed cases because thin random triangles magnify
        // float rounding.
        ASSERT_NEAR(d, reference, 2e-5) << "case " << i;
        // The closest point is where the distance is measured.
        ASSERT_NEAR((q - p).Length(), d, 2e-5);
        // A correct distance could still come with a wrong point, so q must also lie on the
        // triangle.
        ASSERT_LE(ReferenceDistance(q, a, b, c), 2e-5) << "closest point off the triangle";
    }
}

struct DegenerateCase
{
    std::string name;
    Point a, b, c;
    Point p;
    double expected;
};

class DistanceDegenerateTriangles : public ::testing::TestWithParam<DegenerateCase>
{
};

// Zero-area triangles have no plane; their edges give the distance, never NaN.
TEST_P(DistanceDegenerateTriangles, UseTheEdges)
{
    const DegenerateCase& c = GetParam();
    distcalc::qvTriangleDistanceData<float> data;
    Tree::PrepareTriangleDistanceData(c.a, c.b, c.c, data);
    // A reciprocal of 0 marks a triangle without a usable plane; infinity here would spread into
    // the results as NaN.
    EXPECT_EQ(data.m_inverseNormalSquared, 0.0f);
    Point q;
    const float squared = Tree::ClosestPointOnTriangle(c.p, c.a, c.b, c.c, data, q);
    ASSERT_TRUE(std::isfinite(squared));
    EXPECT_NEAR(std::sqrt(squared), c.expected, 1e-6);
    EXPECT_NEAR((q - c.p).Length(), c.expected, 1e-6);
}

// In CollinearBeyondEnd the third corner lies between the other two, so the far end is the second
// one, 1 away from (3,0,0). In DiagonalNoise the nearest point is the middle corner, at offset
// (-0.1, 0.1, 0), which gives sqrt(0.02).
INSTANTIATE_TEST_SUITE_P(
    ZeroArea, DistanceDegenerateTriangles,
    ::testing::Values(DegenerateCase{"Collinear", Point(0, 0, 0), Point(1, 0, 0), Point(2, 0, 0),
                                     Point(1.5f, 1, 0), 1.0},
                      DegenerateCase{"CollinearBeyondEnd", Point(0, 0, 0), Point(2, 0, 0),
                                     Point(1, 0, 0), Point(3, 0, 0), 1.0},
                      DegenerateCase{"DiagonalNoise", Point(0.1f, 0.1f, 0.1f),
                                     Point(0.2f, 0.2f, 0.2f), Point(0.3f, 0.3f, 0.3f),
                                     Point(0.1f, 0.3f, 0.2f), std::sqrt(0.02)},
                      DegenerateCase{"TwoEqualCorners", Point(0, 0, 0), Point(0, 0, 0),
                                     Point(0, 4, 0), Point(1, 2, 0), 1.0},
                      DegenerateCase{"AllEqual", Point(1, 1, 1), Point(1, 1, 1), Point(1, 1, 1),
                                     Point(1, 1, 3), 2.0}),
    [](const ::testing::TestParamInfo<DegenerateCase>& info) { return info.param.name; });

TEST(DistanceTriangleData, HoldsNormalAndReciprocals)
{
    distcalc::qvTriangleDistanceData<float> data;
    // The legs are 2 and 4, so the normal is 2 * 4 = 8 along z and its square is 64. The squared
    // edges are 4, 16 and 4 + 16 = 20, and their reciprocals are stored.
    Tree::PrepareTriangleDistanceData(Point(0, 0, 0), Point(2, 0, 0), Point(0, 4, 0), data);
    EXPECT_EQ(data.m_normal.x, 0.0f);
    EXPECT_EQ(data.m_normal.y, 0.0f);
    EXPECT_EQ(data.m_normal.z, 8.0f);
    EXPECT_EQ(data.m_normalSquared, 64.0f);
    EXPECT_EQ(data.m_inverseNormalSquared, 1.0f / 64.0f);
    EXPECT_EQ(data.m_inverseABSquared, 0.25f);
    EXPECT_EQ(data.m_inverseACSquared, 1.0f / 16.0f);
    EXPECT_EQ(data.m_inverseBCSquared, 1.0f / 20.0f);
}

} // namespace

} // namespace test_distance_triangle
