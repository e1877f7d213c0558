/*
 * Checks the contact tests of a finite cylinder and a sphere, at rest and moving, against points,
 * segments and triangles. Two kinds of test complement each other: small cases whose contact times
 * can be worked out by hand, and seeded random cases compared with an oracle. The oracle rebuilds
 * the piece at a time t from the motion alone, without the precalculated values the moving checks
 * use. ExpectIntervalMatchesSampling then steps t through the move and compares these resting
 * contacts with the reported interval. For triangles and segments the oracle calls the resting
 * checks, so the tests of the resting pieces come first and carry the moving ones.
 */
#include "verifier/collision/qvCollCylinderChecks.h"
#include "verifier/collision/qvCollSphereChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace test_cc_checks
{

using cc::qvCheckRes;
using cc::qvCollTriangle;
using Vec = cadcam::qvTPoint3d<double>;

namespace
{

// Enters the moving pieces only. The oracles take plain sizes, so their answers do not depend on
// it.
const cc::qvTolerance kTolerance(measures::qvUnitsFactory::METRIC, 0.01);

// The directions are passed on as they are, so callers that tilt an axis normalise it first.
cc::qvCollMotion Motion(const Vec& p0, const Vec& p1, const Vec& d0, const Vec& d1)
{
    const double a[3] = {p0.x, p0.y, p0.z}, b[3] = {p1.x, p1.y, p1.z};
    const double c[3] = {d0.x, d0.y, d0.z}, d[3] = {d1.x, d1.y, d1.z};
    return cc::qvCollMotion(a, b, c, d);
}

// The size and the tolerance record come first, then SetFromMotion fills in what depends on the
// motion. The piece is ready for a check only after both steps. The offset shifts the base along
// the direction, away from the point that is moved.
cc::qvPreCalcCylinder MovingCylinder(double R, double H, double offset,
                                     const cc::qvCollMotion& motion)
{
    cc::qvPreCalcCylinder c(R, H, cc::qvCheckTolerance(kTolerance));
    c.SetFromMotion(motion, offset);
    return c;
}

cc::qvPreCalcSphere MovingSphere(double R, double offset, const cc::qvCollMotion& motion)
{
    cc::qvPreCalcSphere s(R, cc::qvCheckTolerance(kTolerance));
    s.SetFromMotion(motion, offset);
    return s;
}

Vec FromArray(const double v[3])
{
    return Vec(v[0], v[1], v[2]);
}

// The cylinder of a motion at t, built here from the motion alone: base
// B0 + t dB, axis D0 + t dD (unnormalised), top base + H axis. grow enlarges
// it by a margin on every side.
cc::qvStaticCylinder OracleCylinder(const cc::qvCollMotion& m, double offset, double R, double H,
                                    double t, double grow = 0.0)
{
    const Vec P0 = FromArray(m.m_startPoint), P1 = FromArray(m.m_endPoint);
    const Vec D0 = FromArray(m.m_startDirection), D1 = FromArray(m.m_endDirection);
    const Vec B = (P0 + offset * D0) + t * ((P1 + offset * D1) - (P0 + offset * D0));
    const Vec D = D0 + t * (D1 - D0);
    // D becomes shorter than 1 in the middle of a turn, so the axis is scaled back to unit length
    // for the projections made with it. Start and end directions must not be opposite, or D would
    // vanish halfway.
    const Vec A = (1.0 / D.Length()) * D;
    const Vec base = B - grow * A;
    // The height follows the unnormalised D. Halfway through a turn of 0.3 rad its length is
    // cos(0.15) = 0.989, so a height of 2.5 shrinks to about 2.47. The height is therefore
    // measured between the two centres instead of being set to H.
    const Vec top = B + H * D + grow * A;
    cc::qvStaticCylinder c(R + grow, (top - base).Length());
    for (int i = 0; i < 3; ++i)
    {
        c.m_baseCentre[i] = base[i];
        c.m_topCentre[i] = top[i];
        c.m_axis[i] = A[i];
    }
    return c;
}

cc::qvStaticSphere OracleSphere(const cc::qvCollMotion& m, double offset, double R, double t,
                                double grow = 0.0)
{
    const Vec P0 = FromArray(m.m_startPoint), P1 = FromArray(m.m_endPoint);
    const Vec D0 = FromArray(m.m_startDirection), D1 = FromArray(m.m_endDirection);
    // The offset is measured to the near pole of the sphere, so the centre lies a further R along
    // the direction. The centre then runs in a straight line between its two end positions, even
    // when the direction turns.
    const Vec C0 = P0 + (offset + R) * D0;
    const Vec C1 = P1 + (offset + R) * D1;
    cc::qvStaticSphere s(R + grow);
    const Vec C = C0 + t * (C1 - C0);
    for (int i = 0; i < 3; ++i)
        s.m_centre[i] = C[i];
    return s;
}

// Point containment of the finite cylinder, written from its definition.
double CylinderDistance(const cc::qvStaticCylinder& c, const Vec& x)
{
    const Vec A = FromArray(c.m_axis);
    const Vec d = x - FromArray(c.m_baseCentre);
    const double h = d.Dot(A);
    const double radial = (d - h * A).Length();
    // Zero or less means inside or on the surface. Outside a rim the value is smaller than the
    // true distance: for radius 1 and height 2, the point (2, 0, 3) gives 1 instead of sqrt(2). It
    // never overstates the distance, so it can still prove a miss.
    return std::max({radial - c.m_radius, -h, h - c.m_height});
}

// A small generator with its state in the open. A fixed seed repeats the same state sequence in
// each run, so a trial number in a failure message can be reproduced.
struct Lcg
{
    unsigned state;
    double Next(double lo, double hi)
    {
        state = state * 1664525u + 1013904223u;
        // The low 8 bits are dropped because they repeat with short periods in this kind of
        // generator. The remaining 24 bits are divided by their largest value, so both lo and hi
        // can be reached.
        return lo + (hi - lo) * ((state >> 8) & 0xffffff) / double(0xffffff);
    }
    Vec NextVec(double lo, double hi) { return Vec(Next(lo, hi), Next(lo, hi), Next(lo, hi)); }
};

// The reported interval holds every sampled contact, and its ends are
// contacts of a slightly enlarged piece.
template <class Contact, class GrownContact>
void ExpectIntervalMatchesSampling(const qvCheckRes& r, Contact contactAt, GrownContact grownAt,
                                   int samples = 1500)
{
    bool sampled = false;
    for (int k = 0; k <= samples; ++k)
    {
        const double t = double(k) / samples;
        if (!contactAt(t))
            continue;
        sampled = true;
        // A failed ASSERT leaves only this helper. The caller's loop goes on with its next trial.
        ASSERT_TRUE(r.hit) << "sampled contact at " << t << " missed";
        EXPECT_LE(r.t0, t + 1e-9) << "contact at " << t << " before the interval";
        EXPECT_GE(r.t1, t - 1e-9) << "contact at " << t << " after the interval";
    }
    // A hit that no sample saw is accepted, since a short contact can fall between two samples. It
    // must still prove itself here: both ends have to touch the enlarged piece. The enlargement is
    // needed because a rounded end may lie just off the true surface.
    if (r.hit)
    {
        EXPECT_LE(r.t0, r.t1);
        EXPECT_TRUE(grownAt(r.t0)) << "interval start " << r.t0 << " is no contact";
        EXPECT_TRUE(grownAt(r.t1)) << "interval end " << r.t1 << " is no contact";
    }
    (void)sampled;
}

// Interval ends not checked by a case.
constexpr double kUnchecked = -1.0;

// A triangle met by a moving piece: the contact and its interval, each end
// within its tolerance (0 asks for the exact value).
struct MovingTriangleCase
{
    const char* what;
    Vec x1, x2, x3;
    bool hit;
    double t0, t0Tolerance;
    double t1, t1Tolerance;
};

template <class PreCalc>
void ExpectMovingTriangleCases(const PreCalc& values, const std::vector<MovingTriangleCase>& cases)
{
    for (const MovingTriangleCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The type of values, cylinder or sphere, selects the check that is called, so both pieces
        // can share one form of case table.
        const qvCheckRes r = cc::CheckMovingTriangle(values, qvCollTriangle(c.x1, c.x2, c.x3));
        EXPECT_EQ(c.hit, r.hit);
        if (c.t0Tolerance != kUnchecked)
        {
            EXPECT_NEAR(c.t0, r.t0, c.t0Tolerance);
        }
        if (c.t1Tolerance != kUnchecked)
        {
            EXPECT_NEAR(c.t1, r.t1, c.t1Tolerance);
        }
    }
}

} // namespace

// ---- cylinder, at rest ----

TEST(CcCylinderChecksTest, PointInFiniteCylinderIsInclusive)
{
    cc::qvStaticCylinder c(2.0, 5.0);
    const double p[3] = {1, 2, 3}, d[3] = {0, 0, 1};
    c.Place(cc::qvCollPose(p, d), 1.0); // base at (1, 2, 4), top at (1, 2, 9)
    // Points on the caps, the mantle and the rim count as inside. Off the coordinate axes, (2.4,
    // 3.4) is 1.4 * sqrt(2) = 1.98 from the axis and inside radius 2, while (2.5, 3.5) is 2.12
    // away and outside.
    struct Case
    {
        Vec x;
        bool inside;
    } cases[] = {{{1, 2, 4}, true},      {{1, 2, 9}, true},      {{3, 2, 4}, true},
                 {{3, 2, 9}, true},      {{1, 2, 3.999}, false}, {{1, 2, 9.001}, false},
                 {{3.001, 2, 6}, false}, {{2.4, 3.4, 6}, true},  {{2.5, 3.5, 6}, false}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.x.x << " " << k.x.y << " " << k.x.z);
        EXPECT_EQ(cc::IsPointInFiniteCylinder(c, k.x), k.inside);
    }
}

