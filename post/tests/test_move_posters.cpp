/*
 * Checks how tool moves become machine positions and rotary angles on 3-axis and 4-axis machines,
 * together with the table placement, machine reduction, parameter and angle helpers behind them. A
 * typical test describes a machine, builds a poster from it, posts a move made by one of the small
 * builders here and compares the result with the oracle's forward chain or with constants worked
 * out by hand. Placement depends on state inside the poster, so a test sets the rotation mode
 * before it posts. Refused input is checked by error code or message.
 */
#include "foundation/misc/qvcadcamException.h"
#include "post/library/qv4axKinematics.h"
#include "post/library/qvMovePosters.h"
#include "post/library/qvPostAngles.h"
#include "post/library/qvPostException.h"
#include "post/tests/four_axis_oracle.h"
#include "testing/qvPostKinematics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace test_move_posters
{

namespace
{

using namespace qvtest::kinematics;
using namespace four_axis_oracle;
using measures::qvUnitsFactory;
using P = post::qvMachDef::Point;
using Matrix = post::qvMachDef::Matrix;
using MatrixPointer = post::qvMachDef::MatrixPointer;
using MovePointer = misc::qvAutoPointer<cadcam::qvCNCMove>;

constexpr double kDeg = 0.017453292519943295;
constexpr double kPoleSnap = 1e308;

// Normalising three independent normal draws spreads directions evenly over the sphere, which
// normalising a point drawn from a cube would not do.
P RandomUnit(std::mt19937_64& random)
{
    std::normal_distribution<double> normal;
    return ToP(Unit({normal(random), normal(random), normal(random)}));
}

P RandomPoint(std::mt19937_64& random, double size)
{
    std::uniform_real_distribution<double> uniform(-size, size);
    return P(uniform(random), uniform(random), uniform(random));
}

// Builds a right-handed orthonormal frame: the part of b along a is subtracted, the rest is
// normalised, and the cross product supplies the third axis. The two draws must not be parallel,
// or nothing would be left to normalise.
void RandomFrame(std::mt19937_64& random, P& x, P& y, P& z)
{
    const V a = ToV(RandomUnit(random));
    V b = ToV(RandomUnit(random));
    b = Unit(b - a * Dot(a, b));
    x = ToP(a);
    y = ToP(b);
    z = ToP(Cross(a, b));
}

// The returned pointer takes over the new move. This kind carries no extra point, vector or value,
// so tests that check those fields use Move5.
MovePointer Move3(const P& position, const P& orientation, double feed = 100.0, bool rapid = false)
{
    cadcam::qv3axMove* move = new cadcam::qv3axMove;
    move->SetPosition(position);
    move->SetOrientation(orientation);
    move->SetValue2(feed);
    move->SetFlag(rapid);
    return MovePointer(move);
}

MovePointer Move5(const P& position, const P& orientation, const P& extraPoint,
                  const P& extraVector, int32_t extraValue, double feed = 100.0)
{
    return MovePointer(new cadcam::qv5axMove(position, orientation, extraPoint, extraVector,
                                             extraValue, true, feed, false, 0, 0.0));
}

// Runs f and returns the code of a post exception, or 0 when nothing is thrown, so comparing with
// 5000 also fails if the call succeeds. An exception of an unrelated type passes through and fails
// the test.
template <class F> uint32_t PostErrorOf(F&& f)
{
    try
    {
        f();
    }
    catch (const post::qvPostException& e)
    {
        return e.GetErrorCode();
    }
    return 0;
}

// One constant set shared by the tests that need only defaults. Tests that change a switch, value
// or interpolation type build their own object, so no setting leaks from one test into another.
const post::qvLTXParam& Metric()
{
    static const post::qvLTXParam parameters(qvUnitsFactory::METRIC);
    return parameters;
}

// The solved angle is the right-handed turn about the axis that carries the orientation back onto
// the spindle. For the axis x and the spindle z, the orientation (0, sin a, cos a) gives +a, so
// (0, -sin 20, cos 20) gives -20 degrees. The result is in radians.
TEST(FourAxisAngle, SolveSnapsAtThePoleAndRefusesUnreachableOrientations)
{
    const P s(0, 0, 1), k(1, 0, 0);
    // These tilts lie on either side of the 0.01 degree snap passed to the solver: 0.005 must
    // collapse to the pole and 0.02 must survive.
    const double in = 0.005 * kDeg, out = 0.02 * kDeg;
    struct Case
    {
        const char* name;
        P orientation;
        P axis;
        double expected; // radians; NaN: post error 5000
        // A snapped result must be exactly 0 or pi, so it is compared without a tolerance. This
        // flag is not read when the expected value is NaN.
        bool exact;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A turn about x cannot change the x component of a vector. The spindle z has none, so an
    // orientation with x = sin 10 degrees, or one along x itself, can never reach it and must
    // raise the error. With the axis along the spindle every angle would fit, and the solver is
    // expected to settle on 0.
    const Case cases[] = {
        {"within the snap of the spindle", P(0, std::sin(in), std::cos(in)), k, 0.0, true},
        {"within the snap of the opposite", P(0, std::sin(in), -std::cos(in)), k, 3.141592653589793,
         true},
        {"beyond the snap", P(0, std::sin(out), std::cos(out)), k, out, false},
        {"tilt -20 about x", P(0, -std::sin(20 * kDeg), std::cos(20 * kDeg)), k, -20 * kDeg, false},
        {"axis along the spindle", P(0, 0, 1), P(0, 0, 1), 0.0, true},
        {"axis opposite the spindle", P(0, 0, 1), P(0, 0, -1), 0.0, true},
        {"leaves the plane of the turn", P(std::sin(10 * kDeg), 0, std::cos(10 * kDeg)), k, nan,
         false},
        {"along the axis", P(1, 0, 0), k, nan, false},
    };
    for (const Case& c : cases)
    {
        if (std::isnan(c.expected))
        {
            EXPECT_EQ(
                PostErrorOf([&] { post::Solve4axAngle(s, c.orientation, c.axis, 0.01, 1e-10); }),
                5000u)
                << c.name;
            continue;
        }
        const double angle = post::Solve4axAngle(s, c.orientation, c.axis, 0.01, 1e-10);
        if (c.exact)
            EXPECT_EQ(angle, c.expected) << c.name;
        else
            EXPECT_NEAR(angle, c.expected, 1e-12) << c.name;
    }
}

// Unlike the solver above, this call answers in degrees. The factor 3 shows that the orientation
// need not have unit length.
TEST(FourAxisAngle, ATableTurnsTheTiltBack)
{
    const post::qv4axMovePoster poster = MakePoster(Machine4(), Metric());
    const P t(0, -std::sin(20 * kDeg), std::cos(20 * kDeg));
    EXPECT_NEAR(post::Compute4axAngle(poster, t * 3.0, 0.01, 1e-10), -20.0, 1e-12);
    EXPECT_NEAR(post::Compute4axAngle(poster, P(0, 1, 0), 0.01, 1e-10), 90.0, 1e-12);
    // A zero orientation has no direction and is refused with 2189, not with the 5000 of an
    // unreachable one. PostErrorOf catches only post exceptions, so the try block is written out,
    // and ADD_FAILURE covers the case that nothing is thrown.
    try
    {
        post::Compute4axAngle(poster, P(), 0.01, 1e-10);
        ADD_FAILURE() << "zero orientation";
    }
    catch (const qvcadcamException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 2189u);
    }
}

// Random machines of both configurations against the forward chain: the
// machine position, its inverse, the tool orientation and the angle back.
TEST(FourAxisKinematics, RandomMachinesAgreeWithTheOracle)
{
    // The fixed seed lets a failing round be repeated. The standard fixes the engine's sequence
    // but not the algorithms of the distributions, so a round number identifies the same machine
    // only within one standard library.
    std::mt19937_64 random(20261216);
    std::uniform_real_distribution<double> angles(-170.0, 170.0);
    std::uniform_real_distribution<double> lengths(0.0, 250.0);
    for (int32_t configuration : {0, 1})
    {
        for (int round = 0; round < 200; ++round)
        {
            Machine4 m;
            m.configuration = configuration;
            m.spindle = RandomUnit(random);
            m.axis = RandomUnit(random);
            m.axisPoint = RandomPoint(random, 300.0);
            m.holder = RandomPoint(random, 20.0);
            RandomFrame(random, m.xAxis, m.yAxis, m.zAxis);
            const double toolLength = lengths(random);
            const P origin = RandomPoint(random, 100.0), part = RandomPoint(random, 200.0);
            const post::qv4axMovePoster poster = MakePoster(m, Metric(), origin, toolLength);
            const double angle = angles(random);
            const std::string what = "configuration " + std::to_string(configuration) + " round " +
                                     std::to_string(round);

            const P position =
                post::Compute4axMachinePosition(poster, origin, toolLength, part, angle);
            ExpectNear(position,
                       OracleMachinePosition(m, ToV(origin), toolLength, ToV(part), angle), 1e-9,
                       "position, " + what);
            // Feeding the computed machine position back with the same origin, length and angle
            // must return the part point. This pins the two functions as inverses, while the
            // oracle comparison before it keeps an error common to both from cancelling out.
            ExpectNear(
                post::Compute4axPartPoint(poster.GetMachDef(), origin, toolLength, position, angle),
                ToV(part), 1e-9, "part point, " + what);
            const V t = Unit(OracleOrientation(m, angle));
            // This function takes radians, whereas the position functions and the oracle take
            // degrees, hence the factor.
            ExpectNear(post::Compute4axToolOrientation(poster, angle * kDeg), t, 1e-12,
                       "orientation, " + what);
            // The spindle's distance from the axis keeps the turn well defined.
            const double lean = std::fabs(m.spindle.Dot(m.axis));
            // The second condition keeps angles whose size lies between 5 and 175 degrees: 3 gives
            // |3 - 90| = 87 and is skipped, -170 gives 80 and is checked. A lean below 0.95 leaves
            // the spindle at least about 0.31 away from the axis, enough to recover the angle to
            // 1e-7.
            if (lean < 0.95 && std::fabs(std::fabs(angle) - 90.0) < 85.0)
            {
                EXPECT_NEAR(post::Compute4axAngle(poster, ToP(t), 0.01, 1e-10), angle, 1e-7)
                    << "angle, " << what;
            }
        }
    }
}

// Three conditions must hold together: a table configuration, an axis along x, y or z, and a
// spindle parallel or antiparallel to it. The axis frame must also be orthogonal, though it need
// not be the identity. The index is 0 for z, 1 for y and 2 for x.
TEST(TableRotation, UsableOnlyForATableAlongACoordinateAxisParallelToTheSpindle)
{
    struct Case
    {
        const char* name;
        Machine4 machine;
        bool usable;
        int index;
    };
    Machine4 z;
    z.axis = P(0, 0, 1);
    Machine4 zDown = z;
    zDown.axis = P(0, 0, -1);
    Machine4 y;
    y.spindle = P(0, 1, 0);
    y.axis = P(0, -1, 0);
    Machine4 x;
    x.spindle = P(-1, 0, 0);
    x.axis = P(1, 0, 0);
    Machine4 head = z;
    head.configuration = 0;
    Machine4 across; // a table perpendicular to the spindle
    Machine4 slanted = z;
    // Axis and spindle still agree and have unit length here, so only the direction off the
    // coordinate axes can make this table unusable.
    slanted.axis = P(0, 0.6, 0.8);
    slanted.spindle = P(0, 0.6, 0.8);
    Machine4 swapped = z; // orthogonal axes, not the identity
    swapped.xAxis = P(0, 1, 0);
    swapped.yAxis = P(-1, 0, 0);
    Machine4 skew = z;
    skew.yAxis = P(0.1, 1, 0);
    const Case cases[] = {
        {"z table", z, true, 0},
        {"z table downwards", zDown, true, 0},
        {"y table", y, true, 1},
        {"x table", x, true, 2},
        {"z head", head, false, 0},
        {"perpendicular table", across, false, 2},
        {"slanted table", slanted, false, 0},
        {"orthogonal frame", swapped, true, 0},
        {"skew frame", skew, false, 0},
    };
    for (const Case& c : cases)
    {
        const post::qvTableRotation rotation(MakeDefinition(c.machine));
        EXPECT_EQ(rotation.IsUsable(), c.usable) << c.name;
        // The index is compared only for usable tables; the numbers given for the others are
        // placeholders.
        if (c.usable)
        {
            EXPECT_EQ(rotation.GetAxisIndex(), c.index) << c.name;
        }
        EXPECT_EQ(rotation.GetMode(), 0) << c.name;
        // The axes matrix is expected to be null exactly when the frame is the identity, whether
        // or not the table is usable.
        EXPECT_EQ(rotation.GetAxesMatrix().IsNull(), MakeDefinition(c.machine).AreAxesIdentity())
            << c.name;
    }
    EXPECT_TRUE(post::IsAxisFrameOrthogonal(MakeDefinition(swapped)));
    EXPECT_FALSE(post::IsAxisFrameOrthogonal(MakeDefinition(skew)));
}

// Modes 0 and 2 set y to the given value and solve for x, modes 1 and 3 set x and solve for y; the
// lower two take the positive root, the upper two the negative. The start (3, 4) has radius 5, so
// mode 0 with value 3 gives x = sqrt(25 - 9) = 4, a turn of about -16.26 degrees. Mode 7 is
// expected to act like mode 3.
TEST(TableRotation, PlacesThePointOnTheHalfAxisOfItsMode)
{
    Machine4 z;
    z.axis = P(0, 0, 1);
    post::qvTableRotation rotation(MakeDefinition(z));
    const P start(3, 4, 7);
    struct Case
    {
        int mode;
        double value;
        P expected;
    };
    const Case cases[] = {
        {0, 0.0, P(5, 0, 7)},  {1, 0.0, P(0, 5, 7)},  {2, 0.0, P(-5, 0, 7)},
        {3, 0.0, P(0, -5, 7)}, {0, 3.0, P(4, 3, 7)},  {1, 3.0, P(3, 4, 7)},
        {2, 3.0, P(-4, 3, 7)}, {3, 3.0, P(3, -4, 7)}, {7, 0.0, P(0, -5, 7)},
    };
    for (const Case& c : cases)
    {
        const std::string what =
            "mode " + std::to_string(c.mode) + " value " + std::to_string(c.value);
        rotation.SetMode(c.mode);
        P point = start;
        // The odd starting angle exposes a call that leaves it unwritten. Mode 1 with value 3
        // needs this, because its expected point equals the start and the point alone would not
        // show whether anything was computed.
        double angle = 1234.0;
        rotation.Place(point, c.value, angle);
        ExpectNear(point, ToV(c.expected), 1e-12, what);
        // The angle is the right-handed turn that takes the start there.
        ExpectNear(point, Turn(ToV(start), {0, 0, 1}, Origin(), angle), 1e-12, "turn, " + what);
    }
    // Out of reach and on the axis: nothing moves, no NaN appears.
    const P untouched[] = {start, P(0, 0, 7)};
    // Both values exceed the radius of their point, 5 and 0, so the square root would have a
    // negative argument. The exact comparisons also catch a NaN, since NaN equals nothing.
    const double values[] = {5.0000001, 1.0};
    for (int i = 0; i < 2; ++i)
    {
        rotation.SetMode(0);
        P point = untouched[i];
        double angle = 12.0;
        rotation.Place(point, values[i], angle);
        EXPECT_EQ(point.x, untouched[i].x);
        EXPECT_EQ(point.y, untouched[i].y);
        EXPECT_EQ(angle, 12.0);
    }
    // With the rotation switched off, mode 0 and value 0 would otherwise have moved x from 3 to 5.
    rotation.SetUsable(false);
    P point = start;
    double angle = 0.0;
    rotation.Place(point, 0.0, angle);
    EXPECT_EQ(point.x, 3.0);
}

// Placed moves of tables along each axis, off centre with a holder offset,
// under the identity and a turned orthogonal frame: the posted angle and
// machine position still put the tool on the part point.
TEST(TableRotation, PlacedMovesReachTheirPartPointThroughTheOracle)
{
    struct Table
    {
        const char* name;
        P axis;
        P spindle;
        P xAxis, yAxis, zAxis;
    };
    const Table tables[] = {
        {"z", P(0, 0, 1), P(0, 0, 1), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1)},
        {"-z", P(0, 0, -1), P(0, 0, 1), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1)},
        {"y", P(0, 1, 0), P(0, 1, 0), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1)},
        {"-y", P(0, -1, 0), P(0, 1, 0), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1)},
        {"x", P(1, 0, 0), P(-1, 0, 0), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1)},
        {"z, turned frame", P(0, 0, 1), P(0, 0, 1), P(0, 1, 0), P(-1, 0, 0), P(0, 0, 1)},
    };
    post::qvLTXParam parameters(qvUnitsFactory::METRIC);
    // Placement in this test and the next runs with interpolation type 4, so a private parameter
    // object is changed instead of the shared one.
    parameters.SetInterpolationType(4);
    const P origin(1, 2, 3), part(40, -25, 12);
    const double length = 80.0;
    for (const Table& table : tables)
    {
        Machine4 m;
        m.axis = table.axis;
        m.spindle = table.spindle;
        m.axisPoint = P(7, -3, 2);
        m.holder = P(1.5, -2, 0.5);
        m.xAxis = table.xAxis;
        m.yAxis = table.yAxis;
        m.zAxis = table.zAxis;
        post::qv4axMovePoster poster = MakePoster(m, parameters, origin, length);
        ASSERT_TRUE(poster.GetTableRotation().IsUsable()) << table.name;
        for (int mode = 0; mode < 4; ++mode)
        {
            const std::string what = std::string(table.name) + " mode " + std::to_string(mode);
            // The mode is state of the poster's own rotation and stays in force for later posts,
            // so it is set before each one and the poster cannot be const.
            poster.GetTableRotation().SetMode(mode);
            const post::qvPosted4axMove move = poster.PostMove(
                Move3(part, table.spindle), static_cast<post::qvPostedMove::Types>(2), 0, false,
                kPoleSnap, false);
            // The orientation equals the spindle and the axis is parallel to it, so without
            // placement the angle would be 0. A nonzero angle shows that the point was really
            // turned.
            EXPECT_NE(move.GetAngle(), 0.0) << what;
            ExpectNear(move.GetMachinePosition(),
                       OracleMachinePosition(m, ToV(origin), length, ToV(part), move.GetAngle()),
                       1e-9, what);
            // In world coordinates relative to the axis line, the point lies on
            // the half axis of its mode.
            const V world =
                Turn(ToV(part + origin), ToV(m.axis), ToV(m.axisPoint), move.GetAngle()) -
                ToV(m.axisPoint);
            const long double in[3] = {world.x, world.y, world.z};
            // Picks the two coordinates perpendicular to the table axis: x and y for a z table, x
            // and z for a y table, y and z for an x table. Even modes bring the second of the pair
            // to zero and keep the first; odd modes do the reverse. For a y table, mode 1
            // therefore zeroes x and leaves z positive.
            const int index = m.axis.z != 0.0 ? 0 : (m.axis.y != 0.0 ? 1 : 2);
            const int a = index == 2 ? 1 : 0, b = index == 0 ? 1 : 2;
            const int zeroed = mode % 2 == 0 ? b : a, kept = mode % 2 == 0 ? a : b;
            EXPECT_NEAR(static_cast<double>(in[zeroed]), 0.0, 1e-9) << what;
            EXPECT_EQ(in[kept] > 0, mode < 2) << what;
        }
    }
}

