/*
 * Checks how a posted move is pulled back, by the tool length along the spindle or along the tool
 * axis to the machine box, and how long moves take. Machines and moves are built in memory, and
 * results are compared with the forward kinematics, with arcs worked out by hand or with a finely
 * sampled path. Where the forward functions are the reference, a retracted move has to satisfy the
 * same part-to-machine mapping as an ordinary one. Errors are compared by code and by full text.
 */
#include "post/library/qv4axKinematics.h"
#include "post/library/qv5axKinematics.h"
#include "post/library/qv5axPostSolver.h"
#include "post/library/qvMovePosters.h"
#include "post/library/qvMoveTimes.h"
#include "post/library/qvPostException.h"
#include "post/library/qvRetractToLimits.h"

#include "foundation/misc/qvException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace test_retract_to_limits
{

namespace
{

using measures::qvUnitsFactory;
using P = post::qvMachDef::Point;
using MatrixPointer = post::qvMachDef::MatrixPointer;
using DefinitionPointer = misc::qvAutoPointer<post::qvMachDef>;

const P kX(1.0, 0.0, 0.0);
const P kY(0.0, 1.0, 0.0);
const P kZ(0.0, 0.0, 1.0);
const P kBoxMin(-500.0, -500.0, -500.0);
const P kBoxMax(500.0, 500.0, 500.0);

// Compares each coordinate by itself, not the distance between the points. A tolerance of 0.0 asks
// for exact equality.
void ExpectNear(const P& expected, const P& actual, double tolerance, const std::string& what = "")
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}

// Passes when the call throws a qvException with exactly this code and text. ADD_FAILURE records a
// failure without throwing here, and an exception of another type is left to GoogleTest.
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

// Three independent normal samples prefer no direction, so dividing by the length spreads the
// result evenly over the sphere. The language does not fix the order in which the arguments are
// drawn, so tests must hold for whatever axes come out.
P RandomUnit(std::mt19937_64& random)
{
    std::normal_distribution<double> normal;
    P p(normal(random), normal(random), normal(random));
    return (1.0 / p.Length()) * p;
}

// Metric machine with its spindle along z. Rotary bounds of plus and minus 1e5 degrees keep the
// rotary travel out of play, which leaves the box to limit a move.
post::qv5axMachDef FiveAxes(int32_t configuration, const P& first, const P& second,
                            const P& firstPoint = P(), const P& secondPoint = P(),
                            const P& minimum = kBoxMin, const P& maximum = kBoxMax)
{
    return post::qv5axMachDef(configuration, qvUnitsFactory::METRIC, kZ, first, second, firstPoint,
                              secondPoint, -1e5, -1e5, 1e5, 1e5, minimum, maximum, kX, kY, kZ,
                              MatrixPointer(), MatrixPointer(), true);
}

} // namespace