TEST(CcCylinderChecksTest, PointInTriangleKeepsTheEdgesAndRefusesDegenerateTriangles)
{
    const Vec a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
    const qvCollTriangle tri(a, b, c);
    // The long edge is the line x + y = 4, so (2, 2) lies on it and counts as inside, while (2.01,
    // 2) does not. The point at y = -1e-9 shows that the edges carry no margin of that size.
    struct Case
    {
        Vec p;
        bool inside;
    } cases[] = {{{1, 1, 0}, true},     {{0, 0, 0}, true},     {{2, 2, 0}, true},
                 {{2, 0, 0}, true},     {{2.01, 2, 0}, false}, {{-0.01, 1, 0}, false},
                 {{1, -1e-9, 0}, false}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.p.x << " " << k.p.y);
        EXPECT_EQ(cc::IsPointInTriangle(tri, k.p), k.inside);
    }
    // Two equal corners leave no area and no normal. The point lies on the remaining segment and
    // is refused all the same.
    const qvCollTriangle flat(a, a, b);
    EXPECT_FALSE(cc::IsPointInTriangle(flat, Vec(1, 0, 0)));
}

TEST(CcCylinderChecksTest, StaticSegmentCases)
{
    cc::qvStaticCylinder c(1.0, 2.0); // base (0, 0, 0), top (0, 0, 2)
    // E is the vector from the start S to the end, not the end point. In "ends short of the
    // mantle" the segment stops at x = -3 + 1.9 = -1.1. The slanted segment through the rim passes
    // z = 2 at exactly x = 1, so meeting the rim counts as touching.
    struct Case
    {
        const char* name;
        Vec S, E;
        bool touches;
    } cases[] = {
        {"through the mantle", {-3, 0, 1}, {6, 0, 0}, true},
        {"ends short of the mantle", {-3, 0, 1}, {1.9, 0, 0}, false},
        {"tangent to the mantle", {-3, 1, 1}, {6, 0, 0}, true},
        {"passes beside", {-3, 1.01, 1}, {6, 0, 0}, false},
        {"along the axis inside", {0, 0, 0.5}, {0, 0, 1}, true},
        {"parallel to the axis outside", {1.5, 0, 0}, {0, 0, 2}, false},
        {"parallel to the axis on the mantle", {1, 0, -1}, {0, 0, 4}, true},
        {"through both caps", {0.2, 0.3, -1}, {0, 0, 4}, true},
        {"above the top", {-3, 0, 2.5}, {6, 0, 0}, false},
        {"in the top plane", {-3, 0, 2}, {6, 0, 0}, true},
        {"slanted through the cap rim", {0.5, 0, 3}, {1, 0, -2}, true},
        {"slanted past the corner", {1.2, 0, 2.5}, {1, 0, -2}, false},
        {"inside, not reaching out", {0.1, 0.1, 0.5}, {0.2, 0.1, 0.3}, true},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(cc::CheckStaticSegment(c, k.S, k.E), k.touches);
        // Independent: dense samples of the segment against the definition.
        bool sampled = false;
        for (int i = 0; i <= 4000 && !sampled; ++i)
            sampled = CylinderDistance(c, k.S + (i / 4000.0) * k.E) <= 1e-12;
        // Samples can only confirm a contact. A tangent point may fall between two of them, so a
        // segment without a sampled contact proves nothing.
        if (sampled)
        {
            EXPECT_TRUE(k.touches);
        }
    }
}