TEST(TableRotation, AFixedLinearAxisHoldsItsValue)
{
    // The y axis cannot move: modes 0 and 2 keep the machine's y at 5.
    Machine4 m;
    m.axis = P(0, 0, 1);
    m.axisPoint = P(2, 1, 0);
    m.holder = P(0, 0.5, 0);
    // Equal limits are what mark a linear axis as fixed. The part lies (28, 19) from the axis, a
    // radius of about 33.8, so y = 5 can be reached on either side of the axis, and the mode
    // decides the sign of x.
    m.minimum.y = m.maximum.y = 5.0;
    post::qvLTXParam parameters(qvUnitsFactory::METRIC);
    parameters.SetInterpolationType(4);
    post::qv4axMovePoster poster = MakePoster(m, parameters, P(), 50.0);
    const P part(30, 20, 0);
    for (int mode : {0, 2})
    {
        poster.GetTableRotation().SetMode(mode);
        const post::qvPosted4axMove move =
            poster.PostMove(Move3(part, P(0, 0, 1)), static_cast<post::qvPostedMove::Types>(0), 0,
                            false, kPoleSnap, true);
        EXPECT_NEAR(move.GetMachinePosition().y, 5.0, 1e-9) << mode;
        EXPECT_EQ(move.GetMachinePosition().x > 0, mode == 0) << mode;
        ExpectNear(move.GetMachinePosition(),
                   OracleMachinePosition(m, Origin(), 50.0, ToV(part), move.GetAngle()), 1e-9,
                   "mode " + std::to_string(mode));
    }
    // Farther than the point can reach: the move stays where it was, angle 0.
    poster.GetTableRotation().SetMode(0);
    // This point is only (1, 0.5) from the axis, a radius of about 1.12. Turning lifts its y to
    // about 2.12 at most, which the holder offset of 0.5 cannot bring to 5.
    const P near(3, 1.5, 0);
    const post::qvPosted4axMove move =
        poster.PostMove(Move3(near, P(0, 0, 1)), static_cast<post::qvPostedMove::Types>(0), 0,
                        false, kPoleSnap, true);
    EXPECT_EQ(move.GetAngle(), 0.0);
    ExpectNear(move.GetMachinePosition(), OracleMachinePosition(m, Origin(), 50.0, ToV(near), 0.0),
               1e-12, "out of reach");
}

