/*
 * Sweeps points, edges and triangles past the filled torus piece and compares the reported contact
 * intervals with values computed independently from its meridian profile or by hand. Plane
 * section, support and normal queries are checked against dense samples of the same profile. For
 * points and edges a sweep parameter t is in contact when the shape shifted by -t times the
 * direction meets the resting piece, so the point (0, 0, 5) with direction (0, 0, 1) meets heights
 * 0 to 2 for t from 3 to 5. The random cases use fixed seeds, and the tests share nothing but
 * constants and a read-only table of pieces.
 */
#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profSimplices.h"
#include "verifier/collision/profTippunkt.h"
#include "verifier/collision/profTorus.h"

#include "verifier/tests/qvvCollisionProfileOracles.h"
#include "verifier/tests/qvvProfileChecks.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace test_collision_torus_sweeps
{

// Translation sweeps of the torus piece against points and edges. The
// reference samples the translation parameter densely with the exact meridian
// profile, counts the separate contact runs and refines the two ends by
// bisection. The filled torus (the disc widened by the tube radius) is convex,
// so every sweep must come out as one run; grazing cases, too short for the
// samples, use the golden-section reference, which relies on that convexity.

namespace
{

using collision_oracle::EdgeSweepCounting;
using collision_oracle::IdentityPose;
using collision_oracle::Profile;
using collision_oracle::Real;
using collision_oracle::Vec3;

// Distance up to which a sample counts as contact, so that flush and tangent paths are not lost to
// rounding. The band pushes each end outwards by kTouch divided by the slope of the distance
// there: with a slope of 1e-3 that is 1e-7, the whole of kSweepTolerance.
const Real kTouch = 1e-10L;
// Agreement of a sweep bound with the reference.
const double kSweepTolerance = 1e-7;

Vec3 V(const double v[3])
{
    return collision_oracle::MakeVec(v);
}

// One set of dimensions from which a test builds both the prof::Torus and the reference profile,
// so the two describe the same solid.
struct TorusCase
{
    std::string name;
    // R is the radius of the circle of tube centres, b the tube radius and z0 the height of the
    // bottom face. The piece spans heights z0 to z0 + 2b with its equator at z0 + b: Torus(3,
    // 0.25, 1) goes from 1 to 1.5 and reaches 3.25 from the axis.
    double R, b, z0;

    Profile MakeProfile() const { return collision_oracle::TorusProfile(R, b, z0); }
    // Largest distance of a piece point from the axis and the height range.
    double Outer() const { return R + b; }
};

// The proportions run from a wide, slim disc (R = 3, b = 0.25) through tubes thicker than the disc
// to R = 0.01 and finally R = 0, where the flat faces vanish and the piece is a ball of radius b.
// The list is built on the first call, and the returned reference stays valid for the rest of the
// program.
const std::vector<TorusCase>& Tori()
{
    static const std::vector<TorusCase> cases = {
        {"Torus(2,1,0)", 2, 1, 0},       {"Torus(0.5,1.5,-0.5)", 0.5, 1.5, -0.5},
        {"Torus(3,0.25,1)", 3, 0.25, 1}, {"Torus(0.01,1,0)", 0.01, 1, 0},
        {"Torus(0,1,0)", 0, 1, 0},
    };
    return cases;
}

// Result of ScanContact. first and last mean something only when hit is set; without contact they
// stay 0. runs counts contact stretches separated by at least one free sample.
struct Scan
{
    bool hit = false;
    Real first = 0, last = 0;
    int runs = 0;
};

// Dense samples of f over [lo, hi]; the separate runs of contact samples are
// counted and the outermost ends refined by bisection.
Scan ScanContact(const std::function<Real(Real)>& f, Real lo, Real hi, int n)
{
    Scan s;
    // Indices of the first and last contact samples, -1 until one is found. The sample pattern
    // free, contact, contact, free, contact gives runs = 2, i0 = 1 and i1 = 4, so the bounds span
    // the gap and only runs reveals it.
    int i0 = -1, i1 = -1;
    bool inside = false;
    for (int i = 0; i <= n; ++i)
    {
        const bool c = f(lo + (hi - lo) * i / n) <= kTouch;
        if (c && !inside)
            ++s.runs;
        inside = c;
        if (c)
        {
            if (i0 < 0)
                i0 = i;
            i1 = i;
        }
    }
    if (i0 < 0)
        return s;
    // Bisects between a free and a touching parameter. It needs no order between the two, so the
    // same code serves the entry, where the free one is smaller, and the exit, where it is larger.
    // It returns the touching side, and 64 halvings shrink the bracket far below kSweepTolerance.
    auto refine = [&](Real freeT, Real touchT)
    {
        for (int k = 0; k < 64; ++k)
        {
            const Real m = (freeT + touchT) / 2;
            if (f(m) <= kTouch)
                touchT = m;
            else
                freeT = m;
        }
        return touchT;
    };
    s.hit = true;
    const Real step = (hi - lo) / n;
    // The neighbour i0 - 1 is known to be free because i0 is the first contact sample. If contact
    // already holds at the end of the range there is no such neighbour, and the range limit itself
    // is the bound. The same holds for i1 + 1 at the other end.
    s.first = i0 == 0 ? lo : refine(lo + step * (i0 - 1), lo + step * i0);
    s.last = i1 == n ? hi : refine(lo + step * (i1 + 1), lo + step * i1);
    return s;
}

// Checks a sweep result against the reference on [-T, T]: equal bounds when
// the samples find contact, no contact when the path clearly stays free.
void ExpectSweep(const std::function<Real(Real)>& f, Real T, int samples, int result,
                 const double t[2])
{
    // The samples decide which check applies. The bounds in t are compared only after the result
    // is known to be 2, because the assertion above them leaves this helper otherwise.
    const Scan scan = ScanContact(f, -T, T, samples);
    if (scan.hit)
    {
        EXPECT_EQ(scan.runs, 1) << "the contact set of a convex piece is one interval";
        ASSERT_EQ(result, 2);
        EXPECT_NEAR(t[0], static_cast<double>(scan.first), kSweepTolerance);
        EXPECT_NEAR(t[1], static_cast<double>(scan.last), kSweepTolerance);
        return;
    }
    // With no sample in contact, a contact shorter than the sample spacing is still possible. The
    // golden-section minimum tells the cases apart: above 1e-6 the sweep must report 0, while at
    // 1e-6 or less either result is accepted, as the path is too close to grazing.
    const Real closest = collision_oracle::GoldenMin(f, -T, T, 160);
    if (closest > 1e-6L)
    {
        EXPECT_EQ(result, 0) << "closest approach " << static_cast<double>(closest);
    }
}

// --- points ------------------------------------------------------------------

TEST(TorusSweepPoint, AgreesWithTheSampledContactSet)
{
    // Axial both ways, horizontal, inclined, and lengths other than 1.
    const double directions[][3] = {{0, 0, 1},    {0, 0, -1},     {1, 0, 0},       {0.6, -0.8, 0},
                                    {1, 1, 1},    {0.3, -0.2, 1}, {1, 0.5, -0.05}, {0, 0, 2.5},
                                    {2, -1, 0.5}, {-0.1, 0, -3},  {1e-3, 0, 1},    {1, 0, 2e-4}};
    // The fixed seed repeats the same sequence of lines in each run, so a failure can be found
    // again through the traces. All pieces and directions draw from this one generator, so adding
    // a case shifts the ones after it.
    std::mt19937 rng(4711);
    for (const TorusCase& c : Tori())
    {
        SCOPED_TRACE(c.name);
        const prof::Torus torus(c.R, c.b, c.z0);
        const Profile profile = c.MakeProfile();
        // The box around the piece: plus and minus R + b in x and y, and z0 to z0 + 2b in height.
        std::uniform_real_distribution<double> plan(-c.Outer(), c.Outer());
        std::uniform_real_distribution<double> height(c.z0, c.z0 + 2 * c.b);
        std::uniform_real_distribution<double> along(-4, 4);
        for (const auto& d : directions)
        {
            SCOPED_TRACE(testing::Message()
                         << "d = (" << d[0] << ", " << d[1] << ", " << d[2] << ")");
            for (int k = 0; k < 24; ++k)
            {
                // Lines through a point of the box about the piece (most hit,
                // some pass beside it), seen from a point along the line.
                double X[3] = {plan(rng), plan(rng), height(rng)};
                // Every third line is moved sideways, which puts its x between 0.2 and 2.2 times
                // the outer radius and gives a share of misses and near misses.
                if (k % 3 == 2)
                    X[0] += 1.2 * c.Outer();
                const double s = along(rng);
                // Shifting the start by s * d leaves the line unchanged and only moves the contact
                // interval by s, so contacts before and after t = 0 both occur.
                const double P[3] = {X[0] + s * d[0], X[1] + s * d[1], X[2] + s * d[2]};
                SCOPED_TRACE(testing::Message()
                             << "P = (" << P[0] << ", " << P[1] << ", " << P[2] << ")");
                const prof::Punkt point(P);
                double t[2] = {0, 0};
                const int result = torus.PointSweep(&point, d, t);
                // Half-width of the scan, chosen so that every contact lies inside it. No piece
                // point is farther from the origin than 3 * Outer() + |z0|, because 2b is at most
                // twice the outer radius, and dividing by |d| turns path length into parameter.
                // For P = (0, 0, 5), d = (0, 0, 1) and Torus(2, 1, 0) this gives 5 + 9 + 0 + 1 =
                // 15, hence a sample spacing of 30 / 3000 = 0.01.
                const Real T = (std::sqrt(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]) + 3 * c.Outer() +
                                std::abs(c.z0) + 1) /
                               std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                ExpectSweep(collision_oracle::PointSweepDistance(profile, V(P), V(d)), T, 3000,
                            result, t);
            }
        }
    }
}

TEST(TorusSweepPoint, ClosedFormAndGrazingCases)
{
    const prof::Torus torus(2, 1, 0);
    const Profile profile = collision_oracle::TorusProfile(2, 1, 0);
    // Half the height of the tube at distance 2.999999 from the axis: the tube centre is at 2, so
    // the offset is 0.999999 and h is about 0.001414.
    const Real h = std::sqrt(1 - 0.999999 * 0.999999);
    struct Case
    {
        const char* name;
        double P[3], d[3];
        int result;
        // Expected bounds, worked out by hand and read only when result is 2. Doubling the
        // direction halves them: from height 5 the faces at 2 and 0 are reached at 3 and 5, or at
        // 1.5 and 2.5 with d = (0, 0, 2). On the top face only the flat disc of radius 2 counts,
        // so y = 4 gives 2 to 6.
        double t0, t1;
    };
    const Case cases[] = {
        // Over the disc, straight up: the faces at 0 and 2 reach the point.
        {"vertical over the disc", {0, 0, 5}, {0, 0, 1}, 2, 3, 5},
        {"vertical downwards", {0, 0, 5}, {0, 0, -1}, 2, -5, -3},
        {"vertical, twice as fast", {0, 0, 5}, {0, 0, 2}, 2, 1.5, 2.5},
        {"vertical through the tube", {2.5, 0, 1}, {0, 0, 1}, 2, -std::sqrt(0.75), std::sqrt(0.75)},
        {"vertical touching the equator", {0, 3, 4}, {0, 0, 1}, 2, 3, 3},
        {"vertical beside the piece", {3 + 1e-6, 0, 1}, {0, 0, 1}, 0, 0, 0},
        {"horizontal above the top", {0, 0, 2 + 1e-6}, {1, 0, 0}, 0, 0, 0},
        {"horizontal below the bottom", {5, 5, -1e-6}, {0, 1, 0}, 0, 0, 0},
        {"horizontal through the middle", {5, 0, 1}, {1, 0, 0}, 2, 2, 8},
        {"horizontal on the top face", {0, 4, 2}, {0, 1, 0}, 2, 2, 6},
        {"horizontal touching the equator", {4, 3, 1}, {1, 0, 0}, 2, 4, 4},
        // Just inside the equator: a contact 2h long about t = 0.
        {"vertical grazing the equator",
         {2.999999, 0, 1},
         {0, 0, 1},
         2,
         -static_cast<double>(h),
         static_cast<double>(h)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const prof::Punkt point(c.P);
        // The start values lie far from every expected bound, so a sweep that returns 2 without
        // writing t fails the checks below.
        double t[2] = {-99, -99};
        ASSERT_EQ(torus.PointSweep(&point, c.d, t), c.result);
        if (c.result == 2)
        {
            EXPECT_NEAR(t[0], c.t0, 1e-9);
            EXPECT_NEAR(t[1], c.t1, 1e-9);
            EXPECT_LE(t[0], t[1]);
        }
    }

    // Lines tangent to the rim at (theta, phi) of the tube, turned by alpha
    // from the azimuthal tangent, moved 1e-7 into the piece or out of it:
    // the convex reference finds their short contacts.
    const struct
    {
        double theta, phi, alpha, depth;
    } grazing[] = {
        {0.5, 0.3, 0.7, 1e-7},   {0.5, 0.3, 0.7, -1e-7},  {-1.2, 2.0, 1.1, 1e-7},
        {-1.2, 2.0, 1.1, -1e-7}, {0.0, -1.0, 1.5, 1e-7},  {1.5, 0.8, 0.4, 1e-7},
        {0.9, 4.0, -0.6, 1e-7},  {0.9, 4.0, -0.6, -1e-7},
    };
    for (const auto& g : grazing)
    {
        SCOPED_TRACE(testing::Message() << "theta " << g.theta << " phi " << g.phi << " alpha "
                                        << g.alpha << " depth " << g.depth);
        const double ct = std::cos(g.theta), st = std::sin(g.theta);
        const double cp = std::cos(g.phi), sp = std::sin(g.phi);
        // The outward normal n and the surface point S of Torus(2, 1, 0) at tube angle theta,
        // measured from the equator, and azimuth phi. The 2 is R and the 1 added to the height is
        // z0 + b.
        const double n[3] = {ct * cp, ct * sp, st};
        const double S[3] = {(2 + ct) * cp, (2 + ct) * sp, 1 + st};
        // Unit tangents along the azimuth and along the meridian. They are perpendicular to each
        // other and to n, so any mix by cos and sin of alpha is again a unit tangent, and d needs
        // no scaling.
        const double T1[3] = {-sp, cp, 0}, T2[3] = {-st * cp, -st * sp, ct};
        double d[3], P[3];
        for (int i = 0; i < 3; ++i)
        {
            d[i] = std::cos(g.alpha) * T1[i] + std::sin(g.alpha) * T2[i];
            // At t = 2 the swept point P - 2d is S - depth * n. A positive depth puts it just
            // inside the surface, a negative one just outside, where convexity rules out any
            // contact along the line.
            P[i] = S[i] + 2 * d[i] - g.depth * n[i];
        }
        const prof::Punkt point(P);
        double t[2] = {0, 0};
        const int result = torus.PointSweep(&point, d, t);
        Real first = 0, last = 0;
        // No touching band: the distance rises slowly at the ends of so short
        // a contact, and a band of 1e-10 would widen it by some 1e-7.
        ASSERT_EQ(collision_oracle::ConvexSweepInterval(
                      collision_oracle::PointSweepDistance(profile, V(P), V(d)), -20, 20, &first,
                      &last, 0.0L),
                  g.depth > 0);
        // The sign of the depth alone decides the result. A depth of 1e-7 on a normal curvature of
        // 1 gives a contact of half-length sqrt(2e-7), about 4.5e-4, which a coarse scan would
        // step over.
        ASSERT_EQ(result, g.depth > 0 ? 2 : 0);
        if (result == 2)
        {
            EXPECT_NEAR(t[0], static_cast<double>(first), kSweepTolerance);
            EXPECT_NEAR(t[1], static_cast<double>(last), kSweepTolerance);
            // A nearly tangent line enters and leaves almost symmetrically about the point closest
            // to S, so the middle of the interval must return the 2 built into P.
            EXPECT_NEAR(0.5 * (t[0] + t[1]), 2, 1e-6);
        }
    }
}

TEST(TorusSweepPoint, ZeroDirectionsThrow)
{
    const prof::Torus torus(2, 1, 0);
    const prof::Torus sphere(0, 1, 0);
    // This point is inside both pieces. Without motion it would touch for every t, so there is no
    // finite interval to return and the sweep has to throw.
    const double P[3] = {0, 0, 1};
    const prof::Punkt point(P);
    // Besides the exact zero, vectors of length 1e-10 and 5e-10 must be rejected too; the limit is
    // on the length and not on equality with zero.
    const double zeros[][3] = {{0, 0, 0}, {1e-10, 0, 0}, {0, 0, -5e-10}};
    for (const auto& d : zeros)
    {
        double t[2];
        EXPECT_THROW(torus.PointSweep(&point, d, t), prof::Werkzeugfehler);
        EXPECT_THROW(sphere.PointSweep(&point, d, t), prof::Werkzeugfehler);
        SCOPED_TRACE("and the other sweep inputs");
        double out[3];
        prof::SupportFeature f1, f2;
        EXPECT_THROW(torus.PlaneSectionPoint(d, 0.0, out), prof::Werkzeugfehler);
        EXPECT_THROW(torus.SupportFeatures(d, 0.0, &f1, &f2), prof::Werkzeugfehler);
    }
}

// --- planes, extreme features and normals -----------------------------------

// Dense samples of the meridian profile: (rho, z) points on the surface.
std::vector<std::pair<Real, Real>> ProfileSamples(const TorusCase& c, int perElement)
{
    // Arc elements are sampled evenly in angle about their centre (a0, a1), straight ones evenly
    // between their end points. Both ends are included, giving perElement + 1 points for each
    // element.
    std::vector<std::pair<Real, Real>> out;
    for (const auto& e : c.MakeProfile().elements)
        for (int i = 0; i <= perElement; ++i)
        {
            const Real s = Real(i) / perElement;
            if (e.arc)
            {
                const Real a = e.t0 + s * (e.t1 - e.t0);
                out.emplace_back(e.a0 + e.radius * std::cos(a), e.a1 + e.radius * std::sin(a));
            }
            else
                out.emplace_back(e.a0 + s * (e.b0 - e.a0), e.a1 + s * (e.b1 - e.a1));
        }
    return out;
}

// The largest value of d . x over the piece: a solid of revolution is extreme
// in the meridian plane of d's own azimuth.
Real SupportValue(const std::vector<std::pair<Real, Real>>& samples, const double d[3])
{
    // Within the circle of radius rho at height z, d . x is largest in the azimuth of d, where it
    // equals rho * g + z * d[2]. The maximum over the solid is thus a search over profile points
    // only. For an axial d, g is 0 and the height alone counts.
    const Real g = std::hypot(Real(d[0]), Real(d[1]));
    Real best = -1e300L;
    for (const auto& s : samples)
        best = std::max(best, s.first * g + s.second * d[2]);
    return best;
}

// Unit vectors for the query tests: a few fixed ones, both axial senses and level directions among
// them, followed by count random ones. The entry (1e-10, 0, 1) is not exactly axial, but close
// enough to count as such.
std::vector<std::array<double, 3>> UnitDirections(int count, unsigned seed)
{
    std::vector<std::array<double, 3>> out = {{0, 0, 1},      {0, 0, -1},    {1, 0, 0},
                                              {0, -0.6, 0.8}, {0.8, 0.6, 0}, {1e-10, 0, 1},
                                              {0.6, 0, -0.8}};
    std::mt19937 rng(seed);
    std::normal_distribution<double> gauss;
    for (int k = 0; k < count; ++k)
    {
        // Three independent normal variates, divided by their length, give directions spread
        // evenly over the sphere, without the crowding towards the corners that a cube of uniform
        // values would cause.
        double v[3] = {gauss(rng), gauss(rng), gauss(rng)};
        const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        out.push_back({v[0] / l, v[1] / l, v[2] / l});
    }
    return out;
}

// Cuts each piece by planes n . x + offset = 0 placed relative to its extent along n. Which point
// of the section comes back is left open; it only has to lie on the plane and in the piece.
TEST(TorusSweepFeatures, PlaneSectionPointLiesOnThePieceAndThePlane)
{
    for (const TorusCase& c : Tori())
    {
        SCOPED_TRACE(c.name);
        const prof::Torus torus(c.R, c.b, c.z0);
        const Profile profile = c.MakeProfile();
        const auto samples = ProfileSamples(c, 20000);
        for (const auto& n : UnitDirections(40, 17))
        {
            SCOPED_TRACE(testing::Message()
                         << "n = (" << n[0] << ", " << n[1] << ", " << n[2] << ")");
            const double* nv = n.data();
            const double minusN[3] = {-n[0], -n[1], -n[2]};
            // The extent of the piece along n, from bottom to top. The lower end comes from the
            // support value in the opposite direction with its sign reversed.
            const Real top = SupportValue(samples, nv);
            const Real bottom = -SupportValue(samples, minusN);
            // Offsets across the piece's extent along n and beyond it.
            for (Real s : {-0.1L, 1e-4L, 0.3L, 0.5L, 0.9999L, 1.1L})
            {
                // The offset is the negative of the plane's position along n. For Torus(2, 1, 0)
                // with n upwards the extent is 0 to 2, so s = 0.3 gives offset -0.6, the plane z =
                // 0.6. Values of s outside 0 to 1 give planes that miss the piece.
                const double offset = -static_cast<double>(bottom + s * (top - bottom));
                double out[3] = {0, 0, 0};
                const int result = torus.PlaneSectionPoint(nv, offset, out);
                if (s < 0 || s > 1)
                {
                    EXPECT_EQ(result, 0) << "s = " << static_cast<double>(s);
                    continue;
                }
                ASSERT_EQ(result, 1) << "s = " << static_cast<double>(s);
                EXPECT_NEAR(n[0] * out[0] + n[1] * out[1] + n[2] * out[2] + offset, 0, 1e-12);
                // The signed distance is negative inside, so this accepts points in the interior
                // as well as on the surface.
                EXPECT_LE(profile.Signed(V(out)), 1e-9L);
            }
        }
    }
    SCOPED_TRACE("the faces of Torus(2, 1, 0): misses just beside them");
    const prof::Torus torus(2, 1, 0);
    const double up[3] = {0, 0, 1};
    double out[3];
    // With n upwards the plane is z = -offset: 1e-6 puts it just under the bottom face and -2 -
    // 1e-6 just over the top face. Moving it 1e-6 the other way, below the top, must give a
    // section again.
    EXPECT_EQ(torus.PlaneSectionPoint(up, 1e-6, out), 0);
    EXPECT_EQ(torus.PlaneSectionPoint(up, -2 - 1e-6, out), 0);
    ASSERT_EQ(torus.PlaneSectionPoint(up, -2 + 1e-6, out), 1);
    EXPECT_NEAR(out[2], 2 - 1e-6, 1e-15);
}

// Asks for the extreme features along d and against it in one call, then checks that their points
// lie on the surface and reach the sampled support value of their own side.
TEST(TorusSweepFeatures, SupportFeaturesAreExtremeBothWays)
{
    for (const TorusCase& c : Tori())
    {
        SCOPED_TRACE(c.name);
        const prof::Torus torus(c.R, c.b, c.z0);
        const Profile profile = c.MakeProfile();
        // The samples are on the surface, so their maximum can only fall short of the true one. On
        // a half-turn arc of radius 1.5 they are pi / 20000 apart, the extreme point is at most
        // half of that from a sample, and the shortfall is at most 1.5 * (7.9e-5)^2 / 2, about
        // 5e-9. This is what the 1e-8 allowance below rests on.
        const auto samples = ProfileSamples(c, 20000);
        for (const auto& d : UnitDirections(40, 29))
        {
            SCOPED_TRACE(testing::Message()
                         << "d = (" << d[0] << ", " << d[1] << ", " << d[2] << ")");
            prof::SupportFeature maxSide, minSide;
            torus.SupportFeatures(d.data(), 123.0, &maxSide, &minSide);
            const double minusD[3] = {-d[0], -d[1], -d[2]};
            const struct
            {
                // The minimum side is judged as a maximum along -d, so both sides go through the
                // same checks.
                const prof::SupportFeature& f;
                const double* dir;
            } sides[] = {{maxSide, d.data()}, {minSide, minusD}};
            for (const auto& side : sides)
            {
                const Real best = SupportValue(samples, side.dir);
                // Points of the feature: the point, or eight points of the circle.
                std::vector<Vec3> points;
                // Kind 2 is a whole circle about m_first, the rim of a flat face, and its radius
                // must be R. Any other feature must be the single point of kind 0. The kind is not
                // prescribed for each direction; a wrong choice shows in the values checked below.
                if (side.f.m_kind == 2)
                {
                    EXPECT_NEAR(side.f.m_radius, c.R, 1e-15);
                    for (int k = 0; k < 8; ++k)
                    {
                        // Steps of pi / 4 cover the circle evenly. For R = 0 the eight points
                        // coincide.
                        const double a = k * 0.785398163397448;
                        points.push_back(Vec3{side.f.m_first[0] + side.f.m_radius * std::cos(a),
                                              side.f.m_first[1] + side.f.m_radius * std::sin(a),
                                              side.f.m_first[2]});
                    }
                }
                else
                {
                    EXPECT_EQ(side.f.m_kind, 0);
                    points.push_back(V(side.f.m_first));
                }
                for (const Vec3& p : points)
                {
                    EXPECT_NEAR(static_cast<double>(profile.Signed(p)), 0, 1e-9);
                    // For a circle, a tilt of up to 1e-9 from the axis makes the value vary by at
                    // most 2 * R * 1e-9 across it, which the wider allowance covers. With d =
                    // (1e-10, 0, 1) and R = 2 the far side loses 4e-10.
                    const Real value = p.x * side.dir[0] + p.y * side.dir[1] + p.z * side.dir[2];
                    // A direction within 1e-9 of the axis counts as axial.
                    EXPECT_GE(value, best - (side.f.m_kind == 2 ? 2e-9L * c.Outer() : 1e-12L));
                    EXPECT_LE(value, best + 1e-8L) << "the samples lie within 1e-8 of the surface";
                }
            }
        }
    }
}

// The outward normal as the gradient of the signed distance, by central
// differences (the surface is smooth).
Vec3 OutwardNormal(const Profile& p, const Vec3& S)
{
    // The step has to stay small against the tube radius, since the curvature jumps where a flat
    // face runs into the tube and the difference there is off by an amount of order h.
    const Real h = 1e-7L;
    Vec3 g{(p.Signed(S + Vec3{h, 0, 0}) - p.Signed(S - Vec3{h, 0, 0})) / (2 * h),
           (p.Signed(S + Vec3{0, h, 0}) - p.Signed(S - Vec3{0, h, 0})) / (2 * h),
           (p.Signed(S + Vec3{0, 0, h}) - p.Signed(S - Vec3{0, 0, h})) / (2 * h)};
    // Scaling to length 1 lets the caller read the product with a unit direction as the cosine of
    // the angle between them.
    return (1 / collision_oracle::Norm(g)) * g;
}

// NormalSide must return the sign of the outward normal times d: 1, -1, or 0 when d is tangent.
// The sampled part covers the two clear signs, the table at the end the exact zeros.
TEST(TorusSweepFeatures, NormalSideFollowsTheOutwardNormal)
{
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> azimuth(0, 6.283185307179586);
    for (const TorusCase& c : Tori())
    {
        SCOPED_TRACE(c.name);
        const prof::Torus torus(c.R, c.b, c.z0);
        const Profile profile = c.MakeProfile();
        const auto samples = ProfileSamples(c, 50);
        const auto dirs = UnitDirections(12, 5);
        for (const auto& s : samples)
        {
            const double a = azimuth(rng);
            // Turns the profile point by a random azimuth, so the query is not tested in the plane
            // y = 0 alone.
            const double S[3] = {static_cast<double>(s.first) * std::cos(a),
                                 static_cast<double>(s.first) * std::sin(a),
                                 static_cast<double>(s.second)};
            const Vec3 n = OutwardNormal(profile, V(S));
            for (const auto& d : dirs)
            {
                const Real side = n.x * d[0] + n.y * d[1] + n.z * d[2];
                // Near tangency the sign rests on the error of the difference quotient, so these
                // directions are skipped and 0 is never expected in this part.
                if (std::abs(side) < 1e-5L)
                    continue;
                EXPECT_EQ(torus.NormalSide(S, d.data(), nullptr, 1), side > 0 ? 1 : -1)
                    << "S = (" << S[0] << ", " << S[1] << ", " << S[2] << ")";
            }
        }
    }
    SCOPED_TRACE("exact cases of Torus(2, 1, 0)");
    const prof::Torus torus(2, 1, 0);
    struct Case
    {
        double S[3], d[3];
        int side;
    };
    // On the top face the normal is (0, 0, 1), at the equator it is radial. In the last row the
    // normal is (0.5, 0, sqrt(0.75)), and its product with (-sqrt(3), 0, 1) is -0.866 + 0.866 = 0,
    // a tangent direction on the curved part.
    const Case cases[] = {
        {{1, 0, 2}, {0, 0, 1}, 1},
        {{1, 0, 2}, {1, 0, 0}, 0},
        {{0, 1, 0}, {0, 0, 3}, -1},
        {{3, 0, 1}, {0, 0, 1}, 0},
        {{3, 0, 1}, {1, 0, 0}, 1},
        {{0, -3, 1}, {0, 1, 0}, -1},
        {{2.5, 0, 1 + std::sqrt(0.75)}, {-std::sqrt(3.0), 0, 1}, 0},
    };
    // The last argument is -1 here and 1 in the sampled part, while the expected sign follows the
    // same rule in both.
    for (const Case& c : cases)
        EXPECT_EQ(torus.NormalSide(c.S, c.d, nullptr, -1), c.side)
            << "S = (" << c.S[0] << ", " << c.S[1] << ", " << c.S[2] << ")";
}

// --- edges -------------------------------------------------------------------

struct EdgeCase
{
    const char* name;
    // The end points of the edge and the motion u, which need not have unit length.
    double p0[3], p1[3], u[3];
};

TEST(TorusSweepEdge, AgreesWithTheSampledContactSet)
{
    // Against Torus(2, 1, 0) and scaled for the others; each group reaches a
    // branch of the edge routine: horizontal section plane, horizontal edge in
    // an inclined plane (chords, tube crossings on one or both sides), general.
    const EdgeCase cases[] = {
        {"horizontal plane, contact inside", {5, -1, 1.5}, {5, 2, 1.5}, {1, 0, 0}},
        {"horizontal plane, near the top", {-1, 4, 1.999}, {2, 4, 1.999}, {0, 1, 0}},
        {"horizontal edge, both chords", {-1, 3, 3}, {1.5, 3, 3}, {0, 1, 1}},
        {"horizontal edge, bottom chord and tube", {-1, 3.5, 3}, {1.5, 3.5, 3}, {0, 1, 1}},
        {"horizontal edge, tube on one side", {-1.3, 5.2, 3}, {1.1, 5.2, 3}, {0, 1, 1}},
        {"horizontal edge, tube on both sides", {-1, 10, 3}, {1, 10, 3}, {0, 1, 0.2}},
        {"horizontal edge, moving down", {2, -1, 4}, {-2, -1, 4}, {0.2, 0.1, 1}},
        {"general, across the rim", {-2, 4, 0.2}, {2, 4.5, 2.4}, {0.1, 1, 0.05}},
        {"general, steep edge", {3.5, -0.5, -1}, {3.7, 0.5, 3}, {1, 0.1, 0.3}},
        {"general, down through the top", {-1.5, -1, 5}, {1.5, 1.2, 4}, {0.05, 0.1, 1}},
        {"general, under the bottom", {-3, 1, -2}, {3, 0.5, -1}, {-0.2, 0.3, -1}},
        {"general, inclined motion", {1, -4, 2.5}, {-2, 3, 1.5}, {1, 0.6, -0.7}},
        {"ends decide, short edge", {4, 0.2, 1}, {4, 0.4, 1.2}, {1, 0, 0}},
        {"along the motion", {5, 0.5, 1}, {7, 0.5, 1}, {-1, 0, 0}},
        {"along the motion, backwards", {7, 0.5, 1.2}, {5, 0.5, 1.2}, {-2, 0, 0}},
        {"missing beside", {5, -1, 3.5}, {5, 2, 3.2}, {1, 0, 0}},
        {"missing plane", {-1, 5, 4}, {1, 5, 4.1}, {0, 1, 0}},
    };
    prof::Tippunkt pose = IdentityPose();
    int total = 0;
    for (const TorusCase& c : Tori())
    {
        SCOPED_TRACE(c.name);
        int edgeSweeps = 0;
        // The wrapper counts calls of the edge routine through the pointer to edgeSweeps, so the
        // counter must outlive it.
        EdgeSweepCounting<prof::Torus> torus(&edgeSweeps, c.R, c.b, c.z0);
        const Profile profile = c.MakeProfile();
        // The table's geometry is made for R + b = 3 about z = 1.
        const double scale = c.Outer() / 3.0;
        const double zc = c.z0 + c.b;
        int reached = 0;
        for (const EdgeCase& e : cases)
        {
            SCOPED_TRACE(e.name);
            double p0[3], p1[3];
            for (int i = 0; i < 3; ++i)
            {
                p0[i] = scale * e.p0[i];
                p1[i] = scale * e.p1[i];
            }
            // After scaling, the table's middle height 1 has become scale, and this shift takes it
            // to the equator at zc. For Torus(3, 0.25, 1), scale is 3.25 / 3 and zc is 1.25, so
            // table height 1 ends at 1.25. The motion u stays unscaled, and the contact times grow
            // with scale instead.
            p0[2] += zc - scale;
            p1[2] += zc - scale;
            prof::Kante edge(p0, p1);
            // Reset for each edge, so that a count above 0 after the sweep belongs to this edge
            // alone.
            edgeSweeps = 0;
            double t[2] = {0, 0};
            const int result = edge.Sweep(&pose, &torus, e.u, t);
            reached += edgeSweeps > 0 ? 1 : 0;
            // A path of 30 * scale on either side of the start, converted to parameter by |u|. The
            // 1000 samples are then 0.06 * scale apart along the path.
            const Real T =
                30 * scale / std::sqrt(e.u[0] * e.u[0] + e.u[1] * e.u[1] + e.u[2] * e.u[2]);
            ExpectSweep(collision_oracle::SegmentSweepDistance(profile, V(p0), V(p1), V(e.u)), T,
                        1000, result, t);
        }
        // An edge whose end points alone settle the contact can agree with the reference without
        // using the edge routine. These counts keep the table from passing that way: at least 4 of
        // its 17 edges for each piece, and 40 over the five pieces.
        EXPECT_GE(reached, 4) << "the table must reach the edge routine";
        total += reached;
    }
    EXPECT_GE(total, 40);
}

TEST(TorusSweepEdge, RandomEdgesAgreeWithTheReference)
{
    std::mt19937 rng(123);
    std::uniform_real_distribution<double> box(-4, 4);
    std::normal_distribution<double> gauss;
    prof::Tippunkt pose = IdentityPose();
    const TorusCase c{"Torus(2,1,0)", 2, 1, 0};
    const prof::Torus torus(c.R, c.b, c.z0);
    const Profile profile = c.MakeProfile();
    for (int k = 0; k < 40; ++k)
    {
        // Starts spread over -4 to 4 in x and y and -1.4 to 3.4 in height, around a piece that
        // reaches 3 from the axis and from 0 to 2 in height, so hits and misses are mixed.
        const double p0[3] = {box(rng), box(rng), 1 + 0.6 * box(rng)};
        const double p1[3] = {p0[0] + 2 * gauss(rng), p0[1] + 2 * gauss(rng), p0[2] + gauss(rng)};
        // Every fourth motion is exactly level, a case that random values would practically never
        // produce.
        const double u[3] = {gauss(rng), gauss(rng), k % 4 == 0 ? 0.0 : gauss(rng)};
        SCOPED_TRACE(testing::Message() << "case " << k);
        prof::Kante edge(p0, p1);
        double t[2] = {0, 0};
        const int result = edge.Sweep(&pose, const_cast<prof::Torus*>(&torus), u, t);
        const Real T = 20 / std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        ExpectSweep(collision_oracle::SegmentSweepDistance(profile, V(p0), V(p1), V(u)), T, 1000,
                    result, t);
    }
}

// The arguments the edge sweep of a simplex hands to the piece for the edge
// p0-p1 and the motion u (plane through the edge containing u, the edge line's
// normal in it, the plane's section point).
struct EdgeSweepCall
{
    prof::Kante edge;
    // w and a describe the plane w . x + a = 0 through the edge and the motion, q and bq the edge
    // line q . x + bq = 0 within that plane, and h a point of the plane's section with the piece.
    double u[3], w[3], a, q[3], bq, h[3];
    // False when the plane misses the piece. h then holds nothing usable, so callers check this
    // flag before calling Run.
    bool sectioned;

    EdgeSweepCall(const prof::Torus& torus, const double p0[3], const double p1[3],
                  const double dir[3])
        : edge(p0, p1)
    {
        const Vec3 D = V(edge.m_d), U = V(dir);
        // The motion must not be parallel to the edge: the cross product would vanish and the
        // scaling divide by zero. For the edge (5, -1, 1.5) to (5, 2, 1.5) moving along (1, 0, 0),
        // W is (0, 0, 1) and a is -1.5, Q is (1, 0, 0) and bq is -5.
        Vec3 W = collision_oracle::Cross(U, D);
        W = (1 / collision_oracle::Norm(W)) * W;
        Vec3 Q = collision_oracle::Cross(D, W);
        Q = (1 / collision_oracle::Norm(Q)) * Q;
        // Any point of the edge gives the same bq up to rounding, because Q is perpendicular to
        // the edge.
        const Vec3 M = 0.5L * (V(p0) + V(p1));
        for (int i = 0; i < 3; ++i)
            u[i] = dir[i];
        w[0] = static_cast<double>(W.x), w[1] = static_cast<double>(W.y),
        w[2] = static_cast<double>(W.z);
        q[0] = static_cast<double>(Q.x), q[1] = static_cast<double>(Q.y),
        q[2] = static_cast<double>(Q.z);
        a = -static_cast<double>(collision_oracle::Dot(V(p0), W));
        bq = -static_cast<double>(collision_oracle::Dot(M, Q));
        // Has to come after w and a are filled, since they are the plane being cut.
        sectioned = torus.PlaneSectionPoint(w, a, h) == 1;
    }

    // Hands the prepared arguments to the edge routine. The Ein outputs belong to the entry and
    // the Aus outputs to the exit, and a nonzero skip flag leaves out that half. The parameters
    // uEin and uAus are measured in edge lengths from p0.
    void Run(const prof::Torus& torus, double* tEin, int skipEin, double* uEin, double* tAus,
             int skipAus, double* uAus) const
    {
        const double none[2] = {0, 0};
        torus.EdgeSweep(&edge, u, w, a, q, bq, tEin, skipEin, uEin, tAus, skipAus, uAus, 0, none, 0,
                        none, h);
    }
};

TEST(TorusSweepEdge, EdgeRoutineMeetsTheEdgeLineWhereTheReferenceDoes)
{
    // Edges whose contacts lie inside the edge, one group per branch.
    const EdgeCase cases[] = {
        {"horizontal plane", {5, -1, 1.5}, {5, 2, 1.5}, {1, 0, 0}},
        {"horizontal plane, off the axis", {5, 1.5, 0.4}, {5, -2.5, 0.4}, {-1, 0, 0}},
        {"horizontal edge, top point and bottom chord", {-1, 3, 3}, {1.5, 3, 3}, {0, 1, 1}},
        {"horizontal edge, chord and tube", {-1, 3.5, 3}, {1.5, 3.5, 3}, {0, 1, 1}},
        {"horizontal edge, one tube", {-1.3, 5.2, 3}, {1.1, 5.2, 3}, {0, 1, 1}},
        {"horizontal edge, both tubes", {-1, 10, 3}, {1, 10, 3}, {0, 1, 0.2}},
        {"general", {-2, 4, 0.2}, {2, 4.5, 2.4}, {0.1, 1, 0.05}},
        {"general, nearly horizontal edge", {-2, 4, 1.2}, {2, 4.2, 1.2 + 1e-6}, {0.1, 1, 0.4}},
        {"general, edge rising 1e-8", {-3, 4, 1.2}, {3, 4.3, 1.2 + 6e-8}, {0.1, 1, 0.4}},
        {"general, edge falling 5e-9", {3, 4.3, 0.8}, {-3, 4, 0.8 - 3e-8}, {-0.1, 1, -0.3}},
        {"general, nearly vertical motion", {-2, 1, 5}, {2.5, 0.5, 4.5}, {0.01, 0.02, 1}},
    };
    const prof::Torus torus(2, 1, 0);
    const Profile profile = collision_oracle::TorusProfile(2, 1, 0);
    for (const EdgeCase& e : cases)
    {
        SCOPED_TRACE(e.name);
        // Calls the edge routine directly instead of going through prof::Kante::Sweep, so its own
        // entry and exit are seen before end points can affect the result.
        const EdgeSweepCall call(torus, e.p0, e.p1, e.u);
        ASSERT_TRUE(call.sectioned);
        double tEin = 0, uEin = 0, tAus = 0, uAus = 0;
        call.Run(torus, &tEin, 0, &uEin, &tAus, 0, &uAus);
        // The line of the edge, far beyond both ends.
        const Vec3 A = V(e.p0), D = V(call.edge.m_d), U = V(e.u);
        // The reference works with segments, so the line is imitated by one reaching 60 edge
        // lengths past p0 both ways. Its ends are then too far off to decide a contact within the
        // window of -30 to 30.
        const Vec3 far0 = A - 60.0L * D, far1 = A + 60.0L * D;
        Real first = 0, last = 0;
        ASSERT_TRUE(collision_oracle::ConvexSweepInterval(
            collision_oracle::SegmentSweepDistance(profile, far0, far1, U), -30, 30, &first,
            &last));
        EXPECT_NEAR(tEin, static_cast<double>(first), kSweepTolerance);
        EXPECT_NEAR(tAus, static_cast<double>(last), kSweepTolerance);
        // At each contact time the edge point at the returned parameter is on
        // the moved surface.
        const struct
        {
            double t, u;
        } contacts[] = {{tEin, uEin}, {tAus, uAus}};
        for (const auto& k : contacts)
        {
            // Edge point A + u D, moved back by t U into the frame of the resting piece. This ties
            // the edge parameter to its time: a correct t with a wrong u would leave the surface.
            const Vec3 X = A + Real(k.u) * D - Real(k.t) * U;
            EXPECT_NEAR(static_cast<double>(profile.Signed(X)), 0, 1e-7) << "u = " << k.u;
        }
        // Each half alone gives the same answer.
        double t1 = 7, u1 = 7, t2 = 7, u2 = 7;
        call.Run(torus, &t1, 0, &u1, &t2, 1, &u2);
        EXPECT_EQ(t1, tEin);
        EXPECT_EQ(t2, 7);
        // t1 and u1 still hold the entry from the previous call. With the entry skipped they must
        // stay untouched, which the last check confirms for u1.
        call.Run(torus, &t1, 1, &u1, &t2, 0, &u2);
        EXPECT_EQ(t2, tAus);
        EXPECT_EQ(u1, uEin);
    }
}

TEST(TorusSweepEdge, EdgeParameterOutsideTheEdgeIsReported)
{
    const prof::Torus torus(2, 1, 0);
    struct Case
    {
        const char* name;
        EdgeCase geometry;
        // When set, the entry half is left out, so the exit can be tested alone. Otherwise a
        // rejected entry ends the call, and its message is the only one printed.
        int skipEin;
        bool throws;
        const char* message;
        // Expected edge parameter. The edge from x = 3 to 5 meets the chord's middle at (0 - 3) /
        // 2 = -1.5, and the half-length 2 is 1 edge length, so -1 to 2 is allowed and it throws.
        // From 1.5 to 2 the value is -3 but the half-length is 4 edge lengths, so it passes; from
        // 2.5 to 3 the value -5 is beyond -4. From 1.9 to 11.9, -0.19 lies within 0.2.
        double u;
    };
    // Horizontal plane z = 1: both contacts at y = 0. Horizontal edge along x
    // moving along (0, 1, 1): the entry is the point (0, 2, 2), the exit the
    // bottom chord from x = -2 to 2 (half-length 2), taken at its middle x = 0;
    // the half-length widens the band in units of the edge's length.
    const Case cases[] = {
        {"entry beyond the start",
         {"", {5, 3, 1}, {5, 4, 1}, {1, 0, 0}},
         0,
         true,
         "lambda_ein passt nicht: -3.0000000000\n",
         -3},
        {"exit beyond the start",
         {"", {5, 3, 1}, {5, 4, 1}, {1, 0, 0}},
         1,
         true,
         "lambda_aus passt nicht: -3.0000000000\n",
         -3},
        {"entry beyond the end",
         {"", {5, -4, 1}, {5, -2, 1}, {1, 0, 0}},
         0,
         true,
         "lambda_ein passt nicht: 2.0000000000\n",
         2},
        {"long edge beside the chord",
         {"", {3, 3, 3}, {5, 3, 3}, {0, 1, 1}},
         1,
         true,
         "lambda_aus passt nicht: -1.5000000000\n",
         -1.5},
        {"short edge under the chord", {"", {1.5, 3, 3}, {2, 3, 3}, {0, 1, 1}}, 1, false, "", -3},
        {"short edge beside the chord",
         {"", {2.5, 3, 3}, {3, 3, 3}, {0, 1, 1}},
         1,
         true,
         "lambda_aus passt nicht: -5.0000000000\n",
         -5},
        {"long edge reaching under the chord",
         {"", {1.9, 3, 3}, {11.9, 3, 3}, {0, 1, 1}},
         1,
         false,
         "",
         -0.19},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const EdgeSweepCall call(torus, c.geometry.p0, c.geometry.p1, c.geometry.u);
        ASSERT_TRUE(call.sectioned);
        double tEin = 0, uEin = 0, tAus = 0, uAus = 0;
        // GoogleTest allows one stderr capture at a time, so the expected exception is caught
        // below and the capture is closed before the next case opens its own.
        testing::internal::CaptureStderr();
        bool thrown = false;
        try
        {
            call.Run(torus, &tEin, c.skipEin, &uEin, &tAus, 0, &uAus);
        }
        catch (const prof::Werkzeugfehler&)
        {
            thrown = true;
        }
        const std::string text = testing::internal::GetCapturedStderr();
        EXPECT_EQ(thrown, c.throws);
        EXPECT_EQ(text, c.message);
        // The edge parameter is written before the check.
        EXPECT_NEAR(c.skipEin ? uAus : uEin, c.u, 1e-12);
        if (!c.throws)
        {
            // The edge starts at y = 3 and z = 3 and moves along (0, 1, 1), so it leaves through
            // the bottom face z = 0 at t = 3, whatever its position in x.
            EXPECT_NEAR(tAus, 3, 1e-12);
        }
    }
}

// --- triangles -----------------------------------------------------------------

struct TriangleCase
{
    const char* name;
    double v[3][3];
    // The motion. Whether it lies in the plane of the three corners or crosses it separates the
    // two groups of cases in the table below.
    double u[3];
};

TEST(TorusSweepTriangle, AgreesWithTheConvexReference)
{
    // Against Torus(2, 1, 0): motions in the triangle's plane (level at the
    // faces and through the tube, inclined, upright) and across it (onto the
    // faces, the rim and the corners).
    const TriangleCase cases[] = {
        {"level through the tube", {{4, -0.5, 1}, {5, 0.6, 1}, {4.2, 1, 1}}, {1, 0, 0}},
        {"level just below the top face", {{3, -1, 1.9}, {4, 1, 1.9}, {5, -0.2, 1.9}}, {1, 0.1, 0}},
        {"level around the piece", {{-5, -5, 0.5}, {5, -5, 0.5}, {0, 6, 0.5}}, {0, 1, 0}},
        {"level, beside", {{4, 3.2, 1}, {5, 3.5, 1}, {4.5, 4, 1}}, {1, 0, 0}},
        {"level, edge along the motion", {{4, 0.3, 1.5}, {6, 0.3, 1.5}, {5, -0.7, 1.5}}, {1, 0, 0}},
        {"inclined plane", {{3, -1, 3}, {4, 1, 4}, {3.5, 0.5, 5}}, {1, 0, 1}},
        {"upright plane", {{0.5, 4, -0.5}, {-0.5, 4, 0.5}, {0.2, 4, 2.5}}, {0, 1, 0.2}},
        {"across onto the top face", {{-5, -5, 4}, {5, -5, 4}, {0, 6, 4}}, {0, 0, 1}},
        {"across, inclined onto the faces", {{-5, -5, 4}, {5, -5, 4}, {0, 6, 4}}, {0.3, -0.2, 1}},
        {"across, over the rim", {{2.5, -0.5, 4}, {4, -0.5, 4}, {3, 1, 4}}, {0, 0, 1}},
        {"across, a corner over the face",
         {{0.5, 0.5, -2}, {4, 0.5, -2}, {0.5, 4, -2}},
         {0, 0, -1}},
        {"across, corner region", {{2.5, 2.5, -2}, {5, 2, -2}, {2, 5, -2}}, {0.1, 0.1, -1}},
        {"across, tilted triangle",
         {{-1, -1, -1.5}, {2, -0.5, -0.5}, {0.5, 2, -1}},
         {0.1, -0.2, -1}},
        {"across, level motion to an upright triangle",
         {{4, -0.5, 0.5}, {4, 0.6, 0.6}, {4.3, 0, 1.7}},
         {1, 0, 0}},
        {"across, out of reach", {{4, 4, -2}, {5, 4, -2}, {4, 5, -2}}, {0, 0, -1}},
    };
    const prof::Torus torus(2, 1, 0);
    const Profile profile = collision_oracle::TorusProfile(2, 1, 0);
    prof::Tippunkt pose = IdentityPose();
    for (const TriangleCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        prof::Dreieck triangle(c.v[0], c.v[1], c.v[2]);
        // A window wide enough for every contact of the table.
        double t[2] = {-100, 100};
        // t goes in as the search window and comes back as the contact interval, so it has to be
        // set afresh for each triangle.
        const int result = triangle.Sweep(&pose, const_cast<prof::Torus*>(&torus), c.u, t);
        Real first = 0, last = 0;
        // The reference searches -20 to 20, enough for the distances and speeds in the table; a
        // faster or slower motion added there has to keep its contacts inside this range.
        const bool hit = collision_oracle::ConvexSweepInterval(
            collision_oracle::TriangleSweepDistance(profile, V(c.v[0]), V(c.v[1]), V(c.v[2]),
                                                    V(c.u)),
            -20, 20, &first, &last);
        // The table carries no expected results: the reference decides between hit and miss. A
        // triangle level at height 4 and swept along z meets the faces at 2 and 0, so its bounds
        // are 2 and 4.
        ASSERT_EQ(result, hit ? 2 : 0);
        if (hit)
        {
            EXPECT_NEAR(t[0], static_cast<double>(first), kSweepTolerance);
            EXPECT_NEAR(t[1], static_cast<double>(last), kSweepTolerance);
        }
    }
}

} // namespace

} // namespace test_collision_torus_sweeps