// Random triangles against an independent oracle: a dense barycentric grid of
// the triangle and the 1-Lipschitz distance bound of the cylinder.
TEST(CcCylinderChecksTest, StaticTriangleAgainstDenseSampling)
{
    Lcg rng{7u};
    cc::qvStaticCylinder c(1.5, 3.0);
    const double p[3] = {0.5, -0.5, 1.0};
    double d[3] = {0.3, 0.2, 1.0};
    c.Place(cc::qvCollPose(p, d), 0.5);
    int hits = 0, misses = 0;
    for (int trial = 0; trial < 400; ++trial)
    {
        SCOPED_TRACE(trial);
        // The triangles gather around the middle of the placed cylinder, so that both hits and
        // clear misses occur often.
        const Vec centre = Vec(0.8, -0.2, 2.8) + rng.NextVec(-3.5, 3.5);
        const Vec a = centre + rng.NextVec(-2.5, 2.5);
        const Vec b = centre + rng.NextVec(-2.5, 2.5);
        const Vec e = centre + rng.NextVec(-2.5, 2.5);
        const qvCollTriangle tri(a, b, e);
        const int n = 120;
        double smallest = 1e300;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; i + j <= n; ++j)
            {
                const Vec x = a + (double(i) / n) * (b - a) + (double(j) / n) * (e - a);
                smallest = std::min(smallest, CylinderDistance(c, x));
            }
        // Any point of the triangle lies within one spacing of a grid point, and the distance
        // cannot change faster than the position. If the smallest value is above the spacing, the
        // whole triangle is clear. Between zero and the spacing the grid cannot decide, and the
        // trial is judged neither way.
        const double spacing = std::max({(b - a).Length(), (e - a).Length(), (e - b).Length()}) / n;
        const qvCheckRes r = cc::CheckStaticTriangle(c, tri);
        // A resting check has no times to report and gives the whole interval, hit or not.
        EXPECT_EQ(r.t0, 0.0);
        EXPECT_EQ(r.t1, 1.0);
        if (smallest <= 0.0)
        {
            EXPECT_TRUE(r.hit) << "a sampled point lies inside";
            ++hits;
        }
        else if (smallest > spacing)
        {
            EXPECT_FALSE(r.hit) << "every point is " << smallest << " away";
            ++misses;
        }
    }
    // These counts keep the test from passing on trials that were nearly all undecided or all of
    // one kind.
    EXPECT_GT(hits, 40);
    EXPECT_GT(misses, 40);
}