// The last argument of PostMove decides whether the input record is kept: false keeps the extra
// data, the move index and the inserted flag, true leaves a light move without input. The part
// position, orientation and feed are checked on the full move.
TEST(FourAxisPoster, PostsTheMoveWithItsRecord)
{
    Machine4 m;
    m.axisPoint = P(0, 10, -5);
    const post::qv4axMovePoster poster = MakePoster(m, Metric(), P(1, 1, 1), 20.0);
    const P t(0, std::sin(30 * kDeg), std::cos(30 * kDeg));
    const post::qvPosted4axMove move =
        poster.PostMove(Move5(P(5, 6, 7), t, P(9, 8, 7), P(0, 1, 0), 4, 250.0),
                        static_cast<post::qvPostedMove::Types>(3), 17, true, kPoleSnap, false);
    EXPECT_NEAR(move.GetAngle(), 30.0, 1e-12);
    ExpectNear(move.GetMachinePosition(),
               OracleMachinePosition(m, {1, 1, 1}, 20.0, {5, 6, 7}, 30.0), 1e-9, "position");
    EXPECT_EQ(move.GetPartPosition().x, 5.0);
    EXPECT_EQ(move.GetToolOrientation().y, t.y);
    EXPECT_EQ(move.GetFeedRate(), 250.0);
    EXPECT_FALSE(move.IsRapid());
    EXPECT_EQ(move.GetType(), 3);
    ASSERT_FALSE(move.HasNoInput());
    EXPECT_TRUE(move.HasExtraData());
    EXPECT_EQ(move.GetExtraPoint().x, 9.0);
    EXPECT_EQ(move.GetExtraVector().y, 1.0);
    EXPECT_EQ(move.GetExtraValue(), 4);
    EXPECT_EQ(move.GetInputMoveIndex(), 17);
    EXPECT_TRUE(move.IsInputInserted());

    const post::qvPosted4axMove light = poster.PostMove(
        Move3(P(5, 6, 7), t), static_cast<post::qvPostedMove::Types>(0), 0, false, kPoleSnap, true);
    EXPECT_TRUE(light.HasNoInput());
    EXPECT_EQ(PostErrorOf(
                  [&]
                  {
                      // The orientation has a component along the default machine's rotary axis x,
                      // which no turn can remove, so the solver's error must come out through
                      // PostMove.
                      poster.PostMove(Move3(P(), P(1, 0, 1)),
                                      static_cast<post::qvPostedMove::Types>(0), 0, false,
                                      kPoleSnap, true);
                  }),
              5000u);
    try
    {
        poster.PostMove(MovePointer(), static_cast<post::qvPostedMove::Types>(0), 0, false,
                        kPoleSnap, true);
        ADD_FAILURE() << "empty move";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorMessage(), "Accessing QV_NULL pointer");
    }
}