// Computes the machine position of one pose twice, with a tool of 75 and with none. Retracting the
// first by 75 has to land on the second, for skew axes as well as for axis-aligned ones.
TEST(RetractAlongSpindle, TheReferencePointIsThePositionWithoutToolLength)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> angle(-170.0, 170.0);
    std::uniform_real_distribution<double> coordinate(-50.0, 50.0);
    const double length = 75.0;
    for (int32_t configuration : {1, 2, 3})
        for (int round = 0; round < 50; ++round)
        {
            SCOPED_TRACE(configuration);
            P first = RandomUnit(random);
            P second = RandomUnit(random);
            // Leaves out axes within about 26 degrees of each other, or of the spindle for the
            // second one (cosine 0.9). A skipped round is not replaced, so fewer than 50 may be
            // checked.
            if (std::fabs(first.Dot(second)) > 0.9 || std::fabs(second.z) > 0.9)
                continue;
            const P firstPoint(coordinate(random), coordinate(random), coordinate(random));
            const P secondPoint(coordinate(random), coordinate(random), coordinate(random));
            const DefinitionPointer definition(new post::qv5axMachDef(
                FiveAxes(configuration, first, second, firstPoint, secondPoint)));
            const post::qv5axMachDef& d = static_cast<const post::qv5axMachDef&>(*definition);
            const P part(coordinate(random), coordinate(random), coordinate(random));
            const double a1 = angle(random), a2 = angle(random);
            const P withTool = post::Compute5axMachinePosition(d, P(), length, part, a1, a2);
            // The orientation passed is plain z whatever the angles are, so with a turning head
            // the expected point needs a direction taken from the angles and the definition.
            const post::qvPosted5axMove move(withTool, part, kZ, a1, a2, 0, 100.0, false,
                                             post::qvPostedMove::CONTOUR);
            ExpectNear(post::Compute5axMachinePosition(d, P(), 0.0, part, a1, a2),
                       post::RetractAlongSpindle(move, definition, length), 1e-9);
        }
    for (int32_t configuration : {0, 1})
        for (int round = 0; round < 50; ++round)
        {
            SCOPED_TRACE(configuration);
            const P axis = RandomUnit(random);
            if (std::fabs(axis.z) > 0.9)
                continue;
            const post::qv4axMachDef d(configuration, qvUnitsFactory::METRIC, kZ, axis,
                                       P(coordinate(random), coordinate(random), 0.0), -1e5, 1e5,
                                       kBoxMin, kBoxMax, kX, kY, kZ, MatrixPointer(),
                                       MatrixPointer(), true);
            const DefinitionPointer definition(new post::qv4axMachDef(d));
            const post::qv4axMovePoster poster(d, post::qvLTXParam(qvUnitsFactory::METRIC), P(),
                                               0.0);
            const P part(coordinate(random), coordinate(random), coordinate(random));
            const double a = angle(random);
            const post::qvPosted4axMove move(
                post::Compute4axMachinePosition(poster, P(), length, part, a), part, kZ, a, 100.0,
                false, post::qvPostedMove::CONTOUR);
            ExpectNear(post::Compute4axMachinePosition(poster, P(), 0.0, part, a),
                       post::RetractAlongSpindle(move, definition, length), 1e-9);
        }
    // Both rotary axes on the table: the spindle does not turn.
    const DefinitionPointer table(new post::qv5axMachDef(FiveAxes(3, kZ, kX)));
    const post::qvPosted5axMove move(P(1.0, 2.0, 3.0), P(), kZ, 33.0, 44.0, 0, 100.0, false,
                                     post::qvPostedMove::CONTOUR);
    // A spindle fixed along z makes the retract a plain subtraction, 3 - 10 = -7 in z. The numbers
    // are exact, hence the zero tolerance.
    ExpectNear(P(1.0, 2.0, -7.0), post::RetractAlongSpindle(move, table, 10.0), 0.0);
    // The move must be of the machine's kind.
    const post::qvPosted4axMove fourAxis(P(), P(), kZ, 0.0, 1.0, false,
                                         post::qvPostedMove::CONTOUR);
    ExpectError([&] { post::RetractAlongSpindle(fourAxis, table, 1.0); }, 2184,
                "Wrong function called");
    ExpectError([&] { post::RetractAlongSpindle(move, DefinitionPointer(), 1.0); }, 0,
                "Accessing QV_NULL pointer");
}

