/*
 * Compares the contact results of the collision primitives with an independent numeric reference
 * and with cases worked out by hand. A KindCase pairs a way to build a primitive with a profile of
 * the same body; CompareWithSampling and CompareStatic place random points and triangles, move
 * them into the body's own frame and take the sign of the distance there as the truth. Cases close
 * to the surface are skipped, because rounding or step size could decide them. The other tests
 * cover derived dimensions, error texts, copies and the merging of split moves. A primitive needs
 * SetPosition or SetMotion before its point and triangle checks.
 */
#include "foundation/misc/qvcadcamException.h"
#include "verifier/collision/profExceptions.h"
#include "verifier/collision/qvCollKindChecks.h"
#include "verifier/collision/qvCollKinds.h"
#include "verifier/collision/qvCollPrimitiveGeoMaker.h"
#include "verifier/collision/qvCollSplitChecker.h"

#include "verifier/tests/qvvCollisionProfileOracles.h"
#include "verifier/tests/qvvPlainPrimitive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace test_cc_primitives
{

namespace
{

using measures::qvUnitsFactory;
using Point = cadcam::qvTPoint3d<double>;
namespace oracle = collision_oracle;

// Passed to each primitive built here. The comparisons below use their own, separate bounds.
const cc::qvTolerance kTolerance(qvUnitsFactory::METRIC, 0.01);

// A local frame: the axis a and two normals, so that local (x, y, z) maps to
// origin + x u + y v + z a.
struct Frame
{
    double origin[3];
    // The three vectors must be of unit length and perpendicular to each other, because ToLocal
    // inverts ToWorld with plain dot products.
    double u[3], v[3], a[3];

    Point ToWorld(double x, double y, double z) const
    {
        return Point(origin[0] + x * u[0] + y * v[0] + z * a[0],
                     origin[1] + x * u[1] + y * v[1] + z * a[1],
                     origin[2] + x * u[2] + y * v[2] + z * a[2]);
    }
    oracle::Vec3 ToLocal(const Point& p) const
    {
        // Taking off the origin first and then projecting on each axis undoes ToWorld. Distances
        // stay the same, so a signed distance found locally also holds in the world.
        const double d[3] = {p.x - origin[0], p.y - origin[1], p.z - origin[2]};
        return oracle::Vec3{d[0] * u[0] + d[1] * u[1] + d[2] * u[2],
                            d[0] * v[0] + d[1] * v[1] + d[2] * v[2],
                            d[0] * a[0] + d[1] * a[1] + d[2] * a[2]};
    }
};

// The upright frame and a tilted one.
Frame MakeFrame(bool tilted)
{
    if (!tilted)
        return Frame{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The tilted axis is (1, 1, 1) / sqrt(3). The normals are (1, -1, 0) / sqrt(2) and (1, 1, -2)
    // / sqrt(6), both perpendicular to it, and u x v gives a.
    const double s = std::sqrt(1.0 / 3.0);
    const double u[3] = {std::sqrt(0.5), -std::sqrt(0.5), 0};
    const double v[3] = {std::sqrt(1.0 / 6.0), std::sqrt(1.0 / 6.0), -2 * std::sqrt(1.0 / 6.0)};
    return Frame{{1.5, -2, 0.5}, {u[0], u[1], u[2]}, {v[0], v[1], v[2]}, {s, s, s}};
}

// The least signed distance of the triangle to a profile in a frame.
oracle::Real TriangleDistance(const oracle::Profile& profile, const Frame& frame, const Point& a,
                              const Point& b, const Point& c)
{
    // The profile is described around its own z axis, so the corners are converted first. A
    // negative result means that some part of the triangle is inside.
    return oracle::TriangleMin([&](const oracle::Vec3& x) { return profile.Signed(x); },
                               frame.ToLocal(a), frame.ToLocal(b), frame.ToLocal(c), 50);
}

// Each round tests one point and one triangle on the same frustum, which is given to the checked
// functions in world coordinates and to the reference in local ones. The shapes include a
// narrowing, a straight and two widening frusta.
TEST(CollFrustum, PointAndTriangleTestsAgreeWithTheDistanceOracle)
{
    struct Shape
    {
        double rb, rt, h;
        bool tilted;
    };
    const Shape shapes[] = {
        {2, 1, 4, false}, {1, 3, 2, true}, {2, 2, 3, false}, {0.5, 2.5, 5, true}};
    // A fixed seed repeats the run. The standard leaves the distributions and the order of
    // argument evaluation open, so another library or compiler may draw other cases from it.
    std::mt19937 random(17);
    std::uniform_real_distribution<double> across(-4, 4);
    std::uniform_real_distribution<double> along(-2, 7);
    std::uniform_real_distribution<double> size(0.05, 3);
    for (const Shape& shape : shapes)
    {
        SCOPED_TRACE(testing::Message() << shape.rb << " " << shape.rt << " " << shape.h);
        const Frame frame = MakeFrame(shape.tilted);
        const oracle::Profile profile = oracle::FrustumProfile(shape.h, shape.rb, shape.rt, 0);
        double A[3], B[3];
        // A and B are the centres of the bottom and top caps, so the tilt reaches the checked
        // functions through these two points alone.
        cc::ToArray(frame.ToWorld(0, 0, 0), A);
        cc::ToArray(frame.ToWorld(0, 0, shape.h), B);
        int hits = 0, misses = 0;
        for (int i = 0; i < 600; ++i)
        {
            const Point p = frame.ToWorld(across(random), across(random), along(random));
            double x[3];
            cc::ToArray(p, x);
            const oracle::Real d = profile.Signed(frame.ToLocal(p));
            // Within 1e-9 of the surface rounding may pick either side, so such a point is not
            // compared. The triangle below is still tested.
            if (std::abs(static_cast<double>(d)) > 1e-9)
            {
                EXPECT_EQ(cc::IsPointInFrustum(A, B, shape.rb, shape.rt, x), d < 0) << i;
            }

            const Point q = frame.ToWorld(across(random), across(random), along(random));
            // A factor of up to 3 times a coordinate of up to 4 moves a corner by as much as 12,
            // so some triangles are far larger than the frustum.
            const Point r(q.x + size(random) * across(random), q.y + size(random) * across(random),
                          q.z + size(random) * across(random));
            const Point s(q.x + size(random) * across(random), q.y + size(random) * across(random),
                          q.z + size(random) * across(random));
            const oracle::Real t = TriangleDistance(profile, frame, q, r, s);
            // The margin is wider than the 1e-9 for points. A skipped triangle is not counted as a
            // hit or a miss either.
            if (std::abs(static_cast<double>(t)) < 1e-4)
                continue;
            const cc::qvCollTriangle triangle(q, r, s);
            const bool expected = t < 0;
            EXPECT_EQ(cc::IsTriangleInFrustum(A, B, shape.rb, shape.rt, triangle), expected)
                << i << " distance " << static_cast<double>(t);
            (expected ? hits : misses)++;
        }
        // Without these counts the test could pass with nearly all triangles on one side, having
        // shown little about the other.
        EXPECT_GT(hits, 50);
        EXPECT_GT(misses, 50);
    }
}

TEST(CollFrustum, LargeTrianglesThroughTheFrustumTouchIt)
{
    // Faces that hold no vertex inside and whose edges pass outside: only the
    // axis or a cap can find them.
    const double A[3] = {0, 0, 0};
    // With the radii 2 and 1 passed below, the wall comes in by 0.25 per unit of height. The plane
    // y = 1.5 therefore meets the body only up to z = 2.
    const double B[3] = {0, 0, 4};
    struct Case
    {
        Point a, b, c;
        bool expected;
    };
    const Case cases[] = {
        // Horizontal through the middle.
        {{-50, -50, 2}, {50, -50, 2}, {0, 80, 2}, true},
        // Vertical through the axis.
        {{-50, 0, -50}, {50, 0, -50}, {0, 0, 80}, true},
        // Vertical, off the axis but cutting the bottom rim (radius 2 there).
        {{-50, 1.5, -50}, {50, 1.5, -50}, {0, 1.5, 80}, true},
        // Vertical, beyond the widest radius.
        {{-50, 2.1, -50}, {50, 2.1, -50}, {0, 2.1, 80}, false},
        // Horizontal, above the top.
        {{-50, -50, 4.1}, {50, -50, 4.1}, {0, 80, 4.1}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a.x << " " << c.a.y << " " << c.a.z);
        const cc::qvCollTriangle triangle(c.a, c.b, c.c);
        EXPECT_EQ(cc::IsTriangleInFrustum(A, B, 2, 1, triangle), c.expected);
    }
    // The same point as A, so the axis has no length and no direction. That must be reported as
    // error 2189, not answered with a result.
    const double same[3] = {0, 0, 0};
    const Point p(0, 0, 0);
    try
    {
        cc::IsTriangleInFrustum(A, same, 2, 1, cc::qvCollTriangle(p, p, p));
        // FAIL records the failure and leaves the test function. An exception of another type
        // would pass the catch below and fail the test as well.
        FAIL() << "no exception";
    }
    catch (const qvcadcamException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 2189u);
    }
}

// --- moving kinds against dense sampling -------------------------------------

// The motion of a piece whose profile origin lies lever along the axis from
// the pose point: the origin runs on the line between its two end positions
// while the axis turns at a constant rate.
struct PieceMotion
{
    PieceMotion(const cc::qvCollMotion& m, double lever)
    {
        for (int i = 0; i < 3; ++i)
        {
            // Each end uses its own direction. With lever 0.5 and an upright axis the start (-12,
            // 0.5, 0) becomes (-12, 0.5, 0.5).
            start[i] = m.m_startPoint[i] + lever * m.m_startDirection[i];
            end[i] = m.m_endPoint[i] + lever * m.m_endDirection[i];
        }
        // Has to come after the loop, which fills start and end.
        rodrigues = std::make_unique<oracle::RodriguesMotion>(start, m.m_startDirection, end,
                                                              m.m_endDirection);
    }

    // World to the piece's frame at l (axis to z).
    oracle::Vec3 Local(const Point& x, oracle::Real l) const
    {
        // Builds a right-angled frame around the current axis. Which way u points does not matter,
        // since the profiles are round; what counts is that the corners of one triangle are
        // converted at the same l and so share one frame.
        const oracle::Vec3 a = rodrigues->Axis(l);
        // The helper must not be nearly parallel to the axis. For the axis (1, 0, 0) a cross
        // product with x would be zero, and the division by its norm would fail.
        const oracle::Vec3 helper =
            std::abs(a.x) < 0.9L ? oracle::Vec3{1, 0, 0} : oracle::Vec3{0, 1, 0};
        oracle::Vec3 u = oracle::Cross(a, helper);
        u = (1 / oracle::Norm(u)) * u;
        const oracle::Vec3 w = oracle::Cross(a, u);
        // Measured from the profile origin at l, not from the pose point: the lever is already
        // part of the tip's path.
        const oracle::Vec3 v = oracle::Vec3{x.x, x.y, x.z} - rodrigues->Tip(l);
        return oracle::Vec3{oracle::Dot(v, u), oracle::Dot(v, w), oracle::Dot(v, a)};
    }

    double start[3], end[3];
    // Set in the constructor body once both ends are known. The unique_ptr also means that a
    // PieceMotion can be moved but not copied.
    std::unique_ptr<oracle::RodriguesMotion> rodrigues;
};

// Describes one body twice, as a primitive and as a reference profile. A dimension changed on one
// side has to be changed on the other, or the comparison is between two different bodies.
struct KindCase
{
    std::string name;
    // Returns a new object that the caller must own; both compare functions put it straight into a
    // unique_ptr.
    std::function<cc::qvCollPrimitiveGeo*()> make;
    // The piece in its own frame and the lever from the pose point to it.
    oracle::Profile profile;
    // For an uncut kind this is the offset. For a cut one it is the offset less the lower cut,
    // because the profile keeps its zero at the uncut bottom: 1.0 - 0.4 = 0.6 for the truncated
    // torus.
    double lever;
};

// Starts upright and ends along (tiltX, tiltY, 1). Two zero tilts give a straight move, while a
// tilt of 0.3 turns the axis by about 16.7 degrees.
cc::qvCollMotion MakeMotion(double x0, double y0, double z0, double x1, double y1, double z1,
                            double tiltX, double tiltY)
{
    const double p0[3] = {x0, y0, z0};
    const double p1[3] = {x1, y1, z1};
    const double a0[3] = {0, 0, 1};
    double a1[3] = {tiltX, tiltY, 1};
    // The 1 is the square of the z component. Dividing by this length makes the end direction a
    // unit vector.
    const double l = std::sqrt(a1[0] * a1[0] + a1[1] * a1[1] + 1);
    for (double& c : a1)
        c /= l;
    return cc::qvCollMotion(p0, p1, a0, a1);
}

// Compares the contact of moving points and triangles with a dense scan of
// the oracle's signed distance along the motion.
// The scan's own n + 1 samples, its first calls, also give the least distance
// that tells a grazing case: the costly oracle runs once per sample.
template <typename F>
std::function<oracle::Real(oracle::Real)> ScanLeast(F f, int n, oracle::Real& least)
{
    // least is held by reference, so the caller's variable has to outlive the returned function
    // and must start with a large value. The counter belongs to the closure, so each scan needs a
    // new one.
    return [f, n, &least, calls = 0](oracle::Real l) mutable
    {
        const oracle::Real v = f(l);
        // The counter starts at 0, so n = 400 lets 401 values in. Later calls still return their
        // value but no longer touch least.
        if (calls++ <= n)
            least = std::min(least, v);
        return v;
    };
}

// For each motion a new primitive meets 20 points and 4 triangles. The hit flag must match the
// scan, and when both see a contact its first and last times must agree within slack.
void CompareWithSampling(const KindCase& kind, bool rotating)
{
    SCOPED_TRACE(kind.name);
    // Both straight moves start and end outside the range of x used for the points, so the body
    // passes through the sampled region.
    std::vector<cc::qvCollMotion> motions = {MakeMotion(-12, 0.5, 0, 12, 0.5, 0, 0, 0),
                                             MakeMotion(-10, -3, 1, 9, 4, -1, 0, 0)};
    // The turning moves have to stay behind the two straight ones, because the slack below is
    // chosen by the index m >= 2.
    if (rotating)
    {
        motions.push_back(MakeMotion(-8, 0, 0, 8, 1, 0.5, 0.3, 0));
        motions.push_back(MakeMotion(-6, -6, -1, 7, 5, 1, -0.2, 0.25));
    }
    std::mt19937 random(5);
    // The cases have radii of up to 3. Drawing from -5 to 5 gives points in the path as well as
    // points beside it.
    std::uniform_real_distribution<double> near(-5, 5);
    std::uniform_real_distribution<double> height(-1, 8);
    std::uniform_real_distribution<double> small(-2, 2);
    int hits = 0, misses = 0;
    for (size_t m = 0; m < motions.size(); ++m)
    {
        const cc::qvCollMotion& motion = motions[m];
        const PieceMotion piece(motion, kind.lever);
        // A turning move is defined by the normalised interpolation of its
        // axis; the envelope check turns at a constant rate between the
        // pieces' ends, as the oracle does over the whole move. The two differ
        // by the cube of the angle.
        const double slack = m >= 2 ? 3e-3 : 1e-4;
        // A new object for each motion, so nothing stored for the last one can affect this result.
        std::unique_ptr<cc::qvCollPrimitiveGeo> primitive(kind.make());
        primitive->SetMotion(motion);
        // A failed ASSERT leaves this function but not the calling test, which goes on with its
        // next kind.
        ASSERT_TRUE(primitive->IsMoving());
        for (int i = 0; i < 20; ++i)
        {
            SCOPED_TRACE(testing::Message() << "motion " << m << " case " << i);
            const Point x(near(random), near(random), height(random));
            oracle::Real first = 0, last = 0;
            oracle::Real least = 1e300L;
            // The 400 here and the 400 given to ContactByScan must be the same number, or least
            // would cover the wrong calls.
            const auto f = ScanLeast(
                [&](oracle::Real l) { return kind.profile.Signed(piece.Local(x, l)); }, 400, least);
            // Runs before least is read, since the scan is what fills it. first and last are set
            // here too, as fractions of the move.
            const bool expected = oracle::ContactByScan(f, 400, &first, &last);
            // Skip grazing cases: the scan and the check may disagree there.
            if (std::abs(static_cast<double>(least)) < 1e-3)
                continue;
            const cc::qvCheckRes r = primitive->CheckPoint(x);
            EXPECT_EQ(r.hit, expected) << "point " << x.x << " " << x.y << " " << x.z;
            if (r.hit && expected)
            {
                EXPECT_NEAR(r.t0, static_cast<double>(first), slack);
                EXPECT_NEAR(r.t1, static_cast<double>(last), slack);
            }
            // A missed point gives the reversed range from 1 to 0. It is empty, and joining it to
            // a real contact by minimum and maximum changes nothing.
            if (!r.hit)
            {
                EXPECT_EQ(r.t0, 1.0);
                EXPECT_EQ(r.t1, 0.0);
            }
            (expected ? hits : misses)++;
        }
        for (int i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(testing::Message() << "motion " << m << " triangle " << i);
            const Point a(near(random), near(random), height(random));
            // The corners stay within 2 of a in each coordinate, so these triangles are about as
            // large as the bodies and not far larger.
            const Point b(a.x + small(random), a.y + small(random), a.z + small(random));
            const Point c(a.x + small(random), a.y + small(random), a.z + small(random));
            oracle::Real least = 1e300L;
            const auto f = ScanLeast(
                [&](oracle::Real l)
                {
                    // The corners are converted to the body's frame at l, and the least distance
                    // over the whole triangle decides. A face can thus count as a contact with all
                    // its corners outside.
                    return oracle::TriangleMin(
                        [&](const oracle::Vec3& y) { return kind.profile.Signed(y); },
                        piece.Local(a, l), piece.Local(b, l), piece.Local(c, l), 32);
                },
                100, least);
            oracle::Real first = 0, last = 0;
            const bool expected = oracle::ContactByScan(f, 100, &first, &last);
            // Ten times the margin of the points, matching a coarser scan of 100 steps in place of
            // 400.
            if (std::abs(static_cast<double>(least)) < 1e-2)
                continue;
            const cc::qvCheckRes r = primitive->CheckTriangle(cc::qvCollTriangle(a, b, c));
            // The times of a missed triangle are left unchecked: the sphere test further down gets
            // 0 and 1 for one, where a missed point gives 1 and 0.
            EXPECT_EQ(r.hit, expected);
            if (r.hit && expected)
            {
                EXPECT_NEAR(r.t0, static_cast<double>(first), slack);
                EXPECT_NEAR(r.t1, static_cast<double>(last), slack);
            }
            (expected ? hits : misses)++;
        }
    }
    // Each motion brings at most 24 cases, so a kind with four motions has up to 96 to fill both
    // counts.
    EXPECT_GT(hits, 10);
    EXPECT_GT(misses, 10);
}

// Static checks of points and triangles against the oracle at a tilted pose.
void CompareStatic(const KindCase& kind)
{
    // Uses one tilted pose for 300 points and 300 triangles. The reference is the same as for
    // moving bodies, read at a single instant.
    SCOPED_TRACE(kind.name);
    const double point[3] = {0.5, -1, 0.25};
    const double direction[3] = {0.3, -0.2, 1};
    const cc::qvCollPose pose(point, direction);
    std::unique_ptr<cc::qvCollPrimitiveGeo> primitive(kind.make());
    primitive->SetPosition(pose);
    ASSERT_FALSE(primitive->IsMoving());
    // Taken from the pose and not from the arrays above, whose direction has a length of about
    // 1.06. The ends are equal, so l = 0 stands for the whole motion.
    const cc::qvCollMotion still(pose.m_point, pose.m_point, pose.m_direction);
    const PieceMotion piece(still, kind.lever);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> near(-5, 5);
    std::uniform_real_distribution<double> height(-2, 9);
    std::uniform_real_distribution<double> small(-2.5, 2.5);
    int hits = 0, misses = 0;
    for (int i = 0; i < 300; ++i)
    {
        SCOPED_TRACE(i);
        const Point x(near(random), near(random), height(random));
        const oracle::Real d = kind.profile.Signed(piece.Local(x, 0));
        // Only the point is left out when it lies this close to the surface; the triangle of the
        // same round still runs. Points do not enter the two counts.
        if (std::abs(static_cast<double>(d)) > 1e-6)
        {
            const cc::qvCheckRes r = primitive->CheckPoint(x);
            EXPECT_EQ(r.hit, d < 0);
        }
        const Point a(near(random), near(random), height(random));
        const Point b(a.x + small(random), a.y + small(random), a.z + small(random));
        const Point c(a.x + small(random), a.y + small(random), a.z + small(random));
        const oracle::Real t =
            oracle::TriangleMin([&](const oracle::Vec3& y) { return kind.profile.Signed(y); },
                                piece.Local(a, 0), piece.Local(b, 0), piece.Local(c, 0), 45);
        if (std::abs(static_cast<double>(t)) < 1e-4)
            continue;
        const cc::qvCheckRes r = primitive->CheckTriangle(cc::qvCollTriangle(a, b, c));
        EXPECT_EQ(r.hit, t < 0) << "distance " << static_cast<double>(t);
        if (r.hit)
        {
            // A body at rest that touches does so for the whole time, hence the full range from 0
            // to 1.
            EXPECT_EQ(r.t0, 0.0);
            EXPECT_EQ(r.t1, 1.0);
        }
        (t < 0 ? hits : misses)++;
    }
    // Counts triangles alone, so both answers of the triangle check are known to have occurred
    // often enough.
    EXPECT_GT(hits, 20);
    EXPECT_GT(misses, 20);
}

KindCase TorusCase()
{
    // Outer radius 3, tube 1 (ring 2), offset 0.5.
    return KindCase{"torus", [] { return new cc::qvCollTorus(0.5, 3.0, 1.0, kTolerance); },
                    oracle::TorusProfile(2, 1, 0), 0.5};
}

TEST(CollTorus, MovingChecksAgreeWithSampling)
{
    CompareWithSampling(TorusCase(), true);
}

TEST(CollTorus, StaticChecksAgreeWithTheOracle)
{
    CompareStatic(TorusCase());
}

TEST(CollTorus, AccessorsBandTestAndLineRefusal)
{
    cc::qvCollTorus torus(0.5, 3.0, 1.0, kTolerance);
    EXPECT_DOUBLE_EQ(torus.GetBottom(), 0.5);
    EXPECT_DOUBLE_EQ(torus.GetTop(), 2.5);
    // Measured from the pose point: the top at 2.5 and the outer radius 3 give sqrt(15.25), about
    // 3.91.
    EXPECT_DOUBLE_EQ(torus.GetBoundingRadius(), std::sqrt(2.5 * 2.5 + 9.0));
    EXPECT_DOUBLE_EQ(torus.GetOuterRadius(), 3.0);
    torus.SetPosition(cc::qvCollPose());
    // All three vertices above the band [0.5, 2.5]: no contact at all.
    const Point a(0, 0, 2.6), b(1, 0, 2.7), c(0, 1, 3);
    // The lowest corner at 2.6 is above the top at 2.5, so the triangle is a miss whatever its x
    // and y are.
    const cc::qvCheckRes r = torus.CheckTriangle(cc::qvCollTriangle(a, b, c));
    EXPECT_FALSE(r.hit);
    EXPECT_EQ(r.t0, 1.0);
    EXPECT_EQ(r.t1, 0.0);
    // In the ring's hole the point is outside; in the tube it is inside.
    EXPECT_TRUE(torus.CheckPoint(Point(0, 0, 1.5)).hit);
    EXPECT_TRUE(torus.CheckPoint(Point(2, 0, 1.5)).hit);
    // The points on both sides of the tube's centre line show the limits: radius 0 and radius 2
    // count as contact, while 3.01 is just past the outer radius 3.
    EXPECT_FALSE(torus.CheckPoint(Point(3.01, 0, 1.5)).hit);
    try
    {
        // This kind has no line test, so the call must throw with its class name in the text and
        // not report a miss.
        torus.CheckLine(cc::qvCollLine());
        FAIL() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 0u);
        EXPECT_EQ(e.GetErrorMessage(), "Check for qvCollTorus with a line not implemented yet");
    }
    // A copy keeps the pose.
    std::unique_ptr<cc::qvCollTorus> copy(torus.Clone());
    EXPECT_FALSE(copy->IsMoving());
    EXPECT_TRUE(copy->CheckPoint(Point(2, 0, 1.5)).hit);
}

// The cut pieces in their own frame: the uncut bottom at z = 0.
oracle::Profile CutArcProfile(oracle::Real centreRho, oracle::Real centreZ, oracle::Real radius,
                              oracle::Real low, oracle::Real high)
{
    // The outline runs from the axis along the lower cut, up the arc and back to the axis along
    // the upper cut. The body is thus filled between the cuts, even where the arc belongs to a
    // ring.
    oracle::Profile p;
    auto rhoAt = [=](oracle::Real z)
    {
        // The maximum with 0 keeps the root real when rounding, or a height outside the arc, makes
        // the difference negative.
        return centreRho + std::sqrt(std::max<oracle::Real>(0, radius * radius -
                                                                   (z - centreZ) * (z - centreZ)));
    };
    // Angles are measured from the horizontal through the arc centre, so a cut may not be further
    // from it than the radius. For the truncated sphere, (0.5 - 2) / 2 = -0.75 gives about -0.848,
    // and the upper cut the same angle with a plus sign.
    const oracle::Real t0 = std::asin((low - centreZ) / radius);
    const oracle::Real t1 = std::asin((high - centreZ) / radius);
    p.elements = {oracle::Segment(0, low, rhoAt(low), low),
                  oracle::Arc(centreRho, centreZ, radius, t0, t1),
                  oracle::Segment(rhoAt(high), high, 0, high)};
    p.zLow = low;
    p.zHigh = high;
    // The function holds copies of its numbers, so the profile stays usable after this call has
    // returned.
    p.radius = rhoAt;
    return p;
}

// Both radii are captured by value, because make is called after this function has ended. The
// profile starts at the lower cap, which makes the lever equal to the offset 0.5.
KindCase ConeCase(double rb, double rt)
{
    return KindCase{"cone",
                    [rb, rt] { return new cc::qvCollCone(0.5, rb, rt, 4.0, 7, kTolerance); },
                    oracle::FrustumProfile(4, rb, rt, 0), 0.5};
}

KindCase TruncatedSphereCase()
{
    // Radius 2 cut at 0.5 and 3.5 above its lowest point; the cut piece
    // starts at the offset 0.5, so the uncut sphere's bottom is at 0.
    return KindCase{"truncated sphere",
                    [] { return new cc::qvCollTruncatedSphere(0.5, 2.0, kTolerance, 0.5, 3.5); },
                    CutArcProfile(0, 2, 2, 0.5, 3.5), 0.0};
}

// The arc is the tube's own circle, centred at radius 2 and height 1. The lever is 1.0 - 0.4, as
// the piece that is left begins at the offset.
KindCase TruncatedTorusCase()
{
    // Ring 2, tube 1, cut at 0.4 and 1.6; offset 1.
    return KindCase{"truncated torus",
                    []
                    { return new cc::qvCollTruncatedTorus(1.0, 3.0, 1.0, kTolerance, 0.4, 1.6); },
                    CutArcProfile(2, 1, 1, 0.4, 1.6), 0.6};
}

KindCase TruncatedBarrelCase()
{
    // Height 4, top radius 2, bulge radius 2.5, centre distance 1: the arc of
    // radius 3.5 about (-1, zc); cut at 0.5 and 3; offset 0.5.
    const double A = 3.5;
    // The 9 is (2 + 1) squared, the top rim's distance from the arc centre. The centre height is 4
    // - sqrt(3.25), about 2.197.
    const double zc = 4 - std::sqrt(A * A - 9);
    return KindCase{
        "truncated barrel",
        [] { return new cc::qvCollTruncatedBarrel(0.5, 4.0, 2.0, 2.5, 1.0, kTolerance, 0.5, 3.0); },
        CutArcProfile(-1, zc, A, 0.5, 3.0), 0.0};
}

TEST(CollCone, MovingChecksAgreeWithSampling)
{
    // One cone narrows upwards and the other widens, so the widest rim is at the bottom once and
    // at the top once.
    CompareWithSampling(ConeCase(2, 1), true);
    CompareWithSampling(ConeCase(1, 2.5), true);
}

TEST(CollCone, StaticChecksAgreeWithTheOracle)
{
    CompareStatic(ConeCase(2, 1));
    CompareStatic(ConeCase(1, 2.5));
}

TEST(CollTruncated, MovingChecksAgreeWithSampling)
{
    CompareWithSampling(TruncatedSphereCase(), true);
    CompareWithSampling(TruncatedTorusCase(), true);
    CompareWithSampling(TruncatedBarrelCase(), true);
}

TEST(CollTruncated, StaticChecksAgreeWithTheOracle)
{
    CompareStatic(TruncatedSphereCase());
    CompareStatic(TruncatedTorusCase());
    CompareStatic(TruncatedBarrelCase());
}

TEST(CollKinds, AccessorsFollowTheDimensions)
{
    // The bounding radius joins the widest radius with the highest point: sqrt(3 * 3 + 4.5 * 4.5),
    // about 5.41. No point of this cone is that far out, so the value is an upper bound.
    const cc::qvCollCone narrowing(0.5, 3.0, 1.0, 4.0, 7, kTolerance);
    EXPECT_DOUBLE_EQ(narrowing.GetBottom(), 0.5);
    EXPECT_DOUBLE_EQ(narrowing.GetTop(), 4.5);
    // The bottom rim is the widest.
    EXPECT_DOUBLE_EQ(narrowing.GetBoundingRadius(), std::sqrt(9.0 + 4.5 * 4.5));
    EXPECT_EQ(narrowing.GetTag(), 7);
    // Height 0 becomes 1e-9, which keeps the axis from losing its direction. The same tiny amount
    // appears in the bounding radius.
    const cc::qvCollCone flat(0.5, 3.0, 1.0, 0.0, 0, kTolerance);
    EXPECT_DOUBLE_EQ(flat.GetHeight(), 1e-9);
    EXPECT_DOUBLE_EQ(flat.GetBoundingRadius(), std::sqrt(9.0 + (0.5 + 1e-9) * (0.5 + 1e-9)));

    const cc::qvCollTruncatedSphere sphere(0.5, 2.0, kTolerance, 0.5, 3.5);
    // The centre is 2 above the lowest point, and both cuts are 1.5 away from it, so the two radii
    // are equal at about 1.32.
    EXPECT_DOUBLE_EQ(sphere.GetLowerCutRadius(), std::sqrt(4.0 - 2.25));
    EXPECT_DOUBLE_EQ(sphere.GetUpperCutRadius(), std::sqrt(4.0 - 2.25));
    EXPECT_DOUBLE_EQ(sphere.GetTop(), 3.5);
    // The widest circle lies between the cuts, so the full radius 2 counts here.
    EXPECT_DOUBLE_EQ(sphere.GetBoundingRadius(), std::sqrt(3.5 * 3.5 + 4.0));
    // The upper cut at 1.5 stays below the centre height 2, so the widest circle is the cut
    // itself, with radius sqrt(4 - 0.25). The top is 1.5 - 0.5 = 1.
    const cc::qvCollTruncatedSphere lowerHalf(0.0, 2.0, kTolerance, 0.5, 1.5);
    EXPECT_DOUBLE_EQ(lowerHalf.GetBoundingRadius(), std::sqrt(1.0 + 4.0 - 0.25));

    const cc::qvCollTruncatedTorus torus(1.0, 3.0, 1.0, kTolerance, 0.4, 1.6);
    // The lower cut is 0.6 below the tube's centre: sqrt(1 - 0.36) = 0.8, plus the ring's 2 gives
    // 2.8. The top is 1 + 1.6 - 0.4 = 2.2.
    EXPECT_DOUBLE_EQ(torus.GetLowerCutRadius(), std::sqrt(1.0 - 0.36) + 2.0);
    EXPECT_DOUBLE_EQ(torus.GetBoundingRadius(), std::sqrt(2.2 * 2.2 + 9.0));

    // The barrel takes its offset after the dimensions, whereas the truncated barrel takes it
    // first. Both orders are all numbers, so a swap would compile.
    const cc::qvCollBarrel barrel(4.0, 2.0, 2.5, 1.0, 0.5, kTolerance);
    EXPECT_DOUBLE_EQ(barrel.GetTop(), 4.5);
    EXPECT_DOUBLE_EQ(barrel.GetBoundingRadius(), std::sqrt(4.5 * 4.5 + 2.5 * 2.5));

    const cc::qvCollLens lens(5.0, 6.0, 0.5, 3, kTolerance, 0.0);
    // Half the width is 3, so the arc centre is 4 from the chord. Each cap is 1 high and the lens
    // 2.
    const double lensHeight = 2 * (5 - std::sqrt(25 - 9));
    EXPECT_DOUBLE_EQ(lens.GetTop(), 0.5 + lensHeight);
    EXPECT_DOUBLE_EQ(lens.GetBoundingRadius(),
                     std::sqrt((0.5 + lensHeight) * (0.5 + lensHeight) + 9));
}

TEST(CollKinds, LineChecksOfKindsWithoutThemThrowTheirTexts)
{
    // Each entry owns its primitive and names the class expected in the message. The cylinder is
    // absent because it does check lines, as a later test shows.
    std::vector<std::pair<std::unique_ptr<cc::qvCollPrimitiveGeo>, std::string>> kinds;
    kinds.emplace_back(new cc::qvCollSphere(0, 1, kTolerance), "qvCollSphere");
    kinds.emplace_back(new cc::qvCollTorus(0, 3, 1, kTolerance), "qvCollTorus");
    kinds.emplace_back(new cc::qvCollCone(0, 2, 1, 3, 0, kTolerance), "qvCollCone");
    kinds.emplace_back(new cc::qvCollBarrel(4, 2, 2.5, 1, 0, kTolerance), "qvCollBarrel");
    kinds.emplace_back(new cc::qvCollLens(5, 6, 0, 0, kTolerance, 0), "qvCollLens");
    kinds.emplace_back(new cc::qvCollTruncatedSphere(0, 2, kTolerance, 0.5, 3.5),
                       "qvCollTruncatedSphere");
    kinds.emplace_back(new cc::qvCollTruncatedBarrel(0, 4, 2, 2.5, 1, kTolerance, 0.5, 3),
                       "qvCollTruncatedBarrel");
    kinds.emplace_back(new cc::qvCollTruncatedTorus(0, 3, 1, kTolerance, 0.4, 1.6),
                       "qvCollTruncatedTorus");
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.second);
        try
        {
            // No pose has been set at this point, so the refusal must come before any look at the
            // position, for the torus kinds as well.
            kind.first->CheckLine(cc::qvCollLine(Point(0, 0, 0), Point(1, 0, 0)));
            FAIL() << "no exception";
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ(e.GetErrorCode(), 0u);
            EXPECT_EQ(e.GetErrorMessage(),
                      "Check for " + kind.second + " with a line not implemented yet");
        }
    }
}

