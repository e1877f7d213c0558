/*
 * Fixes the numerical contract of the direction types behind a sweep: unit directions, directions
 * with a length, move and axis pairs, axis frames and directed edges. The tests share no state and
 * lean on two helpers, one that turns a thrown exception into its text and one that compares
 * points component by component. A recurring theme is snapping: components within rounding noise
 * of zero must read as exactly zero, so many checks use exact equality where a tolerance would
 * hide a residue. Flags are checked again after mirroring, rotating, reversing or transforming,
 * because they have to follow the components.
 */
#include "foundation/misc/qvException.h"
#include "verifier/intersection/qvvSweepDirections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace test_si_directions
{

using Verifier::qvvAxisFrame;
using Verifier::qvvDirectedEdge3d;
using Verifier::qvvDirectionVector;
using Verifier::qvvSweepDirections;
using Verifier::qvvUnitVectorDirections;
typedef cadcam::qvTPoint3d<float> P3;
typedef cadcam::qvTPoint2d<float> P2;

namespace
{

// Returns the text of the qvException that f throws, or an empty string if f returns normally, so
// an absent throw shows up as a text mismatch. Being a plain function pointer, f accepts only
// lambdas without captures. Other exception types pass through to the test framework.
std::string MessageOf(void (*f)())
{
    try
    {
        f();
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(0u, e.GetErrorCode());
        return e.GetErrorMessage();
    }
    return std::string();
}

// A tolerance of 0.0f is allowed and demands exact equality, which several callers use on purpose.
void ExpectNear(const P3& expected, const P3& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

} // namespace

TEST(SiDirections, UnitVectorFlags)
{
    // The flags are independent of each other: a null vector is vertical and horizontal at once.
    // xy is the expected normalized x-y part, with (0, 1) standing in when there is no x-y part to
    // normalize.
    struct Case
    {
        P3 v;
        bool xZero, yZero, vertical, horizontal, upwards;
        P2 xy;
    };
    const float s = std::sqrt(0.5f);
    // The third row has z = 0.000005, small enough to count as horizontal and therefore not as
    // upwards. In the fourth row the x-y part (0.6, 0) is stretched to (1, 0), while (0.6, -0.8)
    // further down already has length 1 and stays as it is.
    const Case cases[] = {
        {P3(0, 0, 1), true, true, true, false, true, P2(0, 1)},
        {P3(0, 0, -1), true, true, true, false, false, P2(0, 1)},
        {P3(1, 0, 0.000005f), false, true, false, true, false, P2(1, 0)},
        {P3(0.6f, 0, 0.8f), false, true, false, false, true, P2(1, 0)},
        {P3(0, -s, -s), true, false, false, false, false, P2(0, -1)},
        {P3(0.6f, -0.8f, 0), false, false, false, true, false, P2(0.6f, -0.8f)},
        // Too short to be a direction: the zero vector, vertical and horizontal.
        {P3(0.0001f, 0, 0), true, true, true, true, false, P2(0, 1)},
        {P3(0, 0, 0), true, true, true, true, false, P2(0, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.v.x << " " << c.v.y << " " << c.v.z);
        const qvvUnitVectorDirections u(c.v);
        EXPECT_EQ(c.xZero, u.IsXZero());
        EXPECT_EQ(c.yZero, u.IsYZero());
        EXPECT_EQ(c.vertical, u.IsVertical());
        EXPECT_EQ(c.horizontal, u.IsHorizontal());
        EXPECT_EQ(c.upwards, u.IsUpwards());
        EXPECT_NEAR(c.xy.x, u.GetXYDirection().x, 1e-6f);
        EXPECT_NEAR(c.xy.y, u.GetXYDirection().y, 1e-6f);
    }
    // The stored component itself must be zeroed, not just flagged. The raw x-y direction reports
    // y = 0 here, whereas GetXYDirection gives the substitute (0, 1) for the same vector.
    const qvvUnitVectorDirections tiny(P3(0.0001f, 0, 0));
    EXPECT_EQ(0.0f, tiny.X());
    EXPECT_EQ(0.0f, tiny.GetRawXYDirection().y);
}

TEST(SiDirections, RefusedInputsThrowTheirTexts)
{
    // The squared length is 0.36 + 0.81 = 1.17, too far from 1. Only vectors that are nearly unit
    // or nearly null are accepted.
    EXPECT_EQ("A qvvUnitVectorDirections got non normalized point!",
              MessageOf([] { qvvUnitVectorDirections(P3(0.6f, 0, 0.9f)); }));
    EXPECT_EQ("Length of a direction-vector can't be smaller then 0!",
              MessageOf([] { qvvDirectionVector(qvvUnitVectorDirections(1, 0, 0), -0.01f); }));
    EXPECT_EQ(
        "Orientation is null in qvvSweepDirections!",
        MessageOf(
            []
            { qvvSweepDirections(qvvDirectionVector(P3(1, 0, 0)), qvvUnitVectorDirections()); }));
    // Rounding noise below zero is a zero length.
    const qvvDirectionVector almost(qvvUnitVectorDirections(1, 0, 0), -0.0000005f);
    EXPECT_EQ(0.0f, almost.GetLength());
}

TEST(SiDirections, DirectionVectorZeroesFlaggedComponents)
{
    // After division by the length 5, y is 8e-8, which counts as zero. The full vector must drop
    // it too, so y is exactly 0 in both the unit and the scaled form.
    const qvvDirectionVector d(P3(3.0f, 4e-7f, 4.0f));
    EXPECT_FLOAT_EQ(5.0f, d.GetLength());
    EXPECT_EQ(0.0f, d.GetVector().y);
    ExpectNear(P3(0.6f, 0, 0.8f), d.GetUnit().GetVector(), 1e-6f);
    ExpectNear(P3(4, 2, 7), d.AddTo(P3(1, 2, 3)), 1e-6f);

    // A mirrored or negated direction keeps its length and its zeros.
    qvvDirectionVector m = d;
    m.MirrorZ();
    ExpectNear(P3(3, 0, -4), m.GetVector(), 1e-6f);
    // Negating (3, 0, -4) gives (-3, 0, 4), so the upwards flag has to switch back on along with
    // the sign of z.
    m.Negate();
    ExpectNear(P3(-3, 0, 4), m.GetVector(), 1e-6f);
    EXPECT_FLOAT_EQ(5.0f, m.GetLength());
    EXPECT_TRUE(m.GetUnit().IsUpwards());

    // A length of 1e-7 is below the noise limit, so the whole vector collapses to null instead of
    // becoming a unit vector along x.
    const qvvDirectionVector zero(P3(1e-7f, 0, 0));
    EXPECT_EQ(0.0f, zero.GetVector().x);
    EXPECT_TRUE(zero.GetUnit().IsZero());
}

TEST(SiDirections, RotateAboutZTurnsDirectionOntoPlusY)
{
    const float angles[] = {0.3f, 1.7f, -2.5f, 3.1f};
    for (float a : angles)
    {
        SCOPED_TRACE(a);
        const P2 d(std::cos(a), std::sin(a));
        // A tilted vector whose x-y part points along d.
        qvvDirectionVector v(P3(0.6f * d.x * 2.0f, 0.6f * d.y * 2.0f, 0.8f * 2.0f));
        // The turn that takes d onto +Y has cosine d.y and sine d.x, counterclockwise; the
        // argument holds the negated sine first, then the cosine. The vector has length 2, so its
        // x-y part 0.6 * 2 = 1.2 ends up in y and z stays 1.6.
        v.RotateAboutZ(P2(-d.x, d.y));
        ExpectNear(P3(0, 1.2f, 1.6f), v.GetVector(), 1e-5f);
        EXPECT_TRUE(v.GetUnit().IsXZero());
        EXPECT_NEAR(1.0f, v.GetUnit().GetXYDirection().y, 1e-6f);
        // Exact on purpose: the product terms of the rotation may leave a tiny x, which has to be
        // snapped to zero.
        EXPECT_EQ(0.0f, v.GetVector().x);
    }
    // A vertical direction has no x-y part to turn, so it must come back bit for bit.
    qvvUnitVectorDirections up(0, 0, 1);
    up.RotateAboutZ(P2(-0.6f, 0.8f));
    ExpectNear(P3(0, 0, 1), up.GetVector(), 0.0f);
}

TEST(SiDirections, SweepFlags)
{
    // "upwards" is measured along the axis, not along world z, which is why flipping the axis
    // changes it. "along" ignores the sense of the move, and a null move is both along and normal
    // but never upwards.
    struct Case
    {
        const char* name;
        P3 move;
        P3 axis;
        bool along, normal, upwards;
    };
    const Case cases[] = {
        {"climb along the axis", P3(0, 0, 2), P3(0, 0, 1), true, false, true},
        {"plunge along the axis", P3(0, 0, -2), P3(0, 0, 1), true, false, false},
        {"sideways under a vertical axis", P3(3, 4, 0), P3(0, 0, 1), false, true, false},
        {"oblique climb", P3(1, 0, 1), P3(0, 0, 1), false, false, true},
        {"along a tilted axis", P3(1.2f, 0, 1.6f), P3(0.6f, 0, 0.8f), true, false, true},
        {"null move", P3(0, 0, 0), P3(0, 0, 1), true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvSweepDirections s(qvvDirectionVector(c.move), qvvUnitVectorDirections(c.axis));
        EXPECT_EQ(c.along, s.IsMoveAlongAxis());
        EXPECT_EQ(c.normal, s.IsMoveNormalToAxis());
        EXPECT_EQ(c.upwards, s.IsMoveUpwards());
        // Reversing either one turns a climb into a descent and back.
        s.ReverseMove();
        EXPECT_EQ(c.along, s.IsMoveAlongAxis());
        // Only a move with a component along the axis can change sense: the plunge becomes a
        // climb, while the sideways and null moves stay not upwards.
        EXPECT_EQ(!c.normal && !c.upwards, s.IsMoveUpwards());
        s.FlipOrientation();
        // With both move and axis reversed the two sign changes cancel, so the first answer
        // returns.
        EXPECT_EQ(c.upwards, s.IsMoveUpwards());
    }
    // A default sweep has no orientation, a state the two-argument constructor refuses, yet it
    // must answer queries as a null move.
    const qvvSweepDirections none;
    EXPECT_TRUE(none.IsMoveAlongAxis());
    EXPECT_TRUE(none.IsMoveNormalToAxis());
    EXPECT_TRUE(none.IsNullMove());
    const qvvSweepDirections plunge(qvvDirectionVector(P3(0, 0, -1)),
                                    qvvUnitVectorDirections(0, 0, 1));
    EXPECT_TRUE(plunge.IsVerticalMove());
    EXPECT_FALSE(plunge.IsNullMove());
}

TEST(SiDirections, AxisFrameMapsTheAxisOntoPlusZ)
{
    const float s = std::sqrt(0.5f);
    // The set covers tilts about different axes, a horizontal axis, a general one and both poles,
    // where the x-y direction is undefined.
    const P3 axes[] = {P3(0.6f, 0, 0.8f),        P3(0, -0.6f, 0.8f), P3(s, s, 0),
                       P3(-0.48f, 0.64f, -0.6f), P3(0, 0, 1),        P3(0, 0, -1)};
    const P3 probe(0.3f, -1.2f, 2.0f);
    for (const P3& a : axes)
    {
        SCOPED_TRACE(testing::Message() << a.x << " " << a.y << " " << a.z);
        const qvvUnitVectorDirections n(a);
        const qvvAxisFrame frame = qvvAxisFrame::FromDirection(n);
        ExpectNear(P3(0, 0, 1), frame.ToLocal(a), 1e-6f);
        // A rotation: lengths and the way back are kept.
        const P3 local = frame.ToLocal(probe);
        EXPECT_NEAR(probe.Length(), local.Length(), 1e-5f);
        ExpectNear(probe, frame.ToWorld(local), 1e-5f);
        // The local z of a point is its height along the axis above the origin.
        const qvvAxisFrame placed = qvvAxisFrame::WithOrigin(frame, P3(1, 2, 3));
        // For the axis (0, 0, 1) this is 2 - 3 = -1: the probe lies one unit below the placed
        // origin.
        EXPECT_NEAR((probe - P3(1, 2, 3)).Dot(a), placed.PointToLocal(probe).z, 1e-5f);
        ExpectNear(probe, placed.PointToWorld(placed.PointToLocal(probe)), 1e-5f);

        // The direction's flags must be recomputed from the turned components, not carried over
        // from the world direction.
        qvvUnitVectorDirections t = n;
        t.Transform(frame);
        EXPECT_TRUE(t.IsVertical());
        EXPECT_TRUE(t.IsUpwards());
    }
    // Straight down needs no turn about z and a half turn about x. The values are compared exactly
    // because sines and cosines taken from a rounded angle would leave a residue.
    const qvvAxisFrame down = qvvAxisFrame::FromDirection(qvvUnitVectorDirections(0, 0, -1));
    EXPECT_EQ(0.0f, down.SinZ());
    EXPECT_EQ(1.0f, down.CosZ());
    EXPECT_EQ(0.0f, down.SinX());
    EXPECT_EQ(-1.0f, down.CosX());
    const qvvAxisFrame identity = qvvAxisFrame::Identity();
    ExpectNear(probe, identity.ToLocal(probe), 0.0f);
}

TEST(SiDirections, SubEdgeAndMirror)
{
    const qvvDirectedEdge3d edge(P3(0, 0, 0), P3(10, 0, 0));
    // The arguments are distances from the start, not fractions: 3 on this edge of length 10 is x
    // = 3. Passing the larger one first yields an edge that runs backwards, with its length still
    // positive.
    const qvvDirectedEdge3d back = edge.SubEdge(3, 1);
    ExpectNear(P3(3, 0, 0), back.GetStart(), 0.0f);
    ExpectNear(P3(1, 0, 0), back.GetEnd(), 0.0f);
    EXPECT_FLOAT_EQ(2.0f, back.GetDirection().GetLength());
    ExpectNear(P3(-2, 0, 0), back.GetDirection().GetVector(), 1e-6f);
    const qvvDirectedEdge3d ahead = edge.SubEdge(1, 4);
    ExpectNear(P3(3, 0, 0), ahead.GetDirection().GetVector(), 1e-6f);

    // The direction (0, 3, 4) has to be mirrored together with the end points to (0, 3, -4); start
    // and end keep their roles.
    qvvDirectedEdge3d rising(P3(0, 0, 1), P3(0, 3, 5));
    rising.MirrorZ();
    ExpectNear(P3(0, 0, -1), rising.GetStart(), 0.0f);
    ExpectNear(P3(0, 3, -5), rising.GetEnd(), 0.0f);
    ExpectNear(P3(0, 3, -4), rising.GetDirection().GetVector(), 1e-6f);
    EXPECT_FALSE(rising.GetDirection().GetUnit().IsUpwards());
}

} // namespace test_si_directions
