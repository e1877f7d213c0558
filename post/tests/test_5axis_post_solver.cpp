/*
 * Tests how a 5-axis move becomes a posted move: the solver computes two angle pairs, keeps the
 * first as a full move and the second as a mirror, and a later step picks one by limits, switches
 * or the previous move. Where the tool lies along the table axis, one angle is free and is filled
 * in from neighbouring moves, by the pole handler or by table placement. The rule checked
 * throughout is that angles and machine position change together. Retract moves for 5 and 4 axes
 * are covered at the end.
 */
#include "post/library/qv4axKinematics.h"
#include "post/library/qv5axKinematics.h"
#include "post/library/qv5axPostSolver.h"
#include "post/library/qvMovePosters.h"
#include "post/library/qvPoleHandler.h"
#include "post/library/qvPostException.h"
#include "post/library/qvRetractMoves.h"

#include "foundation/misc/qvException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace test_5axis_post_solver
{

namespace
{

using measures::qvUnitsFactory;
using P = post::qvMachDef::Point;
using MatrixPointer = post::qvMachDef::MatrixPointer;
using Pair = post::qvPosted5axPair;

const P kX(1.0, 0.0, 0.0);
const P kY(0.0, 1.0, 0.0);
const P kZ(0.0, 0.0, 1.0);
// Factor from degrees to radians; posted moves hold degrees, while Compute5axToolOrientation and
// the standard functions take radians.
const double kDegree = 3.14159265358979323846 / 180.0;
// Given to PostCNCMove in place of a real tolerance. The first test expects the resulting angles
// to equal those that Compute5axSolutions gives for 0.01 and 1e-10.
constexpr double kUseParameterTolerance = 1e308;

// The expected point comes first here. A tolerance of 0.0 demands equal coordinates, which suits
// values that must be carried over unchanged.
void ExpectNear(const P& expected, const P& actual, double tolerance, const std::string& what = "")
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}

// A table turning about z (first axis, centre given) and a head turning about
// x (second axis); the spindle points along z.
post::qv5axMachDef TableHead(const P& minimum = P(-1000.0, -1000.0, -1000.0),
                             const P& maximum = P(1000.0, 1000.0, 1000.0),
                             const P& tableCentre = P(), double secondMin = -100000.0,
                             double secondMax = 100000.0)
{
    // Limits are passed as both minima, then both maxima, so secondMin stands between the first
    // axis's two bounds. As spindle and table axis are both z, an upright tool leaves the table
    // angle free: this is the pole that the later tests use.
    return post::qv5axMachDef(2, qvUnitsFactory::METRIC, kZ, kZ, kX, tableCentre, P(), -100000.0,
                              secondMin, 100000.0, secondMax, minimum, maximum, kX, kY, kZ,
                              MatrixPointer(), MatrixPointer(), true);
}

// The tests rely on three interpolation types: 3 gives a solver without a pole handler, 1 gives
// one with a handler, and 4 places the table at the pole.
post::qvLTXParam Parameters(int32_t interpolationType = 3,
                            post::qvLTXParam::MachineLimits limits = post::qvLTXParam::NO_LIMITS)
{
    post::qvLTXParam parameters(qvUnitsFactory::METRIC);
    parameters.SetInterpolationType(interpolationType);
    parameters.SetMachineLimits(limits);
    return parameters;
}

misc::qvAutoPointer<cadcam::qvCNCMove> Move5ax(const P& position, const P& orientation)
{
    return misc::qvAutoPointer<cadcam::qvCNCMove>(new cadcam::qv5axMove(
        position, orientation, P(1.0, 2.0, 3.0), P(0.0, 1.0, 0.0), 7, true, 250.0, false, 0, 0.0));
}

// Leans the tool from z towards x. The head of TableHead turns about x and can lean the spindle
// only in the y-z plane, so the table has to help: Tilted(30) is reached with table 90 and head
// -30, or table -90 and head 30.
P Tilted(double degrees)
{
    return P(std::sin(degrees * kDegree), 0.0, std::cos(degrees * kDegree));
}

// Every posted solution must be the one the kinematics give for its angles.
void ExpectConsistent(const post::qv5axPostSolver& solver, const post::qvPosted5axMove& move,
                      const std::string& what)
{
    // Recomputes the position from the move's own part point and angles, so an angle changed
    // without its position, or the reverse, shows up.
    const P expected = post::Compute5axMachinePosition(
        solver.GetMachDef(), solver.GetPartOrigin(), solver.GetToolLength(), move.GetPartPosition(),
        move.GetAngle(0), move.GetAngle(1));
    ExpectNear(expected, move.GetMachinePosition(), 1e-9, what);
}

// Compares code and full message text, so rewording a message breaks the tests that use it. A call
// that returns normally is reported as a failure.
void ExpectError(const std::function<void()>& call, uint32_t code, const std::string& text)
{
    try
    {
        call();
        ADD_FAILURE() << "nothing thrown, expected \"" << text << "\"";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(code, e.GetErrorCode());
        EXPECT_EQ(text, e.GetErrorMessage());
    }
}

post::qvPosted5axMove Posted(double first, double second, int32_t singular = 0)
{
    return post::qvPosted5axMove(P(), P(), kZ, first, second, singular, 100.0, false,
                                 post::qvPostedMove::CONTOUR);
}

// The mirror position (1, 2, 3) is a marker and not the one its angles give. It lets a test see
// whether position and angles were both taken from the mirror.
Pair MakePair(double first1, double second1, double first2, double second2)
{
    post::qvMirrorAngle mirror;
    mirror.firstAngle = first2;
    mirror.secondAngle = second2;
    mirror.x = 1.0;
    mirror.y = 2.0;
    mirror.z = 3.0;
    return Pair(Posted(first1, second1), mirror);
}

} // namespace

