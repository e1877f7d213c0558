/*
 * Tests a rigid frame, made of a position and a unit quaternion, and the interpolator that moves
 * one frame to another by a linear, spherical or helical model. Expected values come from closed
 * forms and from a long double rotation routine, so an error in the quaternion code cannot cancel
 * itself out. Each interpolator test builds a start and an end frame, requests a model, and then
 * queries frames, point velocities or lengths. The constructor may settle on another model than
 * the one requested, so tests that depend on a model check GetType first or use inputs that keep
 * it.
 */
#include "verifier/collision/kblFrameInterpolator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace test_kit_frames
{

namespace
{

using Korbel::Frame;
using Korbel::FrameInterpolator;
using Korbel::Quaternion;
using Korbel::Vector;

typedef Vector<double, 3> V3;
typedef long double LD;

// Long double, so that the rounding of pi stays well below the 1e-12 and 1e-15 tolerances used
// with it.
const LD kPiL = 3.141592653589793238462643383279502884L;

// Rodrigues' rotation of v by angle (radians) about the unit axis u, in long
// double: an oracle that shares no code with the quaternions.
V3 RotateAbout(const V3& u, LD angle, const V3& v)
{
    const LD c = std::cos(angle);
    const LD s = std::sin(angle);
    const LD ux = u[0], uy = u[1], uz = u[2];
    const LD vx = v[0], vy = v[1], vz = v[2];
    const LD dot = ux * vx + uy * vy + uz * vz;
    const LD cx = uy * vz - uz * vy;
    const LD cy = uz * vx - ux * vz;
    const LD cz = ux * vy - uy * vx;
    // The sum v cos + (u x v) sin + u (u . v)(1 - cos). The last term keeps the part of v along u
    // unchanged, which holds only if u has length 1.
    return V3(static_cast<double>(vx * c + cx * s + ux * dot * (1 - c)),
              static_cast<double>(vy * c + cy * s + uy * dot * (1 - c)),
              static_cast<double>(vz * c + cz * s + uz * dot * (1 - c)));
}

void ExpectNear(const V3& expected, const V3& actual, double tolerance, const std::string& what)
{
    // The trace names the failing check; without it a failure would point only at the loop below,
    // which all callers share.
    SCOPED_TRACE(what);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "component " << i;
}

template <typename T> bool SameFrame(const Frame<T>& a, const Frame<T>& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(a.m_position[i] == b.m_position[i]))
            return false;
    // Compares components, not rotations: q and -q turn space the same way but are different here.
    for (int i = 0; i < 4; ++i)
        if (!(a.m_orientation[i] == b.m_orientation[i]))
            return false;
    return true;
}

// Takes degrees, whereas RotateAbout takes radians. Callers pass axes such as (1, 1, 0) unscaled
// and rely on FromAxisAngle to yield a unit quaternion from them.
Quaternion<double> Turn(double degrees, const V3& axis)
{
    return Quaternion<double>::FromAxisAngle(degrees, axis);
}

// --- frames ---------------------------------------------------------------

TEST(KitFrame, InverseUndoesTheFrameForATableOfFrames)
{
    const Frame<double> frames[] = {
        Frame<double>(V3(1, 2, 3), Turn(30, V3(0, 0, 1))),
        Frame<double>(V3(-5, 0.5, 7), Turn(170, V3(1, 1, 0))),
        Frame<double>(V3(0, 0, 0), Turn(90, V3(0, 1, 0))),
        Frame<double>(V3(4, 4, 4), Turn(-45, V3(1, -2, 3))),
    };
    const V3 points[] = {V3(0, 0, 0), V3(10, -3, 2), V3(-1, 1, 100)};
    for (const Frame<double>& f : frames)
    {
        const Frame<double> inverse = f.Inverse();
        for (const V3& p : points)
        {
            ExpectNear(p, inverse.Apply(f.Apply(p)), 1e-12, "inverse after frame");
            // Either order of the two factors must give p back, so this does not show which one
            // Compose applies first.
            ExpectNear(p, Frame<double>::Compose(f, inverse).Apply(p), 1e-12, "composed");
        }
        // Apply against the long-double oracle of the same turn.
        const V3 axis = f.m_orientation.Axis();
        // Axis and angle are both read back from the quaternion, so this checks Apply and not
        // FromAxisAngle. atan2 of the vector length and W stays accurate near 0 and 180 degrees,
        // where an arc cosine or arc sine of one part alone would lose digits.
        const LD angle = 2 * std::atan2(static_cast<LD>(f.m_orientation.VectorPart().Length()),
                                        static_cast<LD>(f.m_orientation.W()));
        const V3 p(3, -2, 5);
        // Fixes the order within a frame: rotate first, then add the position.
        ExpectNear(RotateAbout(axis, angle, p) + f.m_position, f.Apply(p), 1e-12, "apply");
    }
}

TEST(KitFrame, InverseSpecialCasesAreExact)
{
    const Frame<double> identity;
    EXPECT_TRUE(identity.IsIdentity());
    EXPECT_TRUE(SameFrame(identity, identity.Inverse()));

    const Frame<double> shift(V3(1.5, -2, 3), Quaternion<double>());
    const Frame<double> back = shift.Inverse();
    EXPECT_TRUE(SameFrame(Frame<double>(V3(-1.5, 2, -3), Quaternion<double>()), back));

    // No -0 from rotating an exact zero position.
    const Frame<double> turn(V3(0, 0, 0), Turn(90, V3(0, 0, 1)));
    const Frame<double> unturn = turn.Inverse();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(0.0, unturn.m_position[i]);
        // EXPECT_EQ accepts -0.0 as 0.0, so the sign needs its own check.
        EXPECT_FALSE(std::signbit(unturn.m_position[i]));
    }
    // The inverse turn is the conjugate: W stays and the vector part changes sign.
    EXPECT_DOUBLE_EQ(-turn.m_orientation[3], unturn.m_orientation[3]);

    // A position within the kit tolerance of 0 still counts as identity.
    EXPECT_TRUE(Frame<double>(V3(1e-6, 0, -1e-6), Quaternion<double>()).IsIdentity());
    // Together with the line above this places the position tolerance between 1e-6 and 2e-5.
    EXPECT_FALSE(Frame<double>(V3(2e-5, 0, 0), Quaternion<double>()).IsIdentity());
}