TEST(FourAxisPoster, SnapAngleAndSelectionValue)
{
    // 0.5 degrees off the spindle: kept with the pole tolerance, snapped with 1.
    const P t(0, std::sin(0.5 * kDeg), std::cos(0.5 * kDeg));
    const post::qv4axMovePoster poster = MakePoster(Machine4(), Metric());
    const auto angleWith = [&](double snap)
    {
        return poster
            .PostMove(Move3(P(), t), static_cast<post::qvPostedMove::Types>(0), 0, false, snap,
                      true)
            .GetAngle();
    };
    EXPECT_NEAR(angleWith(kPoleSnap), 0.5, 1e-12);
    EXPECT_EQ(angleWith(1.0), 0.0);

    // A table along the spindle with the switch on takes the selection value.
    Machine4 z;
    z.axis = P(0, 0, 1);
    post::qvLTXParam parameters(qvUnitsFactory::METRIC);
    // Turning about the spindle does not alter the tool orientation, so the angle is free to
    // choose. The orientation alone would give 0; the switch makes the poster take exactly 35 and
    // compute the position for that angle.
    parameters.Set4axSwitch(true);
    parameters.SetSelectionValue(35.0);
    parameters.SetInterpolationType(4);
    const post::qv4axMovePoster selecting = MakePoster(z, parameters);
    const post::qvPosted4axMove move =
        selecting.PostMove(Move3(P(10, 0, 0), P(0, 0, 1)),
                           static_cast<post::qvPostedMove::Types>(0), 0, false, kPoleSnap, true);
    EXPECT_EQ(move.GetAngle(), 35.0);
    ExpectNear(move.GetMachinePosition(), OracleMachinePosition(z, Origin(), 0.0, {10, 0, 0}, 35.0),
               1e-12, "selection value");
}

