/*
 * Checks the distance, contact and quick-reject code of the point, edge and triangle simplices
 * against reference results computed here by other means. Two helpers give the plain Euclidean gap
 * of a point to a segment or triangle, and the ball tests compare with a numerical minimum search
 * or hand-picked geometry. A ball stands in for the tool: its pose supplies the tip and axis, and
 * it counts the piece queries a simplex makes. The simplices remember which corner, edge or end
 * decided last, so several tests call the same object twice, and there the order of calls matters.
 */
#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profSimplices.h"
#include "verifier/collision/profTippunkt.h"
#include "verifier/tests/qvvCollisionOracles.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace test_simplices
{

namespace
{

using collision_oracle::CountingSphere;
using collision_oracle::MakeVec;
using collision_oracle::Norm;
using collision_oracle::Real;
using collision_oracle::Vec3;

// Closest point of a segment, clamped.
Real SegmentGap(const Vec3& a, const Vec3& b, const Vec3& x)
{
    // The division by the squared length needs a and b to differ. Clamping t turns the line
    // distance into a segment distance: for a = (0,0,0), b = (1,0,0) and x = (3,0,0), t is 3,
    // becomes 1, and the gap is 2.
    const Vec3 d = b - a;
    Real t = collision_oracle::Dot(x - a, d) / collision_oracle::Dot(d, d);
    t = std::max<Real>(0, std::min<Real>(1, t));
    return Norm(a + t * d - x);
}

// Distance to a triangle: the plane when the foot lies inside (barycentric
// signs), else the nearest of the three edges.
Real TriangleGap(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& x)
{
    // The normal is left unnormalised, so h counts multiples of n and the true height is |h| *
    // sqrt(nn). With corners (0,0,0), (2,0,0), (0,3,0) and x = (0.5,0.5,4), n is (0,0,6), h is
    // 24/36 and the distance 2/3 * 6 = 4.
    const Vec3 n = collision_oracle::Cross(b - a, c - a);
    const Real nn = collision_oracle::Dot(n, n);
    const Real h = collision_oracle::Dot(x - a, n) / nn;
    const Vec3 f = x - h * n;
    // Each sign tells on which side of one edge the foot f lies. Reversing the winding flips both
    // the cross products and n, so the test works for either corner order.
    const Real u = collision_oracle::Dot(collision_oracle::Cross(b - f, c - f), n);
    const Real v = collision_oracle::Dot(collision_oracle::Cross(c - f, a - f), n);
    const Real w = collision_oracle::Dot(collision_oracle::Cross(a - f, b - f), n);
    if (u >= 0 && v >= 0 && w >= 0)
        return std::fabs(h) * std::sqrt(nn);
    // With the foot outside, the nearest triangle point must lie on the boundary, so the three
    // edges are enough.
    return std::min(SegmentGap(a, b, x), std::min(SegmentGap(b, c, x), SegmentGap(c, a, x)));
}

TEST(CollisionSimplices, DegenerateSimplices)
{
    const double p[3] = {1, 2, 3};
    // q differs from p by some 450 representable steps in x, so the edge is not zero in doubles
    // and must still be refused.
    const double q[3] = {1 + 1e-13, 2, 3};
    const double r[3] = {2, 4, 6};
    EXPECT_THROW(prof::Kante(p, p), prof::Kantenfehler);
    EXPECT_THROW(prof::Kante(p, q), prof::Kantenfehler);
    EXPECT_TRUE(prof::Kante::IsDegenerate(p, p));
    EXPECT_FALSE(prof::Kante::IsDegenerate(p, r));
    // The exact midpoint of p and r gives three distinct corners on one line, a zero area without
    // any coinciding corners. The pair p, p below covers the other way to get there.
    const double mid[3] = {1.5, 3, 4.5};
    EXPECT_THROW(prof::Dreieck(p, mid, r), prof::Dreiecksfehler);
    EXPECT_THROW(prof::Dreieck(p, p, r), prof::Dreiecksfehler);
    EXPECT_TRUE(prof::Dreieck::IsDegenerate(p, mid, r));
    // A fine mesh in small units is no degenerate mesh: a triangle of 1e-5
    // near the origin, and an edge of 1e-10.
    const double o[3] = {0, 0, 0}, a[3] = {1e-5, 0, 0}, b[3] = {0, 1e-5, 0}, e[3] = {1e-10, 0, 0};
    EXPECT_NO_THROW(prof::Dreieck(o, a, b));
    EXPECT_NO_THROW(prof::Kante(o, e));
    // The same triangle far from the origin is lost in the rounding of its corners.
    const double fa[3] = {1e6, 0, 0}, fb[3] = {1e6 + 1e-7, 0, 0}, fc[3] = {1e6, 1e-7, 0};
    // Doubles near 1e6 are about 1.2e-10 apart, so a leg of 1e-7 spans fewer than a thousand
    // steps. The verdict therefore has to depend on the size of the coordinates as well as on the
    // edge lengths.
    EXPECT_TRUE(prof::Dreieck::IsDegenerate(fa, fb, fc));
}

TEST(CollisionSimplices, TriangleConstruction)
{
    const double A[3] = {0, 0, 0}, B[3] = {2, 0, 0}, C[3] = {0, 3, 0};
    for (int order = 0; order < 2; ++order)
    {
        SCOPED_TRACE(order);
        // Swapping B and C reverses the winding and may flip the face normal, hence the absolute
        // value in the next check. The edge normals must point inward in both orders.
        const prof::Dreieck t = order == 0 ? prof::Dreieck(A, B, C) : prof::Dreieck(A, C, B);
        EXPECT_NEAR(std::fabs(t.m_n[2]), 1.0, 1e-15);
        // Every edge normal points at the opposite corner.
        for (int i = 0; i < 3; ++i)
        {
            // Edge i runs from corner i to corner i + 1, modulo 3, which leaves i + 2 as the
            // opposite corner. Edge 2 joins corners 2 and 0 and faces corner 1.
            EXPECT_GT(t.EdgePlane(i, t.m_v[(i + 2) % 3]), 0.0);
            EXPECT_NEAR(t.EdgePlane(i, t.m_v[i]), 0.0, 1e-15);
            EXPECT_NEAR(t.EdgePlane(i, t.m_v[(i + 1) % 3]), 0.0, 1e-15);
        }
    }
}

TEST(CollisionSimplices, DistanceToAgreesWithClosestPoints)
{
    // A fixed seed repeats the same points on each run, so a failing index can be reproduced.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> u(-4.0, 4.0);
    const std::vector<std::vector<double>> triangles = {
        {0, 0, 0, 3, 0, 0, 0, 2, 0},           // right angle
        {0, 0, 0, 6, 0, 0, 3, 0.4, 0.3},       // obtuse
        {1, 1, 1, 2, -1, 3, -2, 0.5, 2},       // general
        {0, 0, 0, 1, 0, 0, 0.5, 0.866, 0.001}, // near equilateral
    };
    for (size_t k = 0; k < triangles.size(); ++k)
    {
        SCOPED_TRACE(k);
        const double* v = triangles[k].data();
        // Each row holds nine numbers, three per corner, so v, v + 3 and v + 6 are the corners.
        // The edge under test is the triangle's first side.
        const prof::Dreieck t(v, v + 3, v + 6);
        const prof::Kante e(v, v + 3);
        const Vec3 a = MakeVec(v), b = MakeVec(v + 3), c = MakeVec(v + 6);
        for (int i = 0; i < 400; ++i)
        {
            const double x[3] = {u(random), u(random), u(random)};
            const Vec3 X = MakeVec(x);
            ASSERT_NEAR(t.DistanceTo(x), double(TriangleGap(a, b, c, X)), 1e-12) << i;
            ASSERT_NEAR(e.DistanceTo(x), double(SegmentGap(a, b, X)), 1e-12) << i;
        }
    }
    const double p[3] = {1, 2, 3}, x[3] = {4, 6, 3};
    // The offset is (3, 4, 0), so the distance is exactly 5.
    EXPECT_DOUBLE_EQ(prof::Punkt(p).DistanceTo(x), 5.0);
}

TEST(CollisionSimplices, EdgeParameterBand)
{
    const double p0[3] = {0, 0, 0}, p1[3] = {1, 0, 0};
    const prof::Kante e(p0, p1);
    // Within 1e-9 past the end the foot on the line counts, not the end.
    const double inBand[3] = {1 + 5e-10, 0, 0};
    // Clamping to the end would give 5e-10 here. The exact zero shows that the foot was taken on
    // the extended line.
    EXPECT_EQ(e.DistanceTo(inBand), 0.0);
    const double beyond[3] = {1 + 4e-9, 0, 0};
    // At 4e-9 past the end the band is left and the distance to the end (1,0,0) counts.
    EXPECT_NEAR(e.DistanceTo(beyond), 4e-9, 1e-15);
    const double x[3] = {0.25, 3, 4};
    // The parameter runs from 0 at p0 to 1 at p1 and ignores the offset across the edge, here 3
    // and 4.
    EXPECT_DOUBLE_EQ(e.Parameter(x), 0.25);
}

// A pose that makes the local frame differ from the world.
prof::Tippunkt TiltedPose()
{
    prof::Tippunkt pose;
    const double tip[3] = {0.5, -1, 0.2};
    double axis[3] = {0.3, -0.2, 0.9};
    // The squares add up to 0.94, so the axis is divided by about 0.97 to reach unit length before
    // it goes into the pose.
    const double l = std::sqrt(0.3 * 0.3 + 0.2 * 0.2 + 0.9 * 0.9);
    for (double& c : axis)
        c /= l;
    pose.SetPose(tip, axis);
    return pose;
}

TEST(CollisionSimplices, DistancesAgainstTheConvexitySearch)
{
    prof::Tippunkt pose = TiltedPose();
    // The ball centre sits 1.5 along the local axis, which must match the second argument of the
    // CountingSphere below. The reference works in world coordinates and therefore uses the
    // transformed centre.
    const double centreLocal[3] = {0, 0, 1.5};
    double centre[3];
    pose.ToWorld(centreLocal, centre);
    const Vec3 Cw = MakeVec(centre);
    const double r = 1.0;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    int positive = 0;
    for (int i = 0; i < 120; ++i)
    {
        SCOPED_TRACE(i);
        double v[9];
        // The index is recovered from the element's address, and its remainder modulo 3 picks the
        // coordinate. This scatters the corners up to 3 in each coordinate around the ball centre,
        // giving both separated and overlapping cases.
        for (double& c : v)
            c = centre[&c - v < 9 ? (&c - v) % 3 : 0] + u(random);
        // The constructor would throw for such corners, so the round is skipped.
        if (prof::Dreieck::IsDegenerate(v, v + 3, v + 6))
            continue;
        prof::Dreieck t(v, v + 3, v + 6);
        prof::Kante e(v, v + 3);
        const Vec3 a = MakeVec(v), b = MakeVec(v + 3), c = MakeVec(v + 6);
        // The distance to a fixed point is convex over a segment or triangle, so a minimum search
        // finds the global minimum. Subtracting the radius gives the gap to the ball, negative on
        // overlap.
        auto gap = [&](const Vec3& q) { return Norm(q - Cw); };
        const Real expected = collision_oracle::TriangleMin(gap, a, b, c) - r;
        const Real expectedEdge =
            collision_oracle::GoldenMin([&](Real s) { return gap(a + s * (b - a)); }, 0, 1) - r;
        for (int kind = 0; kind < 2; ++kind)
        {
            prof::Simplex& s = kind == 0 ? static_cast<prof::Simplex&>(t) : e;
            const Real want = kind == 0 ? expected : expectedEdge;
            CountingSphere sphere(r, 1.5);
            // The start value 7 makes sure that a zero normal found later was really written by
            // Distance.
            double normal[3] = {7, 7, 7}, contact[3];
            const double d = s.Distance(&pose, &sphere, normal);
            const double dc = s.Contact(&pose, &sphere, contact);
            // Both methods must reach the same number bit for bit, even though Contact runs second
            // on a simplex that Distance has already used.
            EXPECT_EQ(d, dc);
            // Results within 1e-6 of touching are left unchecked apart from the equality above,
            // because rounding may decide their sign.
            if (want > 1e-6)
            {
                ++positive;
                EXPECT_NEAR(d, double(want), 1e-9) << kind;
                // The normal points from the ball to the nearest simplex point.
                EXPECT_NEAR(std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] +
                                      normal[2] * normal[2]),
                            1.0, 1e-12);
                const Vec3 n = MakeVec(normal);
                // Going from the centre by radius plus gap along the normal must land on the
                // simplex. With r = 1 and d = 0.5 that is a step of 1.5.
                const Vec3 nearest = Cw + (Real(d) + r) * n;
                const Real onSimplex =
                    kind == 0 ? TriangleGap(a, b, c, nearest) : SegmentGap(a, b, nearest);
                EXPECT_NEAR(double(onSimplex), 0.0, 1e-8);
                EXPECT_NEAR(double(Norm(MakeVec(contact) - (Cw + r * n))), 0.0, 1e-12);
            }
            else if (want < -1e-6)
            {
                // On overlap just the sign of the distance is compared, not the depth. The normal
                // is zero, yet the contact point must still lie on the ball's surface.
                EXPECT_LT(d, 0.0) << kind;
                EXPECT_EQ(normal[0], 0.0);
                EXPECT_EQ(normal[1], 0.0);
                EXPECT_EQ(normal[2], 0.0);
                EXPECT_NEAR(double(Norm(MakeVec(contact) - Cw)), r, 1e-12);
            }
        }
    }
    // Guards against a sample in which hardly any simplex is clear of the ball, which would leave
    // the separated branch almost untested. At most 240 checks can count.
    EXPECT_GT(positive, 40);
}