// --- interpolator -----------------------------------------------------------

TEST(KitFrameInterpolator, EqualOrientationsAlwaysGiveLinear)
{
    const Quaternion<double> q = Turn(20, V3(1, 0, 0));
    const Frame<double> start(V3(1, 2, 3), q);
    // Within the double kit tolerance of q.
    Quaternion<double> nearQ = q;
    // Shifts the x component only, so the two orientations are unequal but within tolerance. The
    // shift is a turn of about 1e-5 radians, which at an arm of about 33 could add some 3e-4 to a
    // velocity; hence the 1e-3 allowed below.
    nearQ[1] += 5e-6;
    const Frame<double> end(V3(4, -2, 3), nearQ);
    for (int32_t requested : {0, 1, 2})
    {
        SCOPED_TRACE(requested);
        const FrameInterpolator<double> move(start, end, requested);
        EXPECT_EQ(FrameInterpolator<double>::LINEAR, move.GetType());
        // The componentwise difference is (almost) nothing: plain displacement.
        ExpectNear(V3(3, -4, 0), move.PointVelocity(0.3, V3(10, 20, 30)), 1e-3, "velocity");
        // The displacement (3, -4, 0) has length 5, whatever tool point is passed, because no turn
        // is counted.
        EXPECT_DOUBLE_EQ(5.0, move.Length(V3(7, 7, 7)));
        ExpectNear(V3(2.5, 0, 3), move.GetFrame(0.5).m_position, 1e-15, "midpoint");
    }
}

// Parameters at or beyond 0 and 1 must return the stored frames themselves. Blending at the ends
// could leave rounding errors or a negated quaternion, and SameFrame would reject either.
TEST(KitFrameInterpolator, ParametersOutsideTheMoveGiveTheEndFramesExactly)
{
    const Frame<double> start(V3(1, 2, 3), Turn(10, V3(0, 0, 1)));
    const Frame<double> end(V3(-4, 0.25, 9), Turn(100, V3(1, 2, 0)));
    for (int32_t type : {0, 1, 2})
    {
        SCOPED_TRACE(type);
        const FrameInterpolator<double> move(start, end, type);
        EXPECT_TRUE(SameFrame(start, move.GetFrame(-0.5)));
        EXPECT_TRUE(SameFrame(start, move.GetFrame(0.0)));
        EXPECT_TRUE(SameFrame(end, move.GetFrame(1.0)));
        EXPECT_TRUE(SameFrame(end, move.GetFrame(3.0)));
    }
}