TEST(CcCylinderChecksTest, StaticTriangleCasesOfEachTest)
{
    cc::qvStaticCylinder c(1.0, 2.0);
    // The big triangles have no corner in the cylinder and no edge touching it, so only a test of
    // the face can find them. The cap chord plane has z = 2 + 0.05y and dips below the top for
    // negative y. The plane over the rim has z = 2.1 + 0.02y, still 2.08 at y = -1, and misses.
    struct Case
    {
        const char* name;
        Vec a, b, e;
        bool hit;
    } cases[] = {
        {"big triangle cut by the mantle only", {-10, -10, 1}, {10, -10, 1}, {0, 10, 1}, true},
        {"big vertical triangle through the axis", {-10, 0, -10}, {10, 0, -10}, {0, 0, 10}, true},
        {"slanted, cutting a cap chord", {-10, -10, 1.5}, {10, -10, 1.5}, {0, 10, 2.5}, true},
        {"slanted, passing over the rim", {-10, -10, 1.9}, {10, -10, 1.9}, {0, 10, 2.3}, false},
        {"all above the top", {-10, -10, 2.1}, {10, -10, 2.2}, {0, 10, 2.3}, false},
        {"beside the cylinder", {1.2, -5, 0}, {1.2, 5, 0}, {5, 0, 1}, false},
        {"small one inside", {0.1, 0.1, 1}, {0.2, 0.1, 1}, {0.1, 0.2, 1.1}, true},
        {"edge crossing the mantle", {0.5, 0, 1}, {3, 0, 1}, {3, 1, 1}, true},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(cc::CheckStaticTriangle(c, qvCollTriangle(k.a, k.b, k.e)).hit, k.hit);
    }
}

// ---- cylinder, moving ----