TEST(CollisionSimplices, WarmStart)
{
    prof::Tippunkt pose;
    const double tip[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
    pose.SetPose(tip, axis);
    CountingSphere sphere(1, 0);
    struct Case
    {
        const char* name;
        double v[9];
        int vertex, edge; // the feature that decides, -1 for none
        int secondCalls;  // piece queries of the second call
    };
    // The ball has radius 1 around the origin, so the feature nearest the origin decides. The
    // later counts add up as 3 corners + 1 edge = 4 and 3 corners + 3 edges + 1 plane = 7.
    const std::vector<Case> cases = {
        // Three corner tests the first time, one the second.
        {"corner 2 closest", {6, 1, 0, 6, -1, 0, 3, 0, 0}, 2, -1, 1},
        // The corners refuse again, the edge phase starts at edge 2.
        {"edge 2 closest", {2, 3, 0, 8, 0, 0, 2, -3, 0}, -1, 2, 4},
        // Corners and edges refuse, the plane decides.
        {"face closest", {-5, -5, 3, 5, -5, 3, 0, 6, 3}, -1, -1, 7},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        prof::Dreieck t(k.v, k.v + 3, k.v + 6);
        double n[3];
        const double first = t.Distance(&pose, &sphere, n);
        if (k.vertex >= 0)
        {
            EXPECT_EQ(t.m_firstVertex, k.vertex);
        }
        if (k.edge >= 0)
        {
            EXPECT_EQ(t.m_firstEdge, k.edge);
        }
        // Clearing the counter here leaves the second call's queries alone in it. The result must
        // stay identical, since the remembered feature may change the search order but not the
        // answer.
        sphere.m_calls = 0;
        EXPECT_EQ(t.Distance(&pose, &sphere, n), first);
        EXPECT_EQ(sphere.m_calls, k.secondCalls);
        EXPECT_NEAR(first, t.DistanceTo(tip) - 1.0, 1e-12);
    }
    {
        SCOPED_TRACE("edge end");
        // The origin projects to parameter -0.9 on this edge, before its start, so end 0 at
        // distance 3 decides and the gap is 2.
        const double p0[3] = {3, 0, 0}, p1[3] = {6, 1, 0};
        prof::Kante e(p0, p1);
        double n[3];
        const double first = e.Distance(&pose, &sphere, n);
        sphere.m_calls = 0;
        EXPECT_EQ(e.Distance(&pose, &sphere, n), first);
        EXPECT_EQ(e.m_firstEnd, 0);
        EXPECT_EQ(sphere.m_calls, 1);
        EXPECT_DOUBLE_EQ(first, 2.0);
    }
}

// A ball that misjudges an edge as a piece may under rounding: its end tests
// refuse without telling a side, or its line test refuses.
class ConfusedSphere : public CountingSphere
{
public:
    explicit ConfusedSphere(bool lineRefuses) : CountingSphere(1, 0), m_lineRefuses(lineRefuses) {}
    bool PointDistance(const double P[3], const double* wl, int* sl, const double* wh, int* sh,
                       double n[3], double* d) const override
    {
        if (m_lineRefuses)
            return CountingSphere::PointDistance(P, wl, sl, wh, sh, n, d);
        // Null wedges keep the base class from reporting sides, so sl and sh stay as the caller
        // left them, while normal and distance are still filled in. A query without wedges
        // succeeds as usual.
        CountingSphere::PointDistance(P, nullptr, nullptr, nullptr, nullptr, n, d);
        return !(wl || wh);
    }
    bool LineDistance(const double Q[3], const double dir[3], const double* w, const double* f,
                      double n[3], double* d) const override
    {
        // Normal and distance are computed even when the answer is a refusal.
        CountingSphere::LineDistance(Q, dir, w, f, n, d);
        return !m_lineRefuses;
    }
    bool m_lineRefuses;
};

TEST(CollisionSimplices, UnclassifiedEdgeFallsBackToTheNearest)
{
    qvvtest::DebugCapture capture;
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    prof::Tippunkt pose;
    const double tip[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
    pose.SetPose(tip, axis);
    // The ends are 5 and sqrt(26) away, the line passes at 3.
    const double p0[3] = {3, -4, 0}, p1[3] = {3, 1, 5};
    struct Case
    {
        const char* name;
        bool lineRefuses;
        const char* line;
    };
    for (const Case& k :
         {Case{"sides unset", false, "Stelle2"}, Case{"line refused", true, "Stelle1"}})
    {
        SCOPED_TRACE(k.name);
        // Drops the messages of the previous case, so that the line awaited below comes from this
        // one.
        capture.Clear();
        ConfusedSphere sphere(k.lineRefuses);
        prof::Kante edge(p0, p1);
        double normal[3], contact[3];
        // The foot lies at parameter 20/50 = 0.4, the point (3, -2, 2), at sqrt(17) from the tip.
        // The fallback must still find this inner point and return about 3.12, not the distance of
        // an end.
        const double expected = prof::Kante(p0, p1).DistanceTo(tip) - 1.0;
        EXPECT_NEAR(edge.Distance(&pose, &sphere, normal), expected, 1e-12);
        EXPECT_NEAR(edge.Contact(&pose, &sphere, contact), expected, 1e-12);
        // The contact point is the ball's point towards the nearest edge point.
        EXPECT_NEAR(
            std::sqrt(contact[0] * contact[0] + contact[1] * contact[1] + contact[2] * contact[2]),
            1.0, 1e-12);
        // The two cases expect different marks, which tells apart the places where the
        // classification gave up. The wait allows for a message that arrives late.
        EXPECT_TRUE(capture.WaitForLineWith(k.line, std::chrono::seconds(5)));
    }
}

TEST(CollisionSimplices, PointInsideAndOutside)
{
    prof::Tippunkt pose = TiltedPose();
    CountingSphere sphere(2, 0);
    const double inLocal[3] = {0.5, 0.5, 0.5}, outLocal[3] = {0, 3, 4};
    double in[3], out[3];
    pose.ToWorld(inLocal, in);
    pose.ToWorld(outLocal, out);
    double normal[3] = {1, 1, 1}, contact[3];
    prof::Punkt inside(in), outside(out);
    // The ball of radius 2 is centred on the tip, so the signed distance of the inner point is
    // sqrt(0.75) - 2, about -1.13. For a point the depth is exact.
    EXPECT_NEAR(inside.Distance(&pose, &sphere, normal), std::sqrt(0.75) - 2, 1e-12);
    EXPECT_EQ(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2], 0.0);
    inside.Contact(&pose, &sphere, contact);
    EXPECT_NEAR(double(Norm(MakeVec(contact) - MakeVec(pose.m_tip))), 2.0, 1e-12);
    EXPECT_NEAR(outside.Distance(&pose, &sphere, normal), 3.0, 1e-12);
    // The outer point is 5 from the tip, so a factor of 0.2 gives the unit direction towards it.
    const Vec3 expected = (Real(0.2)) * (MakeVec(out) - MakeVec(pose.m_tip));
    EXPECT_NEAR(double(Norm(MakeVec(normal) - expected)), 0.0, 1e-12);
}

TEST(CollisionSimplices, QuickTests)
{
    const double o[3] = {1, 1, 1}, a[3] = {0, 0, 1};
    struct Slab
    {
        double z;
        int side;
    };
    // The slab [base, base + 2 half] = [0.5, 2.5] above o: z in [1.5, 3.5].
    for (const Slab& k :
         {Slab{1.4, 1}, Slab{1.5, 0}, Slab{3.5, 0}, Slab{1.49, 1}, Slab{3.6, 2}, Slab{-4, 1}})
    {
        // The coordinates 7 and -3 are far off the axis and must not matter. The result is 0
        // inside the slab including both faces, 1 below it and 2 above it.
        const double p[3] = {7, -3, k.z};
        EXPECT_EQ(prof::AxialSlabSide(p, 1.0, 0.5, o, a), k.side) << k.z;
    }

    // The moving plane against dense sampling of its definition.
    struct Move
    {
        const char* name;
        double P0[3], P1[3], A0[3], A1[3];
    };
    const double s2 = std::sqrt(0.5);
    const std::vector<Move> moves = {
        {"translation", {0, 0, 0}, {5, 0, 0}, {0, 0, 1}, {0, 0, 1}},
        {"climb", {0, 0, 0}, {5, 0, 3}, {0, 0, 1}, {0, 0, 1}},
        {"tilt", {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {s2, 0, s2}},
        {"tilt and travel", {0, 0, 0}, {2, 1, 0}, {0, 0, 1}, {0, s2, s2}},
    };
    std::mt19937 random(5);
    std::uniform_real_distribution<double> u(-3.0, 4.0);
    for (const Move& m : moves)
    {
        SCOPED_TRACE(m.name);
        for (int i = 0; i < 200; ++i)
        {
            const double p[3] = {u(random), u(random), u(random)};
            const double h = 1.0;
            Real highest = -1e300L;
            for (int j = 0; j <= 4000; ++j)
            {
                const Real s = Real(j) / 4000;
                Vec3 tip = MakeVec(m.P0) + s * (MakeVec(m.P1) - MakeVec(m.P0));
                // The axis is interpolated linearly and not renormalised. Halfway through the 45
                // degree tilt its length is about 0.92, and the tested function has to follow the
                // same definition.
                Vec3 axis = MakeVec(m.A0) + s * (MakeVec(m.A1) - MakeVec(m.A0));
                highest =
                    std::max(highest, collision_oracle::Dot(MakeVec(p) - (tip + h * axis), axis));
            }
            const bool below = prof::StaysBelowMovingPlane(p, h, m.P0, m.P1, m.A0, m.A1);
            // The 4001 samples can miss the true maximum by a little, so points this close to the
            // plane are skipped.
            if (std::fabs(highest) > 1e-3)
            {
                EXPECT_EQ(below, highest <= 0) << i << " highest " << double(highest);
            }
        }
    }
    // On the plane throughout a pure translation.
    const double P0[3] = {0, 0, 0}, P1[3] = {5, 0, 0}, up[3] = {0, 0, 1}, p[3] = {2, 7, 1};
    // The point has height 1, just like the plane, so its value is 0 at all times. Touching counts
    // as staying below.
    EXPECT_TRUE(prof::StaysBelowMovingPlane(p, 1.0, P0, P1, up, up));
}

} // namespace

} // namespace test_simplices