// Covers the point where a ray leaves the box and the bound that a single axis runs into. The
// second point gives the ray its direction and may lie far outside.
TEST(RetractToMachineLimits, ExitPointsOfTheLimitBox)
{
    const post::qv5axMachDef box = FiveAxes(2, kZ, kX);
    ExpectNear(P(0.0, 0.0, 500.0),
               post::FindLimitExitPoint(P(0.0, 0.0, 100.0), P(0.0, 0.0, 1100.0), box), 1e-12);
    // The exit lies ahead of the start, on the nearest face the ray meets.
    const P direction(0.45, 0.0, 0.893);
    // The z face is reached after 500 / 0.893 = 559.9 units, the x face at 500 only after 960 /
    // 0.45 = 2133, and the one at -500 lies behind. By then x has moved 252 from -460.
    const P exit = post::FindLimitExitPoint(P(-460.0, 0.0, 0.0),
                                            P(-460.0, 0.0, 0.0) + 1000.0 * direction, box);
    ExpectNear(P(-460.0 + 500.0 * 0.45 / 0.893, 0.0, 500.0), exit, 1e-9);
    EXPECT_NEAR(-208.04, exit.x, 0.01);
    ExpectError([&] { post::FindLimitExitPoint(P(1.0, 2.0, 3.0), P(1.0, 2.0, 3.0), box); }, 2189,
                "Can't normalize null vector.");
    // Starting outside and moving away, the ray never meets the box.
    ExpectError([&] { post::FindLimitExitPoint(P(0.0, 0.0, 600.0), P(0.0, 0.0, 1600.0), box); },
                5079,
                "Post error: retract failed to create a move (the command: "
                "QV_RELMOVE_ALONG_TOOLAXIS_TO_MACHINE_LIMITS).");

    struct Case
    {
        // The start is a and the far point is b. The distance counts from b: going from 0 towards
        // 300 the bound is 500 and the distance 500 - 300 = 200. Without a bound both outputs are
        // 1e308.
        double a, b;
        bool found;
        double limit, distance;
    };
    const Case cases[] = {
        {7.0, 7.0, false, 1e308, 1e308},     // no motion
        {0.0, 300.0, true, 500.0, 200.0},    // by the far point's sign
        {0.0, -300.0, true, -500.0, 200.0},  //
        {500.0, 600.0, false, 1e308, 1e308}, // already on the limit taken
        {40.0, 0.0, true, -500.0, 500.0},    // far point at 0: the minimum
        {-500.0, 0.0, false, 1e308, 1e308},  // ... unless the start is on it
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.a);
        // Starting from 0.0, the rows with 1e308 prove that the outputs are written even when the
        // function returns false.
        double limit = 0.0, distance = 0.0;
        EXPECT_EQ(c.found, post::GetAxisExitBound(c.a, c.b, -500.0, 500.0, limit, distance));
        EXPECT_EQ(c.limit, limit);
        EXPECT_EQ(c.distance, distance);
    }
}