TEST(CcCylinderChecksTest, MovingPointAgainstSampling)
{
    Lcg rng{11u};
    const double R = 1.2, H = 2.5, offset = 0.3;
    for (int trial = 0; trial < 300; ++trial)
    {
        SCOPED_TRACE(trial);
        const Vec p0 = rng.NextVec(-2, 2), p1 = p0 + rng.NextVec(-4, 4);
        Vec d0(0, 0, 1), d1(0, 0, 1);
        // Even trials keep the axis fixed and odd ones turn it, so both kinds of motion get half
        // of the trials.
        if (trial % 2 == 1) // a turning axis: up to about 0.3 rad
            d1 = Vec(rng.Next(-0.3, 0.3), rng.Next(-0.3, 0.3), 1.0);
        const cc::qvCollMotion m = Motion(p0, p1, d0, (1.0 / d1.Length()) * d1);
        const cc::qvPreCalcCylinder c = MovingCylinder(R, H, offset, m);
        // The lift of 1.5 is about the offset plus half the height, 0.3 + 1.25, which puts the
        // random points around the middle of the cylinder rather than around its base.
        const Vec x = 0.5 * (p0 + p1) + rng.NextVec(-2.5, 2.5) + Vec(0, 0, 1.5);
        const qvCheckRes r = cc::CheckMovingPoint(c, x);
        // The first callback uses the exact cylinder to find contacts, the second one enlarged by
        // 1e-6 to judge the reported ends.
        ExpectIntervalMatchesSampling(
            r,
            [&](double t) { return CylinderDistance(OracleCylinder(m, offset, R, H, t), x) <= 0; },
            [&](double t)
            { return CylinderDistance(OracleCylinder(m, offset, R, H, t, 1e-6), x) <= 0; });
    }
}

TEST(CcCylinderChecksTest, MovingPointEdgeCases)
{
    const Vec up(0, 0, 1);
    // Inside at both ends: the whole move.
    const cc::qvPreCalcCylinder along =
        MovingCylinder(1, 2, 0, Motion({0, 0, 0}, {0.5, 0, 0}, up, up));
    // The point is 0.2 from the axis at the start and 0.3 at the end. No surface is crossed, so
    // the ends must be exactly 0 and 1, not computed values close to them.
    const qvCheckRes whole = cc::CheckMovingPoint(along, Vec(0.2, 0, 1));
    EXPECT_TRUE(whole.hit);
    EXPECT_EQ(whole.t0, 0.0);
    EXPECT_EQ(whole.t1, 1.0);

    // A point at distance R from the axis path is touched at one instant.
    const cc::qvPreCalcCylinder past =
        MovingCylinder(1, 2, 0, Motion({0, 0, 0}, {4, 0, 0}, up, up));
    // The axis stands at x = 4t and is nearest to the point at x = 1, so t = 0.25. Entry and exit
    // coincide there, and near such a double root a tiny rounding error moves the time by about
    // its square root. That is why the tolerance is wider than for the entry below.
    const qvCheckRes graze = cc::CheckMovingPoint(past, Vec(1, 1, 1));
    EXPECT_TRUE(graze.hit);
    EXPECT_NEAR(graze.t0, 0.25, 1e-6);
    EXPECT_NEAR(graze.t1, 0.25, 1e-6);

    // Entered during the move and still inside at its end.
    const qvCheckRes enter = cc::CheckMovingPoint(past, Vec(3, 0, 1));
    EXPECT_TRUE(enter.hit);
    EXPECT_NEAR(enter.t0, 0.5, 1e-12);
    EXPECT_EQ(enter.t1, 1.0);

    // Passing under the base plane: no contact.
    const qvCheckRes under = cc::CheckMovingPoint(past, Vec(2, 0, -0.1));
    EXPECT_FALSE(under.hit);
}

// The point is inside the slab and inside the mantle over different stretches
// of a diagonal move; the contact is where both hold.
TEST(CcCylinderChecksTest, MovingPointPassingFromAboveTheTopToBesideTheMantle)
{
    // The cylinder slides along x while the point sits above its top at the
    // start and beside it at the end.
    const Vec up(0, 0, 1);
    const cc::qvCollMotion m = Motion({0, 0, 0}, {3, 0, -3}, up, up);
    const cc::qvPreCalcCylinder c = MovingCylinder(1, 1, 0, m);
    const Vec x(0.5, 0, 1.5); // above the top at t = 0, radially outside once the top passes it
    const qvCheckRes r = cc::CheckMovingPoint(c, x);
    ExpectIntervalMatchesSampling(
        r, [&](double t) { return CylinderDistance(OracleCylinder(m, 0, 1, 1, t), x) <= 0; },
        [&](double t) { return CylinderDistance(OracleCylinder(m, 0, 1, 1, t, 1e-6), x) <= 0; });
}

