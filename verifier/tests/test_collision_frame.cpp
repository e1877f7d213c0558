/*
 * Tests a moving pose and the contact search built on it against references that share none of its
 * code. The pose tests compare interpolated axes and tips with a Rodrigues rotation, then cover
 * parallel, opposite and unset poses. The search tests build a motion from two tips and two axes,
 * hand it a ball or disc fixed on the local z axis together with a point or triangle, and compare
 * the returned parameter interval with a quadratic, a scan or a value worked out by hand. A result
 * of 2 means that both ends of the interval were written, 0 that there is no contact. The ball and
 * disc count their distance queries, so some tests also pin how much work the search does.
 */
#include "verifier/collision/profBewegung.h"
#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profSimplices.h"
#include "verifier/collision/profTippunkt.h"
#include "verifier/tests/qvvCollisionOracles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace test_collision_frame
{

namespace
{

using collision_oracle::CountingDisc;
using collision_oracle::CountingSphere;
using collision_oracle::Real;
using collision_oracle::RodriguesMotion;
using collision_oracle::Vec3;

// An array wrapped in a struct, so that vectors can be brace-initialised in the case tables and
// still be passed on as plain double pointers through v.
struct V3
{
    double v[3];
};

// Divides by the length, so the zero vector is not allowed: it would give NaN in all three
// components.
V3 Unit(double x, double y, double z)
{
    const double l = std::sqrt(x * x + y * y + z * z);
    return V3{{x / l, y / l, z / l}};
}

// The world image of the local z axis and of the local origin.
Vec3 PoseAxis(const prof::Tippunkt& pose)
{
    // The third row of the world-to-local matrix yields the local z coordinate. For a rotation the
    // inverse is the transpose, so that same row is also the local z axis seen from the world.
    return Vec3{pose.m_toLocal[6], pose.m_toLocal[7], pose.m_toLocal[8]};
}

// Orthonormal rows alone would also admit a mirror image: diag(1, 1, -1) passes the product checks
// but has determinant -1. The determinant is therefore tested as well.
void ExpectRotation(const double R[9])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            const double d =
                R[3 * i] * R[3 * j] + R[3 * i + 1] * R[3 * j + 1] + R[3 * i + 2] * R[3 * j + 2];
            EXPECT_NEAR(d, i == j ? 1.0 : 0.0, 1e-14);
        }
    const double det = R[0] * (R[4] * R[8] - R[5] * R[7]) - R[1] * (R[3] * R[8] - R[5] * R[6]) +
                       R[2] * (R[3] * R[7] - R[4] * R[6]);
    EXPECT_NEAR(det, 1.0, 1e-14);
}