// Takes one tilted move to the box and checks that it ends on a face, lies ahead along the tool
// axis, and has matching part and machine positions. Later calls vary the input to reach the
// refusals and other modes.
TEST(RetractToMachineLimits, FiveAxisMovesRetractToTheBox)
{
    const post::qv5axPostSolver solver(FiveAxes(2, kZ, kX, P(5.0, 0.0, 0.0)),
                                       post::qvLTXParam(qvUnitsFactory::METRIC), P(), 0.0);
    const P origin(1.0, -2.0, 3.0);
    const double length = 40.0;
    const double a1 = 30.0, a2 = 20.0;
    const P orientation = post::Compute5axToolOrientation(solver.GetMachDef(), a1 * 0.0174532925199,
                                                          a2 * 0.0174532925199);
    const P part(10.0, 20.0, 30.0);
    // The machine position is left at zero although the part point maps elsewhere, so with mode 1
    // the retract has to start from the part point.
    const post::qvPosted5axMove move(P(), part, orientation, a1, a2, 0, 100.0, false,
                                     post::qvPostedMove::CONTOUR);
    const post::qvPosted5axMove retract =
        post::RetractToMachineLimits5ax(solver, move, origin, length, false, 1, 0.0);
    // On the box, along the tool axis from the part point, at the same angles.
    const P& exit = retract.GetMachinePosition();
    const double far = std::max({std::fabs(exit.x), std::fabs(exit.y), std::fabs(exit.z)});
    EXPECT_NEAR(500.0, far, 1e-9);
    // A zero cross product puts the shift on the line of the tool axis; the positive dot product
    // rules out the opposite direction, into the part.
    const P back = retract.GetPartPosition() - part;
    EXPECT_NEAR(0.0, back.Cross(orientation).Length(), 1e-9);
    EXPECT_GT(back.Dot(orientation), 0.0);
    ExpectNear(post::Compute5axMachinePosition(solver.GetMachDef(), origin, length,
                                               retract.GetPartPosition(), a1, a2),
               exit, 1e-9);
    EXPECT_TRUE(retract.IsRapid());
    EXPECT_EQ(a1, retract.GetAngle(0));

    // The checks, in their order.
    ExpectError([&]
                { post::RetractToMachineLimits5ax(solver, move, origin, length, false, 1, -0.1); },
                5056, "Offset is negative");
    // A zero orientation is refused while the flag after the length is false. With true the same
    // move succeeds and reaches the same exit, so the direction is then worked out from the
    // angles.
    post::qvPosted5axMove zero(move);
    zero.SetToolOrientation(P());
    ExpectError([&]
                { post::RetractToMachineLimits5ax(solver, zero, origin, length, false, 1, 0.0); },
                5039, "Invalid vector was passed.");
    const post::qvPosted5axMove derived =
        post::RetractToMachineLimits5ax(solver, zero, origin, length, true, 1, 0.0);
    ExpectNear(exit, derived.GetMachinePosition(), 1e-9);
    post::qvPosted5axMove outside(move);
    outside.SetPartPosition(P(900.0, 0.0, 0.0));
    ExpectError(
        [&] { post::RetractToMachineLimits5ax(solver, outside, origin, length, false, 1, 0.0); },
        5092,
        "Lintrex can not create a retracted move because the input used is out of machine "
        "limits.");
    // Mode 0 keeps the machine position and finds the part point for it.
    post::qvPosted5axMove byMachine(move);
    // Here the machine position is the true one and the part point is deliberately wrong; reaching
    // the same exit shows which of them mode 0 starts from.
    byMachine.SetMachinePosition(
        post::Compute5axMachinePosition(solver.GetMachDef(), origin, length, part, a1, a2));
    byMachine.SetPartPosition(P(99.0, 99.0, 99.0));
    ExpectNear(exit,
               post::RetractToMachineLimits5ax(solver, byMachine, origin, length, false, 0, 0.0)
                   .GetMachinePosition(),
               1e-9);
}

// The same geometry checks for a table turning about x through z = -50. The axis lies off the
// origin, so the mapping from part to machine position has to account for its offset.
TEST(RetractToMachineLimits, FourAxisMovesRetractToTheBox)
{
    const post::qv4axMachDef d(1, qvUnitsFactory::METRIC, kZ, kX, P(0.0, 0.0, -50.0), -1e5, 1e5,
                               kBoxMin, kBoxMax, kX, kY, kZ, MatrixPointer(), MatrixPointer(),
                               true);
    const post::qv4axMovePoster poster(d, post::qvLTXParam(qvUnitsFactory::METRIC), P(), 0.0);
    const double angle = -20.0;
    const P orientation = post::Compute4axToolOrientation(poster, angle * 0.0174532925199);
    const P part(5.0, 5.0, 5.0);
    const post::qvPosted4axMove move(P(), part, orientation, angle, 100.0, false,
                                     post::qvPostedMove::CONTOUR);
    const post::qvPosted4axMove retract =
        post::RetractToMachineLimits4ax(poster, move, P(), 30.0, false, 1, 0.0);
    const P& exit = retract.GetMachinePosition();
    EXPECT_NEAR(500.0, std::max({std::fabs(exit.x), std::fabs(exit.y), std::fabs(exit.z)}), 1e-9);
    ExpectNear(post::Compute4axMachinePosition(poster, P(), 30.0, retract.GetPartPosition(), angle),
               exit, 1e-9);
    const P back = retract.GetPartPosition() - part;
    EXPECT_NEAR(0.0, back.Cross(orientation).Length(), 1e-9);
}