TEST(CcCylinderChecksTest, MovingTriangleAgainstSampling)
{
    Lcg rng{23u};
    const double R = 1.0, H = 2.0, offset = 0.2;
    int contacts = 0;
    for (int trial = 0; trial < 160; ++trial)
    {
        SCOPED_TRACE(trial);
        const Vec p0 = rng.NextVec(-1, 1), p1 = p0 + rng.NextVec(-5, 5);
        Vec d1(0, 0, 1);
        // Each third trial tilts the axis; the others are pure translations.
        if (trial % 3 == 2)
            d1 = Vec(rng.Next(-0.2, 0.2), rng.Next(-0.2, 0.2), 1.0);
        const cc::qvCollMotion m = Motion(p0, p1, Vec(0, 0, 1), (1.0 / d1.Length()) * d1);
        const cc::qvPreCalcCylinder c = MovingCylinder(R, H, offset, m);
        const Vec centre = 0.5 * (p0 + p1) + rng.NextVec(-2, 2) + Vec(0, 0, 1.2);
        const Vec a = centre + rng.NextVec(-1.5, 1.5);
        const Vec b = centre + rng.NextVec(-1.5, 1.5);
        const Vec e = centre + rng.NextVec(-1.5, 1.5);
        const qvCollTriangle tri(a, b, e);
        const qvCheckRes r = cc::CheckMovingTriangle(c, tri);
        contacts += r.hit ? 1 : 0;
        // The oracle is the resting triangle check, so a fault there would affect both sides of
        // this comparison. The test against dense sampling above covers that check on its own.
        ExpectIntervalMatchesSampling(
            r,
            [&](double t)
            { return cc::CheckStaticTriangle(OracleCylinder(m, offset, R, H, t), tri).hit; },
            [&](double t)
            { return cc::CheckStaticTriangle(OracleCylinder(m, offset, R, H, t, 1e-5), tri).hit; },
            600);
    }
    // Without this, a check that reported few contacts on triangles placed badly for the test
    // could pass almost unnoticed.
    EXPECT_GT(contacts, 30);
}

TEST(CcCylinderChecksTest, MovingTriangleEdgeCases)
{
    const Vec up(0, 0, 1);
    const cc::qvCollMotion m = Motion({0, 0, 0}, {4, 0, 0}, up, up);
    const cc::qvPreCalcCylinder c = MovingCylinder(1, 2, 0, m);
    // The axis stands at x = 4t. In the tangent case it touches the plane y = 1 only at its own x,
    // so contact lasts from x = 2 to x = 3, which is t = 0.5 to 0.75. The segment at x = 2 is
    // within the radius while the axis runs from x = 1 to x = 3, so t = 0.25 to 0.75.
    ExpectMovingTriangleCases(
        c, {{"above the top plane for the whole move: no contact, the whole interval", Vec(0, 0, 3),
             Vec(4, 0, 3), Vec(2, 1, 3.5), false, 0.0, 0.0, 1.0, 0.0},
            {"entered during the move and still touched at the end: t1 is exactly 1",
             Vec(3, -0.5, 1), Vec(3, 0.5, 1), Vec(3.5, 0, 1.5), true, 0.5, 1e-9, 1.0, 0.0},
            // The vertex (2, 1, 1) lies at distance R from the axis path, the
            // rest of the triangle farther.
            {"grazed by the mantle at one instant", Vec(2, 1, 1), Vec(2, 3, 1), Vec(2.5, 3, 1.5),
             true, 0.5, 1e-6, 0.5, 1e-6},
            {"tangent to the mantle through the whole passage: the plane y = 1", Vec(2, 1, 0.5),
             Vec(3, 1, 0.5), Vec(2.5, 1, 1.5), true, 0.5, 1e-6, 0.75, 1e-6},
            // The triangle is the segment from (2, -3, 1) to (2, 3, 1).
            {"a zero-length edge is skipped, the vertices still count", Vec(2, -3, 1),
             Vec(2, -3, 1), Vec(2, 3, 1), true, 0.25, 1e-9, 0.75, 1e-9}});
}

TEST(CcCylinderChecksTest, MovingSegmentAgainstSampling)
{
    Lcg rng{31u};
    const double R = 0.8, H = 1.5;
    for (int trial = 0; trial < 200; ++trial)
    {
        SCOPED_TRACE(trial);
        const Vec p0 = rng.NextVec(-1, 1), p1 = p0 + rng.NextVec(-4, 4);
        // The axis keeps its direction in these trials, so the results say nothing about segments
        // met by a turning cylinder.
        const cc::qvCollMotion m = Motion(p0, p1, Vec(0, 0, 1), Vec(0, 0, 1));
        const cc::qvPreCalcCylinder c = MovingCylinder(R, H, 0.0, m);
        const Vec S = 0.5 * (p0 + p1) + rng.NextVec(-2, 2) + Vec(0, 0, 0.7);
        // E is again the vector along the segment, so it is drawn around zero and not around the
        // path.
        const Vec E = rng.NextVec(-2, 2);
        const qvCheckRes r = cc::CheckMovingSegment(c, S, E);
        ExpectIntervalMatchesSampling(
            r,
            [&](double t) { return cc::CheckStaticSegment(OracleCylinder(m, 0, R, H, t), S, E); },
            [&](double t)
            { return cc::CheckStaticSegment(OracleCylinder(m, 0, R, H, t, 1e-5), S, E); });
    }
}