TEST(CollKinds, TorusKindsUsedBeforeTheirPoseSayWhatIsMissing)
{
    const char* const text =
        "Torus used before its position or motion was set: call SetPosition or SetMotion first";
    // SetPosition and SetMotion are left out for these two on purpose, as that is the state under
    // test.
    std::vector<std::pair<std::unique_ptr<cc::qvCollPrimitiveGeo>, std::string>> kinds;
    kinds.emplace_back(new cc::qvCollTorus(0.5, 3, 1, kTolerance), "torus");
    kinds.emplace_back(new cc::qvCollTruncatedTorus(1, 3, 1, kTolerance, 0.4, 1.6),
                       "truncated torus");
    const Point a(0, 0, 1);
    const Point b(1, 0, 1);
    const Point c(0, 1, 1);
    const cc::qvCollTriangle triangle(a, b, c);
    for (const auto& kind : kinds)
    {
        // The lambdas hold kind by reference and are called within the same loop step, while it is
        // still valid. IsMoving is among them because even this plain question throws for a torus
        // without a pose.
        const std::pair<const char*, std::function<void()>> checks[] = {
            {"point", [&] { kind.first->CheckPoint(a); }},
            {"triangle", [&] { kind.first->CheckTriangle(triangle); }},
            {"moving", [&] { kind.first->IsMoving(); }},
        };
        for (const auto& check : checks)
        {
            SCOPED_TRACE(kind.second + ", " + check.first);
            try
            {
                check.second();
                FAIL() << "no exception";
            }
            catch (const prof::Tippunktfehler& e)
            {
                EXPECT_EQ(0u, e.GetErrorCode());
                EXPECT_EQ(text, std::string(e.GetErrorMessage()));
                // A copy handed across threads keeps the text.
                EXPECT_EQ(text, std::string(e.GetCopy()->GetErrorMessage()));
            }
        }
    }
}