TEST(ThreeAxisPoster, MachinePositionWithAndWithoutATransformation)
{
    P x, y, zAxis;
    std::mt19937_64 random(7);
    RandomFrame(random, x, y, zAxis);
    // The spindle is given with length 2 on purpose: the poster must hold it normalised, or the
    // tool length of 40 would be applied twice over.
    const post::qv3axMachDef definition(qvUnitsFactory::METRIC, P(0, 0, 2), P(-1e6, -1e6, -1e6),
                                        P(1e6, 1e6, 1e6), x, y, zAxis, MatrixPointer(),
                                        HolderMatrix(P(1, 2, 3)), true);
    const P origin(10, 20, 30), part(1, -2, 5);
    post::qv3axMovePoster poster(definition, Metric(), origin, 40.0);
    EXPECT_EQ(poster.GetMachDef().GetSpindleDirection().z, 1.0);
    const MovePointer move = Move5(part, P(0, 0, 1), P(4, 4, 4), P(1, 0, 0), 3, 80.0);

    const post::qvPosted3axMove plain =
        poster.PostMove(move, static_cast<post::qvPostedMove::Types>(1), 9, false, false);
    // The reference point is part plus origin plus tool length along the spindle, less the holder
    // offset: (1 + 10 - 1, -2 + 20 - 2, 5 + 30 + 40 - 3) = (10, 16, 72). Its dot products with the
    // frame axes are the machine coordinates.
    const V reference = ToV(part) + ToV(origin) + V{0, 0, 40} - V{1, 2, 3};
    ExpectNear(plain.GetMachinePosition(),
               {Dot(reference, ToV(x)), Dot(reference, ToV(y)), Dot(reference, ToV(zAxis))}, 1e-12,
               "axis frame");
    EXPECT_EQ(post::Compute3axMachinePosition(poster, origin, 40.0, part).x,
              plain.GetMachinePosition().x);
    EXPECT_EQ(plain.GetInputMoveIndex(), 9);
    EXPECT_FALSE(plain.IsInputInserted());
    EXPECT_EQ(plain.GetExtraValue(), 3);
    EXPECT_EQ(plain.GetFeedRate(), 80.0);

    misc::qvAutoPointer<post::qvTransformation3d> transformation(new post::qvTransformation3d);
    const double r[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            transformation->m_rotation[i][j] = r[i][j];
    transformation->m_translation = P(100, 200, 300);
    // The plain move has to be posted before this call, because from here on the poster uses the
    // transformation.
    poster.SetTransfor3d(transformation);
    const post::qvPosted3axMove transformed =
        poster.PostMove(move, static_cast<post::qvPostedMove::Types>(1), 9, false, true);
    // Neither the part origin nor the tool length takes part.
    ExpectNear(transformed.GetMachinePosition(), {102, 201, 305}, 0.0, "transformation");
    EXPECT_TRUE(transformed.HasNoInput());
    EXPECT_EQ(transformed.GetPartPosition().y, -2.0);
}

// Both definitions are built outside codeOf, so they must accept a zero direction themselves; the
// refusal belongs to the poster constructors, which would otherwise have nothing to normalise.
TEST(PostingKernels, ZeroDirectionsAreRefusedOnConstruction)
{
    const post::qv3axMachDef zeroSpindle(qvUnitsFactory::METRIC, P(), P(-1, -1, -1), P(1, 1, 1),
                                         P(1, 0, 0), P(0, 1, 0), P(0, 0, 1), MatrixPointer(),
                                         MatrixPointer(), false);
    const post::qv4axMachDef zeroAxis(1, qvUnitsFactory::METRIC, P(0, 0, 1), P(), P(), -1.0, 1.0,
                                      P(-1, -1, -1), P(1, 1, 1), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1),
                                      MatrixPointer(), MatrixPointer(), false);
    const auto codeOf = [](auto&& f)
    {
        try
        {
            f();
        }
        catch (const qvcadcamException& e)
        {
            return e.GetErrorCode();
        }
        // The return type is deduced and both returns must agree, so the unsigned suffix is needed
        // to match GetErrorCode.
        return 0u;
    };
    EXPECT_EQ(codeOf([&] { post::qv3axMovePoster(zeroSpindle, Metric(), P(), 0.0); }), 2189u);
    EXPECT_EQ(codeOf([&] { post::qv4axMovePoster(zeroAxis, Metric(), P(), 0.0); }), 2189u);
}