TEST(KitFrameInterpolator, LinearBlendsPositionAndNormalisedOrientation)
{
    const Frame<double> start(V3(0, 0, 0), Quaternion<double>());
    const Frame<double> end(V3(10, 0, -4), Turn(90, V3(0, 0, 1)));
    const FrameInterpolator<double> move(start, end, FrameInterpolator<double>::LINEAR);
    const Frame<double> mid = move.GetFrame(0.5);
    ExpectNear(V3(5, 0, -2), mid.m_position, 1e-15, "position");
    // The normalised half sum of two unit quaternions 90 degrees apart is the
    // 45 degree turn.
    EXPECT_NEAR(std::cos(kPiL / 8), mid.m_orientation[0], 1e-15);
    // Worked through: (1, 0, 0, 0) and (0.7071, 0, 0, 0.7071) have the half sum (0.8536, 0, 0,
    // 0.3536) of length 0.9239. Dividing gives (0.9239, 0, 0, 0.3827), the cosine and sine of 22.5
    // degrees, half the turn angle.
    EXPECT_NEAR(std::sin(kPiL / 8), mid.m_orientation[3], 1e-15);
    // 100 + 16 from the displacement (10, 0, -4); the 90 degree turn adds nothing in the linear
    // model.
    EXPECT_DOUBLE_EQ(std::sqrt(116.0), move.Length(V3(1, 1, 1)));
}

TEST(KitFrameInterpolator, SphericalHalfOfAHalfTurnIsAQuarterTurn)
{
    const V3 axis = V3(1, 1, 0) / std::sqrt(2.0);
    const Frame<double> start(V3(0, 0, 0), Quaternion<double>());
    // At 180 degrees both ways round are equally long, so the axis check below also fixes the
    // direction taken.
    const Frame<double> end(V3(6, 0, 0), Turn(180, axis));
    const FrameInterpolator<double> move(start, end, FrameInterpolator<double>::SPHERICAL);
    ASSERT_EQ(FrameInterpolator<double>::SPHERICAL, move.GetType());
    const Frame<double> mid = move.GetFrame(0.5);
    EXPECT_NEAR(90.0, mid.m_orientation.AngleDegrees(), 1e-12);
    ExpectNear(axis, mid.m_orientation.Axis(), 1e-12, "axis");
    const V3 p(0, 0, 5);
    // The point is perpendicular to the axis, so the quarter turn takes (0, 0, 5) to about (3.54,
    // -3.54, 0), and half the translation moves it to (6.54, -3.54, 0).
    ExpectNear(RotateAbout(axis, kPiL / 2, p) + V3(3, 0, 0), mid.Apply(p), 1e-12, "point");
}

// The velocity of a tool point against the closed form of a constant-rate
// turn about a fixed axis with a linear translation: w x (x - p(t)) + D.
TEST(KitFrameInterpolator, SphericalPointVelocityMatchesTheClosedForm)
{
    const V3 axis = V3(0, 3, 4) / 5.0;
    const double degrees = 60.0;
    const Frame<double> start(V3(1, 2, 3), Quaternion<double>());
    const Frame<double> end(V3(11, 2, -7), Turn(degrees, axis));
    const FrameInterpolator<double> move(start, end, FrameInterpolator<double>::SPHERICAL);
    const V3 local(4, -1, 8);
    const double omega = degrees * 3.14159265358979323846 / 180.0;
    for (double t : {0.0, 0.25, 0.6, 1.0})
    {
        SCOPED_TRACE(t);
        const V3 position = (1 - t) * start.m_position + t * end.m_position;
        // PointVelocity expects the point where it is at time t, in the outer coordinates, so the
        // local point is carried along the move first.
        const V3 x = RotateAbout(axis, omega * t, local) + position;
        // At t = 0 the arm is (4, -1, 8) and the cross product (5.6, 3.2, -2.4). Times omega =
        // 1.0472, plus the displacement (10, 0, -10), this gives about (15.86, 3.35, -12.51).
        const V3 expected = omega * axis.Cross(x - position) + (end.m_position - start.m_position);
        // Forward (backward at the end) difference: first order in 1e-5.
        ExpectNear(expected, move.PointVelocity(t, x), 2e-3, "velocity");
    }
    // Clamped outside [0, 1].
    const V3 x0 = start.Apply(local);
    // A tolerance of 0.0 demands equal values.
    ExpectNear(move.PointVelocity(0.0, x0), move.PointVelocity(-2.0, x0), 0.0, "clamped");
}