// Times are in seconds and feeds per minute: 10 / 5000 * 60 = 0.12. A feed of 0 becomes 5000, or
// 10000 for a rapid, and is written back to the move. No movement takes no time, but a tiny one is
// raised to 1e-05, as 1e-8 / 5000 * 60 would be 1.2e-10.
TEST(MoveTimes, LengthsFeedsAndTheMinimum)
{
    const DefinitionPointer definition(new post::qv5axMachDef(FiveAxes(2, kZ, kX)));
    const post::qvMachDynamics dynamics;
    struct Case
    {
        const char* name;
        P from, to;
        double feed;
        bool rapid;
        double expectedTime;
        double expectedFeed;
    };
    const Case cases[] = {
        {"10 at 5000", P(), P(10.0, 0.0, 0.0), 5000.0, false, 0.12, 5000.0},
        {"rapid without feed", P(), P(10.0, 0.0, 0.0), 0.0, true, 0.06, 10000.0},
        {"feed without feed", P(), P(10.0, 0.0, 0.0), 0.0, false, 0.12, 5000.0},
        {"no movement", P(), P(), 5000.0, false, 0.0, 5000.0},
        {"1e-8 long", P(), P(1e-8, 0.0, 0.0), 5000.0, false, 1e-05, 5000.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const post::qvPosted5axMove previous(c.from, c.from, kZ, 0.0, 0.0, 0, 100.0, false,
                                             post::qvPostedMove::CONTOUR);
        post::qvPosted5axMove move(c.to, c.to, kZ, 0.0, 0.0, 0, c.feed, c.rapid,
                                   post::qvPostedMove::CONTOUR);
        post::ComputeMoveTime(move, previous, dynamics, definition, 0.0);
        EXPECT_NEAR(c.expectedTime, move.GetTime(), 1e-15);
        EXPECT_EQ(c.expectedFeed, move.GetFeedRate());
    }
}

// A turn can leave the machine position unchanged, which makes the straight distance 0, so the
// time has to come from the path travelled during the turn.
TEST(MoveTimes, TurnsOfTheRotaryAxes)
{
    const post::qvMachDynamics dynamics;
    // A head about x at the origin, no holder, no tool length: a pure turn
    // moves nothing and is timed by the arc at radius 30.
    const post::qv4axMachDef head(0, qvUnitsFactory::METRIC, kZ, kX, P(), -1e5, 1e5, kBoxMin,
                                  kBoxMax, kX, kY, kZ, MatrixPointer(), MatrixPointer(), true);
    const DefinitionPointer headDefinition(new post::qv4axMachDef(head));
    const post::qvPosted4axMove before(P(), P(), kZ, 0.0, 5000.0, false,
                                       post::qvPostedMove::CONTOUR);
    post::qvPosted4axMove turned(P(), P(), kZ, 90.0, 5000.0, false, post::qvPostedMove::CONTOUR);
    post::ComputeMoveTime(turned, before, dynamics, headDefinition, 0.0);
    // A quarter circle of radius 30 is 47.12 long and takes 47.12 / 5000 * 60 = 0.565 seconds.
    EXPECT_NEAR(2.0 * M_PI * 30.0 * 90.0 / 360.0 / 5000.0 * 60.0, turned.GetTime(), 1e-15);

    // A table about z: the reference point 40 from the axis travels the arc.
    const post::qv4axMachDef table(1, qvUnitsFactory::METRIC, kZ, kZ, P(10.0, 0.0, 0.0), -1e5, 1e5,
                                   kBoxMin, kBoxMax, kX, kY, kZ, MatrixPointer(), MatrixPointer(),
                                   true);
    const DefinitionPointer tableDefinition(new post::qv4axMachDef(table));
    const post::qvPosted4axMove start(P(50.0, 0.0, 0.0), P(), kZ, 0.0, 5000.0, false,
                                      post::qvPostedMove::CONTOUR);
    post::qvPosted4axMove quarter(P(50.0, 0.0, 0.0), P(), kZ, 90.0, 5000.0, false,
                                  post::qvPostedMove::CONTOUR);
    post::ComputeMoveTime(quarter, start, dynamics, tableDefinition, 0.0);
    // The radius is 50 - 10 = 40, measured from the axis and not from the origin; the arc of 62.83
    // takes 0.754 seconds.
    EXPECT_NEAR(2.0 * M_PI * 40.0 / 4.0 / 5000.0 * 60.0, quarter.GetTime(), 1e-12);

    // Both table axes turn: the stepped path against the length of the
    // limit curve, sampled a hundred times more densely; turns of 0.1 degree
    // about two axes in turn stay within a few tenths of a percent of it.
    const DefinitionPointer twoTables(
        new post::qv5axMachDef(FiveAxes(3, kZ, kX, P(0.0, 0.0, 0.0), P(0.0, 0.0, -20.0))));
    const post::qvPosted5axMove from(P(30.0, 10.0, 5.0), P(), kZ, 0.0, 0.0, 0, 5000.0, false,
                                     post::qvPostedMove::CONTOUR);
    const post::qvPosted5axMove to(P(30.0, 10.0, 5.0), P(), kZ, 20.0, 40.0, 0, 5000.0, false,
                                   post::qvPostedMove::CONTOUR);
    const double stepped = post::RotaryPathLength(twoTables, to, from, 0.0);
    double sampled = 0.0;
    P previous(30.0, 10.0, 5.0);
    const int samples = 20000;
    for (int i = 1; i <= samples; ++i)
    {
        // Each sample turns 0.001 degree about z, then 0.002 degree about x, with both axes fixed
        // in space. Chords this short add up to nearly the curve length.
        P q = post::RotatePointAroundAxis(previous, kZ, P(), 20.0 / samples * 0.017453292519943295);
        q = post::RotatePointAroundAxis(q, kX, P(0.0, 0.0, -20.0),
                                        40.0 / samples * 0.017453292519943295);
        sampled += (q - previous).Length();
        previous = q;
    }
    EXPECT_NEAR(sampled, stepped, 5e-3 * sampled);
}

// Points on a parabola give segments of unequal length, so repeating the time of one segment would
// show in the total.
TEST(MoveTimes, AListOfFeedMovesTakesItsLengthOverTheFeed)
{
    const DefinitionPointer definition(new post::qv5axMachDef(FiveAxes(2, kZ, kX)));
    const post::qvMachDynamics dynamics;
    std::vector<post::qvPosted5axMove> list;
    double length = 0.0;
    P last;
    for (int i = 0; i < 20; ++i)
    {
        const P p(3.0 * i, 0.5 * i * i, 0.0);
        if (i > 0)
            length += (p - last).Length();
        last = p;
        list.emplace_back(p, p, kZ, 0.0, 0.0, 0, 1200.0, false, post::qvPostedMove::CONTOUR);
    }
    // A stale time on the first move must be cleared, because no move leads up to it.
    list[0].SetTime(7.0);
    post::ComputeMoveTimes(list, dynamics, definition, 0.0);
    double total = 0.0;
    for (const post::qvPosted5axMove& move : list)
        total += move.GetTime();
    EXPECT_EQ(0.0, list[0].GetTime());
    EXPECT_NEAR(length / 1200.0 * 60.0, total, 1e-12);

    // One move alone has no pair to time and is left untouched: the preset 3.0 survives instead of
    // becoming 0.
    std::vector<post::qvPosted5axMove> single(1, list[1]);
    single[0].SetTime(3.0);
    post::ComputeMoveTimes(single, dynamics, definition, 0.0);
    EXPECT_EQ(3.0, single[0].GetTime());
}

} // namespace test_retract_to_limits
