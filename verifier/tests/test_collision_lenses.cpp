/*
 * Tests two lens-shaped tool pieces, one pointed at the axis and one with flat discs, against a
 * profile built here from chord and apex alone. A LensCase is turned into the piece by Make and
 * into the reference by ArcsOf and LensProfile, and both then answer the same questions. The tests
 * go from sizes and radii to point, line and plane distances, then to sweeps along a direction,
 * the support features and plane sections, and finally to contact under a full motion. Random
 * inputs use fixed seeds, so a failure repeats. Several tests also count hits or checked samples,
 * to show that the comparisons were not all skipped.
 */
#include "verifier/collision/profBewegung.h"
#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profLinse.h"
#include "verifier/collision/profSimplices.h"
#include "verifier/collision/profTippunkt.h"

#include "verifier/tests/qvvCollisionProfileOracles.h"
#include "verifier/tests/qvvProfileChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace test_collision_lenses
{

namespace
{

using collision_oracle::Profile;
using collision_oracle::Real;
using collision_oracle::Vec3;

// The lens stands between z0 and z0 + h with its rim at radius D / 2 and half height. f is the
// radius of the flat discs and must be 0 where flat is false: Make does not pass it on for the
// plain lens, but ArcsOf and LensProfile read it in both cases.
struct LensCase
{
    double h, D, f, z0;
    bool flat;
};

// Plain and flat lenses: a sphere, thin and thick caps, the middle above and
// below the tip, a flat lens with hemispherical arcs (no sharp rim).
const LensCase kLenses[] = {
    {2, 4, 0, 0, false},     {4, 4, 0, 0, false},    {1, 5, 0, -3, false},
    {3, 3.5, 0, 0.5, false}, {2, 6, 1, 0, true},     {1, 3, 0.5, -2, true},
    {2, 4, 1, -1, true},     {0.8, 5, 2, 0.3, true}, {1.5, 2.5, 0.2, -4, true},
};

// Gives the trace label for a failing case, for example the type followed by its four sizes.
std::string Name(const LensCase& c)
{
    return (c.flat ? "Linse_flach" : "Linse") +
           ::testing::PrintToString(std::vector<double>{c.h, c.D, c.f, c.z0});
}

// The caller owns the piece. The base pointer lets every test run unchanged on both kinds of lens.
std::unique_ptr<prof::Werkzeug> Make(const LensCase& c)
{
    if (c.flat)
        return std::make_unique<prof::Linse_flach>(c.h, c.D, c.f, c.z0);
    return std::make_unique<prof::Linse>(c.h, c.D, c.z0);
}

// The arcs from the chord and the apex alone: a circle through the rim point
// (D/2, zm) and the apex (f, z1) with its centre below the apex on rho = f.
struct Arcs
{
    // zu and zl are the heights of the centres of the upper and lower arc, zm is the height of the
    // rim and z1 the top. The names cross over: the centre of the upper arc lies at or below the
    // middle, that of the lower arc at or above it.
    Real R, zu, zl, zm, z1;
};

Arcs ArcsOf(const LensCase& c)
{
    const Real half = Real(c.D) / 2 - c.f, sag = Real(c.h) / 2;
    Arcs a;
    // With the centre R below the apex, the rim point gives R^2 = half^2 + (R - sag)^2, and
    // solving for R leaves this quotient. For h = 2, D = 4, f = 0 and z0 = 0: half = 2, sag = 1, R
    // = 5 / 2 = 2.5, zu = -0.5 and zl = 2.5. The height must not be zero, as sag is a divisor.
    a.R = (half * half + sag * sag) / (2 * sag);
    a.zm = Real(c.z0) + sag;
    a.z1 = Real(c.z0) + c.h;
    a.zu = a.z1 - a.R;
    a.zl = Real(c.z0) + a.R;
    return a;
}

Profile LensProfile(const LensCase& c)
{
    using namespace collision_oracle;
    const Arcs a = ArcsOf(c);
    const Real f = c.f, half = Real(c.D) / 2 - f;
    Profile p;
    // Angles are measured at the arc's centre from the radial direction. The upper arc runs from
    // the rim up to the apex at a quarter turn, the lower one from the bottom up to the rim. With
    // the sizes 2 and 4 the rim is at atan2(1.5, 2), about 0.64 on the upper arc and the negative
    // of it on the lower.
    p.elements = {Arc(f, a.zu, a.R, std::atan2(a.zm - a.zu, half), kHalfPi),
                  Arc(f, a.zl, a.R, -kHalfPi, std::atan2(a.zm - a.zl, half))};
    // The flat discs appear in the meridian as horizontal segments. With f = 0 they would shrink
    // to points on the axis, so they are left out.
    if (c.f > 0)
    {
        p.elements.push_back(Segment(0, c.z0, f, c.z0));
        p.elements.push_back(Segment(f, a.z1, 0, a.z1));
    }
    p.zLow = c.z0;
    p.zHigh = a.z1;
    // Captures by value, because the function is stored in the returned profile and outlives the
    // local arcs.
    p.radius = [=](Real z)
    {
        const Real C = z < a.zm ? a.zl : a.zu;
        // At the top and bottom the difference is zero in theory and can round to slightly below.
        // The lower limit of 0 keeps the root from becoming NaN there.
        return f + std::sqrt(std::max<Real>(0, a.R * a.R - (z - C) * (z - C)));
    };
    return p;
}

Vec3 V(const double v[3])
{
    return collision_oracle::MakeVec(v);
}

// Surface points of the piece on a meridian grid of the profile, turned to
// several azimuths.
std::vector<Vec3> SurfaceSamples(const LensCase& c, int n)
{
    // Steps through n + 1 heights with 16 azimuths each. An even n puts a ring exactly on the
    // middle height, which is how the rim gets sampled.
    const Profile p = LensProfile(c);
    std::vector<Vec3> points;
    for (int i = 0; i <= n; ++i)
    {
        const Real z = p.zLow + (p.zHigh - p.zLow) * i / n;
        const Real rho = p.radius(z);
        for (int k = 0; k < 16; ++k)
        {
            // The step is an eighth of pi, so 16 of them make a full circle. The offset of 0.1
            // keeps the samples away from the x and y axes, where components would be zero.
            const Real phi = 0.39269908169872414 * k + 0.1;
            points.push_back(Vec3{rho * std::cos(phi), rho * std::sin(phi), z});
        }
        // The flat discs.
        if (c.f > 0 && (i == 0 || i == n))
            for (int k = 0; k <= 8; ++k)
                points.push_back(Vec3{Real(c.f) * k / 8, 0, z});
    }
    return points;
}

// Pins values that can be checked by hand, then the limits on the sizes. Here the farthest point
// from the origin is the rim at (2, 1), which gives the reach sqrt(5) and beats the top at
// distance 2.
TEST(CollisionLenses, WorkedExamplesAndSizes)
{
    prof::Linse plain(2, 4, 0);
    EXPECT_DOUBLE_EQ(plain.m_zUpperCentre, -0.5);
    EXPECT_DOUBLE_EQ(plain.m_zLowerCentre, 2.5);
    EXPECT_DOUBLE_EQ(plain.m_arcRadius, 2.5);
    EXPECT_DOUBLE_EQ(plain.m_reach, std::sqrt(5.0));
    EXPECT_DOUBLE_EQ(plain.RadiusAt(1), 2);
    EXPECT_DOUBLE_EQ(plain.RadiusAt(0), 0);

    // h = D is a sphere: both centres at the middle.
    prof::Linse sphere(4, 4, 0);
    EXPECT_DOUBLE_EQ(sphere.m_zUpperCentre, 2);
    EXPECT_DOUBLE_EQ(sphere.m_zLowerCentre, 2);
    EXPECT_DOUBLE_EQ(sphere.m_arcRadius, 2);
    // The point is level with the centre of the ball of radius 2 and 3 away from it, so the
    // distance is 1.
    const double P[3] = {3, 0, 2};
    double n[3], dist;
    sphere.PointDistance(P, nullptr, nullptr, nullptr, nullptr, n, &dist);
    EXPECT_NEAR(dist, 1, 1e-15);

    // The lens parameters Ra = 2.5, D = 6, s = 1 give h = 2 and this piece.
    const double h = 2 * (2.5 - std::sqrt(6.25 - 4));
    EXPECT_DOUBLE_EQ(h, 2);
    // The flat discs of radius 1 push the arcs outward without changing them: half is again 6 / 2
    // - 1 = 2, so centres and radius equal those of the plain lens above. The rim moves to radius
    // 3 and the reach to sqrt(9 + 1).
    prof::Linse_flach flat(h, 6, 1, 0);
    EXPECT_DOUBLE_EQ(flat.m_zUpperCentre, -0.5);
    EXPECT_DOUBLE_EQ(flat.m_zLowerCentre, 2.5);
    EXPECT_DOUBLE_EQ(flat.m_arcRadius, 2.5);
    EXPECT_DOUBLE_EQ(flat.m_reach, std::sqrt(10.0));
    EXPECT_DOUBLE_EQ(flat.RadiusAt(2), 1);
    EXPECT_DOUBLE_EQ(flat.RadiusAt(1), 3);

    // The height may not exceed the width left to the arcs, which is D for the plain lens and D -
    // 2f for the flat one. With D = 4 and f = 1 a height of 2 is just accepted, while D = 3.9
    // leaves 1.9 and is refused. A height of 1e-10 and a negative flat are refused too, a flat of
    // 0 is not.
    const struct
    {
        const char* name;
        // Construction is wrapped in a function so that it runs inside the EXPECT macro and not
        // while the table is built.
        std::function<void()> build;
        bool throws;
    } sizes[] = {
        {"Linse(4.1, 4, 0)", [] { prof::Linse(4.1, 4, 0); }, true},
        {"Linse(1e-10, 4, 0)", [] { prof::Linse(1e-10, 4, 0); }, true},
        {"Linse(4, 4, 0)", [] { prof::Linse(4, 4, 0); }, false},
        {"Linse_flach(1e-10, 4, 1, 0)", [] { prof::Linse_flach(1e-10, 4, 1, 0); }, true},
        {"Linse_flach(1, 4, -0.1, 0)", [] { prof::Linse_flach(1, 4, -0.1, 0); }, true},
        {"Linse_flach(2, 3.9, 1, 0)", [] { prof::Linse_flach(2, 3.9, 1, 0); }, true},
        {"Linse_flach(2, 4, 1, 0)", [] { prof::Linse_flach(2, 4, 1, 0); }, false},
        {"Linse_flach(1, 4, 0, 0)", [] { prof::Linse_flach(1, 4, 0, 0); }, false},
    };
    for (const auto& s : sizes)
    {
        SCOPED_TRACE(s.name);
        if (s.throws)
            EXPECT_THROW(s.build(), prof::Werkzeugfehler);
        else
            EXPECT_NO_THROW(s.build());
    }
}

TEST(CollisionLenses, ReachAndRadiusFollowTheProfile)
{
    for (const LensCase& c : kLenses)
    {
        SCOPED_TRACE(Name(c));
        auto piece = Make(c);
        const Profile p = LensProfile(c);
        Real reach = 0;
        for (const Vec3& X : SurfaceSamples(c, 4000))
            reach = std::max(reach, collision_oracle::Norm(X));
        // The samples lie on the surface, so their maximum can fall short of the true reach but
        // not pass it. This allows a loose comparison in general and a tight one downwards: a
        // reach smaller than some surface point would be an error.
        EXPECT_NEAR(piece->m_reach, double(reach), 1e-6);
        EXPECT_GE(piece->m_reach, double(reach) - 1e-12);
        for (int i = -5; i <= 105; ++i)
        {
            // Runs five percent of the height past both ends, where the radius has to be exactly
            // zero.
            const double z = c.z0 + c.h * i / 100.0;
            const double expected = (i < 0 || i > 100) ? 0.0 : double(p.radius(z));
            // At the flat discs the arc's square root magnifies rounding.
            const double tol = (i == 0 || i == 100) ? 1e-7 : 1e-12;
            EXPECT_NEAR(piece->RadiusAt(z), expected, tol) << "z " << z;
        }
    }
}

TEST(CollisionLenses, PointQueriesAgreeWithMeridianOracle)
{
    for (const LensCase& c : kLenses)
    {
        SCOPED_TRACE(Name(c));
        auto piece = Make(c);
        const Profile profile = LensProfile(c);
        const Arcs arcs = ArcsOf(c);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> rr(-c.D / 2 - 2, c.D / 2 + 2);
        std::uniform_real_distribution<double> rz(c.z0 - 2, c.z0 + c.h + 2);
        std::uniform_real_distribution<double> unit(0, 1);
        std::vector<Vec3> points;
        for (int i = 0; i < 400; ++i)
            points.push_back(Vec3{rr(rng), rr(rng), rz(rng)});
        // Places points 1e-3 outside and inside the surface in turn, measured radially, so that
        // the sign of the distance is tested close to where it changes.
        for (int i = 0; i < 200; ++i)
        {
            const Real z = c.z0 + c.h * unit(rng);
            const Real rho = profile.radius(z) + (i % 2 ? 1e-3 : -1e-3);
            const Real phi = 6.283185307179586 * unit(rng);
            points.push_back(Vec3{rho * std::cos(phi), rho * std::sin(phi), z});
        }
        // The medial axis: the middle plane inside, and beyond the rim.
        for (int i = 0; i <= 40; ++i)
        {
            // On the middle plane the upper and lower arc are equally near, so the closest feature
            // is not unique. The points run from the axis to 1 beyond the rim; (0.6, 0.8) is
            // merely a unit azimuth.
            const Real rho = (c.D / 2 + 1) * i / 40.0;
            points.push_back(Vec3{rho * 0.6, rho * 0.8, arcs.zm});
        }
        // The rim lines: outward from the rim along either arc's normal there,
        // where the rim and the arc are equally near.
        const Real rim = Real(c.D) / 2;
        for (const Real centre : {arcs.zu, arcs.zl})
            for (int i = 1; i <= 20; ++i)
            {
                // The vector from the arc's centre to the rim has length R, so s = i / (10 R)
                // moves the point outward by i / 10, from 0.1 up to 2. Past these lines the
                // nearest feature changes from the rim to the arc.
                const Real s = Real(i) / (10 * arcs.R);
                const Real rho = rim + s * (rim - c.f), z = arcs.zm + s * (arcs.zm - centre);
                points.push_back(Vec3{rho * 0.8, -rho * 0.6, z});
            }
        collision_oracle::ExpectPointQueriesAgree(*piece, profile, points, rng,
                                                  collision_oracle::WedgeDraw::CheckedPoints);
    }
}

// The fan on the middle plane: normals (0, cos u, sin u), tan u in
// [-x, x]. A side is the sign shared by the whole fan; the corner is the
// closest point when one fan normal has n . wl <= 0 and n . wh >= 0.
TEST(CollisionLenses, FanWedgeTestAgreesWithSampledFan)
{
    std::mt19937 rng(19);
    std::uniform_real_distribution<double> unit(-1, 1);
    int checked = 0;
    for (int i = 0; i < 3000; ++i)
    {
        // The half width of the fan, given as a slope, between 0.05 and 3.05. The vectors stay in
        // the plane x = 0, as the fan does.
        const double x = 0.05 + 3 * std::abs(unit(rng));
        double wl[3] = {0, unit(rng), unit(rng)};
        double wh[3] = {0, unit(rng), unit(rng)};
        if (i % 10 == 0)
            wl[2] = 0;
        const int n = 4000;
        // The bounds start outside the possible signs -1 and 1, so the first sample sets both of
        // them.
        int lowMin = 2, lowMax = -2, highMin = 2, highMax = -2;
        bool exists = false;
        double margin = 1e300;
        for (int k = 0; k <= n; ++k)
        {
            // Steps evenly in the angle from -atan(x) to atan(x), with both ends included.
            const double u = std::atan(x) * (2.0 * k / n - 1);
            const double nl = std::cos(u) * wl[1] + std::sin(u) * wl[2];
            const double nh = std::cos(u) * wh[1] + std::sin(u) * wh[2];
            margin = std::min({margin, std::abs(nl), std::abs(nh)});
            const int sl = nl > 0 ? 1 : -1, sh = nh > 0 ? 1 : -1;
            lowMin = std::min(lowMin, sl);
            lowMax = std::max(lowMax, sl);
            highMin = std::min(highMin, sh);
            highMax = std::max(highMax, sh);
            exists = exists || (nl <= 0 && nh >= 0);
        }
        // Near-touching cases depend on the sampling.
        if (margin < 1e-3)
            continue;
        ++checked;
        SCOPED_TRACE(::testing::Message() << "x " << x << " wl " << wl[1] << " " << wl[2] << " wh "
                                          << wh[1] << " " << wh[2]);
        const int expLow = lowMin == lowMax ? lowMin : 0;
        const int expHigh = highMin == highMax ? highMin : 0;
        int sideLow = 99, sideHigh = 99;
        // The fan is symmetric about the horizontal, so the sign of the slope must not matter:
        // this call passes -x and the two below pass x.
        EXPECT_EQ(prof::FanWedgeTest(-x, wl, &sideLow, wh, &sideHigh), exists);
        EXPECT_EQ(sideLow, expLow);
        EXPECT_EQ(sideHigh, expHigh);
        // With one vector alone the test asks for a fan normal that meets that one condition. For
        // wl it fails only if the whole fan is ahead, for wh only if the whole fan is behind. With
        // neither vector there is nothing to violate, and the answer is true.
        EXPECT_EQ(prof::FanWedgeTest(x, wl, &sideLow, nullptr, nullptr), expLow != 1);
        EXPECT_EQ(prof::FanWedgeTest(x, nullptr, nullptr, wh, &sideHigh), expHigh != -1);
    }
    // Guards against the margin filter above discarding nearly everything, which would let the
    // test pass without comparing much.
    EXPECT_GT(checked, 500);
    EXPECT_TRUE(prof::FanWedgeTest(1, nullptr, nullptr, nullptr, nullptr));

    // Through the point query: a middle-plane point between flat and rim has
    // no normal, and its wedge vectors are read in its meridian frame.
    prof::Linse_flach lens(2, 6, 1, 0);
    const double P[3] = {0, -2, 1}; // rho = 2, azimuth -y
    const double wl[3] = {0, -1, 0.1}, wh[3] = {0.3, 1, 0.2};
    double normal[3], dist;
    int sideLow = 99, sideHigh = 99;
    const bool result = lens.PointDistance(P, wl, &sideLow, wh, &sideHigh, normal, &dist);
    EXPECT_EQ(normal[0], 0);
    EXPECT_EQ(normal[1], 0);
    EXPECT_EQ(normal[2], 0);
    // The arcs' centre circle has radius 1 and the point lies at rho = 2, z = 1. It is thus 1 away
    // radially and 1.5 in height from the upper centre at -0.5, and the distance is about 1.803 -
    // 2.5 = -0.697.
    EXPECT_NEAR(dist, std::hypot(1.0, 1.5) - 2.5, 1e-15);
    // In the meridian frame wl = (0, 1, 0.1): every fan normal sees it ahead.
    EXPECT_EQ(sideLow, 1);
    // The corner is closest only if some fan normal has n . wl <= 0. As the whole fan sees wl
    // ahead, the result is false whatever wh says.
    EXPECT_FALSE(result);
    (void)sideHigh;
}

TEST(CollisionLenses, LineQueriesAgreeWithConvexMinimum)
{
    for (const LensCase& c : kLenses)
    {
        SCOPED_TRACE(Name(c));
        auto piece = Make(c);
        const Profile profile = LensProfile(c);
        std::mt19937 rng(11);
        // The first three bounds follow the size of the lens with a margin of 1.5, so that lines
        // fall both through and beside it for each entry of the table.
        collision_oracle::ExpectLineQueriesAgree(
            *piece, profile, rng, {c.D / 2 + 1.5, c.z0 - 1.5, c.z0 + c.h + 1.5, 80, 2 * c.D, 0.3},
            {});
    }
}

// Line positions that random draws hardly ever hit: parallel to the axis, straight through it, and
// an edge whose closest approach lies outside its ends.
TEST(CollisionLenses, LineEdgeCases)
{
    prof::Linse_flach flat(2, 6, 1, 0);
    prof::Linse plain(2, 4, 0);
    double normal[3], dist;
    // A vertical line through the flat: the depth of the middle.
    const double over[3] = {0.5, 0.3, 7}, up[3] = {0, 0, 1};
    // The line passes the axis at 0.58, within the flat of radius 1. Halfway up, the discs are
    // each 1 away, hence -1.
    EXPECT_TRUE(flat.LineDistance(over, up, nullptr, nullptr, normal, &dist));
    EXPECT_DOUBLE_EQ(dist, -1);
    // Beyond the rim: the radial gap with a horizontal normal, refused by a
    // wedge pointing against it.
    const double beyond[3] = {0, 5, -2};
    const double against[3] = {0, -1, 0}, along[3] = {0, 1, 0};
    const double face[3] = {1, 0, 0};
    // The rim has radius 3 and the line runs at y = 5, so the gap is 2 along +y. The wedge vector
    // (0, -1, 0) has a negative product with that normal, which makes the query return false.
    // Distance and normal are still written and compared.
    EXPECT_FALSE(flat.LineDistance(beyond, up, against, face, normal, &dist));
    EXPECT_DOUBLE_EQ(dist, 2);
    EXPECT_DOUBLE_EQ(normal[1], 1);
    EXPECT_TRUE(flat.LineDistance(beyond, up, along, face, normal, &dist));
    EXPECT_TRUE(flat.LineContact(beyond, up, along, face, normal, &dist));
    // The contact point is the one on the piece, on its rim at y = 3 and middle height, not the
    // one on the line at y = 5.
    EXPECT_DOUBLE_EQ(flat.m_contactPoint[1], 3);
    EXPECT_DOUBLE_EQ(flat.m_contactPoint[2], 1);
    // A horizontal edge at mid height crossing the axis: evaluated at its
    // closest approach, the deepest point of the plain lens.
    const double Q[3] = {-3, 0, 1}, d[3] = {6, 0, 0};
    EXPECT_TRUE(plain.LineDistance(Q, d, nullptr, nullptr, normal, &dist));
    EXPECT_DOUBLE_EQ(dist, -1);
    // A nearly horizontal edge whose nearest approach lies beyond its end:
    // its end nearer the axis.
    const double Q2[3] = {3, 1, 1.5}, d2[3] = {2, 0, 1e-9};
    EXPECT_TRUE(plain.LineContact(Q2, d2, nullptr, nullptr, normal, &dist));
    // That end lies in the rim wedge.
    EXPECT_NEAR(dist, std::hypot(std::sqrt(10.0) - 2, 0.5), 1e-12);
    // This product vanishes when the contact has the same azimuth as the point (3, 1), so the
    // contact is the rim point facing the edge's end.
    EXPECT_NEAR(plain.m_contactPoint[0] * 1 - plain.m_contactPoint[1] * 3, 0, 1e-12);
    EXPECT_NEAR(plain.m_contactPoint[2], 1, 1e-12);
}

TEST(CollisionLenses, PlaneQueriesAgreeWithConvexMinimum)
{
    for (const LensCase& c : kLenses)
    {
        SCOPED_TRACE(Name(c));
        auto piece = Make(c);
        const Profile profile = LensProfile(c);
        std::mt19937 rng(5);
        collision_oracle::ExpectPlaneQueriesAgree(
            *piece, profile, rng,
            {-c.D / 2 - 1, c.D / 2 + 1, c.z0 - 1, c.z0 + c.h + 1, 48, 25, true});
    }
    // A horizontal plane inside: minus the depth to the nearer end.
    prof::Linse_flach lens(2, 6, 1, 0);
    const double n[3] = {0, 0, 1};
    double normal[3];
    // The lens reaches from 0 to 2. The plane at 0.4 is nearer to the bottom and the one at 1.7
    // nearer to the top, 0.3 away.
    const double low[3] = {0, 0, 0.4}, high[3] = {0, 0, 1.7};
    EXPECT_DOUBLE_EQ(lens.PlaneDistance(low, n, normal), -0.4);
    EXPECT_DOUBLE_EQ(normal[2], 1);
    EXPECT_DOUBLE_EQ(lens.PlaneDistance(high, n, normal), 1.7 - 2);
}

// --- translation sweeps ----------------------------------------------------------

const double kDirections[][3] = {
    {0, 0, 1},     {0, 0, -2},      {1, 0, 0},    {0.3, -0.8, 0}, {1, 0.5, 0.7},
    {-0.2, 1, -3}, {0.6, 0.6, 0.1}, {1e-3, 0, 1}, {2, -1, 1e-3},
};

TEST(CollisionLensSweeps, PointSweepAgreesWithConvexOracle)
{
    for (const LensCase& c : kLenses)
    {
        SCOPED_TRACE(Name(c));
        auto piece = Make(c);
        const Profile profile = LensProfile(c);
        const Real zm = ArcsOf(c).zm;
        std::mt19937 rng(23);
        std::uniform_real_distribution<double> unit(-1, 1);
        int hits = 0;
        for (const auto& dir : kDirections)
        {
            const Vec3 u = V(dir);
            const Real un = collision_oracle::Norm(u);
            for (int i = 0; i < 30; ++i)
            {
                // A point on a line through a piece point, some beside it.
                const Real z = zm + 0.9 * (c.h / 2) * unit(rng);
                // Each fifth point is put at 1.15 times the local radius, beside the piece; the
                // others lie within it.
                const Real reach = profile.radius(z) * (i % 5 == 0 ? 1.15 : std::abs(unit(rng)));
                const Vec3 inside{reach * 0.8, reach * 0.6, z};
                // Dividing by the length of the direction keeps the shift within 3 (D + h) for
                // short and long directions alike. The sweep subtracts t times the direction, so
                // the point returns to its chosen place at t = s. The span used below is more than
                // three times as wide and therefore holds the contact.
                const Real s = 3 * unit(rng) * (c.D + c.h) / un;
                Vec3 P = inside + s * u;
                if (i == 0)
                    P = Vec3{0, 0, zm + 0.3 * unit(rng)} + s * u; // through the axis
                const double p[3] = {double(P.x), double(P.y), double(P.z)};
                SCOPED_TRACE(::testing::Message()
                             << "dir " << dir[0] << " " << dir[1] << " " << dir[2] << " P " << p[0]
                             << " " << p[1] << " " << p[2]);
                Real first = 0, last = 0;
                const Real span = 10 * (c.D + c.h) / un;
                const bool hit = collision_oracle::ConvexSweepInterval(
                    collision_oracle::PointSweepDistance(profile, P, u), -span, span, &first,
                    &last);
                const prof::Punkt point(p);
                double t[2] = {0, 0};
                const int result = piece->PointSweep(&point, dir, t);
                // Stops the test on a mismatch, because t holds no interval worth comparing when
                // the two disagree.
                ASSERT_EQ(result, hit ? 2 : 0);
                if (!hit)
                    continue;
                ++hits;
                EXPECT_NEAR(t[0], double(first), 1e-7);
                EXPECT_NEAR(t[1], double(last), 1e-7);
            }
        }
        // There are 270 sweeps per lens, 30 for each of the 9 directions. The lower limit makes
        // sure that a good part of them really compares an interval.
        EXPECT_GT(hits, 100);
    }
}

TEST(CollisionLensSweeps, PointSweepCases)
{
    prof::Linse_flach flat(2, 6, 1, 0);
    prof::Linse plain(2, 4, 0);
    double t[2];
    // Vertically over the flat: the crossings of the two discs.
    const double overFlatPoint[3] = {0.5, 0, 10};
    const prof::Punkt overFlat(overFlatPoint);
    const double down[3] = {0, 0, 2};
    // The point's height is 10 - 2t. It reaches the upper disc at 2 for t = 4 and the lower one at
    // 0 for t = 5.
    ASSERT_EQ(flat.PointSweep(&overFlat, down, t), 2);
    EXPECT_DOUBLE_EQ(t[0], 4);
    EXPECT_DOUBLE_EQ(t[1], 5);
    // The plain lens through its rim circle: the overlap of the two balls'
    // intervals.
    const double rimPoint[3] = {-10, 0, 1}; // moved by -t dir = (t, 0, 0)
    const prof::Punkt rim(rimPoint);
    const double side[3] = {-1, 0, 0};
    // The point moves along the middle plane through the axis, at x = -10 + t, and is inside while
    // x is between -2 and 2.
    ASSERT_EQ(plain.PointSweep(&rim, side, t), 2);
    EXPECT_NEAR(t[0], 8, 1e-12);
    EXPECT_NEAR(t[1], 12, 1e-12);
    // A zero direction has no interval to give.
    const double zero[3] = {0, 0, 0};
    EXPECT_THROW(plain.PointSweep(&rim, zero, t), prof::Werkzeugfehler);
    EXPECT_THROW(flat.PointSweep(&rim, zero, t), prof::Werkzeugfehler);
}

// The edge sweep through Kante::Sweep at the identity pose.
TEST(CollisionLensSweeps, EdgeSweepAgreesWithConvexOracle)
{
    // With the tip at the origin and the axis along +z the pose leaves coordinates unchanged, so
    // edge, piece and oracle can use the same numbers.
    prof::Tippunkt pose;
    const double origin[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
    pose.SetPose(origin, axis);
    for (const LensCase& c : kLenses)
    {
        SCOPED_TRACE(Name(c));
        auto piece = Make(c);
        const Profile profile = LensProfile(c);
        const Real zm = ArcsOf(c).zm;
        std::mt19937 rng(29);
        std::uniform_real_distribution<double> unit(-1, 1);
        int hits = 0;
        for (const auto& dir : kDirections)
        {
            const Vec3 u = V(dir);
            const Real un = collision_oracle::Norm(u);
            for (int i = 0; i < 5; ++i)
            {
                // An edge through (or beside) a piece point, shifted along u.
                const Real z = zm + 0.9 * (c.h / 2) * unit(rng);
                const Real r = profile.radius(z) * (i % 6 == 0 ? 1.2 : std::abs(unit(rng)));
                const Real phi = 3.14159 * unit(rng);
                const Vec3 mid{r * std::cos(phi), r * std::sin(phi), z};
                Vec3 e{unit(rng), unit(rng), unit(rng)};
                // Horizontal and nearly vertical edges are forced in turn, since a random
                // direction would rarely come close to either.
                if (i % 4 == 1)
                    e.z = 0; // horizontal edge
                if (i % 4 == 2)
                    e = Vec3{e.x * 0.01, e.y * 0.01, 1}; // nearly vertical
                // Rescales the edge to a length between 0.2 and 1.2 times D, whatever the random
                // vector's length was.
                e = (Real(c.D) * (0.2 + std::abs(unit(rng))) / collision_oracle::Norm(e)) * e;
                const Real s = 3 * unit(rng) * (c.D + c.h) / un;
                // The midpoint is placed at mid + s u, so the edge passes through the chosen piece
                // point at t = s.
                const Vec3 A = mid - 0.5L * e + s * u, B = mid + 0.5L * e + s * u;
                const double a[3] = {double(A.x), double(A.y), double(A.z)};
                const double b[3] = {double(B.x), double(B.y), double(B.z)};
                SCOPED_TRACE(::testing::Message()
                             << "dir " << dir[0] << " " << dir[1] << " " << dir[2] << " A " << a[0]
                             << " " << a[1] << " " << a[2] << " B " << b[0] << " " << b[1] << " "
                             << b[2]);
                Real first = 0, last = 0;
                const Real span = 10 * (c.D + c.h) / un;
                const bool hit = collision_oracle::ConvexSweepInterval(
                    collision_oracle::SegmentSweepDistance(profile, V(a), V(b), u), -span, span,
                    &first, &last);
                prof::Kante edge(a, b);
                double t[2] = {0, 0};
                const int result = edge.Sweep(&pose, piece.get(), dir, t);
                ASSERT_EQ(result, hit ? 2 : 0);
                if (!hit)
                    continue;
                ++hits;
                EXPECT_NEAR(t[0], double(first), 1e-7);
                EXPECT_NEAR(t[1], double(last), 1e-7);
            }
        }
        EXPECT_GT(hits, 15);
    }
}

// Triangles through Dreieck::Sweep: crossing motions with an open window and
// motions in the triangle's plane.
TEST(CollisionLensSweeps, TriangleSweepAgreesWithConvexOracle)
{
    prof::Tippunkt pose;
    const double origin[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
    pose.SetPose(origin, axis);
    // The oracle decides which of these meet the lens. In the first case the triangle at z = 6
    // sinks by t: the plain lens from 0 to 2 is touched from t = 4 to 6, the flat one from -1 to 1
    // from t = 5 to 7.
    const struct
    {
        const char* name;
        double v[3][3];
        double dir[3];
    } triangles[] = {
        {"crossing, feature over the triangle", {{-9, -9, 6}, {9, -9, 6}, {0, 9, 6}}, {0, 0, 1}},
        {"crossing, beside a corner", {{2.2, 0.3, 5}, {7, 0, 5}, {4, 5, 6}}, {0.1, 0, 1}},
        {"crossing, inclined", {{-1, -4, 4}, {3, 4, 3}, {-3, 3, 7}}, {0.3, -0.2, 1}},
        {"crossing, missed", {{6, 6, 5}, {9, 6, 5}, {6, 9, 5}}, {0, 0, 1}},
        {"in its plane", {{-1, 5, 0.8}, {1, 5, 1.2}, {0, 8, 1}}, {0, 1, 0}},
        {"in its plane, inclined", {{4, -1, -1}, {4, 1, 3}, {6, 0, 1}}, {1, 0.1, 0.2}},
    };
    const LensCase lenses[] = {kLenses[0], kLenses[6]};
    for (const LensCase& c : lenses)
    {
        SCOPED_TRACE(Name(c));
        auto piece = Make(c);
        const Profile profile = LensProfile(c);
        for (const auto& tc : triangles)
        {
            SCOPED_TRACE(tc.name);
            const Vec3 u = V(tc.dir);
            Real first = 0, last = 0;
            const bool hit = collision_oracle::ConvexSweepInterval(
                collision_oracle::TriangleSweepDistance(profile, V(tc.v[0]), V(tc.v[1]), V(tc.v[2]),
                                                        u),
                -30, 30, &first, &last);
            prof::Dreieck triangle(tc.v[0], tc.v[1], tc.v[2]);
            // The range handed in is far wider than the -30 to 30 that the oracle searches, so it
            // does not cut the result.
            double t[2] = {-1e9, 1e9};
            const int result = triangle.Sweep(&pose, piece.get(), tc.dir, t);
            ASSERT_EQ(result, hit ? 2 : 0);
            if (hit)
            {
                EXPECT_NEAR(t[0], double(first), 1e-7);
                EXPECT_NEAR(t[1], double(last), 1e-7);
            }
        }
    }
}

// The edge sweep itself in a plane whose section and extremes are known: the
// exit beyond the edge's end goes to stderr, then the sweep fails.
TEST(CollisionLensSweeps, EdgeSweepDiagnostics)
{
    prof::Linse plain(2, 4, 0);
    // The middle plane z = 1: the section is the rim circle of radius 2,
    // moved along -y onto the edge y = 5 from x = 1 to x = 3.
    const double p0[3] = {1, 5, 1}, p1[3] = {3, 5, 1};
    const prof::Kante edge(p0, p1);
    const double e[3] = {0, 1, 0}, n[3] = {0, 0, 1}, m[3] = {0, 1, 0};
    // The planes are given as normal and offset: n . x + a = 0 is the middle plane z = 1, and m .
    // x + b = 0 holds the edge at y = 5.
    const double a = -1, b = -5;
    const double section[3] = {0, 0, 1};
    double tEin = 0, uEin = 0, tAus = 0, uAus = 0;
    const double none[2] = {0, 0};

    // The captured text is fetched after each call, so that each message is compared on its own.
    // The section's centre has x = 0, which on the edge from x = 1 to x = 3 is the parameter (0 -
    // 1) / 2 = -0.5, outside the edge.
    testing::internal::CaptureStderr();
    EXPECT_THROW(plain.EdgeSweep(&edge, e, n, a, m, b, &tEin, 0, &uEin, &tAus, 1, &uAus, 0, none, 0,
                                 none, section),
                 prof::Werkzeugfehler);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "lambda_ein passt nicht: -0.5000000000\n");
    EXPECT_DOUBLE_EQ(uEin, -0.5);

    // The same geometry with the two flags exchanged: now the exit is the side that is reported.
    testing::internal::CaptureStderr();
    EXPECT_THROW(plain.EdgeSweep(&edge, e, n, a, m, b, &tEin, 1, &uEin, &tAus, 0, &uAus, 0, none, 0,
                                 none, section),
                 prof::Werkzeugfehler);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "lambda_aus passt nicht: -0.5000000000\n");

    // An edge over the section centre: entry at y = 5 - 2, exit at 5 + 2.
    const double q0[3] = {-1, 5, 1}, q1[3] = {1, 5, 1};
    const prof::Kante over(q0, q1);
    plain.EdgeSweep(&over, e, n, a, m, b, &tEin, 0, &uEin, &tAus, 0, &uAus, 0, none, 0, none,
                    section);
    EXPECT_DOUBLE_EQ(tEin, 3);
    EXPECT_DOUBLE_EQ(tAus, 7);
    EXPECT_DOUBLE_EQ(uEin, 0.5);
    EXPECT_DOUBLE_EQ(uAus, 0.5);

    // A horizontal edge in the plane x = 0.5 of the flat lens crosses both
    // flat discs: each extreme is a chord of half-length sqrt(0.75), which
    // widens the accepted edge parameters by that length over the edge's.
    prof::Linse_flach flat(2, 6, 1, 0);
    const double vn[3] = {1, 0, 0}, up[3] = {0, 0, 1}, mz[3] = {0, 0, 1};
    const double vsection[3] = {0.5, 0, 1};
    const struct
    {
        double y0;
        bool accepted;
    } chords[] = {{0.5, true}, {0.8, true}, {1.2, false}};
    // The disc's extreme is centred at y = 0, which has parameter -y0 / 2 on this edge of length
    // 2. The widening is 0.866 / 2 = 0.433. So -0.25 and -0.4 are accepted, while -0.6 is refused.
    for (const auto& chord : chords)
    {
        SCOPED_TRACE(chord.y0);
        const double c0[3] = {0.5, chord.y0, 5}, c1[3] = {0.5, chord.y0 + 2, 5};
        const prof::Kante high(c0, c1);
        testing::internal::CaptureStderr();
        bool threw = false;
        // One call has to serve both outcomes, and the captured output must be fetched in either
        // case, so the exception is recorded in a flag.
        try
        {
            flat.EdgeSweep(&high, up, vn, -0.5, mz, -5, &tEin, 0, &uEin, &tAus, 0, &uAus, 0, none,
                           0, none, vsection);
        }
        catch (const prof::Werkzeugfehler&)
        {
            threw = true;
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(threw, !chord.accepted);
        if (chord.accepted)
        {
            // The edge at height 5 sinks by t and meets the upper disc at 2 for t = 3 and the
            // lower one at 0 for t = 5.
            EXPECT_DOUBLE_EQ(tEin, 3);
            EXPECT_DOUBLE_EQ(tAus, 5);
            EXPECT_EQ(err, "");
        }
        else
        {
            char expected[64];
            std::snprintf(expected, sizeof expected, "lambda_ein passt nicht: %.10f\n",
                          -chord.y0 / 2);
            EXPECT_EQ(err, expected);
        }
    }
}

// Measures the piece's extent along a normal from a dense profile, then compares the features that
// should carry the extremes, and cuts the piece with planes at known fractions of that extent.
TEST(CollisionLensSweeps, PlaneSectionPointAndSupportFeatures)
{
    for (const LensCase& c : kLenses)
    {
        SCOPED_TRACE(Name(c));
        auto piece = Make(c);
        const Profile profile = LensProfile(c);
        // The profile densely: (rho, 0, z).
        std::vector<Vec3> meridian;
        for (int i = 0; i <= 200000; ++i)
        {
            const Real z = profile.zLow + (profile.zHigh - profile.zLow) * i / 200000;
            meridian.push_back(Vec3{profile.radius(z), 0, z});
        }
        std::mt19937 rng(31);
        std::uniform_real_distribution<double> unit(-1, 1);
        for (int i = 0; i < 60; ++i)
        {
            double n[3] = {unit(rng), unit(rng), unit(rng)};
            if (i % 5 == 0)
                n[0] = n[1] = 0;
            if (i % 5 == 1)
                n[2] = 0;
            if (i % 5 == 2)
                n[2] *= 0.05; // within the rim's normal cone
            // Unit length makes the products with n true distances, so the tolerances below mean
            // the same for each normal.
            const double ln = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (double& x : n)
                x /= ln;
            SCOPED_TRACE(::testing::Message() << "n " << n[0] << " " << n[1] << " " << n[2]);
            const Vec3 nv = V(n);
            // Over a circle of the profile n . x ranges over nz z +- g0 rho.
            const Real g0 = std::hypot(Real(n[0]), Real(n[1]));
            Real hi = -1e300, lo = 1e300;
            for (const Vec3& X : meridian)
            {
                hi = std::max(hi, n[2] * X.z + g0 * X.x);
                lo = std::min(lo, n[2] * X.z - g0 * X.x);
            }
            // Support values of the features (a circle's best point).
            prof::SupportFeature maxSide, minSide;
            piece->SupportFeatures(n, 0.0, &maxSide, &minSide);
            // A feature of kind 2 is a circle about m_first. Its best point lies off the centre by
            // the radius times the horizontal part of n, added for the maximum and subtracted for
            // the minimum.
            auto value = [&](const prof::SupportFeature& F, double sign)
            {
                Real v = collision_oracle::Dot(nv, V(F.m_first));
                if (F.m_kind == 2)
                    v += sign * F.m_radius * std::hypot(n[0], n[1]);
                return v;
            };
            EXPECT_NEAR(double(value(maxSide, 1)), double(hi), 1e-7);
            EXPECT_NEAR(double(value(minSide, -1)), double(lo), 1e-7);
            // The sampled extremes come from surface points and cannot lie beyond the true ones.
            // The features must therefore reach at least as far, with only rounding allowed for.
            EXPECT_GE(double(value(maxSide, 1)), double(hi) - 1e-12);
            EXPECT_LE(double(value(minSide, -1)), double(lo) + 1e-12);
            for (const prof::SupportFeature* F : {&maxSide, &minSide})
                EXPECT_NEAR(double(profile.Signed(V(F->m_first))), 0, 1e-9);
            // Planes across the piece and beside it.
            for (const double k : {-0.2, 0.0, 0.5, 0.97, 1.05, 1.3, -0.1})
            {
                // k is the fraction of the extent at which the plane cuts: 0 and 1 touch the ends,
                // 0.5 halves the piece, and -0.1 or 1.05 pass beside it. The minus sign turns the
                // position into the offset of n . x + offset = 0.
                const Real offset = -(lo + (hi - lo) * k);
                double out[3] = {0, 0, 0};
                const int result = piece->PlaneSectionPoint(n, double(offset), out);
                const bool meets = k >= -1e-6 && k <= 1 + 1e-6;
                EXPECT_EQ(result, meets ? 1 : 0) << "k " << k;
                if (result == 1)
                {
                    // A returned point has to satisfy both conditions, lying in the plane and
                    // inside or on the piece.
                    EXPECT_NEAR(double(collision_oracle::Dot(nv, V(out)) + offset), 0, 1e-9);
                    EXPECT_LE(double(profile.Signed(V(out))), 1e-9);
                }
            }
        }
    }
    // The flat lens along the axis: its two flat discs, the upper one the
    // extreme along +z.
    prof::Linse_flach lens(2, 6, 1, 0);
    prof::SupportFeature maxSide, minSide;
    const double up[3] = {0, 0, 1};
    lens.SupportFeatures(up, 0.0, &maxSide, &minSide);
    EXPECT_EQ(maxSide.m_kind, 2);
    EXPECT_EQ(maxSide.m_first[2], 2);
    EXPECT_EQ(maxSide.m_radius, 1);
    EXPECT_EQ(minSide.m_first[2], 0);
}

// The expected side is 1 if an outward normal at the surface point is ahead of the direction, -1
// if all are behind it, and 0 otherwise. On the rim both arcs contribute a normal, so there the
// two may disagree.
TEST(CollisionLensSweeps, NormalSideFollowsTheOutwardNormal)
{
    for (const LensCase& c : kLenses)
    {
        SCOPED_TRACE(Name(c));
        auto piece = Make(c);
        const Profile profile = LensProfile(c);
        const Arcs arcs = ArcsOf(c);
        std::mt19937 rng(37);
        std::uniform_real_distribution<double> unit(-1, 1);
        int checked = 0;
        for (const Vec3& S : SurfaceSamples(c, 60))
        {
            const double s[3] = {double(S.x), double(S.y), double(S.z)};
            const double d[3] = {unit(rng), unit(rng), unit(rng)};
            const Real rho = std::hypot(S.x, S.y);
            // Outward normals of the surfaces through S.
            std::vector<Vec3> normals;
            const bool onRim = std::abs(S.z - arcs.zm) < 1e-12;
            const bool onDisc = c.f > 0 && rho < Real(c.f) - 1e-9;
            if (onDisc)
                normals.push_back(Vec3{0, 0, S.z > arcs.zm ? 1.0L : -1.0L});
            else
            {
                for (const bool upper : {true, false})
                {
                    if (!onRim && upper != (S.z > arcs.zm))
                        continue;
                    const Real C = upper ? arcs.zu : arcs.zl;
                    // The arc's centre lies at distance f from the axis in the point's own
                    // meridian, so the radial part shrinks from rho to rho - f. For rho = 3 and f
                    // = 1 the factor is 2/3. On the axis x and y are zero and the factor has no
                    // effect; 1 just avoids the division by zero.
                    const Real k = rho > 0 ? (rho - c.f) / rho : 1;
                    Vec3 v{k * S.x, k * S.y, S.z - C};
                    normals.push_back((1 / collision_oracle::Norm(v)) * v);
                }
            }
            bool anyAhead = false, allBehind = true, near = false;
            for (const Vec3& nv : normals)
            {
                const Real x = collision_oracle::Dot(nv, V(d));
                // Products close to the threshold of 1e-8 could fall on either side of it by
                // rounding, so those samples are left out.
                near = near || std::abs(std::abs(x) - 1e-8) < 1e-6;
                anyAhead = anyAhead || x > 1e-8;
                allBehind = allBehind && x < -1e-8;
            }
            // Also leaves out the circle where a flat disc meets the arc, as the table of normals
            // above does not treat it as belonging to both.
            if (near || (c.f > 0 && std::abs(rho - c.f) < 1e-6))
                continue;
            ++checked;
            SCOPED_TRACE(::testing::Message() << "S " << s[0] << " " << s[1] << " " << s[2]);
            EXPECT_EQ(piece->NormalSide(s, d, nullptr, 1), anyAhead ? 1 : (allBehind ? -1 : 0));
        }
        EXPECT_GT(checked, 500);
    }
}

// The moving lens in the motion's contact search, against the sampled
// reference of an independent pose.
TEST(CollisionLensMotion, ContactIntervalAgreesWithSampling)
{
    // The flag is true for the cases that list two points, which form an edge, and false for those
    // with a single point.
    const std::vector<collision_oracle::ContactCase> cases = {
        {"translation through a point",
         {-8, 0.2, 0},
         {0, 0, 1},
         {8, 0.2, 0},
         {0, 0, 1},
         false,
         {{0, 0, 0.3}}},
        {"translation past a point",
         {-8, 5, 0},
         {0, 0, 1},
         {8, 5, 0},
         {0, 0, 1},
         false,
         {{0, 0, 0}}},
        {"turn and travel", {-3, 0, 0}, {0, 0, 1}, {3, 0, 1}, {0.6, 0, 0.8}, false, {{0, 0.2, 0}}},
        {"edge across the path",
         {-8, 0, 0},
         {0, 0, 1},
         {8, 0, 0},
         {0, 0, 1},
         true,
         {{0.5, -6, -0.3}, {0.5, 6, 0.4}}},
        {"edge under rotation",
         {0, 0, -1},
         {0, 0, 1},
         {0, 0, -1},
         {0, 1, 0},
         true,
         {{-4, 0, 0}, {4, 0.5, 0.1}}},
    };
    for (const LensCase& c : kLenses)
    {
        SCOPED_TRACE(Name(c));
        auto piece = Make(c);
        // The table is shared by lenses whose middles lie between -3.25 and 2, so the middle
        // height of each lens is handed over along with it.
        collision_oracle::ExpectContactIntervalAgrees(*piece, LensProfile(c), cases,
                                                      double(ArcsOf(c).zm));
    }
}

} // namespace

} // namespace test_collision_lenses
