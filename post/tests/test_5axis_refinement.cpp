/*
 * Checks how a solver splits the step between two five-axis moves when their angles or part
 * positions lie too far apart. One helper builds a small machine, another makes moves whose
 * machine position and tool direction follow from their angles, so a test starts from pairs that
 * agree with the kinematics. These pairs go through the step counts, the building of intermediate
 * moves, the removal of redundant ones and the call that returns the refined chain. The results
 * are then measured link by link, from the first given move to the last.
 */
#include "post/library/qv5axKinematics.h"
#include "post/library/qv5axPostSolver.h"
#include "post/library/qvPostException.h"

#include "foundation/misc/qvException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace test_5axis_refinement
{

namespace
{

using measures::qvUnitsFactory;
using P = post::qvMachDef::Point;
using MatrixPointer = post::qvMachDef::MatrixPointer;
using List = post::qvPosted5axMoveList;

const P kX(1.0, 0.0, 0.0);
const P kY(0.0, 1.0, 0.0);
const P kZ(0.0, 0.0, 1.0);
const double kDegree = 3.14159265358979323846 / 180.0;
constexpr double kParameterSlack = 1e308;

// A table about z (first axis) under a head about x (second axis).
post::qv5axMachDef TableHead()
{
    return post::qv5axMachDef(2, qvUnitsFactory::METRIC, kZ, kZ, kX, P(3.0, -2.0, 0.0), P(), -1e5,
                              -1e5, 1e5, 1e5, P(-1e4, -1e4, -1e4), P(1e4, 1e4, 1e4), kX, kY, kZ,
                              MatrixPointer(), MatrixPointer(), true);
}

// The default count of 0 gives the solver whose inserted moves turn the tool along a great circle;
// the angle blending test passes 1 and expects evenly spaced machine angles instead. Origin and
// tool length are read back from the solver by the helpers below, so they can be changed here
// alone.
post::qv5axPostSolver Solver(int32_t interpolationCount = 0)
{
    post::qvLTXParam parameters(qvUnitsFactory::METRIC);
    parameters.SetInterpolationCount(interpolationCount);
    return post::qv5axPostSolver(TableHead(), parameters, P(1.0, 2.0, 3.0), 50.0);
}

// A posted move whose orientation and machine position belong to its angles.
post::qvPosted5axMove At(const post::qv5axPostSolver& solver, const P& part, double first,
                         double second, int32_t singular = 0)
{
    // The angles are in degrees, but this function takes radians, while the machine position
    // function below takes the same angles in degrees. Mixing the two up gives a move that
    // contradicts itself.
    const P orientation =
        post::Compute5axToolOrientation(solver.GetMachDef(), first * kDegree, second * kDegree);
    const P machine = post::Compute5axMachinePosition(solver.GetMachDef(), solver.GetPartOrigin(),
                                                      solver.GetToolLength(), part, first, second);
    // The 12 is the input move index that the tests expect inserted moves to carry over from their
    // neighbours.
    return post::qvPosted5axMove(machine, part, orientation, first, second, singular, 500.0, false,
                                 post::qvPostedMove::CONTOUR, P(1.0, 1.0, 1.0), kY, 4, true, 12,
                                 false);
}

double AngleBetween(const P& a, const P& b)
{
    // Both vectors need a length other than zero. The clamp is there because rounding can push the
    // cosine of two equal directions slightly past 1, where acos returns NaN. The result is in
    // radians.
    const double c = a.Dot(b) / (a.Length() * b.Length());
    return std::acos(std::max(-1.0, std::min(1.0, c)));
}

// Recomputes position and direction from the angles the move itself carries, so it catches a move
// whose angles were changed without the rest.
void ExpectConsistent(const post::qv5axPostSolver& solver, const post::qvPosted5axMove& move)
{
    const P expected = post::Compute5axMachinePosition(
        solver.GetMachDef(), solver.GetPartOrigin(), solver.GetToolLength(), move.GetPartPosition(),
        move.GetAngle(0), move.GetAngle(1));
    EXPECT_NEAR(expected.x, move.GetMachinePosition().x, 1e-9);
    EXPECT_NEAR(expected.y, move.GetMachinePosition().y, 1e-9);
    EXPECT_NEAR(expected.z, move.GetMachinePosition().z, 1e-9);
    const P orientation = post::Compute5axToolOrientation(
        solver.GetMachDef(), move.GetAngle(0) * kDegree, move.GetAngle(1) * kDegree);
    // The tolerance is wider than for the positions because acos is steep near 1: a rounding error
    // of 1e-16 in the cosine already shows as an angle of about 1.4e-8.
    EXPECT_NEAR(0.0, AngleBetween(orientation, move.GetToolOrientation()), 1e-7);
}

// Treats a null list and an empty one alike. Tests that must tell "no refinement needed" from
// "chain discarded" look at the pointer itself.
size_t CountOf(const misc::qvAutoPointer<List>& list)
{
    return list.IsNull() ? 0 : list->size();
}

} // namespace

TEST(FiveAxisRefinement, StepCountsAtTheirLimits)
{
    const post::qv5axPostSolver solver = Solver();
    const P part(10.0, 0.0, 0.0);
    struct Case
    {
        const char* name;
        double second; // from 20 degrees
        P nextPart;
        int rotary;
        int linear;
        size_t moves; // returned by the refinement
    };
    // The cases pin the limits at 3 degrees and 2.5 units, both inclusive. From 20 to 27 degrees
    // is 7 degrees, so two moves are needed, which leaves three steps of about 2.33 degrees.
    const Case cases[] = {
        {"exactly the angle step", 23.0, part, 0, 0, 0},
        {"just past the angle step", 23.0 + 2e-12, part, 1, 0, 1},
        {"7 degrees", 27.0, part, 2, 0, 2},
        {"exactly the linear step", 20.0, part + P(2.5, 0.0, 0.0), 0, 0, 0},
        // Two are built; the first is redundant once the second is there.
        {"just past the linear step", 20.0, part + P(2.6, 0.0, 0.0), 0, 2, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const post::qvPosted5axMove a = At(solver, part, 0.0, 20.0);
        const post::qvPosted5axMove b = At(solver, c.nextPart, 0.0, c.second);
        EXPECT_EQ(c.rotary, solver.RotaryStepCount(a, b));
        EXPECT_EQ(c.linear, solver.LinearStepCount(a, b));
        // The larger of the two counts decides how many moves are built, since one intermediate
        // move advances the angles and the position together.
        EXPECT_EQ(static_cast<size_t>(std::max(c.rotary, c.linear)),
                  CountOf(solver.BuildIntermediateMoves(a, b, 0.01, false, nullptr)));
        post::qvValidSolutionsList valid;
        const misc::qvAutoPointer<List> refined = solver.RefineBetween(a, b, &valid);
        ASSERT_EQ(c.moves, CountOf(refined));
        // Without moves the pointer may be null, so the loop below must not dereference it.
        if (c.moves == 0)
            continue;
        EXPECT_EQ(c.moves, valid.size());
        const post::qvPosted5axMove* previous = &a;
        for (const post::qvPosted5axMove& move : *refined)
        {
            EXPECT_FALSE(solver.IsStepTooLarge(*previous, move));
            ExpectConsistent(solver, move);
            EXPECT_TRUE(move.IsInputInserted());
            EXPECT_EQ(12, move.GetInputMoveIndex());
            previous = &move;
        }
        // The loop checks each move against its predecessor; this closes the chain at the far end.
        EXPECT_FALSE(solver.IsStepTooLarge(*previous, b));
    }
    // A rapid next move counts no rotary steps.
    post::qvPosted5axMove rapid = At(solver, part, 0.0, 40.0);
    // The pair is 20 degrees apart, far over the 3-degree step, so the count of zero comes from
    // the rapid flag alone.
    rapid.SetRapid(true);
    EXPECT_EQ(0, solver.RotaryStepCount(At(solver, part, 0.0, 20.0), rapid));
}

TEST(FiveAxisRefinement, IntermediateMovesFollowTheSegmentAndTheGreatCircle)
{
    const post::qv5axPostSolver solver = Solver();
    const post::qvPosted5axMove a = At(solver, P(0.0, 0.0, 0.0), 10.0, 15.0);
    const post::qvPosted5axMove b = At(solver, P(12.0, -4.0, 3.0), 40.0, 35.0);
    const misc::qvAutoPointer<List> refined = solver.RefineBetween(a, b, nullptr);
    ASSERT_GT(CountOf(refined), 3u);
    const P chord = b.GetPartPosition() - a.GetPartPosition();
    const double w = AngleBetween(a.GetToolOrientation(), b.GetToolOrientation());
    double lastT = 0.0;
    const post::qvPosted5axMove* previous = &a;
    for (const post::qvPosted5axMove& move : *refined)
    {
        const P offset = move.GetPartPosition() - a.GetPartPosition();
        // Projects the move onto the chord, so t is the fraction of the way from a to b. What is
        // left after taking t * chord away is the sideways distance, which must vanish on a
        // straight segment.
        const double t = offset.Dot(chord) / chord.Dot(chord);
        EXPECT_GT(t, lastT);
        EXPECT_LT(t, 1.0);
        EXPECT_NEAR(0.0, (offset - t * chord).Length(), 1e-9);
        // On the great circle, at the same fraction of the turn.
        const double fromA = AngleBetween(a.GetToolOrientation(), move.GetToolOrientation());
        const double toB = AngleBetween(move.GetToolOrientation(), b.GetToolOrientation());
        // The two partial angles add up to the whole turn just when the direction lies on the
        // shorter arc between the ends; off the arc their sum is larger.
        EXPECT_NEAR(w, fromA + toB, 1e-9);
        EXPECT_NEAR(t * w, fromA, 1e-9);
        EXPECT_FALSE(solver.IsStepTooLarge(*previous, move));
        ExpectConsistent(solver, move);
        lastT = t;
        previous = &move;
    }
    EXPECT_FALSE(solver.IsStepTooLarge(*previous, b));
}

TEST(FiveAxisRefinement, OppositeOrientationsCannotBeInterpolated)
{
    const post::qv5axPostSolver solver = Solver();
    const post::qvPosted5axMove a = At(solver, P(), 0.0, 30.0);
    post::qvPosted5axMove b = At(solver, P(), 0.0, 40.0);
    // The angles stay 30 and 40 degrees, so the step still needs refining, but the directions now
    // point exactly apart. Infinitely many great circles join two such directions, so there is no
    // single path to follow.
    b.SetToolOrientation(-1.0 * a.GetToolOrientation());
    try
    {
        solver.RefineBetween(a, b, nullptr);
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const post::qvPostException& e)
    {
        EXPECT_EQ(5087u, e.GetErrorCode());
        EXPECT_EQ("Lintrex can not interpolate between two moves with opposite orientations.",
                  e.GetErrorMessage());
    }
}

TEST(FiveAxisRefinement, ASingularStepWithinTheSlackIsAccepted)
{
    const post::qv5axPostSolver solver = Solver();
    const post::qvPosted5axMove singular = At(solver, P(), 0.0, 10.0, 1);
    struct Case
    {
        double second;
        bool accepted;
    };
    // With a step of 3 degrees and a slack of 0.01, 3.005 degrees passes and 3.02 does not. The
    // 2-degree step is refused as well, so false from this method does not by itself mean that a
    // step is too large.
    for (const Case& c : {Case{13.005, true}, Case{13.02, false}, Case{12.0, false}})
    {
        SCOPED_TRACE(c.second);
        const post::qvPosted5axMove next = At(solver, P(), 0.0, c.second);
        EXPECT_EQ(c.accepted, solver.IsStepAcceptable(singular, next, 0.01));
        if (c.accepted)
        {
            // An accepted step gives a null list, not an empty one.
            EXPECT_TRUE(solver.RefineBetween(singular, next, nullptr).IsNull());
        }
    }
    // Two regular moves are never accepted this way.
    EXPECT_FALSE(
        solver.IsStepAcceptable(At(solver, P(), 0.0, 10.0), At(solver, P(), 0.0, 13.005), 0.01));
}

TEST(FiveAxisRefinement, AChainThatDoesNotImproveIsDiscarded)
{
    // Along the spindle every intermediate move is at the pole and takes the
    // table angle of its predecessor, so the jump to the next move stays:
    // more moves make no progress and the chain does not beat the direct step.
    const post::qv5axPostSolver solver = Solver();
    const post::qvPosted5axMove a = At(solver, P(), 0.0, 0.0);
    const post::qvPosted5axMove b = At(solver, P(), 100.0, 0.0);
    // 100 degrees at 3 degrees a step asks for 33 moves. They all keep table angle 0, so the last
    // one is still 100 degrees short of b.
    const misc::qvAutoPointer<List> chain =
        solver.BuildIntermediateMoves(a, b, 0.01, false, nullptr);
    ASSERT_FALSE(chain.IsNull());
    EXPECT_EQ(34u, chain->size()); // 33 moves, then one more pass without progress
    EXPECT_DOUBLE_EQ(100.0, solver.MaxRotaryStep(chain->back(), b));

    // Starts with three entries so that the check below shows the list being emptied, not merely
    // left alone.
    post::qvValidSolutionsList valid(3);
    const misc::qvAutoPointer<List> refined = solver.RefineBetween(a, b, &valid);
    // A discarded chain comes back as an empty list, which differs from the null pointer of a step
    // that needs no refinement.
    ASSERT_FALSE(refined.IsNull());
    EXPECT_TRUE(refined->empty());
    EXPECT_TRUE(valid.empty());
}

TEST(FiveAxisRefinement, AngleInterpolationBlendsTheAngles)
{
    const post::qv5axPostSolver solver = Solver(1);
    const post::qvPosted5axMove a = At(solver, P(0.0, 0.0, 0.0), 170.0, 10.0);
    const post::qvPosted5axMove b = At(solver, P(4.0, 0.0, 0.0), -170.0, 19.0);
    const misc::qvAutoPointer<List> refined = solver.RefineBetween(a, b, nullptr);
    // 20 degrees the short way through 180: 6 by angle, 2 by distance.
    ASSERT_EQ(6u, CountOf(refined));
    for (size_t k = 0; k < refined->size(); ++k)
    {
        SCOPED_TRACE(k);
        const post::qvPosted5axMove& move = (*refined)[k];
        const double t = (k + 1) / 7.0;
        double first = 170.0 + 20.0 * t;
        // Brings the angle back into the range up to 180: at k = 3, 170 + 20 * 4/7 is about
        // 181.43, which becomes -178.57.
        if (first > 180.0)
            first -= 360.0;
        EXPECT_NEAR(first, move.GetAngle(0), 1e-9);
        EXPECT_NEAR(10.0 + 9.0 * t, move.GetAngle(1), 1e-9);
        EXPECT_NEAR(4.0 * t, move.GetPartPosition().x, 1e-12);
        EXPECT_EQ(0, move.GetSingularity());
        ExpectConsistent(solver, move);
        ASSERT_FALSE(move.HasNoInput());
        EXPECT_FALSE(move.HasExtraData());
        EXPECT_EQ(0, move.GetExtraValue());
        EXPECT_TRUE(move.IsInputInserted());
        EXPECT_EQ(12, move.GetInputMoveIndex());
    }
}

TEST(FiveAxisRefinement, RedundantMovesGoWithTheirFlags)
{
    const post::qv5axPostSolver solver = Solver();
    const post::qvPosted5axMove a = At(solver, P(), 0.0, 20.0);
    const post::qvPosted5axMove b = At(solver, P(), 0.0, 23.5);
    List list{At(solver, P(), 0.0, 20.5), At(solver, P(), 0.0, 21.0), At(solver, P(), 0.0, 21.5)};
    post::qvValidSolutionsList valid(3);
    // Marks the flag of the one move expected to stay, so its position after the removal shows
    // that flags and moves were dropped in pairs.
    valid[2].first = true;
    // From 20 the moves at 21 and 21.5 can be reached directly, so 20.5 and then 21 go. Dropping
    // 21.5 too would leave a step of 3.5 degrees to b, over the limit of 3.
    solver.RemoveRedundantMoves(a, b, list, &valid);
    // The first two are within a step of the first end's next-but-one; the
    // last one bridges to the far end.
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ(21.5, list[0].GetAngle(1));
    ASSERT_EQ(1u, valid.size());
    EXPECT_TRUE(valid[0].first);
}

} // namespace test_5axis_refinement
