#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profKonus.h"
#include "verifier/collision/profSimplices.h"
#include "verifier/collision/profTippunkt.h"

#include "verifier/tests/qvvCollisionProfileOracles.h"
#include "verifier/tests/qvvProfileChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace test_collision_cone_sweeps
{

// Translation sweeps of the four cone pieces against points, edges and
// triangles, checked against the convex-translation reference (the signed
// distance of the moved frustum to a convex simplex is convex in t, so the
// contact set is one interval), and the section, support and normal-side
// queries checked against the frustum's meridian.

namespace
{

using collision_oracle::EdgeSweepCounting;
using collision_oracle::FrustumProfile;
using collision_oracle::IdentityPose;
using collision_oracle::Profile;
using collision_oracle::RandomUnit;
using collision_oracle::Real;
using collision_oracle::Vec3;

struct ConeCase
{
    std::string name;
    double h, rb, rt, z0;
    bool links, flat;

    std::unique_ptr<prof::Konus> Make(int* edgeSweeps) const
    {
        if (links && flat)
            return std::make_unique<EdgeSweepCounting<prof::Konus_links_flach>>(edgeSweeps, h, rb,
                                                                                rt, z0);
        if (links)
            return std::make_unique<EdgeSweepCounting<prof::Konus_links_hoch>>(edgeSweeps, h, rb,
                                                                               rt, z0);
        if (flat)
            return std::make_unique<EdgeSweepCounting<prof::Konus_rechts_flach>>(edgeSweeps, h, rb,
                                                                                 rt, z0);
        return std::make_unique<EdgeSweepCounting<prof::Konus_rechts_hoch>>(edgeSweeps, h, rb, rt,
                                                                            z0);
    }
    Profile MakeProfile() const { return FrustumProfile(h, rb, rt, z0); }
    double Slope() const { return (rt - rb) / h; }
    double Apex() const { return z0 - rb / Slope(); }
    double RadiusAt(double z) const { return rb + (z - z0) * Slope(); }
};

// Every class, steep and shallow sides, the tip inside, below and above.
const std::vector<ConeCase>& Cones()
{
    static const std::vector<ConeCase> cases = {
        {"rechts_flach(1,3,1,0)", 1, 3, 1, 0, false, true},
        {"rechts_flach(3,2,1.5,-1)", 3, 2, 1.5, -1, false, true},
        {"rechts_hoch(6,2,0.5,0.5)", 6, 2, 0.5, 0.5, false, false},
        {"rechts_hoch(10,1.2,1,-3)", 10, 1.2, 1, -3, false, false},
        {"links_flach(1,1,3,0)", 1, 1, 3, 0, true, true},
        {"links_flach(3,1.5,2,-1)", 3, 1.5, 2, -1, true, true},
        {"links_hoch(6,0.5,2,0.5)", 6, 0.5, 2, 0.5, true, false},
        {"links_hoch(10,1,1.2,-3)", 10, 1, 1.2, -3, true, false},
    };
    return cases;
}

double Norm3(const double v[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

double Dot3(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

using Reference = collision_oracle::SweepReference;

// The reference sweep over a window wide enough for every scene here.
Reference ReferenceSweep(const std::function<Real(Real)>& f, const double u[3])
{
    const Real window = 60 / Real(Norm3(u));
    return collision_oracle::ConvexSweepReference(f, -window, window, 75, 52);
}

constexpr double kSweepTolerance = 1e-7;
// A graze this close is a touch or a miss within rounding.
constexpr double kGraze = 1e-7;

// One end of an interval: close to the reference (in lengths moved), or,
// where the distance barely changes with t so the crossing is
// ill-conditioned, on the surface and not far off.
void ExpectEnd(const std::function<Real(Real)>& f, double t, Real reference, double speed)
{
    const double off = std::abs(t - double(reference)) * speed;
    if (off <= kSweepTolerance)
        return;
    EXPECT_LE(std::abs(double(f(t))), 1e-8) << "end " << t << " reference " << double(reference);
    EXPECT_LE(off, 1e-4) << "end " << t << " reference " << double(reference);
}

// Compares a sweep with the reference and tells whether the case counted
// (grazes are skipped).
bool ExpectSweep(const std::function<Real(Real)>& f, const double u[3], int result,
                 const double t[2])
{
    const Reference ref = ReferenceSweep(f, u);
    if (std::abs(double(ref.minimum)) < kGraze)
        return false;
    if (!ref.hit)
    {
        EXPECT_EQ(result, 0) << "reference misses, minimum " << double(ref.minimum);
        return true;
    }
    EXPECT_EQ(result, 2) << "reference hits, minimum " << double(ref.minimum);
    if (result != 2)
        return true;
    EXPECT_LE(t[0], t[1]);
    ExpectEnd(f, t[0], ref.first, Norm3(u));
    ExpectEnd(f, t[1], ref.last, Norm3(u));
    return true;
}

// Directions of the test scenes: random, axial, horizontal, along a generator
// at a random azimuth, and scaled, so that no tolerance depends on the
// direction's length.
void SceneDirection(const ConeCase& c, int i, std::mt19937& rng, double u[3])
{
    std::uniform_real_distribution<double> unit(0, 1);
    const double phi = 6.283185307179586 * unit(rng);
    switch (i % 6)
    {
    case 0:
        u[0] = 0, u[1] = 0, u[2] = i % 12 ? 1 : -1;
        break;
    case 1:
        u[0] = std::cos(phi), u[1] = std::sin(phi), u[2] = 0;
        break;
    case 2:
    {
        const double s = c.Slope();
        u[0] = s * std::cos(phi), u[1] = s * std::sin(phi), u[2] = 1;
        break;
    }
    default:
        RandomUnit(rng, u);
    }
    const double scale = i % 4 == 3 ? 0.05 : (i % 4 == 1 ? 7.0 : 1.0);
    for (int k = 0; k < 3; ++k)
        u[k] *= scale;
}

// A point in a box around the piece or near its side.
void ScenePoint(const ConeCase& c, std::mt19937& rng, double P[3])
{
    const double rMax = std::max(c.rb, c.rt);
    std::uniform_real_distribution<double> rr(-rMax - 2, rMax + 2);
    std::uniform_real_distribution<double> rz(c.z0 - 2, c.z0 + c.h + 2);
    P[0] = rr(rng), P[1] = rr(rng), P[2] = rz(rng);
}

TEST(CollisionConeSweeps, PointSweepAgreesWithConvexReference)
{
    for (const ConeCase& c : Cones())
    {
        SCOPED_TRACE(c.name);
        int edgeSweeps = 0;
        const auto piece = c.Make(&edgeSweeps);
        const Profile profile = c.MakeProfile();
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> unit(0, 1);
        int counted = 0, hits = 0;
        for (int i = 0; i < 400; ++i)
        {
            double P[3], u[3];
            ScenePoint(c, rng, P);
            SceneDirection(c, i, rng, u);
            if (i % 10 == 9)
            {
                // Through the apex: the line runs in both nappes.
                const double apex[3] = {0, 0, c.Apex()};
                for (int k = 0; k < 3; ++k)
                    u[k] = P[k] - apex[k];
            }
            SCOPED_TRACE(::testing::Message() << "P " << P[0] << " " << P[1] << " " << P[2] << " u "
                                              << u[0] << " " << u[1] << " " << u[2]);
            const prof::Punkt point(P);
            double t[2] = {0, 0};
            const int result = piece->PointSweep(&point, u, t);
            const auto f = collision_oracle::PointSweepDistance(
                profile, collision_oracle::MakeVec(P), collision_oracle::MakeVec(u));
            if (ExpectSweep(f, u, result, t))
            {
                ++counted;
                hits += result == 2;
            }
        }
        EXPECT_GT(counted, 380);
        EXPECT_GT(hits, 60);
    }
}

// A line on the side surface (along its own generator) lies in the piece over
// the slab interval only.
TEST(CollisionConeSweeps, PointSweepAlongTheSurfaceGivesTheSlab)
{
    for (const ConeCase& c : Cones())
    {
        SCOPED_TRACE(c.name);
        int edgeSweeps = 0;
        const auto piece = c.Make(&edgeSweeps);
        for (const double phi : {0.0, 1.0, 2.5, 4.0})
        {
            for (const double z : {c.z0 - 1.0, c.z0 + 0.3 * c.h, c.z0 + c.h + 0.5})
            {
                const double r = c.RadiusAt(z);
                const double P[3] = {r * std::cos(phi), r * std::sin(phi), z};
                const double s = c.Slope();
                for (const double scale : {1.0, -3.0})
                {
                    const double u[3] = {scale * s * std::cos(phi), scale * s * std::sin(phi),
                                         scale};
                    const prof::Punkt point(P);
                    double t[2];
                    ASSERT_EQ(piece->PointSweep(&point, u, t), 2);
                    const double tb = (z - c.z0) / scale;
                    const double tt = (z - c.z0 - c.h) / scale;
                    EXPECT_NEAR(t[0], std::min(tb, tt), 1e-9);
                    EXPECT_NEAR(t[1], std::max(tb, tt), 1e-9);
                }
            }
        }
    }
}

// A line through the apex: steeper than the generators it stays inside the
// double cone, so the piece holds it over the slab interval (its quadratic
// has a double root, which rounding may push to no root at all); flatter, it
// touches the cone only at the apex, outside the piece.
TEST(CollisionConeSweeps, PointSweepThroughTheApex)
{
    for (const ConeCase& c : Cones())
    {
        SCOPED_TRACE(c.name);
        int edgeSweeps = 0;
        const auto piece = c.Make(&edgeSweeps);
        std::mt19937 rng(41);
        int steep = 0;
        for (int i = 0; i < 200; ++i)
        {
            double P[3];
            ScenePoint(c, rng, P);
            if (i % 2)
            {
                // Inside the piece: the line to the apex is steep.
                const double z = c.z0 + c.h * (0.5 + 0.49 * std::sin(P[0] + 3 * P[1]));
                const double r = 0.99 * c.RadiusAt(z) * std::abs(std::cos(P[2]));
                P[0] = r * std::cos(P[1]), P[1] = r * std::sin(P[1]), P[2] = z;
            }
            const double u[3] = {P[0], P[1], P[2] - c.Apex()};
            const double plan = std::hypot(u[0], u[1]);
            const double rise = std::abs(c.Slope() * u[2]);
            if (std::abs(plan - rise) < 1e-3 * plan)
                continue;
            SCOPED_TRACE(::testing::Message() << "P " << P[0] << " " << P[1] << " " << P[2]);
            const prof::Punkt point(P);
            double t[2];
            int result = -1;
            ASSERT_NO_THROW(result = piece->PointSweep(&point, u, t));
            if (plan > rise)
            {
                EXPECT_EQ(result, 0);
                continue;
            }
            ++steep;
            ASSERT_EQ(result, 2);
            const double tb = (P[2] - c.z0) / u[2];
            const double tt = (P[2] - c.z0 - c.h) / u[2];
            EXPECT_NEAR(t[0], std::min(tb, tt), 1e-9);
            EXPECT_NEAR(t[1], std::max(tb, tt), 1e-9);
        }
        EXPECT_GT(steep, 100);
    }
    // A case whose discriminant rounds below zero.
    const prof::Konus_rechts_flach piece(1, 3, 1, 0);
    const double P[3] = {2.6034081641369937, -4.4374503916122316, -1.0805874124516888};
    const double u[3] = {P[0], P[1], P[2] - 1.5};
    const prof::Punkt point(P);
    double t[2];
    ASSERT_EQ(piece.PointSweep(&point, u, t), 2);
    EXPECT_NEAR(t[0], P[2] / u[2], 1e-12);
    EXPECT_NEAR(t[1], (P[2] - 1) / u[2], 1e-12);
}

TEST(CollisionConeSweeps, ZeroDirectionsAreRefused)
{
    const double zero[3] = {0, 0, 0};
    const double P[3] = {0, 0, 0.5};
    for (const ConeCase& c : Cones())
    {
        SCOPED_TRACE(c.name);
        int edgeSweeps = 0;
        const auto piece = c.Make(&edgeSweeps);
        const prof::Punkt point(P);
        double t[2];
        EXPECT_THROW(piece->PointSweep(&point, zero, t), prof::Werkzeugfehler);
    }
}

// Edge families: random, vertical, horizontal, along a generator in the
// meridian plane (which holds the apex), along a generator elsewhere, and
// along the motion. Each edge sweep is checked through the edge simplex.
struct EdgeScene
{
    double p0[3], p1[3], u[3];
};

EdgeScene MakeEdgeScene(const ConeCase& c, int family, std::mt19937& rng)
{
    std::uniform_real_distribution<double> unit(0, 1);
    const double rMax = std::max(c.rb, c.rt);
    EdgeScene s;
    ScenePoint(c, rng, s.p0);
    double d[3];
    RandomUnit(rng, d);
    double length = 0.5 + 4 * unit(rng);
    SceneDirection(c, int(unit(rng) * 1000), rng, s.u);
    const double phi = 6.283185307179586 * unit(rng);
    const double radial[3] = {std::cos(phi), std::sin(phi), 0};
    switch (family)
    {
    case 1:
        // Reaching over the whole height, so the ends rarely decide.
        d[0] = 0, d[1] = 0, d[2] = 1;
        s.p0[2] = c.z0 - 1 - unit(rng);
        length = c.h + 2 + 2 * unit(rng);
        break;
    case 2:
    case 6:
    {
        // Across the piece at a height inside it, passing the axis.
        const double far = rMax + 2;
        s.p0[0] = far * radial[0], s.p0[1] = far * radial[1];
        s.p0[2] = c.z0 + c.h * unit(rng);
        d[0] = -radial[0] + 0.4 * (unit(rng) - 0.5) * radial[1];
        d[1] = -radial[1] - 0.4 * (unit(rng) - 0.5) * radial[0];
        d[2] = 0;
        length = 2 * far;
        if (family == 6)
        {
            // A horizontal motion too: the edge's plane is horizontal.
            s.u[0] = std::cos(phi + 1), s.u[1] = std::sin(phi + 1), s.u[2] = 0;
        }
        break;
    }
    case 3:
    case 4:
    {
        // Beside the generator at azimuth phi, reaching over the whole piece.
        const double z = c.z0 - 1 - unit(rng);
        const double r = c.RadiusAt(z) + (unit(rng) - 0.3) * 3;
        for (int k = 0; k < 3; ++k)
            s.p0[k] = r * radial[k];
        s.p0[2] = z;
        const double sl = c.Slope();
        d[0] = sl * radial[0], d[1] = sl * radial[1], d[2] = 1;
        length = (c.h + 2 + 2 * unit(rng)) * Norm3(d);
        if (family == 3)
        {
            // A motion in the meridian plane: the edge's plane holds the apex.
            const double a = unit(rng) - 0.5;
            s.u[0] = radial[0] * (a > 0 ? -1 : 1), s.u[1] = radial[1] * (a > 0 ? -1 : 1),
            s.u[2] = 2 * a;
        }
        break;
    }
    case 5:
        for (int k = 0; k < 3; ++k)
            d[k] = s.u[k];
        break;
    default:
        break;
    }
    const double dn = Norm3(d);
    for (int k = 0; k < 3; ++k)
        s.p1[k] = s.p0[k] + length * d[k] / dn;
    return s;
}

TEST(CollisionConeSweeps, EdgeSweepAgreesWithConvexReference)
{
    const struct
    {
        const char* name;
        int family;
        int cases;
        int minEdgeSweeps;
    } families[] = {
        {"random", 0, 40, 3},
        {"vertical", 1, 25, 3},
        {"horizontal", 2, 25, 3},
        {"horizontal, horizontal motion", 6, 12, 3},
        {"along a generator, plane through the apex", 3, 30, 5},
        {"along a generator", 4, 25, 3},
        {"along the motion", 5, 12, 0},
    };
    prof::Tippunkt pose = IdentityPose();
    for (const ConeCase& c : Cones())
    {
        SCOPED_TRACE(c.name);
        int edgeSweeps = 0;
        const auto piece = c.Make(&edgeSweeps);
        const Profile profile = c.MakeProfile();
        std::mt19937 rng(5);
        for (const auto& fam : families)
        {
            SCOPED_TRACE(fam.name);
            edgeSweeps = 0;
            int counted = 0;
            for (int i = 0; i < fam.cases; ++i)
            {
                const EdgeScene s = MakeEdgeScene(c, fam.family, rng);
                SCOPED_TRACE(::testing::Message()
                             << "edge " << s.p0[0] << " " << s.p0[1] << " " << s.p0[2] << " / "
                             << s.p1[0] << " " << s.p1[1] << " " << s.p1[2] << " u " << s.u[0]
                             << " " << s.u[1] << " " << s.u[2]);
                prof::Kante edge(s.p0, s.p1);
                double t[2] = {0, 0};
                int result = -1;
                EXPECT_NO_THROW(result = edge.Sweep(&pose, piece.get(), s.u, t));
                const auto f = collision_oracle::SegmentSweepDistance(
                    profile, collision_oracle::MakeVec(s.p0), collision_oracle::MakeVec(s.p1),
                    collision_oracle::MakeVec(s.u));
                counted += ExpectSweep(f, s.u, result, t);
            }
            EXPECT_GE(counted, fam.cases * 9 / 10);
            EXPECT_GE(edgeSweeps, fam.minEdgeSweeps) << "of " << fam.cases;
        }
    }
}

TEST(CollisionConeSweeps, TriangleSweepAgreesWithConvexReference)
{
    prof::Tippunkt pose = IdentityPose();
    for (const ConeCase& c : Cones())
    {
        SCOPED_TRACE(c.name);
        int edgeSweeps = 0;
        const auto piece = c.Make(&edgeSweeps);
        const Profile profile = c.MakeProfile();
        std::mt19937 rng(17);
        std::uniform_real_distribution<double> unit(-1, 1);
        int counted = 0, hits = 0;
        const int cases = 5;
        for (int i = 0; i < cases; ++i)
        {
            double A[3], B[3], C[3], u[3];
            ScenePoint(c, rng, A);
            for (int k = 0; k < 3; ++k)
            {
                B[k] = A[k] + 3 * unit(rng);
                C[k] = A[k] + 3 * unit(rng);
            }
            SceneDirection(c, i, rng, u);
            if (i % 2 == 0)
            {
                // Aimed from the centroid at a point of the axis inside the
                // piece, so that the piece passes through the triangle.
                const double target[3] = {0, 0, c.z0 + c.h * (0.5 + 0.4 * unit(rng))};
                for (int k = 0; k < 3; ++k)
                    u[k] = (A[k] + B[k] + C[k]) / 3 - target[k];
            }
            if (i % 3 == 1)
            {
                // In the triangle's plane.
                double e0[3], e1[3];
                for (int k = 0; k < 3; ++k)
                {
                    e0[k] = B[k] - A[k];
                    e1[k] = C[k] - A[k];
                }
                const double w = unit(rng);
                for (int k = 0; k < 3; ++k)
                    u[k] = e0[k] + w * e1[k];
            }
            SCOPED_TRACE(::testing::Message() << "triangle " << i);
            prof::Dreieck triangle(A, B, C);
            // A window that holds every contact of these scenes.
            double t[2] = {-1e6, 1e6};
            int result = -1;
            EXPECT_NO_THROW(result = triangle.Sweep(&pose, piece.get(), u, t));
            // The triangle minimum a little coarser than the shared one: it
            // is evaluated some two hundred times per case.
            const Vec3 a = collision_oracle::MakeVec(A), bb = collision_oracle::MakeVec(B),
                       cc = collision_oracle::MakeVec(C), uu = collision_oracle::MakeVec(u);
            const std::function<Real(Real)> f = [&](Real tt)
            {
                return collision_oracle::TriangleMin(
                    [&](const Vec3& x) { return profile.Signed(x - tt * uu); }, a, bb, cc, 40);
            };
            if (ExpectSweep(f, u, result, t))
            {
                ++counted;
                hits += result == 2;
            }
        }
        EXPECT_GE(counted, cases - 1);
        EXPECT_GE(hits, 2);
    }
}

// The meridian's support value along a direction: max of n . x over the
// piece, by dense sampling of the profile at the azimuth of n.
Real Support(const Profile& p, const double n[3])
{
    const Real s = std::hypot(Real(n[0]), Real(n[1]));
    Real best = -1e300L;
    const int samples = 4000;
    for (int i = 0; i <= samples; ++i)
    {
        const Real z = p.zLow + (p.zHigh - p.zLow) * i / samples;
        best = std::max(best, s * p.radius(z) + Real(n[2]) * z);
    }
    return best;
}

TEST(CollisionConeSweeps, PlaneSectionPointLiesInPieceAndPlane)
{
    for (const ConeCase& c : Cones())
    {
        SCOPED_TRACE(c.name);
        int edgeSweeps = 0;
        const auto piece = c.Make(&edgeSweeps);
        const Profile profile = c.MakeProfile();
        std::mt19937 rng(23);
        std::uniform_real_distribution<double> unit(0, 1);
        int hits = 0, misses = 0;
        for (int i = 0; i < 300; ++i)
        {
            double n[3];
            RandomUnit(rng, n);
            if (i % 7 == 0)
                n[0] = n[1] = 0, n[2] = i % 14 ? 1 : -1;
            if (i % 7 == 1)
            {
                // Normal to a generator: the side is extreme along +-n.
                const double phi = 6.283185307179586 * unit(rng);
                const double s = c.Slope();
                const double l = std::sqrt(1 + s * s);
                const double sign = i % 2 ? 1 : -1;
                n[0] = sign * std::cos(phi) / l, n[1] = sign * std::sin(phi) / l,
                n[2] = -sign * s / l;
            }
            const double nMinus[3] = {-n[0], -n[1], -n[2]};
            const Real hi = Support(profile, n);
            const Real lo = -Support(profile, nMinus);
            const double value = double(lo + (hi - lo) * Real(unit(rng) * 1.4 - 0.2));
            const double offset = -value;
            SCOPED_TRACE(::testing::Message()
                         << "n " << n[0] << " " << n[1] << " " << n[2] << " offset " << offset);
            double X[3] = {0, 0, 0};
            const int result = piece->PlaneSectionPoint(n, offset, X);
            if (value < lo - 1e-7 || value > hi + 1e-7)
            {
                EXPECT_EQ(result, 0);
                ++misses;
            }
            else if (value > lo + 1e-7 && value < hi - 1e-7)
            {
                ASSERT_EQ(result, 1);
                EXPECT_NEAR(Dot3(n, X) + offset, 0, 1e-9);
                EXPECT_LE(double(profile.Signed(collision_oracle::MakeVec(X))), 1e-9);
                ++hits;
            }
        }
        EXPECT_GT(hits, 150);
        EXPECT_GT(misses, 30);
    }
}

TEST(CollisionConeSweeps, SupportFeaturesAreExtreme)
{
    for (const ConeCase& c : Cones())
    {
        SCOPED_TRACE(c.name);
        int edgeSweeps = 0;
        const auto piece = c.Make(&edgeSweeps);
        const Profile profile = c.MakeProfile();
        std::mt19937 rng(29);
        std::uniform_real_distribution<double> unit(0, 1);
        int segments = 0;
        for (int i = 0; i < 200; ++i)
        {
            double v[3];
            RandomUnit(rng, v);
            if (i % 5 == 0)
            {
                // Normal to a generator on either side.
                const double phi = 6.283185307179586 * unit(rng);
                const double s = c.Slope();
                const double sign = i % 2 ? 1 : -1;
                v[0] = sign * std::cos(phi), v[1] = sign * std::sin(phi), v[2] = -sign * s;
            }
            SCOPED_TRACE(::testing::Message() << "v " << v[0] << " " << v[1] << " " << v[2]);
            prof::SupportFeature maxSide, minSide;
            piece->SupportFeatures(v, 0.0, &maxSide, &minSide);
            const double vMinus[3] = {-v[0], -v[1], -v[2]};
            const Real hi = Support(profile, v);
            const Real lo = -Support(profile, vMinus);
            for (const auto& side : {std::make_pair(&maxSide, hi), std::make_pair(&minSide, lo)})
            {
                const prof::SupportFeature& f = *side.first;
                ASSERT_TRUE(f.m_kind == 0 || f.m_kind == 1);
                EXPECT_NEAR(Dot3(v, f.m_first), double(side.second), 1e-9);
                EXPECT_NEAR(double(profile.Signed(collision_oracle::MakeVec(f.m_first))), 0, 1e-9);
                if (f.m_kind == 1)
                {
                    ++segments;
                    EXPECT_NEAR(Dot3(v, f.m_second), double(side.second), 1e-9);
                    EXPECT_NEAR(double(profile.Signed(collision_oracle::MakeVec(f.m_second))), 0,
                                1e-9);
                }
            }
        }
        EXPECT_GE(segments, 30);

        // Along the axis: the bottom circle first, the top circle second, for
        // either sign; the callers order them.
        for (const double sign : {1.0, -1.0})
        {
            const double v[3] = {0, 0, sign};
            prof::SupportFeature maxSide, minSide;
            piece->SupportFeatures(v, 0.0, &maxSide, &minSide);
            EXPECT_EQ(maxSide.m_kind, 2);
            EXPECT_EQ(minSide.m_kind, 2);
            EXPECT_DOUBLE_EQ(maxSide.m_first[2], c.z0);
            EXPECT_DOUBLE_EQ(maxSide.m_radius, c.rb);
            EXPECT_DOUBLE_EQ(minSide.m_first[2], c.z0 + c.h);
            EXPECT_DOUBLE_EQ(minSide.m_radius, c.rt);
        }
    }
}

TEST(CollisionConeSweeps, NormalSideFollowsTheOutwardNormals)
{
    for (const ConeCase& c : Cones())
    {
        SCOPED_TRACE(c.name);
        int edgeSweeps = 0;
        const auto piece = c.Make(&edgeSweeps);
        std::mt19937 rng(31);
        std::uniform_real_distribution<double> unit(0, 1);
        int counted = 0;
        for (int i = 0; i < 600; ++i)
        {
            const double phi = 6.283185307179586 * unit(rng);
            const double cp = std::cos(phi), sp = std::sin(phi);
            // The side normal at azimuth phi from the meridian segment, and the
            // disc normals.
            double side[3] = {c.h * cp, c.h * sp, -(c.rt - c.rb)};
            const double sl = Norm3(side);
            for (double& x : side)
                x /= sl;
            const double down[3] = {0, 0, -1}, up[3] = {0, 0, 1};
            double S[3];
            std::vector<const double*> normals;
            switch (i % 5)
            {
            case 0:
            case 1:
            {
                const double z = c.z0 + c.h * (0.01 + 0.98 * unit(rng));
                const double r = c.RadiusAt(z);
                S[0] = r * cp, S[1] = r * sp, S[2] = z;
                normals = {side};
                break;
            }
            case 2:
                S[0] = 0.9 * c.rb * unit(rng) * cp, S[1] = 0.9 * c.rb * unit(rng) * sp, S[2] = c.z0;
                normals = {down};
                break;
            case 3:
                S[0] = c.rb * cp, S[1] = c.rb * sp, S[2] = c.z0;
                normals = {side, down};
                break;
            default:
                S[0] = c.rt * cp, S[1] = c.rt * sp, S[2] = c.z0 + c.h;
                normals = {side, up};
                break;
            }
            double d[3];
            RandomUnit(rng, d);
            if (i % 3 == 0)
                d[2] = 0;
            bool clear = true;
            int expected = -1;
            for (const double* nn : normals)
            {
                const double x = Dot3(nn, d);
                clear = clear && std::abs(x) > 1e-6;
                if (x > 0)
                    expected = 1;
            }
            if (!clear)
                continue;
            ++counted;
            SCOPED_TRACE(::testing::Message() << "S " << S[0] << " " << S[1] << " " << S[2] << " d "
                                              << d[0] << " " << d[1] << " " << d[2]);
            EXPECT_EQ(piece->NormalSide(S, d, nullptr, 1), expected);
            EXPECT_EQ(piece->NormalSide(S, d, d, -1), expected);
        }
        EXPECT_GT(counted, 400);

        // Tangent directions give 0 on the side and on a disc.
        const double S[3] = {c.RadiusAt(c.z0 + c.h / 2), 0, c.z0 + c.h / 2};
        const double along[3] = {c.Slope(), 0, 1};
        const double around[3] = {0, 1, 0};
        EXPECT_EQ(piece->NormalSide(S, along, nullptr, 1), 0);
        EXPECT_EQ(piece->NormalSide(S, around, nullptr, 1), 0);
        const double onDisc[3] = {0.2 * c.rb, 0, c.z0};
        EXPECT_EQ(piece->NormalSide(onDisc, around, nullptr, 1), 0);
    }
}

// The widening twin of each narrowing cone, mirrored in z = zMid, gives the
// mirrored answers.
TEST(CollisionConeSweeps, LinksMirrorsRechts)
{
    prof::Tippunkt pose = IdentityPose();
    for (const ConeCase& r : Cones())
    {
        if (r.links)
            continue;
        const ConeCase l{r.name + " mirrored", r.h, r.rt, r.rb, r.z0, true, r.flat};
        SCOPED_TRACE(r.name);
        int edgeSweeps = 0;
        const auto rechts = r.Make(&edgeSweeps);
        const auto links = l.Make(&edgeSweeps);
        const double zm2 = 2 * r.z0 + r.h;
        auto mirror = [zm2](const double v[3], double out[3])
        { out[0] = v[0], out[1] = v[1], out[2] = zm2 - v[2]; };
        auto mirrorDir = [](const double v[3], double out[3])
        { out[0] = v[0], out[1] = v[1], out[2] = -v[2]; };
        std::mt19937 rng(37);
        int pointHits = 0, edgeHits = 0;
        for (int i = 0; i < 200; ++i)
        {
            double P[3], u[3], Pm[3], um[3];
            ScenePoint(r, rng, P);
            SceneDirection(r, i, rng, u);
            mirror(P, Pm);
            mirrorDir(u, um);
            SCOPED_TRACE(::testing::Message() << "P " << P[0] << " " << P[1] << " " << P[2] << " u "
                                              << u[0] << " " << u[1] << " " << u[2]);
            const prof::Punkt pr(P), pl(Pm);
            double tr[2] = {0, 0}, tl[2] = {0, 0};
            const int rr = rechts->PointSweep(&pr, u, tr);
            const int rl = links->PointSweep(&pl, um, tl);
            EXPECT_EQ(rr, rl);
            if (rr == 2 && rl == 2)
            {
                ++pointHits;
                EXPECT_NEAR(tr[0], tl[0], 1e-9);
                EXPECT_NEAR(tr[1], tl[1], 1e-9);
            }

            const EdgeScene s = MakeEdgeScene(r, i % 5, rng);
            double q0[3], q1[3], su[3];
            mirror(s.p0, q0);
            mirror(s.p1, q1);
            mirrorDir(s.u, su);
            prof::Kante er(s.p0, s.p1), el(q0, q1);
            const int er2 = er.Sweep(&pose, rechts.get(), s.u, tr);
            const int el2 = el.Sweep(&pose, links.get(), su, tl);
            EXPECT_EQ(er2, el2);
            if (er2 == 2 && el2 == 2)
            {
                ++edgeHits;
                EXPECT_NEAR(tr[0], tl[0], 1e-8);
                EXPECT_NEAR(tr[1], tl[1], 1e-8);
            }

            double n[3], nm[3];
            RandomUnit(rng, n);
            mirrorDir(n, nm);
            const double offset = -(n[0] * P[0] + n[1] * P[1] + n[2] * P[2]) * 0.3;
            const double offsetMirrored = offset + zm2 * n[2];
            double X[3], Xm[3], Xback[3];
            const int xr = rechts->PlaneSectionPoint(n, offset, X);
            const int xl = links->PlaneSectionPoint(nm, offsetMirrored, Xm);
            EXPECT_EQ(xr, xl);
            if (xr == 1 && xl == 1)
            {
                mirror(Xm, Xback);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(X[k], Xback[k], 1e-9);
            }

            prof::SupportFeature fr[2], fl[2];
            rechts->SupportFeatures(n, 0.0, &fr[0], &fr[1]);
            links->SupportFeatures(nm, 0.0, &fl[0], &fl[1]);
            for (int k = 0; k < 2; ++k)
            {
                EXPECT_EQ(fr[k].m_kind, fl[k].m_kind);
                double back[3];
                mirror(fl[k].m_first, back);
                for (int j = 0; j < 3; ++j)
                    EXPECT_NEAR(fr[k].m_first[j], back[j], 1e-12);
            }

            double S[3], Sm[3];
            const double z = r.z0 + r.h * (i % 3 == 0 ? 0.0 : 0.4);
            S[0] = r.RadiusAt(z), S[1] = 0, S[2] = z;
            mirror(S, Sm);
            EXPECT_EQ(rechts->NormalSide(S, u, nullptr, 1), links->NormalSide(Sm, um, nullptr, 1));
        }
        EXPECT_GT(pointHits, 25);
        EXPECT_GT(edgeHits, 25);
    }
}

// --- the edge sweep's own cases, called directly ------------------------------

// A narrowing cone with the tip below: bottom rim radius 2 at z = 0.5, top
// radius 0.5 at z = 6.5, apex at z = 8.5; the motion runs along +x in the
// plane y = 0.
class ConeEdgeSweepDirect : public ::testing::Test
{
protected:
    ConeEdgeSweepDirect() : m_piece(6, 2, 0.5, 0.5) {}

    // The sweep of an edge in the plane y = 0 against the motion +x; the
    // edge line is m . x + b = 0 with m the in-plane normal of the edge.
    void Sweep(const double p0[3], const double p1[3], int skipEin, int skipAus,
               const double* plane = nullptr)
    {
        const prof::Kante edge(p0, p1);
        const double yPlane[4] = {0, 1, 0, 0};
        const double* pl = plane ? plane : yPlane;
        // m = unit(d x n) lies in the plane, normal to the edge.
        const double* d = edge.m_d;
        double m[3] = {d[1] * pl[2] - d[2] * pl[1], d[2] * pl[0] - d[0] * pl[2],
                       d[0] * pl[1] - d[1] * pl[0]};
        const double ml = Norm3(m);
        for (double& x : m)
            x /= ml;
        const double b = -Dot3(m, p0);
        const double section[3] = {0, 0, 1};
        m_piece.EdgeSweep(&edge, m_e, pl, pl[3], m, b, &m_tEin, skipEin, &m_uEin, &m_tAus, skipAus,
                          &m_uAus, 0, nullptr, 0, nullptr, section);
    }

    prof::Konus_rechts_hoch m_piece;
    const double m_e[3] = {1, 0, 0};
    double m_tEin = 100, m_uEin = 100, m_tAus = 100, m_uAus = 100;
};

// A vertical edge at x = 4 is steeper than the generators: both extremes lie
// on the wide bottom rim, (2, 0, 0.5) and (-2, 0, 0.5), reaching it at t = 2
// and t = 6.
TEST_F(ConeEdgeSweepDirect, SteepEdgeMeetsTheWideRim)
{
    const double p0[3] = {4, 0, 0}, p1[3] = {4, 0, 1};
    Sweep(p0, p1, 0, 0);
    EXPECT_NEAR(m_tEin, 2, 1e-12);
    EXPECT_NEAR(m_uEin, 0.5, 1e-12);
    EXPECT_NEAR(m_tAus, 6, 1e-12);
    EXPECT_NEAR(m_uAus, 0.5, 1e-12);
}

TEST_F(ConeEdgeSweepDirect, SkippedHalvesStayUntouched)
{
    const double p0[3] = {4, 0, 0}, p1[3] = {4, 0, 1};
    Sweep(p0, p1, 1, 0);
    EXPECT_EQ(m_tEin, 100);
    EXPECT_EQ(m_uEin, 100);
    EXPECT_NEAR(m_tAus, 6, 1e-12);
    m_tAus = m_uAus = 100;
    Sweep(p0, p1, 0, 1);
    EXPECT_NEAR(m_tEin, 2, 1e-12);
    EXPECT_EQ(m_tAus, 100);
    EXPECT_EQ(m_uAus, 100);
}

// The same edge lifted to z in [10, 11]: the rim contact at height 0.5 lies at
// edge parameter -9.5, outside the edge.
TEST_F(ConeEdgeSweepDirect, ContactBesideTheEdgeIsReportedAndThrows)
{
    const double p0[3] = {4, 0, 10}, p1[3] = {4, 0, 11};
    const struct
    {
        const char* name;
        int skipEin, skipAus;
        const char* text;
    } cases[] = {
        {"entry", 0, 1, "lambda_ein passt nicht: -9.5000000000\n"},
        {"exit", 1, 0, "lambda_aus passt nicht: -9.5000000000\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_tEin = m_uEin = m_tAus = m_uAus = 100;
        testing::internal::CaptureStderr();
        EXPECT_THROW(Sweep(p0, p1, c.skipEin, c.skipAus), prof::Werkzeugfehler);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.text);
        // The parameter is written before the check; the translation is not.
        EXPECT_NEAR(c.skipEin ? m_uAus : m_uEin, -9.5, 1e-12);
        EXPECT_EQ(c.skipEin ? m_tAus : m_tEin, 100);
    }
}

TEST_F(ConeEdgeSweepDirect, PlaneMissingTheNeededRimThrowsSilently)
{
    // y = 3 passes beside the bottom rim of radius 2.
    const double p0[3] = {4, 3, 0}, p1[3] = {4, 3, 1};
    const double plane[4] = {0, 1, 0, -3};
    testing::internal::CaptureStderr();
    EXPECT_THROW(Sweep(p0, p1, 0, 0, plane), prof::Werkzeugfehler);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(ConeEdgeSweepDirect, NoExtremePointThrows)
{
    // A plane without a value chooses no point at all.
    const double p0[3] = {4, 0, 0}, p1[3] = {6, 0, 0.5};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double plane[4] = {0, 1, 0, nan};
    testing::internal::CaptureStderr();
    EXPECT_THROW(Sweep(p0, p1, 0, 0, plane), prof::Werkzeugfehler);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(m_tEin, 100);
    EXPECT_EQ(m_tAus, 100);
}

// A plane 1e-10 outside the tangent plane along the generator at y > 0: the
// horizontal edge direction x is in it, so that generator and its mirror are
// the two of the edge; both ends of the first lie within rounding of the
// plane on the side of the whole piece. No extreme point is chosen there:
// the sweep refuses instead of guessing, whatever the plane's other values.
TEST_F(ConeEdgeSweepDirect, GeneratorEndsOnThePlaneWithinRoundingAreRefused)
{
    const double k = std::sqrt(1.0625);
    const double n[3] = {0, 1 / k, 0.25 / k};
    const double B1[3] = {0, 2, 0.5};
    for (const double offset : {1e-10, -1e-10})
    {
        SCOPED_TRACE(offset);
        const double a = -(Dot3(n, B1) + offset);
        // A horizontal edge in the plane at z = 3 and the motion down the
        // plane's slope.
        const double y0 = (-a - n[2] * 3) / n[1];
        const double p0[3] = {-1, y0, 3}, p1[3] = {1, y0, 3};
        const prof::Kante edge(p0, p1);
        const double e[3] = {0, -0.25 / k, 1 / k};
        const double m[3] = {0, -0.25 / k, 1 / k};
        const double b = -Dot3(m, p0);
        const double section[3] = {0, y0, 3};
        double tEin = 100, uEin = 100, tAus = 100, uAus = 100;
        EXPECT_THROW(m_piece.EdgeSweep(&edge, e, n, a, m, b, &tEin, 0, &uEin, &tAus, 0, &uAus, 0,
                                       nullptr, 0, nullptr, section),
                     prof::Werkzeugfehler);
        EXPECT_EQ(tEin, 100);
        EXPECT_EQ(tAus, 100);
    }
}

// An edge parallel to the generator x = 0.25 (8.5 - z) in the plane y = 0,
// which holds the apex, three units off it: the whole generator (slant
// length L = sqrt(6^2 + 1.5^2)) reaches the edge line at once, at t = 3. Its
// middle (1.25, 0, 3.5) stands for it and the edge band is widened by L/2 in
// edge lengths, so a two-unit edge is accepted exactly when the generator
// overlaps it.
TEST_F(ConeEdgeSweepDirect, GeneratorParallelToTheEdgeWidensByHalfTheSlant)
{
    const double w[3] = {-0.25 / std::sqrt(1.0625), 0, 1 / std::sqrt(1.0625)};
    const double middle[3] = {1.25 + 3, 0, 3.5};
    const double halfSlant = 0.5 * std::hypot(6.0, 1.5);
    const double length = 2;
    const struct
    {
        double u; // edge parameter of the generator's middle
        bool accepted;
    } cases[] = {{0.5, true},
                 {-1.2, true},
                 {2.3, true},
                 {1 + halfSlant / length - 0.01, true},
                 {1 + halfSlant / length + 0.01, false},
                 {-halfSlant / length - 0.01, false},
                 // Accepted with the half slant as a parameter width, which the
                 // two-unit edge does not overlap.
                 {3.5, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.u);
        double p0[3], p1[3];
        for (int k = 0; k < 3; ++k)
        {
            p0[k] = middle[k] - c.u * length * w[k];
            p1[k] = p0[k] + length * w[k];
        }
        m_tEin = m_uEin = m_tAus = m_uAus = 100;
        testing::internal::CaptureStderr();
        if (c.accepted)
        {
            EXPECT_NO_THROW(Sweep(p0, p1, 0, 1));
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            EXPECT_NEAR(m_tEin, 3, 1e-9);
            EXPECT_NEAR(m_uEin, c.u, 1e-9);
        }
        else
        {
            EXPECT_THROW(Sweep(p0, p1, 0, 1), prof::Werkzeugfehler);
            char text[64];
            std::snprintf(text, sizeof text, "lambda_ein passt nicht: %.10f\n", m_uEin);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), text);
            EXPECT_NEAR(m_uEin, c.u, 1e-9);
        }
    }
}

// The edge simplex with a generator-parallel edge whose ends both lie beyond
// the generator: the contact lies inside the edge and comes from the widened
// middle point; the interval agrees with the closed form (the generator at
// x-offset 3 reaches the line at t = 3, the far rim point (-2, 0, 0.5) at
// t = 3 + 4 = 7 along the line x = 3 + 0.25 (8.5 - z)... measured along x at
// z = 0.5: 2 + 3 - (-2) = 7).
TEST(CollisionConeSweeps, GeneratorParallelEdgeThroughTheEdgeSimplex)
{
    int edgeSweeps = 0;
    const ConeCase c{"rechts_hoch(6,2,0.5,0.5)", 6, 2, 0.5, 0.5, false, false};
    const auto piece = c.Make(&edgeSweeps);
    prof::Tippunkt pose = IdentityPose();
    // From z = -2 to z = 9 beside the generator, offset 3 along x.
    const double p0[3] = {0.25 * (8.5 + 2) + 3, 0, -2};
    const double p1[3] = {0.25 * (8.5 - 9) + 3, 0, 9};
    const double u[3] = {1, 0, 0};
    prof::Kante edge(p0, p1);
    double t[2];
    ASSERT_EQ(edge.Sweep(&pose, piece.get(), u, t), 2);
    EXPECT_EQ(edgeSweeps, 1);
    EXPECT_NEAR(t[0], 3, 1e-9);
    EXPECT_NEAR(t[1], 7, 1e-9);
}

} // namespace

} // namespace test_collision_cone_sweeps