// A 90 degree turn about the vertical axis through (60, 70) rising 10: the
// screw is reconstructed from the two frames alone.
template <typename T> class KitHelical : public ::testing::Test
{
};
typedef ::testing::Types<float, double> KitHelicalTypes;
TYPED_TEST_SUITE(KitHelical, KitHelicalTypes);

TYPED_TEST(KitHelical, QuarterTurnAboutAnOffsetAxis)
{
    typedef TypeParam T;
    typedef Vector<T, 3> VT;
    // The float run needs a wider bound; centre, angle in degrees and positions get ten times
    // more, as their values are larger.
    const T tolerance = std::is_same<T, float>::value ? T(2e-3) : T(1e-9);
    const VT c(60, 70, 0);
    const VT s(100, 70, 0);
    const VT e(60, 110, 10); // s turned 90 degrees about c, 10 higher
    // Starting at 30 degrees rather than 0 shows that the screw comes from the relative turn of 90
    // degrees, not from the end orientation.
    const Quaternion<T> q0 = Quaternion<T>::FromAxisAngle(T(30), VT(0, 0, 1));
    const Quaternion<T> q1 = Quaternion<T>::FromAxisAngle(T(120), VT(0, 0, 1));
    const FrameInterpolator<T> move(Frame<T>(s, q0), Frame<T>(e, q1),
                                    FrameInterpolator<T>::HELICAL);
    ASSERT_EQ(FrameInterpolator<T>::HELICAL, move.GetType());
    for (int i = 0; i < 3; ++i)
    {
        // Check by hand: the chord without its rise is (-40, 40, 0) with midpoint (80, 90, 0). For
        // a quarter turn the centre lies half a chord, 28.28, to its left, at (60, 70, 0), level
        // with the start.
        EXPECT_NEAR(c[i], move.GetCenter()[i], tolerance * 10) << i;
        EXPECT_NEAR(T(i == 2 ? 10 : 0), move.GetAxial()[i], tolerance) << i;
    }
    EXPECT_NEAR(T(kPiL / 2), move.GetAngle(), tolerance);

    for (double t : {0.25, 0.5, 0.8})
    {
        SCOPED_TRACE(t);
        const Frame<T> f = move.GetFrame(T(t));
        EXPECT_NEAR(T(30 + 90 * t), f.m_orientation.AngleDegrees(), tolerance * 10);
        const LD a = kPiL / 2 * t;
        // At t = 0.5 the position is about (88.28, 98.28, 5) and the orientation 75 degrees.
        const LD x = 60 + 40 * std::cos(a);
        const LD y = 70 + 40 * std::sin(a);
        EXPECT_NEAR(T(x), f.m_position[0], tolerance * 10);
        EXPECT_NEAR(T(y), f.m_position[1], tolerance * 10);
        EXPECT_NEAR(T(10 * t), f.m_position[2], tolerance * 10);
    }
    // An ordinary if, so the body must compile for float too, although it runs only for double.
    if (std::is_same<T, double>::value)
    {
        // 45 degrees from the start, on the arc of radius 40.
        const Frame<T> half = move.GetFrame(T(0.5));
        const VT arm = half.m_position - c;
        EXPECT_NEAR(T(40), std::hypot(arm[0], arm[1]), T(1e-9));
        EXPECT_NEAR(T(45), std::atan2(arm[1], arm[0]) * T(180) / T(kPiL), T(1e-9));
    }
}