// --- maker and split checker ---------------------------------------------------

TEST(CollPrimitiveGeoMaker, CopiesWithTheExactKind)
{
    cc::qvCollPrimitiveGeoMaker maker;
    cc::qvCollTruncatedTorus torus(1.0, 3.0, 1.0, kTolerance, 0.4, 1.6);
    torus.SetPosition(cc::qvCollPose());
    const misc::qvAutoPointer<cc::qvCollPrimitiveGeo> made = maker.Make(torus);
    // The maker is given a base class reference, so the cast checks that the exact kind came back.
    // On null the ASSERT stops the test before the accessors are used.
    const auto* copy = dynamic_cast<const cc::qvCollTruncatedTorus*>(made.GetPointer());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &torus);
    EXPECT_EQ(copy->GetOffset(), 1.0);
    EXPECT_EQ(copy->GetOuterRadius(), 3.0);
    EXPECT_EQ(copy->GetTubeRadius(), 1.0);
    EXPECT_EQ(copy->GetLowerCut(), 0.4);
    EXPECT_EQ(copy->GetUpperCut(), 1.6);
    // A torus without a pose would throw here, so this also shows that the pose was copied.
    EXPECT_FALSE(copy->IsMoving());

    const cc::qvCollLens lens(5.0, 6.0, 0.5, 3, kTolerance, 0.5);
    const misc::qvAutoPointer<cc::qvCollPrimitiveGeo> lensCopy = maker.Make(lens);
    ASSERT_NE(dynamic_cast<const cc::qvCollLens*>(lensCopy.GetPointer()), nullptr);

    // A kind the maker has no case for must give error 7001 and not some partial copy.
    const qvvPlainPrimitive plain(kTolerance);
    try
    {
        maker.Make(plain);
        FAIL() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 7001u);
        EXPECT_EQ(e.GetErrorMessage(), "qvCollPrimitiveGeoMaker::Visit exception");
    }
}

