/*
 * Checks the contact routines of cylinder pieces standing on the z axis against numeric references
 * and hand-computed cases. In a sweep the piece moves by t * u, so a fixed point P is seen from
 * the piece at P - t * u, and the result is 0 for a miss or 2 with the first and last contact in
 * t. The randomised sweep tests build each piece with Make, get a reference interval from Sweep
 * and compare through ExpectSweep. Scenes close to touching are skipped, so hit and miss counts
 * check that enough remain. Later tests cover plane sections, support features and normal sides.
 */
#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profSimplices.h"
#include "verifier/collision/profTippunkt.h"
#include "verifier/collision/profZylinder.h"

#include "verifier/tests/qvvCollisionProfileOracles.h"
#include "verifier/tests/qvvProfileChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace test_collision_cylinder_sweeps
{

// Translation sweeps of the cylinder pieces against points, edges and
// triangles, checked against the convex-translation reference: the signed
// distance of the moved piece to a convex simplex is convex in t, so its
// contact set is one interval found by golden-section search and bisection.

namespace
{

using collision_oracle::EdgeSweepCounting;
using collision_oracle::IdentityPose;
using collision_oracle::Profile;
using collision_oracle::RandomUnit;
using collision_oracle::Real;
using collision_oracle::Vec3;

// A solid of radius r about the z axis, filling the heights z0 to z0 + h. Make and MakeProfile
// read the same numbers, so the piece under test and its reference describe one solid; change a
// dimension in one of them only and the comparison loses its meaning.
struct CylinderCase
{
    std::string name;
    double h, r, z0;
    bool flat;

    // The piece counts runs of its edge routine through edgeSweeps, so the int must outlive the
    // piece; callers declare it first, which makes it the last destroyed. The class is picked by
    // flat alone, not by the ratio of h to r.
    std::unique_ptr<prof::Zylinder> Make(int* edgeSweeps) const
    {
        if (flat)
            return std::make_unique<EdgeSweepCounting<prof::Zylinder_flach>>(edgeSweeps, h, r, z0);
        return std::make_unique<EdgeSweepCounting<prof::Zylinder_hoch>>(edgeSweeps, h, r, z0);
    }
    Profile MakeProfile() const { return collision_oracle::CylinderProfile(h, r, z0); }
};

const std::vector<CylinderCase>& Cylinders()
{
    // Both classes appear with a zero and with a non-zero z0, so a routine that took the bottom
    // cap to lie at z = 0 would fail on some entry. The list is static, so references to its
    // entries stay valid for the whole run.
    static const std::vector<CylinderCase> cases = {
        {"Zylinder_hoch(10,1,0)", 10, 1, 0, false},
        {"Zylinder_hoch(3,1,-1)", 3, 1, -1, false},
        {"Zylinder_flach(1,2,0)", 1, 2, 0, true},
        {"Zylinder_flach(2,1,0.5)", 2, 1, 0.5, true},
        {"Zylinder_flach(0.5,3,-2)", 0.5, 3, -2, true},
    };
    return cases;
}

Vec3 V(const double v[3])
{
    return collision_oracle::MakeVec(v);
}

double Norm3(const double v[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// The signed distance of the solid cylinder in closed form: cheaper than the
// profile's, for the edge and triangle sweeps, whose references need millions.
Real CylinderSigned(const CylinderCase& c, const Vec3& P)
{
    const Real rho = std::hypot(P.x, P.y);
    const Real radial = rho - c.r;
    // Positive beyond a cap; between the caps it is minus the distance to the nearer one.
    const Real axial = std::max<Real>(c.z0 - P.z, P.z - (c.z0 + c.h));
    // Inside, the nearest surface belongs to the larger of two non-positive values. For h 10, r 1,
    // z0 0 the point (0, 0, 5) has radial -1 and axial -5, giving -1: the mantle is nearest.
    if (radial <= 0 && axial <= 0)
        return std::max(radial, axial);
    // Outside, a negative part is clamped to zero, so a point level with the mantle is measured
    // radially only. Where both parts are positive the nearest surface point is on a rim: (4, 0,
    // 14) against h 10, r 1, z0 0 has parts 3 and 4 and distance 5.
    const Real a = std::max<Real>(radial, 0), b = std::max<Real>(axial, 0);
    return std::sqrt(a * a + b * b);
}

using Reference = collision_oracle::SweepReference;

// The reference sweep over a window wide enough for every test scene, with
// as many steps as the triangle distance (dear) allows.
Reference Sweep(const std::function<Real(Real)>& f, const double u[3])
{
    // Dividing by the length of u makes the window span 60 length units of travel each way
    // whatever the speed: u of length 2 gives t from -30 to 30. u must not be zero.
    const Real window = 60 / Real(Norm3(u));
    return collision_oracle::ConvexSweepReference(f, -window, window, 65, 45);
}

// Compares a sweep result with the reference; the interval ends agree within
// tol.
void ExpectSweep(const Reference& ref, int result, const double t[2], double tol)
{
    if (!ref.hit)
    {
        EXPECT_EQ(result, 0) << "reference misses, minimum " << double(ref.minimum);
        return;
    }
    // A fatal failure here leaves only this helper, so the caller goes on with its next scene. It
    // has to come before the comparisons below, since t carries no interval without a hit.
    ASSERT_EQ(result, 2) << "reference hits, minimum " << double(ref.minimum);
    EXPECT_NEAR(t[0], double(ref.first), tol);
    EXPECT_NEAR(t[1], double(ref.last), tol);
}

// A random point in a box about the piece, reaching beyond it on every side.
void RandomPoint(std::mt19937& rng, const CylinderCase& c, double out[3])
{
    std::uniform_real_distribution<double> plan(-2.5 * c.r, 2.5 * c.r);
    std::uniform_real_distribution<double> height(c.z0 - 2, c.z0 + c.h + 2);
    out[0] = plan(rng);
    out[1] = plan(rng);
    out[2] = height(rng);
}

// Motion directions of every kind: random, axial both ways, horizontal,
// nearly axial, with lengths other than 1.
std::vector<std::vector<double>> Directions(std::mt19937& rng, int randomCount)
{
    std::vector<std::vector<double>> dirs = {
        {0, 0, 1}, {0, 0, -2},        {1, 0, 0},    {0.6, -0.8, 0},
        {1, 1, 1}, {-0.3, 0.2, -1.5}, {1e-5, 0, 1}, {0, -2e-6, -1},
    };
    for (int i = 0; i < randomCount; ++i)
    {
        double d[3];
        RandomUnit(rng, d);
        // The factor cycles through 0.5, 1.25 and 2 as i % 3 runs through 0, 1 and 2. A sweep that
        // normalised u and forgot to scale t back would pass only at length 1.
        const double scale = 0.5 + 1.5 * (i % 3) / 2.0;
        dirs.push_back({scale * d[0], scale * d[1], scale * d[2]});
    }
    return dirs;
}

// The closed form the edge and triangle references use agrees with the
// profile's signed distance.
TEST(CylinderSweeps, ClosedFormDistanceMatchesProfile)
{
    // One generator runs through all the pieces, so an extra draw for one piece changes the scenes
    // of those after it. The seed fixes the raw sequence, but the standard leaves the arithmetic
    // of uniform_real_distribution to the library, so scenes may differ between platforms.
    std::mt19937 rng(2);
    for (const CylinderCase& c : Cylinders())
    {
        SCOPED_TRACE(c.name);
        const Profile profile = c.MakeProfile();
        for (int k = 0; k < 500; ++k)
        {
            double p[3];
            RandomPoint(rng, c, p);
            // The edge and triangle tests trust CylinderSigned alone for their references. If this
            // comparison fails, look here before reading anything into failures of those tests.
            EXPECT_NEAR(double(CylinderSigned(c, V(p))), double(profile.Signed(V(p))), 1e-15);
        }
    }
}

// --- point sweeps -------------------------------------------------------------

TEST(CylinderSweeps, PointSweepAgreesWithConvexReference)
{
    std::mt19937 rng(7);
    for (const CylinderCase& c : Cylinders())
    {
        SCOPED_TRACE(c.name);
        int edgeSweeps = 0;
        const auto piece = c.Make(&edgeSweeps);
        const Profile profile = c.MakeProfile();
        int hits = 0, misses = 0;
        for (const auto& dir : Directions(rng, 12))
        {
            for (int k = 0; k < 12; ++k)
            {
                double p[3];
                RandomPoint(rng, c, p);
                if (k % 2 == 1)
                {
                    // A point the moving piece reaches: one it contains,
                    // carried along the motion.
                    std::uniform_real_distribution<double> unit(0, 1);
                    const double phi = 2 * M_PI * unit(rng);
                    // The square root spreads the points evenly over the disc's area; a plain
                    // uniform radius would crowd them about the axis.
                    const double rho = c.r * std::sqrt(unit(rng));
                    // The point is a contained one moved by shift * u, so the piece contains it at
                    // t = shift, between -3 and 3. Such a scene is a hit by construction, while
                    // the even k take whatever the box yields.
                    const double shift = 6 * unit(rng) - 3;
                    p[0] = rho * std::cos(phi) + shift * dir[0];
                    p[1] = rho * std::sin(phi) + shift * dir[1];
                    p[2] = c.z0 + c.h * unit(rng) + shift * dir[2];
                }
                SCOPED_TRACE(testing::Message()
                             << "P (" << p[0] << ", " << p[1] << ", " << p[2] << ") u (" << dir[0]
                             << ", " << dir[1] << ", " << dir[2] << ")");
                const Reference ref = Sweep(
                    collision_oracle::PointSweepDistance(profile, V(p), V(dir.data())), dir.data());
                // Near tangency the interval ends are badly conditioned. A line passing 1e-3 deep
                // under a mantle of radius 1 has a half chord of about sqrt(2e-3) = 0.045, so a
                // small error in depth grows some 22 times at the ends, and a shallower pass could
                // even flip between hit and miss.
                if (std::abs(double(ref.minimum)) < 1e-3)
                    continue;
                const prof::Punkt P(p);
                double t[2] = {0, 0};
                const int result = piece->PointSweep(&P, dir.data(), t);
                ExpectSweep(ref, result, t, 1e-7);
                (ref.hit ? hits : misses)++;
            }
        }
        // Of 20 directions times 12 points, 240 scenes for a piece, enough must survive the
        // tangency skip on both sides; otherwise the loop could pass while testing little.
        EXPECT_GT(hits, 40);
        EXPECT_GT(misses, 40);
    }
}

// The expected times follow from placing P - t * u in the solid. For the axial motion down at
// double speed, the height 20 + 2t must lie in 0 to 10, which gives t from -10 to -5. Touching
// counts as contact: the tangent line yields the single instant t = 0 with result 2.
TEST(CylinderSweeps, PointSweepHandCases)
{
    prof::Zylinder_hoch tall(10, 1, 0);
    prof::Zylinder_flach flat(1, 2, 0);
    struct Case
    {
        const char* name;
        const prof::Zylinder* piece;
        double p[3];
        double d[3];
        int result;
        double t0, t1;
    };
    // In the nearly axial cases the heights agree for t from 10 to 20. Drifting in, x = 1.00005 -
    // 1e-5 t is already below 1 from t = 5, so the whole span counts; drifting out, x passes 1 at
    // t = 5 and the point misses; crossing, x = 1.0003 - 2e-5 t reaches 1 at t = 15, which cuts
    // the span to 15 to 20.
    const Case cases[] = {
        {"horizontal through the middle", &tall, {0, 0, 5}, {1, 0, 0}, 2, -1, 1},
        {"horizontal, half speed", &tall, {0, 0, 5}, {0.5, 0, 0}, 2, -2, 2},
        {"axial, outside in plan", &tall, {2, 0, 5}, {0, 0, 1}, 0, 0, 0},
        {"axial up", &tall, {0.5, 0, 20}, {0, 0, 1}, 2, 10, 20},
        {"axial down, double speed", &tall, {0.5, 0, 20}, {0, 0, -2}, 2, -10, -5},
        {"tangent to the mantle", &tall, {1, 0, 5}, {0, 1, 0}, 2, 0, 0},
        {"tangent line above the top", &tall, {1, 0, 12}, {0, 1, 0}, 0, 0, 0},
        {"horizontal beside the flat piece", &flat, {0, 0, 1.5}, {1, 0, 0}, 0, 0, 0},
        {"through the flat piece's mid plane", &flat, {3, 0, 0.5}, {1, 0, 0}, 2, 1, 5},
        // Nearly axial: the point drifts across the mantle while it passes
        // the piece's height, so an axial shortcut would get both wrong.
        {"nearly axial, drifting in", &tall, {1.00005, 0, 20}, {1e-5, 0, 1}, 2, 10, 20},
        {"nearly axial, drifting out", &tall, {0.99995, 0, 20}, {-1e-5, 0, 1}, 0, 0, 0},
        {"nearly axial, crossing the mantle", &tall, {1.0003, 0, 20}, {2e-5, 0, 1}, 2, 15, 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const prof::Punkt P(c.p);
        // Neither value is an expected time, so a sweep that reports a hit without writing t fails
        // the comparison.
        double t[2] = {-99, -99};
        const int result = c.piece->PointSweep(&P, c.d, t);
        ASSERT_EQ(result, c.result);
        if (result == 2)
        {
            EXPECT_NEAR(t[0], c.t0, 1e-9);
            EXPECT_NEAR(t[1], c.t1, 1e-9);
        }
    }
}

// A direction that is zero or only 1e-10 long has to be refused with an exception instead of being
// answered as a hit or miss. Both a contained and an outside point are tried, so no early exit
// that depends on the position may come before the check.
TEST(CylinderSweeps, ZeroDirectionThrows)
{
    prof::Zylinder_hoch tall(10, 1, 0);
    const double zero[3] = {0, 0, 0};
    const double tiny[3] = {0, 0, 1e-10};
    const double inside[3] = {0.5, 0, 5};
    const double outside[3] = {3, 0, 5};
    for (const double* p : {inside, outside})
    {
        const prof::Punkt P(p);
        double t[2];
        EXPECT_THROW(tall.PointSweep(&P, zero, t), prof::Werkzeugfehler);
        EXPECT_THROW(tall.PointSweep(&P, tiny, t), prof::Werkzeugfehler);
    }
}

// --- edge sweeps ---------------------------------------------------------------

struct EdgeOutcome
{
    int result = 0;
    double t[2] = {0, 0};
};

// Runs an edge's Sweep under the identity pose, so p0, p1 and u are read directly in the piece's
// coordinates. Exceptions pass through to the caller.
EdgeOutcome SweepEdge(prof::Zylinder* piece, const double p0[3], const double p1[3],
                      const double u[3])
{
    prof::Tippunkt pose = IdentityPose();
    prof::Kante edge(p0, p1);
    EdgeOutcome out;
    out.result = edge.Sweep(&pose, piece, u, out.t);
    return out;
}

TEST(CylinderSweeps, EdgeSweepAgreesWithConvexReference)
{
    // Ten random directions join the eight fixed ones, and six edges each make 108 scenes for a
    // piece. Combining axial edges with axial motion also brings in edges parallel to u, which
    // span no section plane with it.
    std::mt19937 rng(11);
    for (const CylinderCase& c : Cylinders())
    {
        SCOPED_TRACE(c.name);
        int edgeSweeps = 0;
        const auto piece = c.Make(&edgeSweeps);
        int hits = 0, misses = 0;
        for (const auto& dir : Directions(rng, 10))
        {
            for (int k = 0; k < 6; ++k)
            {
                double p0[3], p1[3];
                RandomPoint(rng, c, p0);
                RandomPoint(rng, c, p1);
                // Every third edge is axial or horizontal, as mesh edges often are.
                if (k % 3 == 1)
                {
                    p1[0] = p0[0];
                    p1[1] = p0[1];
                }
                else if (k % 3 == 2)
                {
                    p1[2] = p0[2];
                }
                SCOPED_TRACE(testing::Message()
                             << "edge (" << p0[0] << ", " << p0[1] << ", " << p0[2] << ") - ("
                             << p1[0] << ", " << p1[1] << ", " << p1[2] << ") u (" << dir[0] << ", "
                             << dir[1] << ", " << dir[2] << ")");
                const Vec3 A = V(p0), B = V(p1), u = V(dir.data());
                const Reference ref = Sweep(
                    [&](Real t)
                    {
                        // The distance is convex in the edge parameter s and the time t together,
                        // so golden-section search over s finds the true minimum, and that minimum
                        // is again convex in t, as Sweep requires.
                        return collision_oracle::GoldenMin(
                            [&](Real s) { return CylinderSigned(c, A + s * (B - A) - t * u); }, 0,
                            1, 90);
                    },
                    dir.data());
                if (std::abs(double(ref.minimum)) < 1e-3)
                    continue;
                // Catching the exception here turns it into a failure of this one scene, with its
                // coordinates from the trace, and lets the remaining scenes run.
                try
                {
                    const EdgeOutcome out = SweepEdge(piece.get(), p0, p1, dir.data());
                    ExpectSweep(ref, out.result, out.t, 1e-7);
                }
                catch (const prof::Werkzeugfehler&)
                {
                    ADD_FAILURE() << "Werkzeugfehler";
                }
                (ref.hit ? hits : misses)++;
            }
        }
        EXPECT_GT(hits, 25);
        EXPECT_GT(misses, 25);
        // Many contacts lie inside the edges, beyond what the ends decide.
        EXPECT_GT(edgeSweeps, 10);
    }
}

// Edges whose contact lies inside them, one for each shape of the section
// the piece's edge routine meets, on the pieces (10, 1, 0) and (1, 2, 0).
TEST(CylinderSweeps, EdgeSweepSectionShapes)
{
    const CylinderCase tall{"Zylinder_hoch(10,1,0)", 10, 1, 0, false};
    const CylinderCase flat{"Zylinder_flach(1,2,0)", 1, 2, 0, true};
    struct Case
    {
        const char* name;
        const CylinderCase* piece;
        double p0[3], p1[3], u[3];
        // Whether the ends leave the piece's edge routine something to do.
        bool interior;
    };
    // clang-format off
    const Case cases[] = {
        {"axial edge, vertical section plane", &tall, {3, 0.2, -5}, {3, 0.2, 15}, {-1, 0, 0}, true},
        {"axial edge, motion inclined", &tall, {3, -2, -5}, {3, -2, 15}, {-1, 1, 0.5}, true},
        {"horizontal edge over the top, axial motion", &tall, {-5, 0.3, 12}, {5, 0.3, 12},
         {0, 0, 1}, true},
        {"inclined edge in a vertical plane", &tall, {-5, 0.3, 8}, {5, 0.3, 12}, {0, 0, 1}, true},
        {"inclined edge, falling the other way", &tall, {-5, 0.3, 12}, {5, 0.3, 8}, {0, 0, 1},
         true},
        {"horizontal edge, inclined plane", &tall, {-5, 3, 5}, {5, 3, 5}, {0, -1, 0.5}, true},
        {"inclined plane cut by the top cap, chord along the edge", &tall, {-5, 3, 12.5},
         {5, 3, 12.5}, {0, -1, -1}, true},
        {"inclined plane cut by the top cap, chord end", &tall, {-5, 3, 12}, {5, 3, 13},
         {0, -1, -1}, true},
        {"inclined plane cut by both caps", &flat, {-6, 4, 3}, {6, 4, 2}, {0, -1, -0.8}, true},
        {"inclined plane cut by the bottom cap", &tall, {-5, -3, -3.5}, {5, -3, -2.5}, {0, 1, 1},
         true},
        {"edge along the motion", &tall, {0.5, 0, 12}, {0.5, 0, 14}, {0, 0, 1}, false},
        {"edge against the motion", &tall, {0.5, 0, 14}, {0.5, 0, 12}, {0, 0, 2}, false},
        {"section plane misses", &tall, {-5, 3, 5}, {5, 3, 5}, {0, 0, 1}, false},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int edgeSweeps = 0;
        const auto piece = c.piece->Make(&edgeSweeps);
        const Profile profile = c.piece->MakeProfile();
        // For the first case the edge at x = 3, y = 0.2 moves to x = 3 + t as seen from the piece,
        // and contact needs |3 + t| <= sqrt(1 - 0.04), so t runs from about -3.98 to -2.02.
        const Reference ref =
            Sweep(collision_oracle::SegmentSweepDistance(profile, V(c.p0), V(c.p1), V(c.u)), c.u);
        const EdgeOutcome out = SweepEdge(piece.get(), c.p0, c.p1, c.u);
        ExpectSweep(ref, out.result, out.t, 1e-7);
        // The counter shows which path was taken, which the interval alone can't: for these cases
        // the edge's own Sweep has to reach the piece's edge routine at least once.
        if (c.interior)
        {
            EXPECT_TRUE(ref.hit);
            EXPECT_GE(edgeSweeps, 1);
        }
        else
        {
            // Here the routine must not run. For the edge along the motion the ends give t from 2
            // to 12 and from 4 to 14, whose union 2 to 14 is the whole answer; for the plane y =
            // 3, which lies outside radius 1, there is nothing to section.
            EXPECT_EQ(edgeSweeps, 0);
        }
    }
}

// The section plane and edge line as the edge sweep of a simplex builds them.
struct EdgeFrame
{
    // The section plane is w . x + a = 0, holding the edge and the motion. Within it the edge line
    // is where q . x + bq = 0 also holds. Both normals have unit length, so the two expressions
    // are distances.
    double w[3], a, q[3], bq;
};

EdgeFrame FrameOf(const double p0[3], const double p1[3], const double u[3])
{
    // The edge (3, 0, 20) to (3, 0, 21) swept along (-1, 0, 0) gives w = (0, 1, 0), a = 0, q =
    // (-1, 0, 0) and bq = 3, which is the line x = 3 in the plane y = 0. Since q = D x (u x D) up
    // to scale, it points to the side the motion goes.
    const Vec3 D = V(p1) - V(p0);
    Vec3 w = collision_oracle::Cross(V(u), D);
    // The edge must not be parallel to u: the cross product would vanish and this would divide by
    // zero.
    w = (1 / collision_oracle::Norm(w)) * w;
    Vec3 q = collision_oracle::Cross(D, w);
    q = (1 / collision_oracle::Norm(q)) * q;
    const Vec3 M = Real(0.5) * (V(p0) + V(p1));
    EdgeFrame f;
    f.w[0] = double(w.x), f.w[1] = double(w.y), f.w[2] = double(w.z);
    f.q[0] = double(q.x), f.q[1] = double(q.y), f.q[2] = double(q.z);
    f.a = -double(collision_oracle::Dot(V(p0), w));
    f.bq = -double(collision_oracle::Dot(M, q));
    return f;
}

// Edges swept against the tall piece (10, 1, 0) whose contact with the
// section's extreme feature lies off them. An axial edge on x = 3, y = 0
// swept along -x meets the mantle lines, contact segments of half-length
// h/2 = 5 about height 5 (entry t = -4); a horizontal edge over the top at
// y = 0.3 swept up meets the top chord, half-length sqrt(0.91) about x = 0
// (entry t = 2). The half-length widens the accepted band by half-length /
// edge length in edge parameter units.
TEST(CylinderSweeps, EdgeParameterOutsideTheBandThrowsWithDiagnostic)
{
    prof::Zylinder_hoch tall(10, 1, 0);
    // lambda is where the middle of the contact segment falls along the edge, 0 at p0 and 1 at p1.
    // With the middle at height 5, the edge from 9.4 to 9.5 gives (5 - 9.4) / 0.1 = -44, accepted
    // because the band widens by 5 / 0.1 = 50. The edge from 25 to 125 gives -0.2, refused because
    // its band widens by only 0.05.
    struct Case
    {
        const char* name;
        double p0[3], p1[3], u[3];
        // 0 tests the entry half and skips the exit; 1 does the reverse. One half at a time means
        // the diagnostic and the written values can come from that half only.
        int skipEin;
        const char* diagnostic; // null: accepted
        double lambda;
        // Compared only when the case is accepted; the refused cases carry a placeholder 0.
        double t;
    };
    // clang-format off
    const Case cases[] = {
        {"entry far below a short edge", {3, 0, 20}, {3, 0, 21}, {-1, 0, 0}, 0,
         "lambda_ein passt nicht: -15.0000000000\n", -15, 0},
        {"exit far below a short edge", {3, 0, 20}, {3, 0, 21}, {-1, 0, 0}, 1,
         "lambda_aus passt nicht: -15.0000000000\n", -15, 0},
        {"entry far above", {3, 0, -20}, {3, 0, -19}, {-1, 0, 0}, 0,
         "lambda_ein passt nicht: 25.0000000000\n", 25, 0},
        // 20 length units off a long edge, beyond the half-length 5.
        {"long edge, contact 20 before it", {3, 0, 25}, {3, 0, 125}, {-1, 0, 0}, 0,
         "lambda_ein passt nicht: -0.2000000000\n", -0.2, 0},
        // A short edge within the contact segment: far off in parameter
        // units, yet touched.
        {"short edge inside the contact segment", {3, 0, 9.4}, {3, 0, 9.5}, {-1, 0, 0}, 0,
         nullptr, -44, -4},
        {"long edge, contact 4 before it", {3, 0, 9}, {3, 0, 109}, {-1, 0, 0}, 0,
         nullptr, -0.04, -4},
        {"chord overlapping the edge", {0.5, 0.3, 12}, {2.5, 0.3, 12}, {0, 0, 1}, 0,
         nullptr, -0.25, 2},
        {"chord beside the edge", {1.5, 0.3, 12}, {3.5, 0.3, 12}, {0, 0, 1}, 0,
         "lambda_ein passt nicht: -0.7500000000\n", -0.75, 0},
        // The plane z = 9.5 + y is cut by the top cap along a chord of
        // half-length sqrt(0.75) about (0, 0.5, 10), which leaves the edge
        // line y = 3, z = 12.5 at t = -2.5.
        {"cap chord overlapping the edge", {0.3, 3, 12.5}, {1.3, 3, 12.5}, {0, -1, -1}, 1,
         nullptr, -0.3, -2.5},
        {"cap chord beside the edge", {1, 3, 12.5}, {2, 3, 12.5}, {0, -1, -1}, 1,
         "lambda_aus passt nicht: -1.0000000000\n", -1, 0},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const prof::Kante edge(c.p0, c.p1);
        const EdgeFrame f = FrameOf(c.p0, c.p1, c.u);
        double tEin = -99, uEin = -99, tAus = -99, uAus = -99;
        // The capture must be ended by GetCapturedStderr on every path, because googletest allows
        // only one stderr capture at a time. That is why the expected exception is caught between
        // the two calls and checked afterwards.
        testing::internal::CaptureStderr();
        bool thrown = false;
        try
        {
            // The piece's routine is called directly, without the edge's own Sweep in front, so
            // that an edge whose contact lies off it reaches the band check at all. FrameOf
            // supplies the plane and line arguments.
            tall.EdgeSweep(&edge, c.u, f.w, f.a, f.q, f.bq, &tEin, c.skipEin, &uEin, &tAus,
                           c.skipEin ? 0 : 1, &uAus, 0, nullptr, 0, nullptr, nullptr);
        }
        catch (const prof::Werkzeugfehler&)
        {
            thrown = true;
        }
        const std::string err = testing::internal::GetCapturedStderr();
        // The edge parameter of the failing half is written before the throw.
        const double lambda = c.skipEin ? uAus : uEin;
        EXPECT_NEAR(lambda, c.lambda, 1e-9);
        if (c.diagnostic)
        {
            EXPECT_TRUE(thrown);
            EXPECT_EQ(err, c.diagnostic);
        }
        else
        {
            EXPECT_FALSE(thrown);
            EXPECT_EQ(err, "");
            // Only the half asked for is written.
            EXPECT_NEAR(c.skipEin ? tAus : tEin, c.t, 1e-12);
            EXPECT_EQ(c.skipEin ? tEin : tAus, -99);
        }
    }
}

// --- triangle sweeps ------------------------------------------------------------

struct TriangleScene
{
    double A[3], B[3], C[3], u[3];
};

// Triangles about the piece: a few placed by hand (the caps' circles over or
// partly over a horizontal triangle, a mantle line against an upright one),
// then random ones, half of them swept in their own plane.
std::vector<TriangleScene> TriangleScenes(std::mt19937& rng, const CylinderCase& c)
{
    // With R = 3r the first triangle, at height z1 + 1, covers the whole cap circle: its nearest
    // side is the slanted one, at 3r / sqrt(2), or about 2.1r from the axis. Swept straight up,
    // the piece touches it for t from 1 to h + 1.
    const double z1 = c.z0 + c.h, R = 3 * c.r;
    std::vector<TriangleScene> scenes = {
        {{-R, -R, z1 + 1}, {2 * R, -R, z1 + 1}, {-R, 2 * R, z1 + 1}, {0, 0, 1}},
        {{0.2 * c.r, 0.1 * c.r, z1 + 1}, {R, 0, z1 + 2}, {0, R, z1 + 1}, {0, 0, 0.5}},
        {{0.5 * c.r, 0, c.z0 - 1}, {R, -R, c.z0 - 1}, {R, R, c.z0 - 1}, {0.1, 0, -1}},
        {{2 * c.r, -R, c.z0 - 1}, {2 * c.r, R, c.z0 - 1}, {2 * c.r, 0, z1 + 1}, {1, 0.2, 0}},
    };
    for (int k = 0; k < 4; ++k)
    {
        TriangleScene s;
        RandomPoint(rng, c, s.A);
        RandomPoint(rng, c, s.B);
        RandomPoint(rng, c, s.C);
        // The check comes before a Dreieck is built from the points, since the in-plane case below
        // relies on its normal. A skipped triangle is not replaced, so a piece may get fewer than
        // eight scenes.
        if (prof::Dreieck::IsDegenerate(s.A, s.B, s.C))
            continue;
        RandomUnit(rng, s.u);
        if (k % 2 == 1)
        {
            const prof::Dreieck shape(s.A, s.B, s.C);
            // Taking away the component along the normal leaves u in the triangle's plane, which
            // relies on m_n having unit length. The result is shorter than 1, and the window
            // scales with it.
            const double x = s.u[0] * shape.m_n[0] + s.u[1] * shape.m_n[1] + s.u[2] * shape.m_n[2];
            for (int i = 0; i < 3; ++i)
                s.u[i] -= x * shape.m_n[i];
        }
        scenes.push_back(s);
    }
    return scenes;
}

TEST(CylinderSweeps, TriangleSweepAgreesWithConvexReference)
{
    std::mt19937 rng(17);
    for (const CylinderCase& c : Cylinders())
    {
        SCOPED_TRACE(c.name);
        int edgeSweeps = 0;
        const auto piece = c.Make(&edgeSweeps);
        int hits = 0;
        for (const TriangleScene& s : TriangleScenes(rng, c))
        {
            SCOPED_TRACE(testing::Message()
                         << "A (" << s.A[0] << ", " << s.A[1] << ", " << s.A[2] << ") B (" << s.B[0]
                         << ", " << s.B[1] << ", " << s.B[2] << ") C (" << s.C[0] << ", " << s.C[1]
                         << ", " << s.C[2] << ") u (" << s.u[0] << ", " << s.u[1] << ", " << s.u[2]
                         << ")");
            const Vec3 A = V(s.A), B = V(s.B), C = V(s.C), u = V(s.u);
            const Reference ref = Sweep(
                [&](Real t)
                {
                    // As with the edges, the distance is convex over the triangle and t together,
                    // so its minimum over the triangle stays convex in t.
                    return collision_oracle::TriangleMin(
                        [&](const Vec3& x) { return CylinderSigned(c, x - t * u); }, A, B, C, 48);
                },
                s.u);
            if (std::abs(double(ref.minimum)) < 1e-3)
                continue;
            prof::Tippunkt pose = IdentityPose();
            prof::Dreieck triangle(s.A, s.B, s.C);
            // A crossing motion reads t as its window: the reference's own.
            const double window = 60 / Norm3(s.u);
            // t is input as well as output here, unlike in the edge sweeps, which start from
            // zeros. Using the reference's window means both intervals are clipped at the same
            // ends.
            double t[2] = {-window, window};
            try
            {
                const int result = triangle.Sweep(&pose, piece.get(), s.u, t);
                ExpectSweep(ref, result, t, 1e-7);
            }
            catch (const prof::Werkzeugfehler&)
            {
                ADD_FAILURE() << "Werkzeugfehler";
            }
            hits += ref.hit ? 1 : 0;
        }
        // Only four scenes are placed by hand, so passing this needs at least one random triangle
        // that hits.
        EXPECT_GT(hits, 4);
    }
}

// --- plane section, support features, normal side --------------------------------

TEST(CylinderSweeps, PlaneSectionPointLiesOnPieceAndPlane)
{
    std::mt19937 rng(5);
    for (const CylinderCase& c : Cylinders())
    {
        SCOPED_TRACE(c.name);
        int edgeSweeps = 0;
        const auto piece = c.Make(&edgeSweeps);
        const Profile profile = c.MakeProfile();
        std::vector<std::vector<double>> normals = {
            {0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}, {0.6, 0.8, 0}};
        for (int i = 0; i < 15; ++i)
        {
            double n[3];
            RandomUnit(rng, n);
            normals.push_back({n[0], n[1], n[2]});
        }
        int hits = 0, misses = 0;
        for (const auto& nv : normals)
        {
            for (int k = 0; k < 6; ++k)
            {
                double X[3];
                RandomPoint(rng, c, X);
                const double* n = nv.data();
                // Puts the plane n . x + offset = 0 through X: a normal (0, 0, 1) with X at height
                // 5 gives offset -5.
                const double offset = -(n[0] * X[0] + n[1] * X[1] + n[2] * X[2]);
                SCOPED_TRACE(testing::Message() << "n (" << n[0] << ", " << n[1] << ", " << n[2]
                                                << ") offset " << offset);
                const Real gap = collision_oracle::PlaneMin(profile, V(X), V(n), c.h + 3 * c.r);
                // A plane this close to touching could be answered either way because of rounding;
                // exact touching has its own test below.
                if (std::abs(double(gap)) < 1e-6)
                    continue;
                double out[3] = {0, 0, 0};
                const int result = piece->PlaneSectionPoint(n, offset, out);
                EXPECT_EQ(result, gap < 0 ? 1 : 0) << "plane distance " << double(gap);
                if (result == 1)
                {
                    // A section has many points and the routine may return any of them, so the
                    // checks ask only that the point lies in the solid and on the plane, not
                    // where.
                    EXPECT_LE(double(profile.Signed(V(out))), 1e-9);
                    EXPECT_NEAR(n[0] * out[0] + n[1] * out[1] + n[2] * out[2] + offset, 0, 1e-9);
                }
                (gap < 0 ? hits : misses)++;
            }
        }
        EXPECT_GT(hits, 30);
        EXPECT_GT(misses, 30);
    }
}

TEST(CylinderSweeps, PlaneSectionPointTouchingPlanes)
{
    prof::Zylinder_hoch tall(10, 1, 0);
    const Profile profile = collision_oracle::CylinderProfile(10, 1, 0);
    const double s = std::sqrt(0.5);
    struct Case
    {
        const char* name;
        double n[3];
        double offset;
        int result;
    };
    // Touching planes count as sections, while a plane 1e-6 beyond does not, so any tolerance in
    // the routine has to stay below that. For the top rim the farthest point along (s, 0, s) is
    // (1, 0, 10), at s * 11, hence the offset -s * 11.
    const Case cases[] = {
        {"top cap plane", {0, 0, 1}, -10, 1},
        {"just above the top", {0, 0, 1}, -10 - 1e-6, 0},
        {"bottom cap plane, normal down", {0, 0, -1}, 0, 1},
        {"tangent to the mantle", {1, 0, 0}, -1, 1},
        {"just beside the mantle", {0, 1, 0}, -1 - 1e-6, 0},
        {"through the top rim", {s, 0, s}, -s * 11, 1},
        {"just beyond the top rim", {s, 0, s}, -s * 11 - 1e-6, 0},
        {"through the bottom rim, seen from below", {0, s, -s}, -s, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        double out[3] = {0, 0, 0};
        ASSERT_EQ(tall.PlaneSectionPoint(c.n, c.offset, out), c.result);
        if (c.result == 1)
        {
            // A touching plane meets the solid only on its surface, so the distance must be zero
            // here, not merely non-positive as in the random test.
            EXPECT_NEAR(double(profile.Signed(V(out))), 0, 1e-9);
            EXPECT_NEAR(c.n[0] * out[0] + c.n[1] * out[1] + c.n[2] * out[2] + c.offset, 0, 1e-9);
        }
    }
}

// The largest d . x over the piece by dense sampling of its rim circles.
double SampledSupport(const CylinderCase& c, const double d[3])
{
    double best = -1e300;
    // A linear function over the solid takes its largest value on a rim, so sampling the two
    // circles is enough. The nearest sample is at most half a step, 1.6e-4 rad, off the best
    // angle, which loses about 1.2e-8 * r. That is well inside the 1e-6 the test allows above the
    // sampled value.
    const int n = 20000;
    for (int i = 0; i < n; ++i)
    {
        const double phi = 2 * M_PI * i / n;
        for (double z : {c.z0, c.z0 + c.h})
            best = std::max(best, c.r * (d[0] * std::cos(phi) + d[1] * std::sin(phi)) + d[2] * z);
    }
    return best;
}

TEST(CylinderSweeps, SupportFeaturesMaximiseTheDirection)
{
    std::mt19937 rng(3);
    for (const CylinderCase& c : Cylinders())
    {
        SCOPED_TRACE(c.name);
        int edgeSweeps = 0;
        const auto piece = c.Make(&edgeSweeps);
        const Profile profile = c.MakeProfile();
        // The fixed directions are horizontal or tilted. The one tilted by only 1e-6 must still
        // give a single point, not a segment. Purely axial directions give circles and are checked
        // separately below.
        std::vector<std::vector<double>> dirs = {
            {1, 0, 0}, {0, -1, 0}, {0.6, 0.8, 0}, {1, 0, 1e-6}, {0, 1, -0.5}};
        for (int i = 0; i < 20; ++i)
        {
            double d[3];
            RandomUnit(rng, d);
            dirs.push_back({d[0], d[1], d[2]});
        }
        for (const auto& dv : dirs)
        {
            const double* d = dv.data();
            SCOPED_TRACE(testing::Message()
                         << "d (" << d[0] << ", " << d[1] << ", " << d[2] << ")");
            prof::SupportFeature high, low;
            piece->SupportFeatures(d, 0.7, &high, &low);
            // A horizontal direction is maximised by a whole mantle line, kind 1, with its ends in
            // m_first and m_second. Any other direction in this list has one best rim point, kind
            // 0, and m_second is not read.
            const int kind = std::abs(d[2]) < 1e-9 ? 1 : 0;
            EXPECT_EQ(high.m_kind, kind);
            EXPECT_EQ(low.m_kind, kind);
            // The low feature is the one farthest against d, so it is checked as the support of
            // -d.
            const double minusD[3] = {-d[0], -d[1], -d[2]};
            const double supHigh = SampledSupport(c, d);
            const double supLow = SampledSupport(c, minusD);
            auto check = [&](const double x[3], const double* dir, double sup)
            {
                const double value = dir[0] * x[0] + dir[1] * x[1] + dir[2] * x[2];
                // No sample lies beyond it, and it lies on the piece.
                EXPECT_GE(value, sup - 1e-12);
                EXPECT_LE(value, sup + 1e-6);
                EXPECT_NEAR(double(profile.Signed(V(x))), 0, 1e-12);
            };
            // Checking the value along d and the distance to the surface together pins the feature
            // down: a point beyond the piece could reach the support value, and an arbitrary
            // surface point would fall short of it.
            check(high.m_first, d, supHigh);
            check(low.m_first, minusD, supLow);
            if (kind == 1)
            {
                check(high.m_second, d, supHigh);
                check(low.m_second, minusD, supLow);
                // The segments are the mantle lines, the whole height.
                EXPECT_NEAR(std::abs(high.m_second[2] - high.m_first[2]), c.h, 1e-12);
                EXPECT_NEAR(std::abs(low.m_second[2] - low.m_first[2]), c.h, 1e-12);
            }
        }
        // Along the axis the caps are the features: bottom first, top second,
        // whichever way d points (the callers order them).
        for (double dz : {1.0, -1.0})
        {
            const double d[3] = {0, 0, dz};
            prof::SupportFeature first, second;
            piece->SupportFeatures(d, 0, &first, &second);
            // For kind 2, m_first is the centre of the cap circle and m_radius its radius, so the
            // centre must also lie on the axis.
            EXPECT_EQ(first.m_kind, 2);
            EXPECT_EQ(second.m_kind, 2);
            EXPECT_DOUBLE_EQ(first.m_first[2], c.z0);
            EXPECT_DOUBLE_EQ(second.m_first[2], c.z0 + c.h);
            EXPECT_DOUBLE_EQ(first.m_radius, c.r);
            EXPECT_DOUBLE_EQ(second.m_radius, c.r);
            EXPECT_EQ(first.m_first[0], 0);
            EXPECT_EQ(first.m_first[1], 0);
        }
    }
}

// The outward normal of the reference profile at a smooth surface point, by
// central differences of the signed distance.
Vec3 ReferenceNormal(const Profile& p, const Vec3& S)
{
    // The point must be farther than this step from a rim; closer in, the differences would mix
    // the mantle and the cap and give a normal that belongs to neither.
    const Real h = 1e-7L;
    const Vec3 ex{h, 0, 0}, ey{0, h, 0}, ez{0, 0, h};
    Vec3 g{(p.Signed(S + ex) - p.Signed(S - ex)) / (2 * h),
           (p.Signed(S + ey) - p.Signed(S - ey)) / (2 * h),
           (p.Signed(S + ez) - p.Signed(S - ez)) / (2 * h)};
    return (1 / collision_oracle::Norm(g)) * g;
}

TEST(CylinderSweeps, NormalSideAgreesWithReferenceNormals)
{
    std::mt19937 rng(13);
    std::uniform_real_distribution<double> unit(0, 1);
    for (const CylinderCase& c : Cylinders())
    {
        SCOPED_TRACE(c.name);
        int edgeSweeps = 0;
        const auto piece = c.Make(&edgeSweeps);
        const Profile profile = c.MakeProfile();
        const double z1 = c.z0 + c.h;
        // Counts the cases actually checked for each kind, after the skip below.
        int counted[3] = {0, 0, 0};
        for (int k = 0; k < 300; ++k)
        {
            const double phi = 2 * M_PI * unit(rng);
            const double cs = std::cos(phi), sn = std::sin(phi);
            const int kind = k % 3; // 0 mantle, 1 cap, 2 rim
            const bool top = unit(rng) < 0.5;
            double S[3];
            std::vector<Vec3> normals;
            if (kind == 0)
            {
                // Staying 1% of the height away from both caps keeps the difference steps of
                // ReferenceNormal on the mantle. The caps get the same margin from the factor 0.98
                // on the radius.
                const double z = c.z0 + c.h * (0.01 + 0.98 * unit(rng));
                S[0] = c.r * cs, S[1] = c.r * sn, S[2] = z;
                normals.push_back(ReferenceNormal(profile, V(S)));
            }
            else if (kind == 1)
            {
                const double rho = c.r * 0.98 * unit(rng);
                S[0] = rho * cs, S[1] = rho * sn, S[2] = top ? z1 : c.z0;
                normals.push_back(ReferenceNormal(profile, V(S)));
            }
            else
            {
                S[0] = c.r * cs, S[1] = c.r * sn, S[2] = top ? z1 : c.z0;
                // Both faces meeting at the rim, a little away from it.
                const double inward = top ? -1e-3 : 1e-3;
                // The rim itself has no single normal, so each face is probed 1e-3 away from it:
                // this point down or up the mantle, the next one inward on the cap.
                const double mantle[3] = {S[0], S[1], S[2] + inward};
                const double cap[3] = {S[0] * (1 - 1e-3), S[1] * (1 - 1e-3), S[2]};
                normals.push_back(ReferenceNormal(profile, V(mantle)));
                normals.push_back(ReferenceNormal(profile, V(cap)));
            }
            double d[3];
            RandomUnit(rng, d);
            // Lengths from 0.3 to 3.3 check that the side depends on the direction's sign against
            // the normals and not on d having unit length.
            const double scale = 0.3 + 3 * unit(rng);
            for (double& x : d)
                x *= scale;
            Real best = -1e30L, worst = 1e30L;
            for (const Vec3& n : normals)
            {
                const Real dot = collision_oracle::Dot(n, V(d));
                best = std::max(best, dot);
                worst = std::min(worst, dot);
            }
            // A product near zero may be answered 0 by the routine's sign tolerance, so those
            // directions are left to the hand cases.
            if (std::abs(double(best)) < 1e-4 || std::abs(double(worst)) < 1e-4)
                continue;
            // The larger product decides. At a rim it is enough to point out of one face to be
            // outside, and only a direction against both normals goes inward.
            const int expected = best > 0 ? 1 : -1;
            SCOPED_TRACE(testing::Message() << "kind " << kind << " S (" << S[0] << ", " << S[1]
                                            << ", " << S[2] << ")");
            EXPECT_EQ(piece->NormalSide(S, d, d, 1), expected);
            ++counted[kind];
        }
        // Each kind gets 100 of the 300 draws, so more than half must survive the skip.
        for (int kind = 0; kind < 3; ++kind)
            EXPECT_GT(counted[kind], 50);
    }
}

TEST(CylinderSweeps, NormalSideHandCases)
{
    prof::Zylinder_hoch tall(10, 1, 0);
    struct Case
    {
        const char* name;
        double S[3], d[3];
        int side;
    };
    // The side is the sign of the larger product with the normals at S. At the top rim, (-1, 0, 1)
    // gives -1 on the mantle and 1 on the cap, so 1; (-1, 0, 0) gives -1 and 0, so 0, as it slides
    // along the cap. The last case, 5e-9 outward on the mantle, must also count as 0, which sets a
    // lower bound for the tolerance.
    const Case cases[] = {
        {"top rim, outward", {1, 0, 10}, {1, 0, 0}, 1},
        {"top rim, up only", {1, 0, 10}, {-1, 0, 1}, 1},
        {"top rim, into both faces", {1, 0, 10}, {-1, 0, -1}, -1},
        {"top rim, along the cap inwards", {1, 0, 10}, {-1, 0, 0}, 0},
        {"top rim, down the mantle", {1, 0, 10}, {0, 0, -1}, 0},
        {"bottom rim, down and in", {0, 1, 0}, {0, -1, -1}, 1},
        {"bottom rim, up and in", {0, 1, 0}, {0, -1, 1}, -1},
        {"cap, horizontal", {0.3, 0, 10}, {1, 0, 0}, 0},
        {"top cap, up", {0.3, 0.2, 10}, {0, 0, 1}, 1},
        {"bottom cap, up", {0.3, 0.2, 0}, {0.5, 0, 1}, -1},
        {"mantle, tangent", {1, 0, 5}, {0, 1, 0.3}, 0},
        {"mantle, outward", {0, -1, 5}, {0.2, -1, 0}, 1},
        {"mantle, inward", {0, -1, 5}, {0, 1, 5}, -1},
        {"mantle, within the sign tolerance", {1, 0, 5}, {5e-9, 1, 0}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tall.NormalSide(c.S, c.d, nullptr, -1), c.side);
    }
}

} // namespace

} // namespace test_collision_cylinder_sweeps