// A table-table machine keeps its first axis if that lies along the spindle and its second
// otherwise, while the other two kinds keep the first. Only table axes count as lying along the
// spindle, so the head-head case answers false although its first axis is z. The result is a table
// machine in every case.
TEST(PostingKernels, FiveAxisMachineReducedToItsTableAxis)
{
    // The second axis along the spindle does not validate as a 5-axis machine.
    const auto make =
        [](int32_t configuration, const P& first, const P& second, bool validate = true)
    {
        // The two axes get different points and limits so that the checks can tell which one was
        // kept: z = 3 with -10 to 10 is the first, z = 6 with -20 to 20 the second.
        return post::qv5axMachDef(configuration, qvUnitsFactory::INCH, P(0, 0, 1), first, second,
                                  P(1, 2, 3), P(4, 5, 6), -10.0, -20.0, 10.0, 20.0, P(-7, -8, -9),
                                  P(7, 8, 9), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1), MatrixPointer(),
                                  MatrixPointer(), validate);
    };
    struct Case
    {
        const char* name;
        post::qv5axMachDef definition;
        bool along;
        bool first;
    };
    const Case cases[] = {
        {"head-table", make(2, P(1, 0, 0), P(0, 1, 0)), false, true},
        {"head-table along", make(2, P(0, 0, -1), P(0, 1, 0)), true, true},
        {"table-table, first along", make(3, P(0, 0, 1), P(1, 0, 0)), true, true},
        {"table-table, second along", make(3, P(1, 0, 0), P(0, 0, 1), false), true, false},
        {"table-table, none along", make(3, P(1, 0, 0), P(0, 1, 0)), false, false},
        {"head-head", make(1, P(0, 0, 1), P(1, 0, 0)), false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(post::HasTableAxisAlongSpindle(c.definition), c.along) << c.name;
        const post::qv4axMachDef reduced = post::Convert5axTo4axMachDef(c.definition);
        EXPECT_EQ(reduced.GetConfiguration(), 1) << c.name;
        EXPECT_EQ(reduced.GetUnits(), qvUnitsFactory::INCH) << c.name;
        const P& expected = c.first ? c.definition.GetFirstRotaryDirection()
                                    : c.definition.GetSecondRotaryDirection();
        EXPECT_EQ(reduced.GetRotaryAxisDirection().x, expected.x) << c.name;
        EXPECT_EQ(reduced.GetRotaryAxisDirection().z, expected.z) << c.name;
        EXPECT_EQ(reduced.GetRotaryAxisPoint().z, c.first ? 3.0 : 6.0) << c.name;
        EXPECT_EQ(reduced.GetMinAngle(), c.first ? -10.0 : -20.0) << c.name;
        EXPECT_EQ(reduced.GetMaxAngle(), c.first ? 10.0 : 20.0) << c.name;
        EXPECT_EQ(reduced.GetMaximum().y, 8.0) << c.name;
    }
}

