#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profMeridian.h"
#include "verifier/tests/qvvCollisionOracles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace test_meridian_helpers
{

namespace
{

using collision_oracle::Real;

struct Line
{
    const char* name;
    double Q[3], d[3];
};

const std::vector<Line> kLines = {
    {"skew", {1, 2, 3}, {0.5, -0.2, 1.0}},
    {"through the axis", {2, 0, 1}, {-1, 0, 0.5}},
    {"steep", {-3, 1, -2}, {0.01, 0.02, 1.0}},
    {"flat", {0.5, -4, 0}, {3, 1, 0.1}},
};

// The radius of the line point at height z, straight from the line.
Real LineRadius(const Line& l, Real z)
{
    const Real t = (z - l.Q[2]) / l.d[2];
    return std::hypot(Real(l.Q[0]) + t * l.d[0], Real(l.Q[1]) + t * l.d[1]);
}

// Nearest point of the curve (z, rho(z)) to q by a dense scan and a golden
// refinement.
Real CurveDistance(const prof::Hyperbola& h, Real qz, Real qrho, Real* zFoot)
{
    auto f = [&](Real z)
    { return std::hypot(z - qz, prof::HyperbolaRadius(&h, double(z)) - qrho); };
    const Real lo = std::min<Real>(qz, h.m_zm) - 20, hi = std::max<Real>(qz, h.m_zm) + 20;
    Real best = 1e300L, at = lo;
    for (int i = 0; i <= 40000; ++i)
    {
        const Real z = lo + (hi - lo) * i / 40000;
        if (f(z) < best)
        {
            best = f(z);
            at = z;
        }
    }
    const Real step = (hi - lo) / 40000;
    return collision_oracle::GoldenMin(f, at - step, at + step, 100, zFoot);
}

TEST(CollisionMeridianHelpers, HyperbolaOfALine)
{
    for (const Line& l : kLines)
    {
        SCOPED_TRACE(l.name);
        prof::Hyperbola h;
        prof::HyperbolaOfLine(l.Q, l.d, &h);
        for (double z = -6; z <= 6; z += 0.75)
            EXPECT_NEAR(prof::HyperbolaRadius(&h, z), double(LineRadius(l, z)),
                        1e-12 * (1 + double(LineRadius(l, z))));
        // The waist: the smallest radius, at zm.
        EXPECT_NEAR(prof::HyperbolaRadius(&h, h.m_zm), h.m_c, 1e-15);
        EXPECT_LE(h.m_c, double(LineRadius(l, h.m_zm + 1e-3)));
    }
}

TEST(CollisionMeridianHelpers, PointToCurveDistances)
{
    struct Query
    {
        double z, rho;
    };
    const std::vector<Query> queries = {{0, 0}, {1.5, 0.2}, {-2, 1}, {4, 0.5}, {3, 6}, {-1, 9}};
    for (const Line& l : kLines)
    {
        SCOPED_TRACE(l.name);
        prof::Hyperbola h;
        prof::HyperbolaOfLine(l.Q, l.d, &h);
        for (const Query& q : queries)
        {
            SCOPED_TRACE(testing::Message() << q.z << ", " << q.rho);
            Real zRef;
            const Real ref = CurveDistance(h, q.z, q.rho, &zRef);
            const double point[2] = {q.z, q.rho};
            double zFoot = 0;
            const double d = prof::MeridianPointHyperbolaDistance(point, &h, &zFoot);
            EXPECT_NEAR(d, double(ref), 1e-8);
            EXPECT_NEAR(std::hypot(zFoot - q.z, prof::HyperbolaRadius(&h, zFoot) - q.rho), d,
                        1e-12);
            if (q.rho == 0)
            {
                const double a = prof::AxisPointHyperbolaDistance(&h, q.z, &zFoot);
                EXPECT_NEAR(a, double(ref), 1e-8);
            }
        }
        // A point on the curve is its own foot.
        const double on[2] = {h.m_zm + 0.7, prof::HyperbolaRadius(&h, h.m_zm + 0.7)};
        double zFoot = 0;
        EXPECT_NEAR(prof::MeridianPointHyperbolaDistance(on, &h, &zFoot), 0.0, 1e-12);
        EXPECT_EQ(zFoot, on[0]);
    }
    // A line through the axis touches the axis at zm.
    prof::Hyperbola crossing{0.5, 2.0, 0.0};
    double zFoot = 0;
    EXPECT_EQ(prof::AxisPointHyperbolaDistance(&crossing, 2.0, &zFoot), 0.0);
    EXPECT_EQ(zFoot, 2.0);
    // A line parallel to the axis has no curve point of a larger radius.
    prof::Hyperbola parallel{0.0, 0.0, 1.0};
    const double outside[2] = {0.5, 3.0};
    EXPECT_THROW(prof::MeridianPointHyperbolaDistance(outside, &parallel, &zFoot),
                 prof::Werkzeugfehler);
}

TEST(CollisionMeridianHelpers, CurveMeetsAGeneratrix)
{
    struct Case
    {
        const char* name;
        prof::Hyperbola h;
        double s, f;
        int count;
    };
    const std::vector<Case> cases = {
        {"two crossings", {1.0, 0.0, 1.0}, 0.0, 2.0, 2},
        {"tangent", {1.0, 0.0, 1.0}, 0.0, 1.0, 1},
        {"miss", {1.0, 0.0, 1.0}, 0.0, 0.5, 0},
        {"cone through", {0.25, 1.0, 0.5}, 1.0, -1.0, 1},
        {"parallel asymptote", {4.0, 0.0, 1.0}, 2.0, 0.5, 1},
        {"negative side only", {1.0, 0.0, 1.0}, 0.0, -2.0, 0},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        double z[2] = {0, 0};
        const int n = prof::HyperbolaLineIntersections(&k.h, k.s, k.f, z);
        ASSERT_EQ(n, k.count);
        for (int i = 0; i < n; ++i)
        {
            EXPECT_NEAR(prof::HyperbolaRadius(&k.h, z[i]), k.s * z[i] + k.f, 1e-7);
            EXPECT_GE(k.s * z[i] + k.f, 0.0);
        }
        if (n == 2)
        {
            EXPECT_LT(z[0], z[1]);
        }
    }
    // Both leading coefficients vanish.
    const prof::Hyperbola h{1.0, 0.0, 1.0};
    double z[2];
    EXPECT_THROW(prof::HyperbolaLineIntersections(&h, 1.0, 0.0, z), prof::Werkzeugfehler);
}

TEST(CollisionMeridianHelpers, WedgeRoutinesFrame)
{
    typedef bool (*Wedge)(double, const double*, const double*, int*, const double*, int*);
    const Wedge routines[4] = {prof::SlopeWedgeUpper, prof::SlopeWedgeLower, prof::ConeWedgeUp,
                               prof::ConeWedgeDown};
    const double up[3] = {0, 0.5, 1}, down[3] = {0, 0.5, -1};
    for (int r = 0; r < 4; ++r)
    {
        SCOPED_TRACE(r);
        int low = 42, high = 42;
        // Without wedge vectors: true, and no side is written.
        EXPECT_TRUE(routines[r](1.0, nullptr, nullptr, &low, nullptr, &high));
        EXPECT_EQ(low, 42);
        EXPECT_EQ(high, 42);
        // One wedge vector: only its side is written, and it decides alone.
        const bool onlyLow = routines[r](1.0, nullptr, up, &low, nullptr, &high);
        EXPECT_NE(low, 42);
        EXPECT_EQ(high, 42);
        EXPECT_EQ(onlyLow, low != 1);
        low = 42;
        const bool onlyHigh = routines[r](1.0, nullptr, nullptr, &low, down, &high);
        EXPECT_EQ(low, 42);
        EXPECT_NE(high, 42);
        EXPECT_EQ(onlyHigh, high != -1);
    }
    // Slope 1: (0, 0.5, 1) rises slower than the profile, (0, 0.5, -1) falls.
    int side = 0;
    prof::SlopeWedgeUpper(1.0, nullptr, up, &side, nullptr, nullptr);
    EXPECT_EQ(side, 1);
    prof::SlopeWedgeLower(1.0, nullptr, up, &side, nullptr, nullptr);
    EXPECT_EQ(side, -1);
    const double flat[3] = {0, 1, 0};
    prof::SlopeWedgeUpper(1.0, nullptr, flat, &side, nullptr, nullptr);
    EXPECT_EQ(side, 0);
}

TEST(CollisionMeridianHelpers, FaceSideTests)
{
    // A face normal along the axis has no radial trace: always true.
    const double axial[3] = {0, 0, 1}, wedge[3] = {0, -1, 0};
    EXPECT_TRUE(prof::RadialSideTest(nullptr, wedge, axial));
    // A vertical face whose in-plane normal points outward or inward.
    const double side[3] = {1, 0, 0}, outward[3] = {0, 1, 0};
    EXPECT_TRUE(prof::RadialSideTest(nullptr, outward, side));
    EXPECT_FALSE(prof::RadialSideTest(nullptr, wedge, side));
    // The tilt tests differ only in the sign of the slope they accept.
    const double dir[3] = {0, 1, 0}, face[3] = {0, 0, 1}, in[3] = {1, 0, -1};
    for (double x : {-2.0, -0.5, 0.5, 2.0})
    {
        SCOPED_TRACE(x);
        EXPECT_EQ(prof::TiltTestNegative(x, nullptr, dir, in, face), true);
        EXPECT_EQ(prof::TiltTestPositive(x, nullptr, dir, in, face), true);
    }
    // A tilted face: its trace falls at 4/3 against the axis; the tests
    // refuse slopes beyond it.
    const double tilted[3] = {0.6, 0, 0.8};
    EXPECT_FALSE(prof::TiltTestPositive(1.5, nullptr, dir, in, tilted));
    EXPECT_TRUE(prof::TiltTestPositive(1.2, nullptr, dir, in, tilted));
    EXPECT_FALSE(prof::TiltTestNegative(-1.5, nullptr, dir, in, tilted));
    EXPECT_TRUE(prof::TiltTestNegative(-1.2, nullptr, dir, in, tilted));
}

} // namespace

} // namespace test_meridian_helpers