TEST(KitFrameInterpolator, HelicalVelocityAndLength)
{
    const V3 c(60, 70, 0);
    const V3 s(100, 70, 0);
    const V3 e(60, 110, 10);
    const FrameInterpolator<double> move(Frame<double>(s, Quaternion<double>()),
                                         Frame<double>(e, Turn(90, V3(0, 0, 1))),
                                         FrameInterpolator<double>::HELICAL);
    ASSERT_EQ(FrameInterpolator<double>::HELICAL, move.GetType());
    // A point of the tool at t: velocity = w x (x - c) + axial, independent of t.
    const double w = 3.14159265358979323846 / 2;
    for (double t : {0.0, 0.5, 1.0})
    {
        SCOPED_TRACE(t);
        const LD a = kPiL / 2 * t;
        // A point at radius 25, 3 above the start height, riding along with the move. At t = 0 it
        // is (85, 70, 3) and its velocity (0, 39.27, 10).
        const V3 x(static_cast<double>(60 + 25 * std::cos(a)),
                   static_cast<double>(70 + 25 * std::sin(a)), 10 * t + 3);
        const V3 expected(-w * (x[1] - 70), w * (x[0] - 60), 10);
        ExpectNear(expected, move.PointVelocity(t, x), 1e-9, "velocity");
    }
    // The estimate from the chord and the swept arc of the start point.
    const double chord2 = (e - s).SquaredLength();
    // The squared chord is 1600 + 1600 + 100 = 3300 and the arc 40 w = 62.83, giving about 85.13.
    // At radius 50 the arc is 78.54 and the result about 97.31; the chord part does not change
    // with the tool point.
    EXPECT_NEAR(std::sqrt(chord2 + 40.0 * 40.0 * w * w), move.Length(V3(0, 0, 0)), 1e-9);
    // A tool-local point 10 further out sweeps an arc of radius 50.
    EXPECT_NEAR(std::sqrt(chord2 + 50.0 * 50.0 * w * w), move.Length(V3(10, 0, 0)), 1e-9);
}

// A full turn (orientation q to -q) has no screw axis: the move falls back
// to the spherical model instead of keeping a centre of NaN.
TEST(KitFrameInterpolator, HelicalWithoutAScrewAxisFallsBackToSpherical)
{
    const Quaternion<double> q = Turn(40, V3(0, 1, 0));
    // The same rotation as q, but far from it component by component, so the equal-orientation
    // rule that forces LINEAR does not apply.
    const Quaternion<double> minusQ(-q[0], -q[1], -q[2], -q[3]);
    const Frame<double> start(V3(0, 0, 0), q);
    const Frame<double> end(V3(10, 0, 0), minusQ);
    const FrameInterpolator<double> move(start, end, FrameInterpolator<double>::HELICAL);
    EXPECT_EQ(FrameInterpolator<double>::SPHERICAL, move.GetType());
    ExpectNear(V3(0, 0, 0), move.GetCenter(), 0.0, "centre");
    ExpectNear(V3(0, 0, 0), move.GetAxial(), 0.0, "axial");
    EXPECT_EQ(0.0, move.GetAngle());
    const Frame<double> mid = move.GetFrame(0.5);
    ExpectNear(V3(5, 0, 0), mid.m_position, 1e-12, "position");
    // The usual spherical weights divide by the sine of the angle between the quaternions, which
    // is nearly 0 here, so the result must be checked for NaN and infinity.
    EXPECT_TRUE(std::isfinite(mid.m_orientation[0]));
    EXPECT_DOUBLE_EQ(10.0, move.Length(V3(1, 2, 3)));
}

TEST(KitFrameInterpolator, UnknownTypeGivesIdentityFramesAndNoMotion)
{
    const Frame<double> start(V3(1, 2, 3), Quaternion<double>());
    const Frame<double> end(V3(4, 5, 6), Turn(50, V3(1, 0, 0)));
    // The orientations differ by 50 degrees on purpose: equal ones would turn any of the requests
    // tested above into LINEAR. The unknown type is accepted at construction and shows only in the
    // queries.
    const FrameInterpolator<double> move(start, end, 7);
    EXPECT_TRUE(SameFrame(Frame<double>(), move.GetFrame(0.5)));
    ExpectNear(V3(0, 0, 0), move.PointVelocity(0.5, V3(1, 1, 1)), 0.0, "velocity");
    EXPECT_EQ(0.0, move.Length(V3(1, 1, 1)));
    // The ends are the ends whatever the model.
    EXPECT_TRUE(SameFrame(end, move.GetFrame(1.0)));
}

} // namespace

} // namespace test_kit_frames