// The non-zero origin and the tool length of 40 make both terms count in the machine position; a
// solver that ignored either would fail the consistency checks.
TEST(FiveAxisPostSolver, PostsTheFirstSolutionAndKeepsTheSecondAsMirror)
{
    const P origin(5.0, -3.0, 2.0);
    const post::qv5axPostSolver solver(TableHead(), Parameters(), origin, 40.0);
    const P position(12.0, -7.0, 30.0);
    const Pair pair =
        solver.PostCNCMove(Move5ax(position, Tilted(30.0)), post::qvPostedMove::CONTOUR, 17, false,
                           kUseParameterTolerance, false, 0.0, false);
    const post::qvPosted5axMove& move = pair.first;
    ExpectNear(position, move.GetPartPosition(), 0.0);
    ExpectNear(Tilted(30.0), move.GetToolOrientation(), 0.0);
    EXPECT_EQ(250.0, move.GetFeedRate());
    EXPECT_FALSE(move.IsRapid());
    EXPECT_EQ(post::qvPostedMove::CONTOUR, move.GetType());
    // Guards the reads below, which need the input record to be present.
    ASSERT_FALSE(move.HasNoInput());
    ExpectNear(P(1.0, 2.0, 3.0), move.GetExtraPoint(), 0.0);
    ExpectNear(kY, move.GetExtraVector(), 0.0);
    EXPECT_EQ(7, move.GetExtraValue());
    EXPECT_TRUE(move.HasExtraData());
    EXPECT_EQ(17, move.GetInputMoveIndex());
    EXPECT_FALSE(move.IsInputInserted());

    // The solver must return exactly these angles, in this order: the first pair in the move, the
    // second in the mirror.
    const post::qvPosted5axTPCreator::qv5axSolutions expected =
        post::Compute5axSolutions(solver.GetMachDef(), Tilted(30.0), 0.01, 1e-10, false);
    EXPECT_EQ(expected.firstAngle1, move.GetAngle(0));
    EXPECT_EQ(expected.secondAngle1, move.GetAngle(1));
    EXPECT_EQ(expected.firstAngle2, pair.second.firstAngle);
    EXPECT_EQ(expected.secondAngle2, pair.second.secondAngle);
    ExpectConsistent(solver, move, "primary");
    ExpectConsistent(solver, post::GetMirrorMove(pair), "mirror");
    // Both solutions turn the orientation onto the spindle.
    for (const post::qvPosted5axMove& m : {move, post::GetMirrorMove(pair)})
        ExpectNear(Tilted(30.0),
                   post::Compute5axToolOrientation(solver.GetMachDef(), m.GetAngle(0) * kDegree,
                                                   m.GetAngle(1) * kDegree),
                   1e-12);

    // Posted again with two more switches set, the move comes back without the input record whose
    // fields were read above.
    const Pair light =
        solver.PostCNCMove(Move5ax(position, Tilted(30.0)), post::qvPostedMove::CONTOUR, 17, true,
                           kUseParameterTolerance, true, 0.0, false);
    EXPECT_TRUE(light.first.HasNoInput());
}