// Walks five motions through both ends and three inner parameters. The pose has to be a true
// rotation, agree with the reference in axis and tip, and undo itself on the way back to local
// coordinates.
TEST(CollisionFrame, PoseAtFollowsTheRodriguesMotion)
{
    struct Case
    {
        const char* name;
        V3 P0, A0, P1, A1;
    };
    // The table mixes a general turn with the degenerate ones: equal axes, which give no rotation
    // axis, a start along -z, a turn of about 1e-6, and axes with no z component.
    const std::vector<Case> cases = {
        {"oblique turn", {{1, 2, 3}}, Unit(0.2, -0.3, 0.9), {{-4, 5, 0.5}}, Unit(-0.6, 0.1, 0.5)},
        {"translation only", {{0, 0, 0}}, Unit(1, 1, 1), {{10, 0, -3}}, Unit(1, 1, 1)},
        {"downward axis", {{0, 0, 5}}, {{0, 0, -1}}, {{1, 1, 5}}, Unit(0.3, 0, -1)},
        {"small turn", {{0, 0, 0}}, {{0, 0, 1}}, {{0, 0, 0}}, Unit(1e-6, 0, 1)},
        {"axis in the plane", {{3, 0, 0}}, {{1, 0, 0}}, {{3, 1, 0}}, {{0, 1, 0}}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        const prof::Bewegung motion(k.P0.v, k.A0.v, k.P1.v, k.A1.v);
        const RodriguesMotion reference(k.P0.v, k.A0.v, k.P1.v, k.A1.v);
        // For the small turn this bound is strict. The cosine of 1e-6 is 1 - 5e-13, and a rounding
        // error of 1e-16 in it moves the angle by about 1e-10, so an arc cosine of the dot product
        // would fail here.
        EXPECT_NEAR(motion.m_angle, double(reference.angle), 1e-12);
        for (double l : {0.0, 0.3, 0.5, 0.8, 1.0})
        {
            SCOPED_TRACE(l);
            prof::Tippunkt pose;
            motion.PoseAt(l, &pose);
            ASSERT_TRUE(pose.m_valid);
            ExpectRotation(pose.m_toLocal);
            // Exact equality is intended: the two matrices must be transposes of each other to the
            // last bit, not two separately rounded results.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    EXPECT_EQ(pose.m_toWorld[3 * i + j], pose.m_toLocal[3 * j + i]);
            const Vec3 axis = PoseAxis(pose);
            const Vec3 expected = reference.Axis(l);
            EXPECT_NEAR(double(axis.x), double(expected.x), 1e-12);
            EXPECT_NEAR(double(axis.y), double(expected.y), 1e-12);
            EXPECT_NEAR(double(axis.z), double(expected.z), 1e-12);
            // The local origin is the tip, so mapping it to the world must give the reference's
            // tip. Mapping that result back must return to zero, which ties both directions of the
            // pose together.
            const double origin[3] = {0, 0, 0};
            double tip[3], back[3];
            pose.ToWorld(origin, tip);
            const Vec3 tipExpected = reference.Tip(l);
            EXPECT_NEAR(tip[0], double(tipExpected.x), 1e-12);
            EXPECT_NEAR(tip[1], double(tipExpected.y), 1e-12);
            EXPECT_NEAR(tip[2], double(tipExpected.z), 1e-12);
            pose.ToLocal(tip, back);
            EXPECT_NEAR(std::fabs(back[0]) + std::fabs(back[1]) + std::fabs(back[2]), 0.0, 1e-12);
        }
    }
}

TEST(CollisionFrame, SpecialAxes)
{
    const double origin[3] = {0, 0, 0};
    const double up[3] = {0, 0, 1};
    const double down[3] = {0, 0, -1};
    {
        SCOPED_TRACE("A0 = A1 = -z: the first rotation is diag(1, -1, -1)");
        const prof::Bewegung motion(origin, down, origin, down);
        const double expected[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
        // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign of a zero entry does not matter
        // here.
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(motion.m_toStart[k], expected[k]);
        EXPECT_EQ(motion.m_angle, 0.0);
    }
    {
        // For opposite axes the cross product vanishes and infinitely many half turns lead from
        // one to the other. The reference cannot derive the axis from its inputs and is given it
        // explicitly.
        SCOPED_TRACE("A1 = -A0: half a turn about a fixed axis normal to A0");
        const double far[3] = {2, 0, 0};
        const prof::Bewegung motion(origin, up, far, down);
        EXPECT_NEAR(motion.m_angle, M_PI, 1e-15);
        // About world x, as the first rotation is the identity for +z.
        const double x[3] = {1, 0, 0};
        const RodriguesMotion reference(origin, up, far, down, x);
        for (double l : {0.0, 0.25, 0.5, 0.75, 1.0})
        {
            prof::Tippunkt pose;
            motion.PoseAt(l, &pose);
            const Vec3 a = PoseAxis(pose), e = reference.Axis(l);
            EXPECT_NEAR(double(a.x), double(e.x), 1e-12) << l;
            EXPECT_NEAR(double(a.y), double(e.y), 1e-12) << l;
            EXPECT_NEAR(double(a.z), double(e.z), 1e-12) << l;
        }
    }
    {
        SCOPED_TRACE("SetPose: the axis goes to +z, the tip to the origin");
        // Covers a general axis, both poles and an axis that lies almost in the xy plane, with a z
        // component of just 1e-12.
        for (const V3& axis : {Unit(1, 2, 3), V3{{0, 0, -1}}, V3{{0, 0, 1}}, Unit(1, 0, 1e-12)})
        {
            prof::Tippunkt pose;
            const double tip[3] = {4, -1, 2};
            pose.SetPose(tip, axis.v);
            ExpectRotation(pose.m_toLocal);
            // One unit along the axis from the tip. Its local image has to be (0, 0, 1), which
            // checks the translation and the rotation in one step.
            const double p[3] = {tip[0] + axis.v[0], tip[1] + axis.v[1], tip[2] + axis.v[2]};
            double local[3];
            pose.ToLocal(p, local);
            EXPECT_NEAR(local[0], 0.0, 1e-15);
            EXPECT_NEAR(local[1], 0.0, 1e-15);
            EXPECT_NEAR(local[2], 1.0, 1e-15);
        }
    }
    {
        SCOPED_TRACE("a pose used before it was set");
        prof::Tippunkt pose;
        double out[3];
        EXPECT_THROW(pose.ToLocal(origin, out), prof::Tippunktfehler);
        EXPECT_THROW(pose.ToWorld(origin, out), prof::Tippunktfehler);
        CountingSphere sphere(1, 0);
        prof::Punkt point(origin);
        EXPECT_THROW(point.Distance(&pose, &sphere, out), prof::Tippunktfehler);
        // The unset pose must be noticed before the tool is asked for a distance, so the counter
        // stays at zero.
        EXPECT_EQ(sphere.m_calls, 0);
    }
}

// Parameters where the centre C0 + l D is at distance rho from X: the roots
// of a quadratic in long double; false when there are none.
bool SphereCrossing(const Vec3& C0, const Vec3& D, const Vec3& X, Real rho, Real* l0, Real* l1)
{
    // Solves |w + l D|^2 = rho^2 for l. D must not be zero, since a = D . D is a divisor; as a is
    // positive, l0 is never greater than l1. For C0 = (-5, 0, 3), D = (10, 0, 0), X = (0, 0.5, 3)
    // and rho = 2: a = 100, b = -100, c = 21.25, the discriminant is 1500 and the roots are about
    // 0.306 and 0.694.
    const Vec3 w = C0 - X;
    const Real a = collision_oracle::Dot(D, D), b = 2 * collision_oracle::Dot(w, D),
               c = collision_oracle::Dot(w, w) - rho * rho;
    const Real disc = b * b - 4 * a * c;
    if (disc < 0)
        return false;
    *l0 = (-b - std::sqrt(disc)) / (2 * a);
    *l1 = (-b + std::sqrt(disc)) / (2 * a);
    return true;
}

// Compares a straight flight with the exact roots of SphereCrossing, including paths that graze
// the ball within and just beyond the 1e-9 distance that still counts as touching.
TEST(CollisionFrame, TranslatingSphereAgainstPoints)
{
    // A ball of radius 2 about height 3 on the axis +z, moving along x by 10.
    const double r = 2, zc = 3;
    const double P0[3] = {-5, 0, 0}, P1[3] = {5, 0, 0}, A[3] = {0, 0, 1};
    const prof::Bewegung motion(P0, A, P1, A);
    const Vec3 C0{-5, 0, 3}, D{10, 0, 0};
    struct Case
    {
        const char* name;
        double offset; // lateral distance of the path of the centre from the point
        double along;  // x of the point
        bool contact;
        Real band; // the distance whose level set bounds the interval
        double tolerance;
    };
    // In the grazing contact the centre passes at r + 5e-10, so the ball itself never reaches the
    // point and the interval comes from the level r + 1e-9. Its half width is sqrt(2e-9) / 10,
    // about 4.5e-6. The distance is nearly flat there, which makes the ends sensitive and calls
    // for the looser 1e-7. On a path through the middle the band shifts an end by only about
    // 1e-10.
    const std::vector<Case> cases = {
        {"through the middle", 0.5, 0.0, true, 0, 1e-9},
        {"near the start", 1.0, -4.5, true, 0, 1e-9},
        {"grazing inside the touching band", r + 5e-10, 0.0, true, 1e-9L, 1e-7},
        {"grazing just outside the band", r + 1e-8, 0.0, false, 0, 0},
        {"grazing outside", r + 1e-7, 0.0, false, 0, 0},
        {"clear miss", r + 1, 0.0, false, 0, 0},
        {"beyond the end", 0.0, 9.0, false, 0, 0},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        const double x[3] = {k.along, k.offset, zc};
        prof::Punkt point(x);
        CountingSphere sphere(r, zc);
        double out[2] = {-1, -1};
        const int result = motion.ContactInterval(&sphere, &point, out, 0, 1);
        if (!k.contact)
        {
            EXPECT_EQ(result, 0);
            continue;
        }
        ASSERT_EQ(result, 2);
        Real e0, e1;
        ASSERT_TRUE(SphereCrossing(C0, D, Vec3{x[0], x[1], x[2]}, r + k.band, &e0, &e1));
        // The search is limited to [0, 1] while the roots are not. Near the start the ball already
        // covers the point at l = 0, so the lower root is negative and the expected start is 0.
        e0 = std::max<Real>(e0, 0);
        e1 = std::min<Real>(e1, 1);
        EXPECT_NEAR(out[0], double(e0), k.tolerance);
        EXPECT_NEAR(out[1], double(e1), k.tolerance);
    }
}

TEST(CollisionFrame, TurningSphereAgainstTheScan)
{
    // A ball of radius 1 at height 5 swings with the axis; the scan uses its
    // own pose, so the motion's rotations are checked as well.
    struct Case
    {
        const char* name;
        V3 P0, A0, P1, A1, X;
        // Null except for the half turn, where the reference cannot find a rotation axis from the
        // two opposite directions.
        const double* halfTurnAxis;
    };
    static const double xAxis[3] = {1, 0, 0};
    // In the half turn the point lies close to the -y axis, so a swing the other way round,
    // through +y, would miss it. In the last case the centre stays in the plane y = 0 and the
    // point has y = 3, so the ball of radius 1 can never touch it.
    const std::vector<Case> cases = {
        {"pure rotation",
         {{0, 0, 0}},
         {{0, 0, 1}},
         {{0, 0, 0}},
         Unit(1, 0, 1),
         {{2.5, 0.3, 4.2}},
         nullptr},
        {"rotation and travel",
         {{0, 0, 0}},
         {{0, 0, 1}},
         {{1, 1, 0}},
         Unit(0, 1, 0.2),
         {{0.5, 3, 4}},
         nullptr},
        {"half turn", {{0, 0, 0}}, {{0, 0, 1}}, {{0, 0, 0}}, {{0, 0, -1}}, {{0, -5, 0.2}}, xAxis},
        {"rotation missing",
         {{0, 0, 0}},
         {{0, 0, 1}},
         {{0, 0, 0}},
         Unit(1, 0, 1),
         {{0, 3, 4}},
         nullptr},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        const prof::Bewegung motion(k.P0.v, k.A0.v, k.P1.v, k.A1.v);
        const RodriguesMotion reference(k.P0.v, k.A0.v, k.P1.v, k.A1.v, k.halfTurnAxis);
        const Vec3 X = collision_oracle::MakeVec(k.X.v);
        auto distance = [&](Real l)
        {
            const Vec3 c = reference.Tip(l) + Real(5) * reference.Axis(l);
            return collision_oracle::Norm(c - X) - 1;
        };
        Real first = 0, last = 0;
        const bool contact = collision_oracle::ContactByScan(distance, 20000, &first, &last);
        prof::Punkt point(k.X.v);
        CountingSphere sphere(1, 5);
        double out[2];
        const int result = motion.ContactInterval(&sphere, &point, out, 0, 1);
        // Whether there is a contact is decided by the scan and not written in the table. A
        // changed case therefore needs no new expected values.
        ASSERT_EQ(result, contact ? 2 : 0);
        if (contact)
        {
            EXPECT_NEAR(out[0], double(first), 1e-8);
            EXPECT_NEAR(out[1], double(last), 1e-8);
        }
    }
}

// Looks at the ends of the range: what is returned when the ball is in contact there, how few
// queries suffice, and how a sub-range cuts the interval.
TEST(CollisionFrame, EndsAndEvaluations)
{
    const double A[3] = {0, 0, 1};
    const double P0[3] = {0, 0, 0}, P1[3] = {10, 0, 0};
    const prof::Bewegung motion(P0, A, P1, A);
    struct Case
    {
        const char* name;
        V3 X;
        int result;
        double out0, out1;
        int maxCalls; // 0: not checked
    };
    const std::vector<Case> cases = {
        // Behind the start and moving away: no second evaluation.
        {"moving away", {{-5, 0, 1}}, 0, 0, 0, 1},
        // Ahead, but the end's bound shows it is never reached.
        {"out of reach", {{5, 3, 1}}, 0, 0, 0, 2},
        {"inside at both ends", {{5, 0, 1}}, 0, 0, 0, 0},
        {"inside all along", {{0, 0, 1}}, 2, 0.0, 0.0, 0},
    };
    // A long ball so that a point can be inside at both ends.
    {
        CountingSphere sphere(1, 1);
        for (const Case& k : {cases[0], cases[1]})
        {
            SCOPED_TRACE(k.name);
            // Both cases share one ball, so the counter must be reset before each search. It is
            // then compared exactly, and a change that costs or saves a single query shows up
            // here.
            sphere.m_calls = 0;
            prof::Punkt point(k.X.v);
            double out[2];
            EXPECT_EQ(motion.ContactInterval(&sphere, &point, out, 0, 1), k.result);
            EXPECT_EQ(sphere.m_calls, k.maxCalls);
        }
    }
    {
        // The point is 5 away from the centre at both ends, well inside the radius of 20. The two
        // end queries already settle the answer and no search step may follow.
        SCOPED_TRACE("penetrating at both ends: the whole range");
        CountingSphere sphere(20, 1);
        const double x[3] = {5, 0, 1};
        prof::Punkt point(x);
        double out[2];
        ASSERT_EQ(motion.ContactInterval(&sphere, &point, out, 0, 1), 2);
        EXPECT_EQ(out[0], 0.0);
        EXPECT_EQ(out[1], 1.0);
        EXPECT_EQ(sphere.m_calls, 2);
    }
    {
        // The centre starts at x = 0, exactly 1 away from the point at x = -1. It leaves the
        // touching band at x = 1e-9, which is l = 1e-10 on a path of length 10.
        SCOPED_TRACE("touching at the start, free at the end: bisected exit");
        CountingSphere sphere(1, 1);
        const double x[3] = {-1, 0, 1};
        prof::Punkt point(x);
        double out[2];
        ASSERT_EQ(motion.ContactInterval(&sphere, &point, out, 0, 1), 2);
        EXPECT_EQ(out[0], 0.0);
        // The centre leaves the band at distance 1 + 1e-9.
        EXPECT_NEAR(out[1], 1e-10, 1e-11);
    }
    {
        // Over the full motion the ball covers the point while its centre is between x = 4 and x =
        // 6, so for l from 0.4 to 0.6. The range 0.65 to 0.9 misses that. The range 0.2 to 0.55
        // keeps the entry and ends exactly at its own limit, still measured in the motion's
        // parameter and not rescaled to the range.
        SCOPED_TRACE("a sub-range");
        CountingSphere sphere(1, 1);
        const double x[3] = {5, 0, 1};
        prof::Punkt point(x);
        double out[2];
        ASSERT_EQ(motion.ContactInterval(&sphere, &point, out, 0.65, 0.9), 0);
        ASSERT_EQ(motion.ContactInterval(&sphere, &point, out, 0.2, 0.55), 2);
        EXPECT_NEAR(out[0], 0.4, 1e-10);
        EXPECT_EQ(out[1], 0.55);
    }
}

// With neither travel nor turn there is no speed to step with. The one pose decides for the whole
// range: 0 when free, otherwise the full interval [0, 1].
TEST(CollisionFrame, Standstill)
{
    const double P[3] = {1, 2, 3}, A[3] = {0, 0, 1};
    const prof::Bewegung motion(P, A, P, A);
    EXPECT_EQ(motion.m_travelLength, 0.0);
    struct Case
    {
        const char* name;
        V3 X;
        int result;
    };
    for (const Case& k : {Case{"free", {{5, 2, 4}}, 0}, Case{"inside", {{1, 2, 4.5}}, 2},
                          Case{"touching", {{1, 2, 6}}, 2}})
    {
        SCOPED_TRACE(k.name);
        CountingSphere sphere(2, 2);
        prof::Punkt point(k.X.v);
        // Both searches run on the same ball without a reset, so the two calls expected below are
        // one for each search.
        for (int unsignedSearch = 0; unsignedSearch < 2; ++unsignedSearch)
        {
            double out[2] = {-1, -1};
            const int result = unsignedSearch
                                   ? motion.ContactIntervalUnsigned(&sphere, &point, out, 0, 1)
                                   : motion.ContactInterval(&sphere, &point, out, 0, 1);
            ASSERT_EQ(result, k.result);
            if (result == 2)
            {
                EXPECT_EQ(out[0], 0.0);
                EXPECT_EQ(out[1], 1.0);
            }
        }
        // One look at the pose decides.
        EXPECT_EQ(sphere.m_calls, 2);
    }
}

// Uses a triangle instead of a point, so the nearest feature can be the face, an edge or a corner.
// Straight down, the centre falls from 4 to -4 and the contact lasts while its height is within 1,
// from l = 0.375 to 0.625.
TEST(CollisionFrame, SphereThroughTriangle)
{
    // Triangle in z = 0; the ball (radius 1, centre at height 1 above the
    // tip) comes down from centre height 4 to centre height -4.
    const double A[3] = {-3, -3, 0}, B[3] = {4, -2, 0}, C[3] = {0, 5, 0};
    const double axis[3] = {0, 0, 1};
    struct Case
    {
        const char* name;
        V3 P0, P1;
    };
    for (const Case& k : {Case{"straight down", {{0, 0, 3}}, {{0, 0, -5}}},
                          Case{"over an edge", {{-2, 6, 3}}, {{2, -4, -5}}},
                          Case{"past a corner", {{4.3, -3.1, 3}}, {{5.5, -2, -5}}},
                          Case{"beside it", {{8, 8, 3}}, {{8, 8, -5}}}})
    {
        SCOPED_TRACE(k.name);
        const prof::Bewegung motion(k.P0.v, axis, k.P1.v, axis);
        const Vec3 a = collision_oracle::MakeVec(A), b = collision_oracle::MakeVec(B),
                   c = collision_oracle::MakeVec(C);
        const Vec3 p0 = collision_oracle::MakeVec(k.P0.v), p1 = collision_oracle::MakeVec(k.P1.v);
        // The distance of the ball is the smallest distance from its centre to the triangle, less
        // the radius 1. Below zero the two overlap.
        auto distance = [&](Real l)
        {
            const Vec3 centre = p0 + l * (p1 - p0) + Vec3{0, 0, 1};
            return collision_oracle::TriangleMin(
                       [&](const Vec3& q) { return collision_oracle::Norm(q - centre); }, a, b, c) -
                   1;
        };
        Real first = 0, last = 0;
        const bool contact = collision_oracle::ContactByScan(distance, 400, &first, &last);
        prof::Dreieck triangle(A, B, C);
        CountingSphere sphere(1, 1);
        double out[2];
        const int result = motion.ContactInterval(&sphere, &triangle, out, 0, 1);
        ASSERT_EQ(result, contact ? 2 : 0);
        if (contact)
        {
            EXPECT_NEAR(out[0], double(first), 1e-7);
            EXPECT_NEAR(out[1], double(last), 1e-7);
        }
    }
}

TEST(CollisionFrame, DiscCrossingAPoint)
{
    // A disc of radius 2 at height 1 has no inside: crossing a point is seen
    // through the flip of the normal, and the interval closes on the crossing.
    const double axis[3] = {0, 0, 1};
    struct Case
    {
        const char* name;
        V3 P0, P1, X;
        int result;
        double crossing;
    };
    // The disc stands at height 1 + 2l when going straight and meets z = 1.5 at l = 0.25. On the
    // oblique path it is at 1 + 4l and meets z = 2 at the same l, with the point about 0.9 from
    // the centre and so within the radius 2. Past the rim the point is 2.5 from the axis.
    const std::vector<Case> cases = {
        // Along the normal the bounds are exact: the backward walk finds
        // nothing before the entry and the interval collapses.
        {"straight through", {{0, 0, 0}}, {{0, 0, 2}}, {{0.5, 0, 1.5}}, 2, 0.25},
        {"oblique", {{0, 0, 0}}, {{3, 0, 4}}, {{1.5, 0.5, 2}}, 2, 0.25},
        {"past the rim", {{0, 0, 0}}, {{0, 0, 2}}, {{2.5, 0, 1.5}}, 0, 0},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        const prof::Bewegung motion(k.P0.v, axis, k.P1.v, axis);
        CountingDisc disc(2, 1);
        prof::Punkt point(k.X.v);
        double out[2] = {-1, -1};
        ASSERT_EQ(motion.ContactIntervalUnsigned(&disc, &point, out, 0, 1), k.result);
        if (k.result == 2)
        {
            EXPECT_NEAR(out[0], k.crossing, 1e-9);
            EXPECT_NEAR(out[1], k.crossing, 1e-9);
        }
    }
    {
        // The turn makes the speed bound loose: the steps fall short until a
        // minimum step jumps the disc, and the flip of the normal is refined.
        SCOPED_TRACE("turning through a point on the axis");
        const double t = 0.05;
        const double P0[3] = {0, 0, 0}, P1[3] = {0, 0, 2}, X[3] = {0, 0, 1.5};
        const double A1[3] = {0, std::sin(t), std::cos(t)};
        const prof::Bewegung motion(P0, axis, P1, A1);
        CountingDisc disc(2, 1);
        prof::Punkt point(X);
        double out[2];
        ASSERT_EQ(motion.ContactIntervalUnsigned(&disc, &point, out, 0, 1), 2);
        // The disc plane through (0, sin lt, 2l + cos lt) with normal
        // (0, sin lt, cos lt) holds X when l = 3/4 - 1 / (2 cos lt).
        Real l = 0.25;
        // Fixed-point iteration for the formula above. Its derivative is about -3e-4 near the
        // solution, so each round gains more than three digits and 50 rounds are ample. The result
        // is about 0.24996, slightly below the 0.25 of the motion without a turn.
        for (int i = 0; i < 50; ++i)
            l = 0.75L - 1 / (2 * std::cos(l * t));
        EXPECT_NEAR(out[0], double(l), 1e-9);
        EXPECT_NEAR(out[1], double(l), 1e-9);
    }
    {
        // The point lies in the disc at l = 0, so the entry is exactly 0. The disc rises by 2l and
        // leaves the 1e-9 band at l = 5e-10.
        SCOPED_TRACE("on the disc at the start");
        const double P0[3] = {0, 0, 0}, P1[3] = {0, 0, 2}, X[3] = {0, 0, 1};
        const prof::Bewegung motion(P0, axis, P1, axis);
        CountingDisc disc(2, 1);
        prof::Punkt point(X);
        double out[2];
        ASSERT_EQ(motion.ContactIntervalUnsigned(&disc, &point, out, 0, 1), 2);
        EXPECT_EQ(out[0], 0.0);
        EXPECT_NEAR(out[1], 5e-10, 1e-11);
    }
}

} // namespace

} // namespace test_collision_frame
