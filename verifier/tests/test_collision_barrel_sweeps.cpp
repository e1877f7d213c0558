#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profSimplices.h"
#include "verifier/collision/profTippunkt.h"
#include "verifier/collision/profTonne.h"

#include "verifier/tests/qvvBarrelOracles.h"
#include "verifier/tests/qvvCollisionProfileOracles.h"
#include "verifier/tests/qvvProfileChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace test_collision_barrel_sweeps
{

// Translation sweeps and line queries of the barrel pieces, checked against
// the convex references: a barrel is convex, so the signed distance of the
// moved piece to a point, an edge or a triangle is convex in t and its
// contact set is one interval.

namespace
{

using barrel_oracle::BarrelCase;
using barrel_oracle::BarrelProfile;
using barrel_oracle::kBarrels;
using barrel_oracle::Name;
using collision_oracle::EdgeSweepCounting;
using collision_oracle::IdentityPose;
using collision_oracle::Profile;
using collision_oracle::Real;
using collision_oracle::Vec3;

Vec3 V(const double v[3])
{
    return collision_oracle::MakeVec(v);
}

std::unique_ptr<prof::AsyTonne> MakeCounting(const BarrelCase& b, int* count)
{
    if (b.flat)
        return std::make_unique<EdgeSweepCounting<prof::AsyTonne_flach>>(count, b.r1, b.r2, b.h,
                                                                         b.R, b.z0);
    return std::make_unique<EdgeSweepCounting<prof::AsyTonne_hoch>>(count, b.r1, b.r2, b.h, b.R,
                                                                    b.z0);
}

// The reference interval of a sweep: code 0 or 2 and [first, last]; the
// minimum of the distance tells how clear the case is.
using Expected = collision_oracle::SweepReference;

Expected Reference(const std::function<Real(Real)>& f, Real span)
{
    return collision_oracle::ConvexSweepReference(f, -span, span, 90, 64);
}

// Compares a sweep with its reference. Cases that only graze (|minimum|
// below margin) are left out of random tables: there the answer depends on
// the last bits.
bool CheckSweep(int result, const double t[2], const Expected& e, Real margin, double tolerance)
{
    if (std::abs(e.minimum) < margin)
        return false;
    EXPECT_EQ(result, e.hit ? 2 : 0) << "minimum " << double(e.minimum);
    if (result == 2 && e.hit)
    {
        EXPECT_NEAR(t[0], double(e.first), tolerance);
        EXPECT_NEAR(t[1], double(e.last), tolerance);
    }
    return true;
}

// The barrel's signed distance without angle functions, for the references
// that minimise over edges and triangles and so call it millions of times:
// the arc is tested against its end vectors instead of by its angles.
struct FastBarrel
{
    explicit FastBarrel(const BarrelCase& b) : R(b.R), z0(b.z0), z1(b.z0 + b.h), r1(b.r1), r2(b.r2)
    {
        Real c, r;
        barrel_oracle::CentreOracle(b, &c, &r);
        zc = double(c);
        rhoc = double(r);
    }

    static double Hypot(double a, double b) { return std::sqrt(a * a + b * b); }

    Real Signed(const Vec3& P) const
    {
        const double x = double(P.x), y = double(P.y), z = double(P.z);
        const double rho = Hypot(x, y);
        const double bottom = Hypot(std::max(rho - r1, 0.0), z - z0);
        const double top = Hypot(std::max(rho - r2, 0.0), z - z1);
        const double vr = rho - rhoc, vz = z - zc;
        const double ar = r1 - rhoc, az = z0 - zc, br = r2 - rhoc, bz = z1 - zc;
        double arc;
        if (ar * vz - az * vr >= 0 && vr * bz - vz * br >= 0)
            arc = std::abs(Hypot(vr, vz) - R);
        else
            arc = std::min(Hypot(rho - r1, z - z0), Hypot(rho - r2, z - z1));
        const double d = std::min(arc, std::min(bottom, top));
        const bool inside =
            z >= z0 && z <= z1 && rho <= rhoc + std::sqrt(std::max(0.0, R * R - vz * vz));
        return inside ? -d : d;
    }

    double zc, rhoc, R, z0, z1, r1, r2;
};

TEST(CollisionBarrelSweeps, FastReferenceAgreesWithTheProfile)
{
    for (const BarrelCase& b : kBarrels)
    {
        SCOPED_TRACE(Name(b));
        const Profile profile = BarrelProfile(b);
        const FastBarrel fast(b);
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> rr(-15, 15);
        std::uniform_real_distribution<double> rz(b.z0 - 3, b.z0 + b.h + 3);
        for (int i = 0; i < 2000; ++i)
        {
            const Vec3 P{rr(rng), rr(rng), rz(rng)};
            EXPECT_NEAR(double(fast.Signed(P)), double(profile.Signed(P)), 1e-11);
        }
    }
}

// Directions of motion: along the axis both ways, horizontal, inclined.
const double kDirections[][3] = {{0, 0, 1},      {0, 0, -2},   {1, 0, 0},
                                 {0.6, -0.8, 0}, {1, 1, 1},    {-0.3, 0.2, -1},
                                 {2, -1, 0.25},  {0.05, 0, 1}, {1, 0.3, -0.05}};

TEST(CollisionBarrelSweeps, PointSweepAgreesWithConvexReference)
{
    for (const BarrelCase& b : kBarrels)
    {
        SCOPED_TRACE(Name(b));
        auto piece = barrel_oracle::Make(b);
        const Profile profile = BarrelProfile(b);
        const double rhoMax = double(profile.radius(b.z0 + b.h / 2)) + 1;
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> rr(-rhoMax - 1, rhoMax + 1);
        std::uniform_real_distribution<double> rz(b.z0 - 2, b.z0 + b.h + 2);
        std::vector<std::vector<double>> points;
        for (int i = 0; i < 50; ++i)
            points.push_back({rr(rng), rr(rng), rz(rng)});
        // On the axis, within both rims, at the rim heights.
        points.push_back({0, 0, b.z0 - 1});
        points.push_back({0.1, -0.2, b.z0 + b.h / 2});
        points.push_back({std::min(b.r1, b.r2) / 2, 0, b.z0 + b.h + 3});
        points.push_back({b.r1 * 0.5, b.r1 * 0.5, b.z0});
        int checked = 0, hits = 0;
        for (const auto& p : points)
        {
            for (const auto& d : kDirections)
            {
                SCOPED_TRACE(::testing::Message() << "P " << p[0] << " " << p[1] << " " << p[2]
                                                  << " d " << d[0] << " " << d[1] << " " << d[2]);
                const prof::Punkt P(p.data());
                double t[2] = {-99, -99};
                const int result = piece->PointSweep(&P, d, t);
                const Real span = (collision_oracle::Norm(V(p.data())) + piece->m_reach + 2) /
                                  collision_oracle::Norm(V(d));
                const Expected e = Reference(
                    collision_oracle::PointSweepDistance(profile, V(p.data()), V(d)), span);
                if (CheckSweep(result, t, e, 1e-6L, 1e-7))
                {
                    ++checked;
                    hits += e.hit;
                }
            }
        }
        EXPECT_GT(checked, 400);
        EXPECT_GT(hits, 60);
    }
}

TEST(CollisionBarrelSweeps, PointSweepSpecialCases)
{
    // The worked barrel: centre (2, 10 - sqrt(5)), widest radius 10 - sqrt(5) + 3.
    prof::AsyTonne_flach piece(10, 10, 4, 3, 0);
    const double widest = 10 - std::sqrt(5.0) + 3;
    const struct
    {
        const char* what;
        double p[3], d[3];
        int result;
        double t0, t1;
    } cases[] = {
        // Along the axis within both rims: the two disc planes.
        {"axial through both discs", {1, 2, 7}, {0, 0, 1}, 2, 3, 7},
        {"axial downwards", {1, 2, 7}, {0, 0, -0.5}, 2, -14, -6},
        // Along the axis outside the rims: the arc's height range.
        {"axial beside the rims",
         {widest - 0.1, 0, -3},
         {0, 0, 1},
         2,
         -3 - 2 - std::sqrt(9.0 - 2.9 * 2.9),
         -3 - 2 + std::sqrt(9.0 - 2.9 * 2.9)},
        {"axial beyond the arc", {widest + 0.1, 0, 0}, {0, 0, 1}, 0, 0, 0},
        // Horizontal at a height outside the piece: nothing to solve.
        {"horizontal above", {0, 0, 4.5}, {1, 0, 0}, 0, 0, 0},
        {"horizontal below", {0, 0, -1e-6}, {0, 1, 0}, 0, 0, 0},
        // Horizontal at the widest height: the widest circle; tangent: one point.
        {"horizontal through the widest circle",
         {20, 0, 2},
         {1, 0, 0},
         2,
         20 - widest,
         20 + widest},
        {"horizontal grazing the widest circle", {widest, 5, 2}, {0, 1, 0}, 2, 5, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const prof::Punkt P(c.p);
        double t[2] = {-99, -99};
        ASSERT_EQ(piece.PointSweep(&P, c.d, t), c.result);
        if (c.result == 2)
        {
            EXPECT_NEAR(t[0], c.t0, 1e-9);
            EXPECT_NEAR(t[1], c.t1, 1e-9);
        }
    }
}

TEST(CollisionBarrelSweeps, ZeroDirectionsThrow)
{
    prof::AsyTonne_hoch piece(1, 1, 10, 6, 0);
    const double p[3] = {0, 0, 5}, zero[3] = {0, 0, 0}, n[3] = {0, 0, 0};
    const prof::Punkt P(p);
    double t[2], out[3];
    EXPECT_THROW(piece.PointSweep(&P, zero, t), prof::Werkzeugfehler);
    EXPECT_THROW(piece.PlaneSectionPoint(n, 1.0, out), prof::Werkzeugfehler);
    double normal[3], dist;
    EXPECT_THROW(piece.LineDistance(p, zero, nullptr, nullptr, normal, &dist),
                 prof::Werkzeugfehler);
}

// Edges around the piece: horizontal ones (their section is either a
// horizontal circle or a trace over the discs and arcs), inclined ones, long
// ones crossing the piece and short ones beside it.
std::vector<std::vector<double>> EdgeTable(const BarrelCase& b, const Profile& profile)
{
    const double z0 = b.z0, z1 = b.z0 + b.h, zm = b.z0 + b.h / 2;
    const double w = double(profile.radius(zm));
    std::vector<std::vector<double>> edges = {
        {-3 * w, 0.3, zm, 3 * w, 0.3, zm},                  // horizontal across
        {-3 * w, 0.3, z1 + 0.5, 3 * w, 0.3, z1 + 0.5},      // horizontal above
        {w + 1, -w, z0 + 0.3, w + 1, w, z0 + 0.3},          // horizontal beside
        {-1, -2 * w, z0 - 1, 1.5, 2 * w, z1 + 1},           // inclined across
        {w + 2, 0, z0 - 2, w + 2.5, 0.5, z1 + 3},           // steep beside
        {0.2, 0.1, z1 + 1, 0.3, -0.2, z1 + 3},              // short above the top
        {-w, w, z0 - 1, w, -w, z0 - 0.5},                   // low under the bottom
        {0, 0, z0 - 3, 0, 0, z1 + 3},                       // along the axis
        {-2 * w, 2 * w, zm + 0.2, 2 * w, -2 * w, zm - 0.2}, // nearly horizontal
    };
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> rr(-w - 2, w + 2);
    std::uniform_real_distribution<double> rz(z0 - 2, z1 + 2);
    for (int i = 0; i < 8; ++i)
        edges.push_back({rr(rng), rr(rng), rz(rng), rr(rng), rr(rng), rz(rng)});
    for (int i = 0; i < 6; ++i)
    {
        // Random horizontal edges: the chord cases of the edge sweep.
        const double z = rz(rng);
        edges.push_back({rr(rng), rr(rng), z, rr(rng), rr(rng), z});
    }
    return edges;
}

TEST(CollisionBarrelSweeps, EdgeSweepAgreesWithConvexReference)
{
    for (const BarrelCase& b : kBarrels)
    {
        SCOPED_TRACE(Name(b));
        int edgeSweeps = 0;
        auto piece = MakeCounting(b, &edgeSweeps);
        const Profile profile = BarrelProfile(b);
        const FastBarrel fast(b);
        prof::Tippunkt pose = IdentityPose();
        int checked = 0, hits = 0;
        for (const auto& edge : EdgeTable(b, profile))
        {
            const double* A = edge.data();
            const double* B = edge.data() + 3;
            prof::Kante K(A, B);
            for (const auto& d : kDirections)
            {
                SCOPED_TRACE(::testing::Message() << "edge " << A[0] << " " << A[1] << " " << A[2]
                                                  << " / " << B[0] << " " << B[1] << " " << B[2]
                                                  << " d " << d[0] << " " << d[1] << " " << d[2]);
                double t[2] = {-99, -99};
                const int result = K.Sweep(&pose, piece.get(), d, t);
                const Real span = (collision_oracle::Norm(V(A)) + collision_oracle::Norm(V(B)) +
                                   piece->m_reach + 2) /
                                  collision_oracle::Norm(V(d));
                const Vec3 a = V(A), ab = V(B) - V(A), ud = V(d);
                const Expected e = Reference(
                    [&](Real t)
                    {
                        return collision_oracle::GoldenMin(
                            [&](Real s) { return fast.Signed(a + s * ab - t * ud); }, 0, 1, 90);
                    },
                    span);
                if (CheckSweep(result, t, e, 1e-6L, 1e-7))
                {
                    ++checked;
                    hits += e.hit;
                }
            }
        }
        EXPECT_GT(checked, 200);
        EXPECT_GT(hits, 50);
        // The table reaches the piece's own edge routine, not only the ends.
        EXPECT_GT(edgeSweeps, 20);
    }
}

TEST(CollisionBarrelSweeps, HorizontalEdgeWhoseSectionCrossesTheAxis)
{
    // The plane x = k (z - zm) through a horizontal edge along y: it passes
    // beside the bottom rim on one side and beside the top rim on the other,
    // so the section enters over one side's arc and leaves over the other's.
    for (const BarrelCase& b : kBarrels)
    {
        SCOPED_TRACE(Name(b));
        int edgeSweeps = 0;
        auto piece = MakeCounting(b, &edgeSweeps);
        const FastBarrel fast(b);
        prof::Tippunkt pose = IdentityPose();
        const double zm = b.z0 + b.h / 2;
        const double k = 3 * std::max(b.r1, b.r2) / b.h;
        for (double side : {1.0, -1.0})
        {
            for (double sense : {1.0, -0.5})
            {
                const double z = zm + side * (b.h / 2 + 2);
                const double x = k * (z - zm);
                const double A[3] = {x, -0.7, z}, B[3] = {x, 0.9, z};
                const double u[3] = {sense * k, 0, sense};
                SCOPED_TRACE(::testing::Message() << "side " << side << " sense " << sense);
                prof::Kante K(A, B);
                double t[2] = {-99, -99};
                const int result = K.Sweep(&pose, piece.get(), u, t);
                const Vec3 a = V(A), ab = V(B) - V(A), ud = V(u);
                const Expected e = Reference(
                    [&](Real t)
                    {
                        return collision_oracle::GoldenMin(
                            [&](Real s) { return fast.Signed(a + s * ab - t * ud); }, 0, 1, 90);
                    },
                    100);
                ASSERT_TRUE(e.hit);
                EXPECT_TRUE(CheckSweep(result, t, e, 1e-6L, 1e-7));
            }
        }
        EXPECT_EQ(edgeSweeps, 4);
    }
}

TEST(CollisionBarrelSweeps, TriangleSweepAgreesWithConvexReference)
{
    // Both classes, the centre off the axis and beyond it.
    for (int which : {0, 3, 4})
    {
        const BarrelCase& b = kBarrels[which];
        SCOPED_TRACE(Name(b));
        int edgeSweeps = 0;
        auto piece = MakeCounting(b, &edgeSweeps);
        const Profile profile = BarrelProfile(b);
        const FastBarrel fast(b);
        prof::Tippunkt pose = IdentityPose();
        const double w = double(profile.radius(b.z0 + b.h / 2));
        const double zm = b.z0 + b.h / 2;
        std::vector<std::vector<double>> triangles = {
            // Horizontal, large, across the axis; vertical beside; inclined.
            {-3 * w, -3 * w, zm, 4 * w, -2 * w, zm, -w, 4 * w, zm},
            {w + 1, -w, b.z0 - 1, w + 1.5, w, b.z0 - 1, w + 1, 0, b.z0 + b.h + 1},
            {-w, -w, b.z0 - 2, w, -w, b.z0 - 1, 0, w, b.z0 + b.h + 2},
            // Small, over the top.
            {0.1, 0.1, b.z0 + b.h + 1, 0.4, 0.1, b.z0 + b.h + 1.2, 0.1, 0.5, b.z0 + b.h + 1},
        };
        std::mt19937 rng(29);
        std::uniform_real_distribution<double> rr(-w - 2, w + 2);
        std::uniform_real_distribution<double> rz(b.z0 - 2, b.z0 + b.h + 2);
        for (int i = 0; i < 5; ++i)
        {
            std::vector<double> tri;
            for (int k = 0; k < 3; ++k)
                tri.insert(tri.end(), {rr(rng), rr(rng), rz(rng)});
            triangles.push_back(tri);
        }
        const double directions[][3] = {
            {0, 0, 1}, {1, 0, 0}, {1, 1, 1}, {-0.3, 0.2, -1}, {2, -1, 0.25}};
        int checked = 0, hits = 0;
        for (const auto& tri : triangles)
        {
            const double* A = tri.data();
            const double* B = tri.data() + 3;
            const double* C = tri.data() + 6;
            prof::Dreieck T(A, B, C);
            for (const auto& d : directions)
            {
                SCOPED_TRACE(::testing::Message()
                             << "triangle " << A[0] << " " << A[1] << " " << A[2] << " / " << B[0]
                             << " " << B[1] << " " << B[2] << " / " << C[0] << " " << C[1] << " "
                             << C[2] << " d " << d[0] << " " << d[1] << " " << d[2]);
                const Real span = (collision_oracle::Norm(V(A)) + collision_oracle::Norm(V(B)) +
                                   collision_oracle::Norm(V(C)) + piece->m_reach + 2) /
                                  collision_oracle::Norm(V(d));
                double t[2] = {-1e6, 1e6};
                int result = -1;
                try
                {
                    result = T.Sweep(&pose, piece.get(), d, t);
                }
                catch (const prof::Werkzeugfehler&)
                {
                    ADD_FAILURE() << "Werkzeugfehler";
                    continue;
                }
                const Vec3 ud = V(d);
                const Expected e = Reference(
                    [&](Real t)
                    {
                        return collision_oracle::TriangleMin([&](const Vec3& x)
                                                             { return fast.Signed(x - t * ud); },
                                                             V(A), V(B), V(C), 40);
                    },
                    span);
                if (CheckSweep(result, t, e, 1e-5L, 1e-6))
                {
                    ++checked;
                    hits += e.hit;
                }
            }
        }
        EXPECT_GT(checked, 30);
        EXPECT_GT(hits, 10);
    }
}

// The extreme values of n . x over the piece by dense sampling of its
// profile: every horizontal section is a disc of radius rho(z).
void SupportRange(const Profile& p, const double n[3], Real* low, Real* high)
{
    const Real g = std::hypot(Real(n[0]), Real(n[1]));
    *low = 1e300L;
    *high = -1e300L;
    const int samples = 40000;
    for (int i = 0; i <= samples; ++i)
    {
        const Real z = p.zLow + (p.zHigh - p.zLow) * i / samples;
        const Real r = p.radius(z);
        *high = std::max(*high, n[2] * z + g * r);
        *low = std::min(*low, n[2] * z - g * r);
    }
}

TEST(CollisionBarrelSweeps, PlaneSectionPointLiesInPieceAndPlane)
{
    for (const BarrelCase& b : kBarrels)
    {
        SCOPED_TRACE(Name(b));
        auto piece = barrel_oracle::Make(b);
        const Profile profile = BarrelProfile(b);
        std::mt19937 rng(31);
        std::uniform_real_distribution<double> unit(-1, 1);
        int hits = 0, misses = 0;
        for (int i = 0; i < 60; ++i)
        {
            double n[3] = {unit(rng), unit(rng), unit(rng)};
            if (i % 10 == 0)
                n[0] = n[1] = 0;
            if (i % 10 == 1)
                n[2] = 0;
            const double ln = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (double& x : n)
                x /= ln;
            Real low, high;
            SupportRange(profile, n, &low, &high);
            // Offsets inside the range, beyond it, and just off its ends.
            const double offsets[] = {
                -double(low + (high - low) * (0.1 + 0.8 * (unit(rng) + 1) / 2)),
                -double(high) - 0.5,
                -double(low) + 0.5,
                -double(high) - 1e-5,
                -double(low) + 1e-5,
                -double(high) + 1e-5};
            for (double offset : offsets)
            {
                SCOPED_TRACE(::testing::Message()
                             << "n " << n[0] << " " << n[1] << " " << n[2] << " offset " << offset);
                double out[3] = {0, 0, 0};
                const int result = piece->PlaneSectionPoint(n, offset, out);
                const bool meets = -offset >= low && -offset <= high;
                ASSERT_EQ(result, meets ? 1 : 0);
                if (!meets)
                {
                    ++misses;
                    continue;
                }
                ++hits;
                EXPECT_NEAR(n[0] * out[0] + n[1] * out[1] + n[2] * out[2] + offset, 0.0, 1e-9);
                EXPECT_LT(double(profile.Signed(V(out))), 1e-9);
            }
        }
        EXPECT_GT(hits, 100);
        EXPECT_GT(misses, 100);
        // A horizontal plane a quarter up gives the axis point; above the top, nothing.
        const double up[3] = {0, 0, 1};
        double out[3];
        ASSERT_EQ(piece->PlaneSectionPoint(up, -(b.z0 + 0.25 * b.h), out), 1);
        EXPECT_NEAR(out[0], 0, 1e-15);
        EXPECT_NEAR(out[1], 0, 1e-15);
        EXPECT_NEAR(out[2], b.z0 + 0.25 * b.h, 1e-12);
        EXPECT_EQ(piece->PlaneSectionPoint(up, -(b.z0 + b.h + 0.1), out), 0);
    }
}

TEST(CollisionBarrelSweeps, SupportFeaturesAreTheExtremes)
{
    for (const BarrelCase& b : kBarrels)
    {
        SCOPED_TRACE(Name(b));
        auto piece = barrel_oracle::Make(b);
        const Profile profile = BarrelProfile(b);
        std::mt19937 rng(37);
        std::uniform_real_distribution<double> unit(-1, 1);
        for (int i = 0; i < 40; ++i)
        {
            double n[3] = {unit(rng), unit(rng), unit(rng)};
            if (i % 8 == 0)
                n[2] = 0;
            if (i % 8 == 1)
                n[2] = 25 * (n[2] > 0 ? 1 : -1); // nearly along the axis
            SCOPED_TRACE(::testing::Message() << "n " << n[0] << " " << n[1] << " " << n[2]);
            const double ln = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            const double unitN[3] = {n[0] / ln, n[1] / ln, n[2] / ln};
            Real low, high;
            SupportRange(profile, unitN, &low, &high);
            prof::SupportFeature maxSide, minSide;
            piece->SupportFeatures(n, 0.0, &maxSide, &minSide);
            ASSERT_EQ(maxSide.m_kind, 0);
            ASSERT_EQ(minSide.m_kind, 0);
            const Vec3 un = V(unitN);
            EXPECT_NEAR(double(collision_oracle::Dot(un, V(maxSide.m_first))), double(high), 1e-7);
            EXPECT_NEAR(double(collision_oracle::Dot(un, V(minSide.m_first))), double(low), 1e-7);
            EXPECT_NEAR(double(profile.Signed(V(maxSide.m_first))), 0.0, 1e-9);
            EXPECT_NEAR(double(profile.Signed(V(minSide.m_first))), 0.0, 1e-9);
        }
        // Along the axis: the two rim circles, bottom first, for both signs.
        for (double s : {1.0, -1.0})
        {
            const double axis[3] = {0, 0, s};
            prof::SupportFeature maxSide, minSide;
            piece->SupportFeatures(axis, 0.0, &maxSide, &minSide);
            EXPECT_EQ(maxSide.m_kind, 2);
            EXPECT_EQ(minSide.m_kind, 2);
            EXPECT_EQ(maxSide.m_first[2], b.z0);
            EXPECT_EQ(maxSide.m_radius, b.r1);
            EXPECT_EQ(minSide.m_first[2], b.z0 + b.h);
            EXPECT_EQ(minSide.m_radius, b.r2);
        }
    }
}

// The outward normal of the profile at a surface point, as the gradient of
// the signed distance just outside it.
Vec3 OutwardNormal(const Profile& p, const Vec3& S)
{
    const Real h = 1e-7L;
    Vec3 g{0, 0, 0};
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Real* c[3] = {&g.x, &g.y, &g.z};
    for (int i = 0; i < 3; ++i)
        *c[i] = (p.Signed(S + h * axes[i]) - p.Signed(S - h * axes[i])) / (2 * h);
    return (1 / collision_oracle::Norm(g)) * g;
}

int SignEps(Real x)
{
    return x > 1e-8L ? 1 : (x < -1e-8L ? -1 : 0);
}

TEST(CollisionBarrelSweeps, NormalSideFollowsTheOutwardNormal)
{
    for (const BarrelCase& b : kBarrels)
    {
        SCOPED_TRACE(Name(b));
        auto piece = barrel_oracle::Make(b);
        const Profile profile = BarrelProfile(b);
        std::mt19937 rng(41);
        std::uniform_real_distribution<double> unit(-1, 1);
        std::uniform_real_distribution<double> fraction(0.02, 0.98);
        const double z1 = b.z0 + b.h;
        int checked = 0;
        for (int i = 0; i < 120; ++i)
        {
            const double phi = 3.14159265358979 * unit(rng);
            double S[3];
            switch (i % 3)
            {
            case 0: // on the arc
            {
                const double z = b.z0 + b.h * fraction(rng);
                const double r = double(profile.radius(z));
                S[0] = r * std::cos(phi), S[1] = r * std::sin(phi), S[2] = z;
                break;
            }
            case 1: // on the bottom disc
            {
                const double r = b.r1 * fraction(rng);
                S[0] = r * std::cos(phi), S[1] = r * std::sin(phi), S[2] = b.z0;
                break;
            }
            default: // on the top disc
            {
                const double r = b.r2 * fraction(rng);
                S[0] = r * std::cos(phi), S[1] = r * std::sin(phi), S[2] = z1;
                break;
            }
            }
            const double d[3] = {unit(rng), unit(rng), unit(rng)};
            const Vec3 n = OutwardNormal(profile, V(S));
            const Real dot = collision_oracle::Dot(n, V(d));
            if (std::abs(std::abs(dot) - 1e-8L) < 1e-6L)
                continue;
            SCOPED_TRACE(::testing::Message() << "S " << S[0] << " " << S[1] << " " << S[2] << " d "
                                              << d[0] << " " << d[1] << " " << d[2]);
            EXPECT_EQ(piece->NormalSide(S, d, nullptr, 1), SignEps(dot));
            ++checked;
        }
        EXPECT_GT(checked, 100);
        // At a rim both neighbouring normals count: +1 as soon as one is
        // positive, -1 only when both are negative.
        for (int top = 0; top < 2; ++top)
        {
            const double r = top ? b.r2 : b.r1, z = top ? z1 : b.z0;
            const double S[3] = {r, 0, z};
            const Vec3 disc{0, 0, Real(top ? 1 : -1)};
            // The arc's normal at the rim points away from the arc centre.
            Real zc, rhoc;
            barrel_oracle::CentreOracle(b, &zc, &rhoc);
            const Vec3 arc = (1 / Real(b.R)) * Vec3{r - rhoc, 0, z - zc};
            for (int k = 0; k < 24; ++k)
            {
                const double a = 6.283185307179586 * k / 24;
                const double d[3] = {std::cos(a), 0.3, std::sin(a)};
                const int sd = SignEps(collision_oracle::Dot(disc, V(d)));
                const int sa = SignEps(collision_oracle::Dot(arc, V(d)));
                const int expected = sd > 0 || sa > 0 ? 1 : (sd < 0 && sa < 0 ? -1 : 0);
                SCOPED_TRACE(::testing::Message() << "rim " << top << " angle " << a);
                EXPECT_EQ(piece->NormalSide(S, d, nullptr, -1), expected);
            }
        }
    }
}

// The section's extremes by the edge sweep itself, with the planes that the
// edge sweep of an edge K moving along u gets from Kante::Sweep.
struct DirectEdgeSweep
{
    double w[3], a, q[3], bq, section[3];
    int planeHit;

    DirectEdgeSweep(const prof::AsyTonne& piece, const prof::Kante& K, const double u[3])
    {
        const double* D = K.m_d;
        w[0] = u[1] * D[2] - u[2] * D[1];
        w[1] = u[2] * D[0] - u[0] * D[2];
        w[2] = u[0] * D[1] - u[1] * D[0];
        Unit(w);
        a = -(K.m_p0[0] * w[0] + K.m_p0[1] * w[1] + K.m_p0[2] * w[2]);
        q[0] = D[1] * w[2] - D[2] * w[1];
        q[1] = D[2] * w[0] - D[0] * w[2];
        q[2] = D[0] * w[1] - D[1] * w[0];
        Unit(q);
        double M[3];
        for (int i = 0; i < 3; ++i)
            M[i] = (K.m_p0[i] + K.m_p1[i]) / 2;
        bq = -(M[0] * q[0] + M[1] * q[1] + M[2] * q[2]);
        planeHit = piece.PlaneSectionPoint(w, a, section);
    }
    static void Unit(double v[3])
    {
        const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int i = 0; i < 3; ++i)
            v[i] /= l;
    }
};

TEST(CollisionBarrelSweeps, EdgeSweepOutsideTheEdgeReportsAndThrows)
{
    // A horizontal edge far along y and a horizontal motion: the section is
    // the widest circle, whose extreme meets the edge line at y = 0, 50 edge
    // lengths before the edge starts.
    prof::AsyTonne_flach piece(10, 10, 4, 3, 0);
    const double p0[3] = {20, 50, 2}, p1[3] = {20, 51, 2}, u[3] = {1, 0, 0};
    const prof::Kante K(p0, p1);
    const DirectEdgeSweep s(piece, K, u);
    ASSERT_EQ(s.planeHit, 1);
    const struct
    {
        int skipEin, skipAus;
        const char* text;
    } cases[] = {{0, 0, "lambda_ein passt nicht: -50.0000000000\n"},
                 {1, 0, "lambda_aus passt nicht: -50.0000000000\n"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        double tEin = 7, uEin = 7, tAus = 7, uAus = 7;
        testing::internal::CaptureStderr();
        bool thrown = false;
        try
        {
            piece.EdgeSweep(&K, u, s.w, s.a, s.q, s.bq, &tEin, c.skipEin, &uEin, &tAus, c.skipAus,
                            &uAus, 0, nullptr, 0, nullptr, s.section);
        }
        catch (const prof::Werkzeugfehler&)
        {
            thrown = true;
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.text);
        EXPECT_TRUE(thrown);
        // The edge parameter is written before the check, the translation not.
        EXPECT_DOUBLE_EQ(c.skipEin ? uAus : uEin, -50.0);
        EXPECT_EQ(c.skipEin ? tAus : tEin, 7);
        if (c.skipEin)
        {
            EXPECT_EQ(uEin, 7);
        }
    }
}

TEST(CollisionBarrelSweeps, EdgeOnADiscChordIsAcceptedWhereItOverlapsTheChord)
{
    // The worked barrel cut by the plane x = z through a horizontal edge
    // along y: the plane crosses both discs, so the section's extremes are
    // the chords x = 0 (bottom, half-length 10) and x = 4 (top, half-length
    // sqrt(84)), and the motion (1, 0, 1) carries them onto the edge line.
    // An edge on the line overlaps the bottom chord exactly when it reaches
    // |y| <= 10: the accepted band is the half-chord over the edge length.
    prof::AsyTonne_flach piece(10, 10, 4, 3, 0);
    const double u[3] = {1, 0, 1};
    const double topHalf = std::sqrt(84.0);
    const struct
    {
        double y0, y1;
        bool accepted;
    } cases[] = {
        {9, 10.5, true},      // overlaps both chords
        {10.2, 10.7, false},  // beyond the bottom chord: the entry fails
        {-9.8, -9.1, true},   // the other end of the top chord
        {-10.5, -9.8, false}, // beside the top chord, over the bottom one only
        {0.5, 100.5, true},   // a long edge over the middle
        {topHalf - 0.05, 9.95, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.y0 << " .. " << c.y1);
        const double p0[3] = {10, c.y0, 10}, p1[3] = {10, c.y1, 10};
        const prof::Kante K(p0, p1);
        const DirectEdgeSweep s(piece, K, u);
        ASSERT_EQ(s.planeHit, 1);
        double tEin = 0, uEin = 0, tAus = 0, uAus = 0;
        testing::internal::CaptureStderr();
        bool thrown = false;
        try
        {
            piece.EdgeSweep(&K, u, s.w, s.a, s.q, s.bq, &tEin, 0, &uEin, &tAus, 0, &uAus, 0,
                            nullptr, 0, nullptr, s.section);
        }
        catch (const prof::Werkzeugfehler&)
        {
            thrown = true;
        }
        const std::string text = testing::internal::GetCapturedStderr();
        EXPECT_EQ(thrown, !c.accepted);
        // The chord midpoints lie at y = 0: that is where the parameters are taken.
        EXPECT_NEAR(uEin, (0 - c.y0) / (c.y1 - c.y0), 1e-12);
        if (!c.accepted)
        {
            EXPECT_EQ(text.rfind("lambda_ein passt nicht: ", 0), 0u) << text;
            continue;
        }
        EXPECT_EQ(text, "");
        // The bottom chord (x = z = 0) reaches the edge line at t = 10, the
        // top chord (x = z - 0 = 4, z = 4) at t = 6: entry and exit.
        EXPECT_NEAR(tEin, 6, 1e-12);
        EXPECT_NEAR(tAus, 10, 1e-12);
    }
}

// --- line queries --------------------------------------------------------------

TEST(CollisionBarrelSweeps, LineQueriesAgreeWithConvexMinimum)
{
    // Lines chosen for each way the query finds its point: parallel to the
    // axis outside, over the widest height and on a bisector; through the
    // axis at mid height and elsewhere; near the axis and far from it.
    for (const BarrelCase& b : kBarrels)
    {
        SCOPED_TRACE(Name(b));
        auto piece = barrel_oracle::Make(b);
        const Profile profile = BarrelProfile(b);
        const double z0 = b.z0, z1 = b.z0 + b.h, zm = b.z0 + b.h / 2;
        const double w = double(profile.radius(zm));
        std::vector<std::vector<double>> lines;
        for (double V : {0.0, 0.05, 0.3 * w, 0.6 * w, 0.9 * w, w - 1e-3, w + 0.5})
            lines.push_back({V, 0, z0, 0, 0, 1});
        for (double k : {0.05, 0.3, 1.0, 4.0, 40.0})
            for (double zAxis : {zm, z0 + 0.2 * b.h, z1 - 0.1 * b.h, z0 - 1, z1 + 2})
                lines.push_back({0, 0, zAxis, k, 0.2 * k, 1});
        std::mt19937 rng(43);
        std::uniform_real_distribution<double> rr(-w - 1, w + 1);
        std::uniform_real_distribution<double> rz(z0 - 1, z1 + 1);
        std::uniform_real_distribution<double> unit(-1, 1);
        for (int i = 0; i < 150; ++i)
        {
            const double scale = i % 3 == 0 ? 0.05 : 1; // some close to the axis
            lines.push_back(
                {scale * rr(rng), scale * rr(rng), rz(rng), unit(rng), unit(rng), unit(rng)});
        }
        prof::AsyTonne::ResetSearchSteps();
        long long mostSteps = 0;
        for (const auto& line : lines)
        {
            const double* Q = line.data();
            const double* d = line.data() + 3;
            const long long before = prof::AsyTonne::SearchSteps();
            double normal[3], dist;
            piece->LineDistance(Q, d, nullptr, nullptr, normal, &dist);
            mostSteps = std::max(mostSteps, prof::AsyTonne::SearchSteps() - before);
            collision_oracle::LineChecks checks;
            checks.window = 60;
            collision_oracle::ExpectLineQueryAgrees(*piece, profile, Q, d, checks, rng);
        }
        // The searches stay within their caps.
        EXPECT_LE(mostSteps, 400);
    }
}

} // namespace

} // namespace test_collision_barrel_sweeps