TEST(FiveAxisPostSolver, RefusesAnEmptyMoveAndAnotherMachineKind)
{
    const post::qv5axPostSolver solver(TableHead(), Parameters(), P(), 0.0);
    ExpectError(
        [&]
        {
            solver.PostCNCMove(misc::qvAutoPointer<cadcam::qvCNCMove>(),
                               post::qvPostedMove::CONTOUR, 0, true, kUseParameterTolerance, false,
                               0.0, false);
        },
        0, "Accessing QV_NULL pointer");
    // The kind of machine is checked in the constructor, so a 3-axis definition is refused before
    // a move is posted.
    const post::qv3axMachDef threeAxes(qvUnitsFactory::METRIC, kZ, P(-1.0, -1.0, -1.0),
                                       P(1.0, 1.0, 1.0), kX, kY, kZ, MatrixPointer(),
                                       MatrixPointer(), true);
    ExpectError([&] { post::qv5axPostSolver(threeAxes, Parameters(), P(), 0.0); }, 5031,
                "Machine type is unknown.");
}

// The choice by limits, then by the switches.
TEST(FiveAxisPostSolver, SelectSolutionFollowsLimitsThenSwitches)
{
    using Limits = post::qvLTXParam::MachineLimits;
    // Limits are looked at first: if exactly one solution lies inside, it wins, even against the
    // second switch. If both or neither fit, the first switch chooses by the previous move; with
    // that switch off, the second switch takes the mirror, and with both off the primary stays.
    struct Case
    {
        const char* name;
        Limits limits;
        bool firstSwitch;
        bool secondSwitch;
        double secondMin; // rotary travel of the second axis
        double secondMax;
        bool expectMirror;
        bool recorded; // whether the valid flags are stored
        bool valid1;
        bool valid2;
    };
    // Primary (10, 20), mirror (190, -20); previous (185, -15): the mirror
    // changes less.
    const Case cases[] = {
        {"no limits, by previous", post::qvLTXParam::NO_LIMITS, true, false, -1e5, 1e5, true, false,
         false, false},
        {"no limits, second switch", post::qvLTXParam::NO_LIMITS, false, true, -1e5, 1e5, true,
         false, false, false},
        {"no limits, primary", post::qvLTXParam::NO_LIMITS, false, false, -1e5, 1e5, false, false,
         false, false},
        {"rotary, only primary inside", post::qvLTXParam::ROTARY_LIMITS, true, false, 0.0, 90.0,
         false, true, true, false},
        {"all, only mirror inside", post::qvLTXParam::ALL_LIMITS, true, false, -90.0, 0.0, true,
         true, false, true},
        {"rotary, only primary inside, switch off", post::qvLTXParam::ROTARY_LIMITS, false, true,
         0.0, 90.0, false, false, false, false},
        {"rotary, both inside, by previous", post::qvLTXParam::ROTARY_LIMITS, true, false, -90.0,
         90.0, true, true, true, true},
        {"rotary, neither inside, by previous", post::qvLTXParam::ROTARY_LIMITS, true, false, 30.0,
         90.0, true, true, false, false},
        {"translation, both inside", post::qvLTXParam::TRANSLATION_LIMITS, false, false, 0.0, 1.0,
         false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        post::qvLTXParam parameters = Parameters(3, c.limits);
        parameters.SetFirstSolution(c.firstSwitch);
        parameters.SetSecondSolution(c.secondSwitch);
        // Rotary cases differ only in the travel of the second axis, where the candidates stand at
        // 20 and -20: 0 to 90 admits the primary, -90 to 0 the mirror, 30 to 90 neither. The
        // translation case has a travel of 0 to 1, which admits neither, but rotary travel is not
        // consulted there.
        const post::qv5axPostSolver solver(
            TableHead(P(-10.0, -10.0, -10.0), P(10.0, 10.0, 10.0), P(), c.secondMin, c.secondMax),
            parameters, P(), 0.0);
        post::qvValidSolutions valid;
        const post::qvPosted5axMove chosen =
            solver.SelectSolution(Posted(185.0, -15.0), MakePair(10.0, 20.0, 190.0, -20.0), valid);
        EXPECT_EQ(c.expectMirror ? 190.0 : 10.0, chosen.GetAngle(0));
        EXPECT_EQ(c.expectMirror ? -20.0 : 20.0, chosen.GetAngle(1));
        EXPECT_EQ(c.expectMirror, chosen.GetMachinePosition().x == 1.0);
        // In these cases the flags are filled in when limits are active and the first switch is
        // set; otherwise both must still read false.
        EXPECT_EQ(c.recorded && c.valid1, valid.first);
        EXPECT_EQ(c.recorded && c.valid2, valid.second);
    }
}

// For each solution the larger of its two angle changes counts, and the solution with the smaller
// of these wins. From (185, -15) the primary (10, 20) changes by 175 and 35, the mirror (190, -20)
// by 5 and 5, so the mirror is taken.
TEST(FiveAxisPostSolver, SelectByPreviousTakesTheSmallerLargestChange)
{
    const post::qv5axPostSolver solver(TableHead(), Parameters(), P(), 0.0);
    struct Case
    {
        const char* name;
        double previousFirst, previousSecond;
        double first1, second1, first2, second2;
        bool expectMirror;
    };
    // The last case needs the wrap at 360: measured directly, 350 to 10 would be 340 and lose to
    // the 150 of the mirror at 200, while the short way is 20 and wins.
    const Case cases[] = {
        {"mirror closer", 185.0, -15.0, 10.0, 20.0, 190.0, -20.0, true},
        {"primary closer", 15.0, 15.0, 10.0, 20.0, 190.0, -20.0, false},
        // Largest changes 10 and 10: the primary stays.
        {"tie", 0.0, 0.0, 10.0, 0.0, 0.0, -10.0, false},
        // The short way round: 350 is 20 from 10.
        {"across zero", 350.0, 0.0, 10.0, 0.0, 200.0, 0.0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const post::qvPosted5axMove chosen =
            solver.SelectByPrevious(Posted(c.previousFirst, c.previousSecond),
                                    MakePair(c.first1, c.second1, c.first2, c.second2));
        EXPECT_EQ(c.expectMirror ? c.first2 : c.first1, chosen.GetAngle(0));
    }
}

// Singularity 1 means that the first angle is free, 2 the second. The free angle is copied from
// the previous move, the other keeps its 0, the mark is cleared, and the machine position, which
// starts as P(), has to be recomputed for the new angle.
TEST(FiveAxisPostSolver, FixSingularAnglesCompletesFromARegularPrevious)
{
    const P origin(1.0, 2.0, 3.0);
    const post::qv5axPostSolver solver(TableHead(), Parameters(), origin, 25.0);
    const P part(40.0, 10.0, -5.0);
    for (int32_t singular : {1, 2})
    {
        SCOPED_TRACE(singular);
        post::qvPosted5axMove current(P(), part, kZ, 0.0, 0.0, singular, 100.0, false,
                                      post::qvPostedMove::CONTOUR);
        solver.FixSingularAngles(Posted(33.0, 12.0), current);
        EXPECT_EQ(singular == 1 ? 33.0 : 0.0, current.GetAngle(0));
        EXPECT_EQ(singular == 2 ? 12.0 : 0.0, current.GetAngle(1));
        EXPECT_EQ(0, current.GetSingularity());
        ExpectConsistent(solver, current, "completed");
    }
    // After a singular move the current one keeps its 0 and its position.
    post::qvPosted5axMove current(P(9.0, 9.0, 9.0), part, kZ, 0.0, 0.0, 1, 100.0, false,
                                  post::qvPostedMove::CONTOUR);
    // The previous move is itself singular, so its angles are no basis for completing this one,
    // which therefore stays marked.
    solver.FixSingularAngles(Posted(33.0, 0.0, 1), current);
    EXPECT_EQ(0.0, current.GetAngle(0));
    EXPECT_EQ(1, current.GetSingularity());
    ExpectNear(P(9.0, 9.0, 9.0), current.GetMachinePosition(), 0.0);
}

TEST(FiveAxisPostSolver, NeighboursHandTheirAngleOnOnlyWhenTheyAgree)
{
    const post::qv5axPostSolver solver(TableHead(), Parameters(), P(), 10.0);
    for (double gap : {1e-6, 2e-6})
    {
        SCOPED_TRACE(gap);
        post::qvPosted5axMove intermediate(P(), P(30.0, 0.0, 0.0), kZ, 0.0, 0.0, 1, 100.0, false,
                                           post::qvPostedMove::CONTOUR);
        solver.AdoptNeighbourAngles(Posted(50.0, 0.0), Posted(50.0 + gap, 0.0), intermediate);
        const bool adopted = gap <= 1e-6;
        EXPECT_EQ(adopted ? 50.0 : 0.0, intermediate.GetAngle(0));
        if (adopted)
            ExpectConsistent(solver, intermediate, "adopted");
    }
    // A singular neighbour hands nothing on.
    post::qvPosted5axMove intermediate(P(), P(30.0, 0.0, 0.0), kZ, 0.0, 0.0, 1, 100.0, false,
                                       post::qvPostedMove::CONTOUR);
    solver.AdoptNeighbourAngles(Posted(50.0, 0.0, 1), Posted(50.0, 0.0), intermediate);
    EXPECT_EQ(0.0, intermediate.GetAngle(0));
}

// The middle of 350 and 10 is 0, on the short arc, where a plain mean would give 180. The signed
// angle is positive from x to y about z, and swapping the vectors changes its sign.
TEST(PoleHandler, MidAngleAndSignedAngle)
{
    EXPECT_DOUBLE_EQ(0.0, post::MidAngle(350.0, 10.0));
    EXPECT_DOUBLE_EQ(30.0, post::MidAngle(10.0, 50.0));
    EXPECT_DOUBLE_EQ(90.0, post::SignedAngle2d(kY, kX, kZ) * -1.0);
    EXPECT_DOUBLE_EQ(90.0, post::SignedAngle2d(kX, kY, kZ));
    // Rounding past 1 gives 0, not NaN.
    EXPECT_EQ(0.0, post::SignedAngle2d(P(0.1, 0.7, 5.0), P(0.2, 1.4, -1.0), kZ));
    // Only the parts perpendicular to the third argument count, and z has none about z, so there
    // is no direction to measure.
    ExpectError([] { post::SignedAngle2d(kX, kZ, kZ); }, 2189, "Can't normalize null vector.");
}

// Interpolation type 1 creates a handler even for a head-head machine, so callers must ask
// IsApplicable as well as test the pointer for null.
TEST(PoleHandler, AppliesToTablesAlongTheSpindle)
{
    post::qvLTXParam parameters = Parameters(1);
    const post::qv5axPostSolver tableHead(TableHead(), parameters, P(), 0.0);
    ASSERT_FALSE(tableHead.GetPoleHandler().IsNull());
    EXPECT_TRUE(tableHead.GetPoleHandler()->IsApplicable());
    const post::qv5axPostSolver headHead(
        post::qv5axMachDef(1, qvUnitsFactory::METRIC, kZ, kZ, kX, P(), P(), -1e5, -1e5, 1e5, 1e5,
                           P(-1e3, -1e3, -1e3), P(1e3, 1e3, 1e3), kX, kY, kZ, MatrixPointer(),
                           MatrixPointer(), true),
        parameters, P(), 0.0);
    EXPECT_FALSE(headHead.GetPoleHandler()->IsApplicable());
    EXPECT_TRUE(
        post::qv5axPostSolver(TableHead(), Parameters(3), P(), 0.0).GetPoleHandler().IsNull());

    // A copy's handler reads the copy.
    post::qv5axPostSolver copy(tableHead);
    ASSERT_FALSE(copy.GetPoleHandler().IsNull());
    // The copy needs a handler of its own; a shared one would go on working with the solver it was
    // made for.
    EXPECT_NE(tableHead.GetPoleHandler().GetPointer(), copy.GetPoleHandler().GetPointer());
}

TEST(PoleHandler, SearchStartsSixtyDegreesBackAndStepsByTwo)
{
    // The part point (100, 0, 0) on a table about z at the origin: the
    // machine's y is 100 sin(angle).
    struct Case
    {
        const char* name;
        double yMin, yMax;
        double expectedAngle;
        bool onPlane; // settled by bisection onto y min
    };
    // From 100 the search starts at 40 and goes on to 42, 44 and so on. In the third case y jumps
    // from 66.9 at 42 to 69.47 at 44, right over the band from 69 to 69.2, so the crossing of the
    // lower limit is bisected and found at 43.63 degrees.
    const Case cases[] = {
        {"start inside", 60.0, 70.0, 40.0, false},    // 100 sin 40 = 64.3
        {"third candidate", 69.0, 70.0, 44.0, false}, // 42 gives 66.9, 44 gives 69.47
        {"bisected onto the plane", 69.0, 69.2, std::asin(0.69) / kDegree, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const post::qv5axPostSolver solver(
            TableHead(P(-1000.0, c.yMin, -1000.0), P(1000.0, c.yMax, 1000.0)), Parameters(1), P(),
            0.0);
        P position;
        double angle = 0.0;
        ASSERT_TRUE(
            solver.GetPoleHandler()->SearchFirstAngle(P(100.0, 0.0, 0.0), 100.0, position, angle));
        EXPECT_NEAR(c.expectedAngle, angle, 1e-9);
        if (c.onPlane)
        {
            // Exact equality: the settled y must be the limit itself, as a value a rounding error
            // below it would lie outside the box.
            EXPECT_EQ(c.yMin, position.y);
        }
        EXPECT_NEAR(100.0 * std::sin(angle * kDegree), position.y, 1e-9);
    }
    // Nothing on the circle fits: after 179 candidates the search gives up.
    const post::qv5axPostSolver solver(TableHead(P(-1e3, 200.0, -1e3), P(1e3, 300.0, 1e3)),
                                       Parameters(1), P(), 0.0);
    P position(1.0, 1.0, 1.0);
    double angle = 7.0;
    EXPECT_FALSE(
        solver.GetPoleHandler()->SearchFirstAngle(P(100.0, 0.0, 0.0), 100.0, position, angle));
    // The circle has radius 100 and cannot reach y = 200. A failed search leaves the caller's
    // angle as it was.
    EXPECT_EQ(7.0, angle);
}

TEST(PoleHandler, TableCircleTakesMinusXFirstEvenPastTheYLimit)
{
    const P centre(10.0, 5.0, 0.0);
    const post::qv5axPostSolver solver(
        TableHead(P(-100.0, -2.0, -100.0), P(100.0, 2.0, 100.0), centre), Parameters(1), P(), 0.0);
    const post::qvPoleHandler& handler = *solver.GetPoleHandler();
    // (10, 35) lies 30 from the centre: -x side at (-20, 5), y 5 past max 2.
    P position(10.0, 35.0, 7.0);
    double angle = 0.0;
    ASSERT_TRUE(handler.SettleOnTableCircle(position, angle));
    ExpectNear(P(-20.0, 5.0, 7.0), position, 1e-12);
    // From the centre the point moves from (0, 30) to (-30, 0), a quarter turn counterclockwise,
    // while z stays at 7.
    EXPECT_NEAR(90.0, angle, 1e-12);

    // Inside the box, or on a limit, nothing happens.
    P inside(100.0, 2.0, 0.0);
    double first = 3.0;
    // Limits are inclusive: x = 100 and y = 2 lie exactly on the maxima, so there is nothing to
    // settle.
    EXPECT_FALSE(handler.Settle(P(), 0.0, inside, first));
    EXPECT_EQ(3.0, first);
    ExpectNear(P(100.0, 2.0, 0.0), inside, 0.0);

    // No rule fits: a circle wider than the box both ways.
    P wide(10.0, 500.0, 0.0);
    double untouched = 4.0;
    // The radius is 495, so the points beside the centre have x = -485 and 505, and those above
    // and below it have y = 500 and -490, all beyond the limits.
    EXPECT_FALSE(handler.SettleOnTableCircle(wide, untouched));
    EXPECT_EQ(4.0, untouched);
}

TEST(PoleHandler, SettledPoleMovesKeepPositionAndAnglesTogether)
{
    // The pole: the tool along the spindle leaves the table angle free.
    const P origin(2.0, -1.0, 0.0);
    const post::qv5axPostSolver solver(TableHead(P(-100.0, -2.0, -100.0), P(100.0, 2.0, 300.0)),
                                       Parameters(1), origin, 30.0);
    const P part(8.0, 30.0, 4.0);
    // Before any turn the point stands at (10, 29), far beyond the y limit of 2, so the handler
    // has to choose a table angle. The move must come back inside the box and no longer marked as
    // singular.
    const Pair pair = solver.PostCNCMove(Move5ax(part, kZ), post::qvPostedMove::CONTOUR, 0, true,
                                         kUseParameterTolerance, false, 0.0, false);
    EXPECT_EQ(0, pair.first.GetSingularity());
    EXPECT_FALSE(solver.GetPoleHandler()->IsOutsideMachineBox(pair.first.GetMachinePosition()));
    ExpectConsistent(solver, pair.first, "settled");
    ExpectConsistent(solver, post::GetMirrorMove(pair), "mirror of settled");

    // Completed from a regular previous move: the handler's angle stays with
    // the position it settled.
    post::qvPosted5axMove current(P(), part, kZ, 0.0, 0.0, 1, 100.0, false,
                                  post::qvPostedMove::CONTOUR);
    // Taking over 70 from the previous move would put y at about 19, again beyond 2, so the
    // handler turns the table further. Its angle must then stay and not be overwritten with 70, or
    // it would no longer match the position.
    solver.FixSingularAngles(Posted(70.0, 0.0), current);
    EXPECT_EQ(0, current.GetSingularity());
    EXPECT_NE(70.0, current.GetAngle(0));
    ExpectConsistent(solver, current, "fixed");
}

// Relative to the table centre the point is (21, 47), at radius 51.48. Modes 0 to 3 turn it onto
// +x, +y, -x and -y of the table, so leaving out the centre or the origin would give a different
// radius.
TEST(FiveAxisPostSolver, TablePlacementAtThePolePutsThePointOnTheModesAxis)
{
    // Placement turns the table about its own, off-centre, axis line.
    const P centre(10.0, -5.0, 0.0);
    const P origin(1.0, 2.0, 0.0);
    const P part(30.0, 40.0, 5.0);
    const P relative = part + origin - centre;
    const double radius = std::hypot(relative.x, relative.y);
    const P expected[] = {P(radius, 0.0, 0.0), P(0.0, radius, 0.0), P(-radius, 0.0, 0.0),
                          P(0.0, -radius, 0.0)};
    for (int mode = 0; mode < 4; ++mode)
    {
        SCOPED_TRACE(mode);
        post::qv5axPostSolver solver(TableHead(P(-1e3, -1e3, -1e3), P(1e3, 1e3, 1e3), centre),
                                     Parameters(4), origin, 20.0);
        solver.SetPlacementMode(mode);
        const Pair pair = solver.PostCNCMove(Move5ax(part, kZ), post::qvPostedMove::CONTOUR, 0,
                                             true, kUseParameterTolerance, false, 0.0, false);
        ExpectConsistent(solver, pair.first, "placed");
        ExpectConsistent(solver, post::GetMirrorMove(pair), "mirror");
        const P placed = pair.first.GetMachinePosition() - centre;
        EXPECT_NEAR(expected[mode].x, placed.x, 1e-9);
        EXPECT_NEAR(expected[mode].y, placed.y, 1e-9);
        EXPECT_NEAR(part.z + origin.z + 20.0, placed.z, 1e-9);
        // At the pole both solutions share the placed table angle.
        EXPECT_EQ(pair.first.GetAngle(0), pair.second.firstAngle);
    }
    // Away from the pole nothing is placed.
    const post::qv5axPostSolver solver(TableHead(P(-1e3, -1e3, -1e3), P(1e3, 1e3, 1e3), centre),
                                       Parameters(4), origin, 20.0);
    const post::qv5axPostSolver plain(TableHead(P(-1e3, -1e3, -1e3), P(1e3, 1e3, 1e3), centre),
                                      Parameters(3), origin, 20.0);
    const auto post = [&](const post::qv5axPostSolver& s)
    {
        return s.PostCNCMove(Move5ax(part, Tilted(20.0)), post::qvPostedMove::CONTOUR, 0, true,
                             kUseParameterTolerance, false, 0.0, false);
    };
    // With the tool leaning 20 degrees the table angle is already fixed, so type 4 must post the
    // same move as type 3.
    EXPECT_EQ(post(plain).first, post(solver).first);
}

// The retract goes 50 along the stored orientation: (10, 0, 0) + 50 * (0, 0.6, 0.8) = (10, 30,
// 40). Angles 20 and 30 do not belong to that orientation, which shows that the direction is not
// derived from them; they serve for the machine position.
TEST(RetractMoves, FiveAxisRetractAlongTheStoredOrientation)
{
    const post::qv5axPostSolver solver(TableHead(), Parameters(), P(), 0.0);
    const P origin(1.0, 1.0, 1.0);
    const P orientation(0.0, 0.6, 0.8);
    post::qvPosted5axMove move(P(), P(10.0, 0.0, 0.0), orientation, 20.0, 30.0, 0, 400.0, false,
                               post::qvPostedMove::Types(3), P(1.0, 2.0, 3.0), kX, 9, true, 42,
                               false);
    // Origin and tool length come from the arguments; the solver was built with other values, so
    // using its own would give another position.
    const post::qvPosted5axMove retract =
        post::Create5axRetractMove(solver, origin, 15.0, move, 50.0);
    ExpectNear(P(10.0, 30.0, 40.0), retract.GetPartPosition(), 1e-12);
    ExpectNear(post::Compute5axMachinePosition(solver.GetMachDef(), origin, 15.0,
                                               P(10.0, 30.0, 40.0), 20.0, 30.0),
               retract.GetMachinePosition(), 1e-12);
    EXPECT_TRUE(retract.IsRapid());
    EXPECT_EQ(20.0, retract.GetAngle(0));
    EXPECT_EQ(30.0, retract.GetAngle(1));
    EXPECT_EQ(400.0, retract.GetFeedRate());
    EXPECT_EQ(post::qvPostedMove::Types(3), retract.GetType());
    ASSERT_FALSE(retract.HasNoInput());
    // The retract keeps the extra value and the input index of its source but is marked as having
    // no extra data and as inserted.
    EXPECT_FALSE(retract.HasExtraData());
    EXPECT_EQ(9, retract.GetExtraValue());
    EXPECT_EQ(42, retract.GetInputMoveIndex());
    EXPECT_TRUE(retract.IsInputInserted());

    // A source move without an input record gives a retract without one.
    move.SetHasInput(false);
    EXPECT_TRUE(post::Create5axRetractMove(solver, origin, 15.0, move, 50.0).HasNoInput());
}

// Same rule for one rotary axis: (4, 5, 6) + 10 * (0, -0.6, 0.8) = (4, -1, 14), with the table
// angle carried over unchanged. The off-origin table centre makes the pivot count in the position.
TEST(RetractMoves, FourAxisRetractAlongTheStoredOrientation)
{
    // An A table about x, off the origin.
    const post::qv4axMachDef definition(1, qvUnitsFactory::METRIC, kZ, kX, P(0.0, 5.0, -20.0), -1e5,
                                        1e5, P(-1e3, -1e3, -1e3), P(1e3, 1e3, 1e3), kX, kY, kZ,
                                        MatrixPointer(), MatrixPointer(), true);
    // Built with another origin and a tool length of 0, so the values passed to
    // Create4axRetractMove must be the ones that count.
    const post::qv4axMovePoster poster(definition, Parameters(), P(), 0.0);
    const P origin(3.0, 0.0, 1.0);
    const P orientation(0.0, -0.6, 0.8);
    const post::qvPosted4axMove move(P(), P(4.0, 5.0, 6.0), orientation, 36.87, 300.0, false,
                                     post::qvPostedMove::Types(2), P(7.0, 8.0, 9.0), kY, 3, true,
                                     11, false);
    const post::qvPosted4axMove retract =
        post::Create4axRetractMove(poster, origin, 12.0, move, 10.0);
    ExpectNear(P(4.0, -1.0, 14.0), retract.GetPartPosition(), 1e-12);
    ExpectNear(post::Compute4axMachinePosition(poster, origin, 12.0, P(4.0, -1.0, 14.0), 36.87),
               retract.GetMachinePosition(), 1e-12);
    EXPECT_EQ(36.87, retract.GetAngle());
    EXPECT_TRUE(retract.IsRapid());
    EXPECT_EQ(300.0, retract.GetFeedRate());
    EXPECT_EQ(post::qvPostedMove::Types(2), retract.GetType());
    ASSERT_FALSE(retract.HasNoInput());
    EXPECT_FALSE(retract.HasExtraData());
    ExpectNear(P(7.0, 8.0, 9.0), retract.GetExtraPoint(), 0.0);
    EXPECT_EQ(11, retract.GetInputMoveIndex());
    EXPECT_TRUE(retract.IsInputInserted());
}

} // namespace test_5axis_post_solver