TEST(CollPrimitiveGeoMaker, LensCloneOwnsItsParameters)
{
    std::unique_ptr<cc::qvCollLens> lens(new cc::qvCollLens(5.0, 6.0, 0.5, 3, kTolerance, 0.0));
    lens->SetPosition(cc::qvCollPose());
    std::unique_ptr<cc::qvCollLens> clone(lens->Clone());
    // The original is destroyed before the clone is used. Parameters shared between the two would
    // be gone by now.
    lens.reset();
    // The lens reaches from the offset 0.5 up to 2.5, so height 1 on the axis is inside and 0.4 is
    // just below.
    EXPECT_TRUE(clone->CheckPoint(Point(0, 0, 1)).hit);
    EXPECT_FALSE(clone->CheckPoint(Point(0, 0, 0.4)).hit);
}

TEST(CollSplitChecker, MapsThePiecesBackToTheWholeMove)
{
    // The torus (ring 2, tube 1, offset 0.5) moves 40 along x in four pieces
    // of 10. A point on the tube's centre height at x = 27 lies in the tube
    // while the axis is at x in [24, 26] or [28, 30]: t in [0.6, 0.75].
    cc::qvCollTorus torus(0.5, 3.0, 1.0, kTolerance);
    const double p0[3] = {0, 0, 0};
    const double p1[3] = {40, 0, 0};
    const double up[3] = {0, 0, 1};
    const cc::qvCollMotion motion(p0, p1, up);
    torus.SetMotion(motion);
    cc::qvDynamicPosVector pieces;
    // Four equal pieces of 10 along x, so a time s within piece k, counted from 0, is (k + s) / 4
    // of the whole move.
    pieces.Subdivide(motion, 4);
    const cc::qvCollSplitChecker checker(pieces);
    const cc::qvCheckRes r = checker.CheckPoint(torus, Point(27, 0, 1.5));
    EXPECT_TRUE(r.hit);
    // The contact lies in the third piece, from x = 24 to 30. Its own times 0.4 and 1 become (2 +
    // 0.4) / 4 = 0.6 and (2 + 1) / 4 = 0.75.
    EXPECT_NEAR(r.t0, 0.6, 1e-6);
    EXPECT_NEAR(r.t1, 0.75, 1e-6);
    // The whole move checked at once agrees.
    const cc::qvCheckRes whole = torus.CheckPoint(Point(27, 0, 1.5));
    EXPECT_TRUE(whole.hit);
    EXPECT_NEAR(whole.t0, 0.6, 1e-6);
    EXPECT_NEAR(whole.t1, 0.75, 1e-6);
    // Contacts in two pieces: x = 7 gives [4, 6] and [8, 10].
    const cc::qvCheckRes early = checker.CheckPoint(torus, Point(7, 0, 1.5));
    // From 4 / 40 to 10 / 40. The contact ends exactly where the first two pieces meet, so joining
    // them must not shift the end.
    EXPECT_NEAR(early.t0, 0.1, 1e-6);
    EXPECT_NEAR(early.t1, 0.25, 1e-6);

    // At y = 5 the point is outside the radius 3 for the whole move, so no piece may report a
    // contact and the joined range stays reversed.
    const cc::qvCheckRes none = checker.CheckPoint(torus, Point(27, 5, 1.5));
    EXPECT_FALSE(none.hit);
    EXPECT_EQ(none.t0, 1.0);
    EXPECT_EQ(none.t1, 0.0);

    // A triangle across the path, hit from x = 15 - 3 to 15 + 3.
    const Point a(15, -10, 1.5), b(15, 10, 1.5), c(15, 0, 20);
    // The triangle stands in the plane x = 15, and the contact falls within the second piece,
    // whose own times 0.2 and 0.8 become 0.3 and 0.7 * 0.5 + 0.1 = 0.45.
    const cc::qvCheckRes wall = checker.CheckTriangle(torus, cc::qvCollTriangle(a, b, c));
    EXPECT_TRUE(wall.hit);
    EXPECT_NEAR(wall.t0, 12.0 / 40, 1e-6);
    EXPECT_NEAR(wall.t1, 18.0 / 40, 1e-6);
    // The primitive itself is left as it was.
    EXPECT_EQ(torus.GetMotion().m_endPoint[0], 40.0);
}