// ---- sphere ----

TEST(CcSphereChecksTest, MovingPointAgainstSamplingAndTheGrazingInstant)
{
    Lcg rng{5u};
    const double R = 1.5, offset = 0.4;
    for (int trial = 0; trial < 300; ++trial)
    {
        SCOPED_TRACE(trial);
        const Vec p0 = rng.NextVec(-2, 2), p1 = p0 + rng.NextVec(-5, 5);
        const Vec d1 = Vec(rng.Next(-0.2, 0.2), rng.Next(-0.2, 0.2), 1.0);
        const cc::qvCollMotion m = Motion(p0, p1, Vec(0, 0, 1), (1.0 / d1.Length()) * d1);
        const cc::qvPreCalcSphere s = MovingSphere(R, offset, m);
        // The lift of 1.9 is offset plus radius, 0.4 + 1.5, the height of the centre above the
        // moved point.
        const Vec x = 0.5 * (p0 + p1) + rng.NextVec(-2.5, 2.5) + Vec(0, 0, 1.9);
        const qvCheckRes r = cc::CheckMovingPoint(s, x);
        ExpectIntervalMatchesSampling(
            r, [&](double t) { return cc::IsPointInSphere(OracleSphere(m, offset, R, t), x); },
            [&](double t) { return cc::IsPointInSphere(OracleSphere(m, offset, R, t, 1e-6), x); });
    }
    // Touched at one instant: a contact of no duration instead of an error.
    const Vec up(0, 0, 1);
    const cc::qvPreCalcSphere s = MovingSphere(1.0, 0.0, Motion({0, 0, 0}, {4, 0, 0}, up, up));
    const qvCheckRes graze = cc::CheckMovingPoint(s, Vec(1, 1, 1));
    EXPECT_TRUE(graze.hit);
    EXPECT_NEAR(graze.t0, 0.25, 1e-6);
    // Exact equality is asked for: a graze is one instant used for both ends, not two nearly equal
    // roots.
    EXPECT_EQ(graze.t0, graze.t1);
}

TEST(CcSphereChecksTest, StaticTriangleAndStates)
{
    cc::qvStaticSphere s(1.0);
    const double p[3] = {0, 0, 0}, d[3] = {0, 0, 1};
    s.Place(cc::qvCollPose(p, d), 0.0); // centre (0, 0, 1)
    // The centre is at z = 1, so the face at z = 0 is exactly one radius away and counts as a hit.
    // The triangle beside lies in a plane through the centre, but its nearest corner is 1.5 away,
    // so reaching the plane alone is no contact.
    struct Case
    {
        const char* name;
        Vec a, b, e;
        bool hit;
    } cases[] = {
        {"face below the centre", {-5, -5, 0.2}, {5, -5, 0.2}, {0, 5, 0.2}, true},
        {"face touching", {-5, -5, 0}, {5, -5, 0}, {0, 5, 0}, true},
        {"face beyond", {-5, -5, -0.01}, {5, -5, -0.01}, {0, 5, -0.01}, false},
        {"edge through the ball", {-3, 0.5, 1}, {3, 0.5, 1}, {0, 4, 1}, true},
        {"plane in reach, triangle beside", {1.5, 0, 1}, {3, 0, 1}, {2, 1, 1}, false},
        {"vertex inside", {0.5, 0, 1}, {3, 0, 1}, {2, 1, 1}, true},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        const qvCollTriangle tri(k.a, k.b, k.e);
        const qvCheckRes r = cc::CheckStaticTriangle(s, tri);
        EXPECT_EQ(r.hit, k.hit);
        EXPECT_EQ(r.t0, 0.0);
        EXPECT_EQ(r.t1, 1.0);
    }
    const Vec up(0, 0, 1);
    const cc::qvPreCalcSphere moving = MovingSphere(1.0, 0.0, Motion({0, 0, 0}, {0, 0, 4}, up, up));
    const Vec a(-5, -5, 3), b(5, -5, 3), e(0, 5, 3);
    const qvCollTriangle plane(a, b, e); // centre runs from z = 1 to z = 5
    // The three states are told apart here. At t = 0 the plane is 2 away, beyond the radius, and
    // the state is 1. At t = 0.5 the centre lies within the triangle and the state is 2.
    EXPECT_EQ(cc::SphereStateAt(moving, plane, 0.0), 1);
    EXPECT_EQ(cc::SphereStateAt(moving, plane, 0.5), 2);
    const Vec f(3, 3, 3), g(5, 3, 3), h(3, 5, 3);
    // The centre is in the plane of this triangle, but its nearest corner is sqrt(18) = 4.24 away.
    // The plane is reached and the triangle is not, which is state 3.
    EXPECT_EQ(cc::SphereStateAt(moving, qvCollTriangle(f, g, h), 0.5), 3);
}

