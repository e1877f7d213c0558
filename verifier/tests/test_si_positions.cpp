/*
 * Checks the helpers for tool poses, swept bounding boxes and classified linear moves against
 * hand-worked values and a sampled solid. The swept tool box is the one result compared with an
 * independent calculation: a cylinder is placed at many poses along the move and the box of its
 * rim points is collected. Comparing the two boxes in one direction proves containment, and in
 * both directions proves they agree. The other tests are tables or single calls whose expected
 * numbers can be followed by hand. The tests share no state, so their order does not matter.
 */
#include "foundation/misc/qvException.h"
#include "verifier/intersection/qvvSolidPosition.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/workpiece/qvvSolidPositionCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace test_si_positions
{

using Verifier::qvvRevolvedLinearToolTrace;
using Verifier::qvvSolidBox;
using Verifier::qvvSolidPosition;
using Verifier::qvvUnitVectorDirections;
typedef cadcam::qvTPoint3d<float> P3;
typedef cadcam::qvTPoint2d<float> P2;

namespace
{

// Compares per component, so a miss names the coordinate. A tolerance of 0 demands equal values,
// which the callers use where the arithmetic is exact in float.
void ExpectNear(const P3& expected, const P3& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Needs a vector of non-zero length, since it divides by it. In the sampler this rules out exactly
// opposite start and end axes, whose blend vanishes halfway.
P3 Normalised(const P3& v)
{
    return v * (1.0f / v.Length());
}

// Two unit vectors perpendicular to the unit axis n.
void Perpendiculars(const P3& n, P3& u, P3& w)
{
    // The helper must not be nearly parallel to n, or the cross product shrinks towards zero and
    // cannot be normalised. For n = (0, 0, 1) the x axis is taken, giving u = (0, 1, 0) and w =
    // (-1, 0, 0).
    const P3 helper = std::fabs(n.z) < 0.9f ? P3(0, 0, 1) : P3(1, 0, 0);
    u = Normalised(n.Cross(helper));
    // Already of unit length, because n and u are perpendicular unit vectors.
    w = n.Cross(u);
}

// Box of points sampled on the surface of a cylinder segment (base circle
// centred on p, radius r, height h along the unit axis a) at each pose of a
// move with the axis interpolated by normalised blending.
qvvSolidBox SampleSweptCylinder(const P3& p0, const P3& p1, const P3& a0, const P3& a1, float r,
                                float h)
{
    qvvSolidBox box;
    // Starts inside out, so the first sampled point replaces both corners.
    box.m_min = P3(1e30f, 1e30f, 1e30f);
    box.m_max = P3(-1e30f, -1e30f, -1e30f);
    // Both ends of the move are sampled, as i = 0 and i = 40 give t = 0 and t = 1 exactly. Around
    // the rim the points lie half a degree apart, so an extreme is missed by at most r * (1 - cos
    // 0.25°), about 5e-5 for r = 5. That is well inside the 1e-3 allowed when the exact boxes are
    // compared.
    const int steps = 40;
    const int around = 720;
    for (int i = 0; i <= steps; ++i)
    {
        const float t = float(i) / steps;
        const P3 p = p0 + (p1 - p0) * t;
        const P3 a = Normalised(a0 * (1.0f - t) + a1 * t);
        P3 u, w;
        Perpendiculars(a, u, w);
        for (int k = 0; k < around; ++k)
        {
            const double phi = 2.0 * M_PI * k / around;
            const P3 rim = u * float(r * std::cos(phi)) + w * float(r * std::sin(phi));
            // The two rim circles suffice: the cylinder is their convex hull, so its extremes
            // along x, y and z lie on them.
            for (const float s : {0.0f, h})
            {
                const P3 q = p + a * s + rim;
                box.m_min = P3(std::min(box.m_min.x, q.x), std::min(box.m_min.y, q.y),
                               std::min(box.m_min.z, q.z));
                box.m_max = P3(std::max(box.m_max.x, q.x), std::max(box.m_max.y, q.y),
                               std::max(box.m_max.z, q.z));
            }
        }
    }
    return box;
}

// One-sided: outer may be larger by any amount. Calling it again with the boxes swapped also
// limits the excess.
void ExpectContains(const qvvSolidBox& outer, const qvvSolidBox& inner, float tolerance)
{
    EXPECT_LE(outer.m_min.x, inner.m_min.x + tolerance);
    EXPECT_LE(outer.m_min.y, inner.m_min.y + tolerance);
    EXPECT_LE(outer.m_min.z, inner.m_min.z + tolerance);
    EXPECT_GE(outer.m_max.x, inner.m_max.x - tolerance);
    EXPECT_GE(outer.m_max.y, inner.m_max.y - tolerance);
    EXPECT_GE(outer.m_max.z, inner.m_max.z - tolerance);
}

} // namespace

TEST(SiPositions, ConstructionAndCopies)
{
    // Caught by hand rather than with EXPECT_THROW because the message is checked too.
    try
    {
        qvvSolidPosition(P3(1, 2, 3), P3(0, 0, 1e-7f));
        ADD_FAILURE() << "a zero axis was accepted";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ("Orientation is null in qvvSolidPosition!", e.GetErrorMessage());
    }
    // An unset direction is refused when passed in, yet the default constructor below yields a
    // position with a zero orientation and does not throw.
    EXPECT_THROW(qvvSolidPosition(P3(), qvvUnitVectorDirections()), misc::qvException);
    const qvvSolidPosition none;
    EXPECT_TRUE(none.GetOrientation().IsZero());

    // The axis has unit length, so an offset of 5 adds (3, 0, 4) to the position.
    const qvvSolidPosition p(P3(1, 2, 3), P3(0.6f, 0, 0.8f));
    ExpectNear(P3(4, 2, 7), p.OffsetAlongAxis(5).GetPosition(), 1e-6f);
    const qvvSolidPosition r = p.Reversed();
    ExpectNear(P3(1, 2, 3), r.GetPosition(), 0.0f);
    ExpectNear(P3(-0.6f, 0, -0.8f), r.GetOrientation().GetVector(), 0.0f);
    const qvvSolidPosition m = p.MirroredZ();
    ExpectNear(P3(1, 2, -3), m.GetPosition(), 0.0f);
    ExpectNear(P3(0.6f, 0, -0.8f), m.GetOrientation().GetVector(), 0.0f);
    EXPECT_FALSE(m.GetOrientation().IsUpwards());
}

TEST(SiPositions, ZeroVector)
{
    // The limit applies to components, not to the length: this vector is about 1.41e-6 long and
    // still counts as zero, while a single component of 1.1e-6 does not.
    EXPECT_TRUE(Verifier::IsZeroVector(P3(1e-6f, -1e-6f, 0)));
    EXPECT_FALSE(Verifier::IsZeroVector(P3(0, 0, 1.1e-6f)));
}

TEST(SiPositions, SweptToolBoxesHoldTheSampledSolid)
{
    struct Case
    {
        const char* name;
        // Both points come before both axes, as ComputeSweptToolBox takes them; the move tables
        // further down alternate point and axis instead.
        P3 p0, p1, a0, a1;
        float r, h;
        // The fixed-axis boxes are exact; a turning axis may only be larger.
        bool exact;
    };
    const float s = std::sqrt(0.5f);
    const Case cases[] = {
        {"vertical", P3(0, 0, 0), P3(10, 0, 0), P3(0, 0, 1), P3(0, 0, 1), 5, 10, true},
        {"along x", P3(0, 0, 0), P3(0, 4, 1), P3(1, 0, 0), P3(1, 0, 0), 2, 3, true},
        {"along y", P3(1, 1, 1), P3(-2, 1, 0), P3(0, -1, 0), P3(0, -1, 0), 2, 3, true},
        {"tilted", P3(1, 2, 3), P3(4, -2, 5), P3(0.48f, 0.64f, 0.6f), P3(0.48f, 0.64f, 0.6f), 1.5f,
         4, true},
        {"turning", P3(0, 0, 0), P3(3, 1, -2), P3(0, 0, 1), P3(s, 0, s), 1, 6, false},
        {"turning a quarter", P3(0, 0, 0), P3(0, 0, 0), P3(0, 0, 1), P3(0, 1, 0), 0.5f, 8, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qvvSolidBox box = Verifier::ComputeSweptToolBox(c.p0, c.p1, c.a0, c.a1, c.r, c.h);
        const qvvSolidBox sampled = SampleSweptCylinder(c.p0, c.p1, c.a0, c.a1, c.r, c.h);
        ExpectContains(box, sampled, 1e-4f);
        if (c.exact)
        {
            ExpectContains(sampled, box, 1e-3f);
        }
    }
    const qvvSolidBox vertical =
        Verifier::ComputeSweptToolBox(P3(0, 0, 0), P3(10, 0, 0), P3(0, 0, 1), P3(0, 0, 1), 5, 10);
    // The radius widens x and y only, since the axis is vertical: x runs from 0 - 5 to 10 + 5, and
    // z covers just the height.
    ExpectNear(P3(-5, -5, 0), vertical.m_min, 0.0f);
    ExpectNear(P3(15, 5, 10), vertical.m_max, 0.0f);
    // An axis along x: only the height and the move widen the box in x.
    const qvvSolidBox sideways =
        Verifier::ComputeSweptToolBox(P3(0, 0, 0), P3(2, 0, 0), P3(1, 0, 0), P3(1, 0, 0), 5, 3);
    EXPECT_EQ(0.0f, sideways.m_min.x);
    // Move 2 plus height 3; the radius of 5 must not enter.
    EXPECT_EQ(5.0f, sideways.m_max.x);
}

TEST(SiPositions, PointAndContourBoxes)
{
    // The extremes come from different points, for example x from the second (-2) and the fourth
    // (4), before 0.5 is added on each side.
    const qvvSolidBox points = Verifier::ComputeEnlargedPointsBox(P3(1, 5, 0), P3(-2, 0, 3),
                                                                  P3(0, 7, -1), P3(4, 1, 2), 0.5f);
    ExpectNear(P3(-2.5f, -0.5f, -1.5f), points.m_min, 0.0f);
    ExpectNear(P3(4.5f, 7.5f, 3.5f), points.m_max, 0.0f);

    // Profile points (radius, height); the second frame turns +z onto -y
    // (a quarter turn about x) and moves by (10, 0, 0).
    const std::vector<P2> contour = {P2(0, 0), P2(2, 0), P2(2, 5)};
    const MATH::Frame<float> upright(P3(0, 0, 0), MATH::Quaternion<float>());
    const MATH::Frame<float> turned(P3(10, 0, 0),
                                    MATH::Quaternion<float>::FromAngleAxis(90.0f, P3(1, 0, 0)));
    const qvvSolidBox box = Verifier::ComputeSweptContourBox(upright, turned, contour);
    // Upright: (0,0,0), (2,0,0), (2,0,5); turned: (10,0,0), (12,0,0), (12,-5,0).
    ExpectNear(P3(0, -5, 0), box.m_min, 1e-5f);
    // The profile is boxed as flat points and not revolved: y ends at 0 although the radius
    // reaches 2.
    ExpectNear(P3(12, 0, 5), box.m_max, 1e-5f);
    // Without profile points the box stays unset instead of collapsing to the frame origins.
    const qvvSolidBox empty = Verifier::ComputeSweptContourBox(upright, turned, {});
    EXPECT_FALSE(empty.IsBox3dSet());
}

TEST(SiPositions, MoveTests)
{
    struct Case
    {
        const char* name;
        P3 p0, a0, p1, a1;
        bool alongAxis;
        // SelectToolOffset with both flags and offsets (0.25, 0.75).
        float bothFlags;
    };
    // A move counts as along the axis only if it goes the way the axis points and the axis does
    // not turn. A zero-length move with a fixed axis counts too, and so does a small slant, here
    // 0.01 sideways per unit of advance.
    const Case cases[] = {
        {"zero length", P3(1, 1, 1), P3(0, 0, 1), P3(1, 1, 1), P3(0, 0, 1), true, -0.25f},
        {"with the axis", P3(0, 0, 0), P3(0, 0, 1), P3(0, 0, 5), P3(0, 0, 1), true, -0.25f},
        {"against the axis", P3(0, 0, 5), P3(0, 0, 1), P3(0, 0, 0), P3(0, 0, 1), false, -0.75f},
        {"sideways", P3(0, 0, 0), P3(0, 0, 1), P3(3, 0, 0), P3(0, 0, 1), false, -0.75f},
        {"slightly oblique", P3(0, 0, 0), P3(0, 0, 1), P3(0.01f, 0, 1), P3(0, 0, 1), true, -0.25f},
        {"axis turns", P3(0, 0, 0), P3(0, 0, 1), P3(0, 0, 0), P3(0, 0.6f, 0.8f), false, -0.75f},
    };
    const Verifier::qvvToolOffsets offsets{0.25f, 0.75f};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qvvRevolvedLinearToolTrace move(c.p0, c.a0, c.p1, c.a1);
        EXPECT_EQ(c.alongAxis, Verifier::IsMoveAlongAxis(move));
        // The second flag decides: with it set, the first flag makes no difference, and the move
        // picks 0.25 along the axis or 0.75 otherwise. The first flag alone takes 0.25 whatever
        // the move. Results are negated offsets.
        EXPECT_EQ(c.bothFlags, Verifier::SelectToolOffset(true, true, move, offsets));
        EXPECT_EQ(c.bothFlags, Verifier::SelectToolOffset(false, true, move, offsets));
        EXPECT_EQ(-0.25f, Verifier::SelectToolOffset(true, false, move, offsets));
        EXPECT_EQ(0.0f, Verifier::SelectToolOffset(false, false, move, offsets));
    }
    EXPECT_EQ(0.0f, Verifier::SelectToolOffsetNoTrace(false, false, 0.25f, 0.75f));
    EXPECT_EQ(-0.25f, Verifier::SelectToolOffsetNoTrace(true, false, 0.25f, 0.75f));
    // With no move to judge, the second flag takes the second offset, as for a move that is not
    // along the axis.
    EXPECT_EQ(-0.75f, Verifier::SelectToolOffsetNoTrace(true, true, 0.25f, 0.75f));
    EXPECT_EQ(-0.75f, Verifier::SelectToolOffsetNoTrace(false, true, 0.25f, 0.75f));
}

TEST(SiPositions, KeepsHeightAlongAxis)
{
    struct Case
    {
        const char* name;
        P3 p0, a0, p1, a1;
        float tolerance;
        bool keeps;
    };
    // The climbs differ by 0.05 and 0.2 against a tolerance of 0.1. Across the tilted axis the
    // displacement projects to 4 * 0.6 - 3 * 0.8 = 0, though z drops by 3. A turning axis fails
    // even without displacement and with a tolerance of 10.
    const Case cases[] = {
        {"level move", P3(0, 0, 2), P3(0, 0, 1), P3(5, 3, 2), P3(0, 0, 1), 0.0f, true},
        {"climb within tolerance", P3(0, 0, 2), P3(0, 0, 1), P3(5, 0, 2.05f), P3(0, 0, 1), 0.1f,
         true},
        {"climb beyond tolerance", P3(0, 0, 2), P3(0, 0, 1), P3(5, 0, 2.2f), P3(0, 0, 1), 0.1f,
         false},
        // Along a tilted axis the height is the projection onto it.
        {"across a tilted axis", P3(0, 0, 0), P3(0.6f, 0, 0.8f), P3(4, 1, -3), P3(0.6f, 0, 0.8f),
         1e-5f, true},
        {"axis turns", P3(0, 0, 0), P3(0, 0, 1), P3(0, 0, 0), P3(0.6f, 0, 0.8f), 10.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qvvRevolvedLinearToolTrace move(c.p0, c.a0, c.p1, c.a1);
        EXPECT_EQ(c.keeps, Verifier::KeepsHeightAlongAxis(move, c.tolerance));
    }
}

} // namespace test_si_positions