KindCase BarrelCase()
{
    const double A = 3.5;
    // The same arc as for the truncated barrel, but used over the full height from 0 to 4, so the
    // lever is the plain offset.
    const double zc = 4 - std::sqrt(A * A - 9);
    return KindCase{"barrel",
                    [] { return new cc::qvCollBarrel(4.0, 2.0, 2.5, 1.0, 0.5, kTolerance); },
                    CutArcProfile(-1, zc, A, 0, 4), 0.5};
}

// A lens of arc radius 5 and width 6: two caps of height 1 meeting at the rim.
KindCase LensCase()
{
    const oracle::Real R = 5, H = 2;
    oracle::Profile p;
    // The rim is at height 1, 4 below the lower cap's centre, so the angle is asin(-0.8), about
    // -0.927. The radius there is 3, half the width.
    const oracle::Real rim = std::asin((H / 2 - R) / R);
    // The lower cap curves around a centre above the lens at 5 and the upper one around -3.
    // Mirrored angles make both arcs end at the same rim.
    p.elements = {oracle::Arc(0, R, R, -oracle::kHalfPi, rim),
                  oracle::Arc(0, H - R, R, -rim, oracle::kHalfPi)};
    p.zLow = 0;
    p.zHigh = H;
    p.radius = [=](oracle::Real z)
    {
        // Below the middle the lower cap limits the body, above it the upper one. At z = 1 both
        // give sqrt(25 - 16) = 3, so the outline has no jump.
        const oracle::Real c = z <= H / 2 ? R : H - R;
        return std::sqrt(std::max<oracle::Real>(0, R * R - (z - c) * (z - c)));
    };
    return KindCase{"lens", [] { return new cc::qvCollLens(5.0, 6.0, 0.5, 0, kTolerance, 0.0); }, p,
                    0.5};
}