// Each tolerance is moved to the adjacent double, the smallest change possible, so an equality
// that allowed even a tiny difference would fail here.
TEST(PostingParameters, EqualityIsExact)
{
    const post::qvLTXParam base(qvUnitsFactory::METRIC);
    post::qvLTXParam limit(base);
    EXPECT_TRUE(limit == base);
    limit.SetLimitTolerance(std::nextafter(base.GetLimitTolerance(), 1.0));
    EXPECT_FALSE(limit == base);
    post::qvLTXParam path(base);
    path.SetToolPathTolerance(std::nextafter(base.GetToolPathTolerance(), 0.0));
    EXPECT_FALSE(path == base);
    post::qvLTXParam pole(base);
    pole.SetPoleAngleTolerance(std::nextafter(base.GetPoleAngleTolerance(), 1.0));
    EXPECT_FALSE(pole == base);
    post::qvLTXParam run(base);
    run.SetRunSwitch(false);
    EXPECT_FALSE(run == base);
}

TEST(PostingAngleHelpers, ClampWrapAndChord)
{
    // Rounding can push a cosine slightly past 1, where acos returns NaN; clamping gives 0
    // instead.
    EXPECT_EQ(post::ClampedAcos(1.0 + 1e-15), 0.0);
    // Doubles just below 1 are about 1.1e-16 apart, so this literal, 5e-17 away from -1, is stored
    // as -1 itself and the result must be exactly pi.
    EXPECT_EQ(post::ClampedAcos(-0.99999999999999995), 3.141592653589793);
    EXPECT_EQ(post::ClampedAcos(0.5), std::acos(0.5));
    // Results lie from 0 up to but not including 360. The entry 1e-20 must come back unchanged,
    // which rules out adding and subtracting 360 on values already in range, since that would
    // round it to 0.
    const double wraps[][2] = {{-10.0, 350.0}, {370.0, 10.0}, {-720.0, 0.0},
                               {359.5, 359.5}, {-360.0, 0.0}, {1e-20, 1e-20}};
    for (const auto& w : wraps)
    {
        double a = w[0];
        post::WrapAngle360(a);
        EXPECT_EQ(a, w[1]) << w[0];
    }
    // The argument is the square of a sine and the result is in degrees: the root of 0.25 is 0.5,
    // hence 30. Both ends of the range, 0 and 1, are expected to give exactly 0.
    EXPECT_NEAR(post::AngleFromSineSquared(0.25), 30.0, 1e-12);
    EXPECT_EQ(post::AngleFromSineSquared(0.0), 0.0);
    EXPECT_EQ(post::AngleFromSineSquared(1.0), 0.0);
    // The normalised blend at the chord fraction lies t theta from u.
    const V u{1, 0, 0};
    for (double theta : {0.3, 1.5, 3.0})
    {
        const V w{std::cos(theta), std::sin(theta), 0};
        for (double t : {0.25, 0.5, 0.8})
        {
            // A straight blend does not advance evenly in angle, so the fraction has to be
            // corrected. For theta 1.5 and t 0.25 the target is 0.375, while blending with 0.25
            // itself would reach only about 0.314; a fraction near 0.289 is needed. The angles
            // stay below pi, where the chord would pass through the origin and leave no direction.
            const long double s = post::ChordFraction(t, theta);
            const V blend = Unit(u * (1.0L - s) + w * s);
            EXPECT_NEAR(static_cast<double>(std::atan2(blend.y, blend.x)), t * theta, 1e-12)
                << theta << " " << t;
        }
    }
}

} // namespace

} // namespace test_move_posters