TEST(CcSphereChecksTest, MovingTriangleAgainstSampling)
{
    Lcg rng{17u};
    const double R = 1.0, offset = 0.0;
    int contacts = 0;
    for (int trial = 0; trial < 300; ++trial)
    {
        SCOPED_TRACE(trial);
        const Vec p0 = rng.NextVec(-1, 1), p1 = p0 + rng.NextVec(-5, 5);
        const cc::qvCollMotion m = Motion(p0, p1, Vec(0, 0, 1), Vec(0, 0, 1));
        const cc::qvPreCalcSphere s = MovingSphere(R, offset, m);
        // Small triangles are mostly met at corners and edges, while large ones can also be
        // touched on the face.
        const double size = trial % 2 == 0 ? 0.6 : 2.5; // smaller and larger than the sphere
        const Vec centre = 0.5 * (p0 + p1) + rng.NextVec(-2, 2) + Vec(0, 0, 1);
        const Vec a = centre + rng.NextVec(-size, size);
        const Vec b = centre + rng.NextVec(-size, size);
        const Vec e = centre + rng.NextVec(-size, size);
        const qvCollTriangle tri(a, b, e);
        const qvCheckRes r = cc::CheckMovingTriangle(s, tri);
        contacts += r.hit ? 1 : 0;
        // The resting sphere check is the oracle, with the sphere enlarged by 1e-6 for the two
        // ends.
        ExpectIntervalMatchesSampling(
            r,
            [&](double t)
            { return cc::CheckStaticTriangle(OracleSphere(m, offset, R, t), tri).hit; },
            [&](double t)
            { return cc::CheckStaticTriangle(OracleSphere(m, offset, R, t, 1e-6), tri).hit; });
    }
    EXPECT_GT(contacts, 60);
}

TEST(CcSphereChecksTest, MovingTriangleEdgeCases)
{
    const Vec up(0, 0, 1);
    const cc::qvPreCalcSphere s = MovingSphere(1.0, 0.0, Motion({0, 0, 0}, {4, 0, 0}, up, up));
    // The centre stands at x = 4t and z = 1. It comes within one radius of the wall x = 3 at x =
    // 2, so t = 0.5, and ends at x = 4, again exactly one radius away, so t1 is 1. For the miss
    // only hit is compared, and both ends are left unchecked.
    ExpectMovingTriangleCases(
        s, {{"parallel to the plane and farther than R: no contact", Vec(-5, -5, 2.5),
             Vec(10, -5, 2.5), Vec(0, 5, 2.5), false, 0.0, kUnchecked, 0.0, kUnchecked},
            {"in contact at both ends: the whole move", Vec(-5, -5, 0.5), Vec(10, -5, 0.5),
             Vec(0, 5, 0.5), true, 0.0, 0.0, 1.0, 0.0},
            // A wall x = 3 whose first vertex is where the sphere first meets it.
            {"touching the first vertex with the touching point of the plane", Vec(3, 0, 1),
             Vec(3, 5, 1), Vec(3, 0, 6), true, 0.5, 1e-12, 1.0, 0.0},
            {"grazing a vertex at one instant", Vec(2, 1, 1), Vec(2, 3, 1), Vec(2.5, 3, 2), true,
             0.5, 1e-6, 0.5, 1e-6},
            // The remaining edge (2, -3, 1) to (2, 3, 1) is met from 0.25 to 0.75.
            {"two identical vertices: the zero edge is skipped, no error", Vec(2, -3, 1),
             Vec(2, -3, 1), Vec(2, 3, 1), true, 0.25, 1e-9, 0.75, 1e-9}});
}

} // namespace test_cc_checks