// Both kinds go through the moving and the static comparison, including the moves that turn.
TEST(CollBarrelAndLens, ChecksAgreeWithTheOracle)
{
    CompareWithSampling(BarrelCase(), true);
    CompareStatic(BarrelCase());
    CompareWithSampling(LensCase(), true);
    CompareStatic(LensCase());
}

TEST(CollBarrelAndLens, NeverSplitAndStayStaticWhenCopied)
{
    cc::qvCollBarrel barrel(4.0, 2.0, 2.5, 1.0, 0.5, kTolerance);
    barrel.SetPosition(cc::qvCollPose());
    std::unique_ptr<cc::qvCollBarrel> copy(barrel.Clone());
    EXPECT_FALSE(copy->IsMoving());
    // The barrel stands from 0.5 to 4.5 on the axis, so height 2 is inside. A clone without the
    // pose could not be relied on for this answer.
    EXPECT_TRUE(copy->CheckPoint(Point(0, 0, 2)).hit);
    // A half turn about a long lever would need many pieces; the barrel's
    // envelope check takes it whole.
    const double p0[3] = {0, 0, 0};
    const double p1[3] = {10, 0, 0};
    const double up[3] = {0, 0, 1};
    const double side[3] = {1, 0, 0};
    barrel.SetMotion(cc::qvCollMotion(p0, p1, up, side));
    EXPECT_TRUE(barrel.IsMoving());
    // The move starts upright at the origin, where the point is inside, so a contact must be found
    // however strong the turn is.
    EXPECT_TRUE(barrel.CheckPoint(Point(0, 0, 2)).hit);
}

// --- the closed-form kinds wired through the protocol ---------------------------

TEST(CollCylinderAndSphere, ProtocolPathsGiveTheClosedFormContacts)
{
    const double p0[3] = {0, 0, 0};
    const double p1[3] = {10, 0, 0};
    const double up[3] = {0, 0, 1};
    const cc::qvCollMotion straight(p0, p1, up);
    // Sphere of radius 1 at offset 0.5: centre height 1.5. A point on the
    // centre's path at x = 4 is inside while |4 - 10 t| <= 1.
    cc::qvCollSphere sphere(0.5, 1.0, kTolerance);
    sphere.SetMotion(straight);
    cc::qvCheckRes r = sphere.CheckPoint(Point(4, 0, 1.5));
    EXPECT_TRUE(r.hit);
    // The centre is within 1 of x = 4 from x = 3 to x = 5, which is 0.3 to 0.5 of the 10
    // travelled.
    EXPECT_NEAR(r.t0, 0.3, 1e-9);
    EXPECT_NEAR(r.t1, 0.5, 1e-9);
    // Below the tip plane the whole move: rejected.
    r = sphere.CheckPoint(Point(4, 0, 0.2));
    EXPECT_FALSE(r.hit);
    EXPECT_EQ(r.t0, 1.0);
    EXPECT_EQ(r.t1, 0.0);
    // A triangle below the base plane: no contact over (0, 1).
    const Point a(0, -5, -1), b(10, -5, -1), c(5, 5, -1);
    // A miss here leaves the range at 0 to 1, which looks like a full contact. The hit flag has to
    // be read before the times.
    r = sphere.CheckTriangle(cc::qvCollTriangle(a, b, c));
    EXPECT_FALSE(r.hit);
    EXPECT_EQ(r.t0, 0.0);
    EXPECT_EQ(r.t1, 1.0);

    // Cylinder radius 1, height 2 at offset 0.5, turning strongly: split.
    cc::qvCollCylinder cylinder(3.0, 1.0, 2.0, 9, kTolerance);
    // The axis turns by 0.5 radians. Sine and cosine already make it a unit vector.
    const double tilted[3] = {std::sin(0.5), 0, std::cos(0.5)};
    cylinder.SetMotion(cc::qvCollMotion(p0, p1, up, tilted));
    EXPECT_TRUE(cylinder.IsMoving());
    // Dense sampling of the static containment along the move (the pose at
    // t uses the normalised interpolation, as the pieces do).
    const cc::qvCollMotion turning(p0, p1, up, tilted);
    for (const Point& x : {Point(5, 0, 4), Point(2, 0.5, 3.5), Point(8, -0.9, 5), Point(7, 0, 4.5)})
    {
        SCOPED_TRACE(testing::Message() << x.x << " " << x.y << " " << x.z);
        // The start values mean that no contact was seen, since 2 <= -1 is false. The first hit
        // makes the range valid.
        double first = 2, last = -1;
        // A second cylinder of the same size, because SetPosition on the moving one would replace
        // the motion under test.
        cc::qvCollCylinder probe(3.0, 1.0, 2.0, 9, kTolerance);
        for (int k = 0; k <= 4000; ++k)
        {
            // The steps are 0.00025 of the move, so the bound of 1e-3 below allows four of them.
            probe.SetPosition(turning.PoseAt(k / 4000.0));
            if (probe.CheckPoint(x).hit)
            {
                first = std::min(first, k / 4000.0);
                last = k / 4000.0;
            }
        }
        const cc::qvCheckRes moving = cylinder.CheckPoint(x);
        EXPECT_EQ(moving.hit, first <= last);
        if (first <= last)
        {
            EXPECT_NEAR(moving.t0, first, 1e-3);
            EXPECT_NEAR(moving.t1, last, 1e-3);
        }
    }
}

TEST(CollCylinderAndSphere, CylinderLineCheckUsesTheLine)
{
    cc::qvCollCylinder cylinder(0.0, 1.0, 2.0, 0, kTolerance);
    cylinder.SetPosition(cc::qvCollPose());
    struct Case
    {
        // The direction is the full vector to the far end, so its length limits the segment.
        Point start, direction;
        bool expected;
    };
    // The cylinder has radius 1 and reaches from 0 to 2. The misses pass above it at height 3,
    // beside it at y = 1.5, or end at x = -2 before reaching it; the last hit runs upwards inside
    // the wall.
    const Case cases[] = {
        {{-5, 0, 1}, {10, 0, 0}, true},    {{-5, 0, 3}, {10, 0, 0}, false},
        {{-5, 1.5, 1}, {10, 0, 0}, false}, {{-5, 0, 1}, {3, 0, 0}, false},
        {{0.5, 0.5, -1}, {0, 0, 5}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start.x << " " << c.start.y << " " << c.start.z);
        EXPECT_EQ(cylinder.CheckLine(cc::qvCollLine(c.start, c.direction)).hit, c.expected);
    }
    // Moving: a segment across the path at x = 5 is met while |5 - 10 t| <= 1.
    const double p0[3] = {0, 0, 0};
    const double p1[3] = {10, 0, 0};
    const double up[3] = {0, 0, 1};
    // Replaces the pose set above, so one object serves for the resting and the moving line check.
    cylinder.SetMotion(cc::qvCollMotion(p0, p1, up));
    // Runs from y = -3 to y = 3 through the axis line at half height, so the full radius 1
    // applies: (5 - 1) / 10 and (5 + 1) / 10.
    const cc::qvCheckRes r = cylinder.CheckLine(cc::qvCollLine(Point(5, -3, 1), Point(0, 6, 0)));
    EXPECT_TRUE(r.hit);
    EXPECT_NEAR(r.t0, 0.4, 1e-6);
    EXPECT_NEAR(r.t1, 0.6, 1e-6);
}

} // namespace

} // namespace test_cc_primitives
