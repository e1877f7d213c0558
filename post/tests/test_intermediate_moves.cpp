/*
 * Checks the moves that the three-axis and four-axis posters insert between two posted moves: how
 * many there are, where they lie and which fields they take from either neighbour. Input moves are
 * built with Move5 and posted, or posted moves are constructed directly where a test needs chosen
 * angles or no record. The pair then goes to Interpolate or PostMoveAtAngle, and the result is
 * compared with the straight segment in part space and with the independent forward chain of the
 * oracle. A null list means that nothing was inserted, so it is tested before the list is read.
 */
#include "foundation/post/qvAngleHelpers.h"
#include "post/library/qv4axKinematics.h"
#include "post/library/qvMovePosters.h"
#include "post/library/qvPostException.h"
#include "post/tests/four_axis_oracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace test_intermediate_moves
{

namespace
{

using namespace four_axis_oracle;
using measures::qvUnitsFactory;
using Type = post::qvPostedMove::Types;
using MovePointer = misc::qvAutoPointer<cadcam::qvCNCMove>;

constexpr double kDeg = 0.017453292519943295;
// Close to the largest finite double, and passed both when a pair is posted and when a move
// between the two is requested, so that both run under the same setting.
constexpr double kPoleSnap = 1e308;

// Runs the callable and returns the code of the post exception it throws, or 0 when it returns
// normally. An exception of another type is not caught here and ends the calling test as a
// failure.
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

// The new move goes straight into the owning pointer, so callers can pass the result to PostMove
// without releasing anything.
MovePointer Move5(const P& position, const P& orientation, const P& extraPoint,
                  const P& extraVector, int32_t extraValue, double feed, bool rapid = false)
{
    return MovePointer(new cadcam::qv5axMove(position, orientation, extraPoint, extraVector,
                                             extraValue, true, feed, rapid, 0, 0.0));
}

// The fraction of point along the segment from a to b; fails when it is off the line.
double FractionOnSegment(const P& a, const P& b, const P& point, const std::string& what)
{
    // Projects the point on the segment's direction, then compares it with the point rebuilt from
    // t. The ends must differ, because equal ends divide zero by zero. The fraction is not
    // clamped: a point on the line beyond b gives t above 1 and still passes here, so callers
    // compare t themselves.
    const P ab = b - a;
    const double t = (point - a).Dot(ab) / ab.Dot(ab);
    ExpectNear(point, ToV(a + ab * t), 1e-12, "on the segment, " + what);
    return t;
}

// An A head whose tool turns in the y-z plane: every blend of two of its
// orientations can be reached, off centre with a holder offset.
Machine4 AHead()
{
    Machine4 m;
    m.configuration = 0;
    m.axis = P(1, 0, 0);
    m.axisPoint = P(0, 5, 120);
    m.holder = P(0.5, -1, 2);
    return m;
}

// Takes the tool direction from the oracle at this angle, which guarantees that the A head can
// reach it. Unit brings it to length 1 before it is used as a move's orientation.
P OrientationAt(const Machine4& m, double angle)
{
    return ToP(Unit(OracleOrientation(m, angle)));
}

// Covers lengths at, just above and well above the limit, each with and without input records.
// Inserted moves divide the segment evenly: n moves sit at (i + 1) / (n + 1), so the three moves
// for length 5 lie at 0.25, 0.5 and 0.75.
TEST(ThreeAxisIntermediateMoves, DistanceCountsAndFractions)
{
    struct Case
    {
        double length;
        // Expected positions as fractions of the segment; empty means that Interpolate must return
        // null, not an empty list.
        std::vector<double> fractions;
    };
    const Case cases[] = {
        {2.5, {}},
        {2.6, {1.0 / 3.0, 2.0 / 3.0}},
        {5.0, {0.25, 0.5, 0.75}},
    };
    const post::qv3axMachDef definition(qvUnitsFactory::METRIC, P(0, 0, 1), P(-1e6, -1e6, -1e6),
                                        P(1e6, 1e6, 1e6), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1),
                                        MatrixPointer(), HolderMatrix(P(1, 2, 3)), true);
    const P origin(10, 20, 30);
    const post::qv3axMovePoster poster(definition, post::qvLTXParam(qvUnitsFactory::METRIC), origin,
                                       40.0);
    // Exact lengths: 2.5 is not divided.
    const P start(1, 2, 3), direction(0.6, 0.8, 0.0);
    for (const Case& c : cases)
    {
        // The same flag goes to both PostMove calls and to Interpolate. They have to agree, since
        // asking for the five-axis blend on moves without records is an error, as the next test
        // shows.
        for (bool withoutRecord : {true, false})
        {
            const std::string what =
                std::to_string(c.length) + (withoutRecord ? " without record" : " with record");
            const post::qvPosted3axMove first =
                poster.PostMove(Move5(start, P(0, 0, 1), P(1, 1, 1), P(1, 0, 0), 7, 100.0), Type(2),
                                4, false, withoutRecord);
            const post::qvPosted3axMove second = poster.PostMove(
                Move5(start + direction * c.length, P(0, 0, 1), P(3, 3, 3), P(0, 1, 0), 7, 300.0),
                Type(3), 5, false, withoutRecord);
            const auto list = poster.Interpolate(first, second, withoutRecord);
            if (c.fractions.empty())
            {
                EXPECT_TRUE(list.IsNull()) << what;
                continue;
            }
            // Fatal checks, because the loop below dereferences the list and indexes it by the
            // expected count.
            ASSERT_FALSE(list.IsNull()) << what;
            ASSERT_EQ(list->size(), c.fractions.size()) << what;
            for (size_t i = 0; i < c.fractions.size(); ++i)
            {
                const post::qvPosted3axMove& move = (*list)[i];
                const double t = FractionOnSegment(start, second.GetPartPosition(),
                                                   move.GetPartPosition(), what);
                EXPECT_NEAR(t, c.fractions[i], 1e-12) << what;
                // With no rotary axis the machine position is a pure shift: part position plus
                // origin plus 40 along z, less the holder offset. For length 5 and t = 0.25 the
                // part point (1.75, 3, 3) becomes (10.75, 21, 70).
                ExpectNear(move.GetMachinePosition(),
                           ToV(move.GetPartPosition()) + ToV(origin) + V{0, 0, 40} - V{1, 2, 3},
                           1e-12, "machine, " + what);
                // Feed and type come from the second move, the one being approached, not from the
                // first with its feed 100 and type 2.
                EXPECT_EQ(move.GetFeedRate(), 300.0) << what;
                EXPECT_EQ(move.GetType(), 3) << what;
                EXPECT_EQ(move.HasNoInput(), withoutRecord) << what;
                if (withoutRecord)
                    continue;
                // The input index is that of the first move, 4 and not 5, and the inserted flag
                // tells the new move apart from the one that owns the index.
                EXPECT_EQ(move.GetInputMoveIndex(), 4) << what;
                EXPECT_TRUE(move.IsInputInserted()) << what;
                EXPECT_TRUE(move.HasExtraData()) << what;
                EXPECT_EQ(move.GetExtraValue(), 7) << what;
                // The extra point is blended with the same fraction as the position: at t = 0.25
                // each coordinate is 1 * 0.75 + 3 * 0.25 = 1.5.
                ExpectNear(move.GetExtraPoint(), ToV(P(1, 1, 1) * (1 - t) + P(3, 3, 3) * t), 1e-12,
                           "extra point, " + what);
            }
        }
    }
}

// The switches are turned off one after another on the same parameters object, so each expectation
// depends on the calls before it and the order matters.
TEST(ThreeAxisIntermediateMoves, SwitchesAndMissingRecords)
{
    post::qvLTXParam parameters(qvUnitsFactory::METRIC);
    const post::qv3axMachDef definition;
    // Builds a new poster on each call, so it sees the parameters as they are at that moment. The
    // moves are 5 apart, which gives 3 insertions whenever division is enabled; only the second
    // move carries the rapid flag.
    const auto count = [&](const post::qvLTXParam& p, bool rapid)
    {
        const post::qv3axMovePoster poster(definition, p, P(), 0.0);
        const post::qvPosted3axMove first(P(), P(), P(0, 0, 1), 10.0, false, Type(0));
        const post::qvPosted3axMove second(P(), P(5, 0, 0), P(0, 0, 1), 10.0, rapid, Type(0));
        const auto list = poster.Interpolate(first, second, true);
        return list.IsNull() ? 0 : static_cast<int>(list->size());
    };
    EXPECT_EQ(count(parameters, true), 3);
    // Turning this off stops the division of rapid moves only; the feed move still gets its 3
    // insertions until the linear step is disabled too.
    parameters.SetPostingSwitch(false);
    EXPECT_EQ(count(parameters, true), 0);
    EXPECT_EQ(count(parameters, false), 3);
    parameters.SetUseLinearStep(false);
    EXPECT_EQ(count(parameters, false), 0);

    // The five-axis blend needs the records of both moves.
    const post::qv3axMovePoster poster(definition, post::qvLTXParam(qvUnitsFactory::METRIC), P(),
                                       0.0);
    const post::qvPosted3axMove light(P(), P(), P(0, 0, 1), 10.0, false, Type(0));
    const post::qvPosted3axMove far(P(), P(5, 0, 0), P(0, 0, 1), 10.0, false, Type(0));
    EXPECT_EQ(PostErrorOf([&] { poster.Interpolate(light, far, false); }), 5048u);
}

// Posted moves of the A head at the angles, with records.
struct HeadPair
{
    post::qv4axMovePoster poster;
    post::qvPosted4axMove first;
    post::qvPosted4axMove second;
};

// Posts both ends through one poster and returns that poster with them, so that callers
// interpolate with the machine, origin and parameters used for posting. Input indices 11 and 12,
// types 1 and 2 and feeds 50 and 70 differ on purpose of telling which end a field came from; the
// extra value 3 is shared. Only the second move can be rapid.
HeadPair PostPair(const post::qvLTXParam& parameters, double angle1, double angle2, const P& from,
                  const P& to, bool rapid = false)
{
    const Machine4 m = AHead();
    post::qv4axMovePoster poster = MakePoster(m, parameters, P(2, 3, 4), 60.0);
    const post::qvPosted4axMove first =
        poster.PostMove(Move5(from, OrientationAt(m, angle1), P(0, 0, 0), P(1, 0, 0), 3, 50.0),
                        Type(1), 11, false, kPoleSnap, false);
    const post::qvPosted4axMove second =
        poster.PostMove(Move5(to, OrientationAt(m, angle2), P(6, 0, 0), P(0, 1, 0), 3, 70.0, rapid),
                        Type(2), 12, false, kPoleSnap, false);
    return {poster, first, second};
}

// Maps the null list to 0, so that count checks need no null test of their own.
int CountOf(const misc::qvAutoPointer<post::qvPosted4axMoveList>& list)
{
    return list.IsNull() ? 0 : static_cast<int>(list->size());
}

// The turn and the distance each give a count and the larger one is used. With an angle step of 3,
// a turn of 7 gives 2 moves and a turn of 40 gives 13, while a distance of 5 gives 3. A rapid move
// ignores the turn but is still divided by distance.
TEST(FourAxisIntermediateMoves, AngleAndDistanceCounts)
{
    const post::qvLTXParam parameters(qvUnitsFactory::METRIC);
    struct Case
    {
        const char* name;
        double angle1, angle2;
        double distance;
        bool rapid;
        int expected;
    };
    const Case cases[] = {
        {"turn of exactly the step", 10.0, 13.0, 0.0, false, 0},
        {"turn of 7", 10.0, 17.0, 0.0, false, 2},
        {"turn of 7 across 180", 176.5, -176.5, 0.0, false, 2},
        {"distance 5 beats turn 7", 10.0, 17.0, 5.0, false, 3},
        {"turn 40 beats distance 5", 10.0, 50.0, 5.0, false, 13},
        {"rapid: no angle count", 10.0, 17.0, 0.0, true, 0},
        {"rapid: distance count", 10.0, 17.0, 5.0, true, 3},
    };
    for (const Case& c : cases)
    {
        const HeadPair pair =
            PostPair(parameters, c.angle1, c.angle2, P(1, 2, 3), P(1 + c.distance, 2, 3), c.rapid);
        // Confirms that posting kept the intended turn before the count is judged. Differences are
        // compared instead of raw angles, so 176.5 to -176.5 counts as 7 and not 353.
        EXPECT_NEAR(mathdef::AngleDifference(pair.first.GetAngle(), pair.second.GetAngle()),
                    mathdef::AngleDifference(c.angle1, c.angle2), 1e-9)
            << c.name;
        EXPECT_EQ(CountOf(pair.poster.Interpolate(pair.first, pair.second)), c.expected) << c.name;
    }
    // 359 to 1 is a turn of 2: nothing with step 3, four moves with step 0.5.
    post::qvLTXParam fine(parameters);
    for (double step : {3.0, 0.5})
    {
        fine.SetAngleStep(step);
        const Machine4 m = AHead();
        const post::qv4axMovePoster poster = MakePoster(m, fine);
        // Constructed directly, so the angles stay 359 and 1 as written. Both part positions are
        // equal, which leaves the turn as the only source of a count.
        const post::qvPosted4axMove first(P(), P(), OrientationAt(m, 359.0), 359.0, 10.0, false,
                                          Type(0));
        const post::qvPosted4axMove second(P(), P(), OrientationAt(m, 1.0), 1.0, 10.0, false,
                                           Type(0));
        EXPECT_EQ(CountOf(poster.Interpolate(first, second)), step == 3.0 ? 0 : 4) << step;
    }
}

// Each inserted move lies on the part-space segment at its fraction and is
// where the forward chain puts it at its own angle.
TEST(FourAxisIntermediateMoves, MovesFollowTheSegmentAndTheOracle)
{
    const post::qvLTXParam parameters(qvUnitsFactory::METRIC);
    const Machine4 m = AHead();
    const P from(1, 2, 3), to(13, -2, 6);
    struct Pair
    {
        // Turns of 31 and 25.5 with step 3 give 10 and 8 moves. The segment (12, -4, 3) is 13
        // long, and its own count is the smaller one.
        double angles[2];
        int count; // the angle counts beat the distance count 6
    };
    const Pair pairs[] = {{{10.0, 41.0}, 10}, {{-20.0, 5.5}, 8}};
    for (const Pair& p : pairs)
    {
        const double* angles = p.angles;
        const HeadPair pair = PostPair(parameters, angles[0], angles[1], from, to);
        const auto list = pair.poster.Interpolate(pair.first, pair.second);
        const int n = CountOf(list);
        ASSERT_EQ(n, p.count) << angles[0];
        double previous = angles[0];
        for (int i = 0; i < n; ++i)
        {
            const post::qvPosted4axMove& move = (*list)[i];
            const std::string what = std::to_string(angles[0]) + " move " + std::to_string(i);
            const double t = FractionOnSegment(from, to, move.GetPartPosition(), what);
            // For the first pair n is 10, so the first inserted move lies at 1/11 and its angle is
            // 10 + 31/11, about 12.82.
            EXPECT_NEAR(t, (i + 1.0) / (n + 1.0), 1e-12) << what;
            // The chord blend turns the tool evenly.
            EXPECT_NEAR(move.GetAngle(), angles[0] + t * (angles[1] - angles[0]), 1e-9) << what;
            // Neighbouring moves must differ in angle; a chain that stood still would otherwise
            // only show up as a wrong angle.
            EXPECT_GT(std::fabs(move.GetAngle() - previous), 0.0) << what;
            previous = move.GetAngle();
            ExpectNear(move.GetMachinePosition(),
                       OracleMachinePosition(m, {2, 3, 4}, 60.0, ToV(move.GetPartPosition()),
                                             move.GetAngle()),
                       1e-9, "machine, " + what);
            ExpectNear(move.GetToolOrientation(), OracleOrientation(m, move.GetAngle()), 1e-12,
                       "orientation, " + what);
            // As with three axes, the index comes from the first move while type and feed come
            // from the second.
            EXPECT_EQ(move.GetInputMoveIndex(), 11) << what;
            EXPECT_TRUE(move.IsInputInserted()) << what;
            EXPECT_EQ(move.GetType(), 2) << what;
            EXPECT_EQ(move.GetFeedRate(), 70.0) << what;
            EXPECT_EQ(move.GetExtraValue(), 3) << what;
            ExpectNear(move.GetExtraPoint(), {6 * t, 0, 0}, 1e-12, "extra point, " + what);
            // The extra vector turns from x to y through 90 degrees in proportion to t and keeps
            // length 1; a straight blend would shorten it to about 0.71 halfway.
            ExpectNear(move.GetExtraVector(), {std::cos(t * kPi / 2), std::sin(t * kPi / 2), 0},
                       1e-12, "extra vector, " + what);
        }
    }
}

// The tool turns by 10 degrees without moving, so the 3 insertions come from the angle alone. The
// zero tolerance demands that equal vectors come through bit for bit, not merely rebuilt to within
// rounding.
TEST(FourAxisIntermediateMoves, EqualExtraVectorsStayAsTheyAre)
{
    const Machine4 m = AHead();
    const post::qv4axMovePoster poster =
        MakePoster(m, post::qvLTXParam(qvUnitsFactory::METRIC), P(), 0.0);
    const post::qvPosted4axMove first =
        poster.PostMove(Move5(P(), OrientationAt(m, 0.0), P(), P(0, 1, 0), 1, 10.0), Type(0), 0,
                        false, kPoleSnap, false);
    const post::qvPosted4axMove second =
        poster.PostMove(Move5(P(), OrientationAt(m, 10.0), P(), P(0, 1, 0), 2, 10.0), Type(0), 1,
                        false, kPoleSnap, false);
    const auto list = poster.Interpolate(first, second);
    ASSERT_EQ(CountOf(list), 3);
    for (const post::qvPosted4axMove& move : *list)
    {
        ExpectNear(move.GetExtraVector(), {0, 1, 0}, 0.0, "extra vector");
        // The ends carry 1 and 2. When the extra values differ, the inserted move gets 0 instead
        // of either; equal values are kept, as the pairs from PostPair show with 3.
        EXPECT_EQ(move.GetExtraValue(), 0);
    }
}

TEST(FourAxisIntermediateMoves, UselessChainsAreDroppedUnlessInterpolatedLinearly)
{
    // Equal orientations with angles 7 apart: posted through the kinematics,
    // every inserted move keeps the first angle and the last step is the whole turn.
    post::qvLTXParam parameters(qvUnitsFactory::METRIC);
    const Machine4 m = AHead();
    const P o = OrientationAt(m, 10.0);
    for (bool withRecord : {false, true})
    {
        // The first argument, the machine position, stays at zero: the checks below expect
        // inserted moves to be computed from the part position and the angle, not blended from the
        // machine positions of the ends.
        post::qvPosted4axMove first(P(), P(1, 2, 3), o, 10.0, 10.0, false, Type(0));
        post::qvPosted4axMove second(P(), P(1, 2, 3), o, 17.0, 20.0, false, Type(4));
        if (withRecord)
        {
            first = post::qvPosted4axMove(P(), P(1, 2, 3), o, 10.0, 10.0, false, Type(0),
                                          P(5, 5, 5), P(0, 1, 0), 9, true, 21, false);
            second = post::qvPosted4axMove(P(), P(1, 2, 3), o, 17.0, 20.0, false, Type(4),
                                           P(6, 6, 6), P(1, 0, 0), 9, true, 22, false);
        }
        // With the count at 0 the moves go through the kinematics, and the chain that never leaves
        // the first angle is discarded as a whole, giving null.
        parameters.SetInterpolationCount(0);
        const post::qv4axMovePoster plain = MakePoster(m, parameters, P(), 30.0);
        EXPECT_TRUE(plain.Interpolate(first, second).IsNull()) << withRecord;

        parameters.SetInterpolationCount(2);
        const post::qv4axMovePoster linear = MakePoster(m, parameters, P(), 30.0);
        const auto list = linear.Interpolate(first, second);
        ASSERT_EQ(CountOf(list), 2) << withRecord;
        for (int i = 0; i < 2; ++i)
        {
            const post::qvPosted4axMove& move = (*list)[i];
            // The angle itself is divided evenly here, so the two moves stand at about 12.33 and
            // 14.67 although both ends have the same orientation.
            const double angle = 10.0 + 7.0 * (i + 1) / 3.0;
            EXPECT_NEAR(move.GetAngle(), angle, 1e-12);
            ExpectNear(move.GetMachinePosition(),
                       OracleMachinePosition(m, Origin(), 30.0, {1, 2, 3}, angle), 1e-9,
                       "linear machine position");
            // The orientation is recomputed from the new angle; keeping the one shared by the ends
            // would leave it at 10 degrees.
            ExpectNear(move.GetToolOrientation(), OracleOrientation(m, angle), 1e-12,
                       "linear orientation");
            EXPECT_EQ(move.GetType(), 4);
            EXPECT_EQ(move.GetFeedRate(), 20.0);
            EXPECT_EQ(move.HasNoInput(), !withRecord);
            if (!withRecord)
                continue;
            // Whatever the moves carried, a linear move's record is blank.
            EXPECT_FALSE(move.HasExtraData());
            // Zero point, z vector and value 0 are the blank defaults, even though both ends
            // carried the value 9. The index is still taken over from the first move.
            EXPECT_EQ(move.GetExtraPoint().x, 0.0);
            EXPECT_EQ(move.GetExtraVector().z, 1.0);
            EXPECT_EQ(move.GetExtraValue(), 0);
            EXPECT_EQ(move.GetInputMoveIndex(), 21);
            EXPECT_TRUE(move.IsInputInserted());
        }
    }
}

TEST(FourAxisIntermediateMoves, OppositeOrientationsAndTheMoveAtAnAngle)
{
    const post::qvLTXParam parameters(qvUnitsFactory::METRIC);
    const Machine4 m = AHead();
    const post::qv4axMovePoster poster = MakePoster(m, parameters, P(2, 3, 4), 60.0);
    // Exactly opposite directions leave the plane of the turn undefined, so no blend exists. Both
    // ways of asking for a move in between must report the same error.
    const post::qvPosted4axMove up(P(), P(), P(0, 0, 1), 0.0, 10.0, false, Type(0));
    const post::qvPosted4axMove down(P(), P(), P(0, 0, -1), 180.0, 10.0, false, Type(0));
    EXPECT_EQ(PostErrorOf([&] { poster.Interpolate(up, down); }), 5087u);
    EXPECT_EQ(PostErrorOf([&] { poster.PostMoveAtAngle(up, down, 90.0, kPoleSnap); }), 5087u);

    const HeadPair pair = PostPair(parameters, 10.0, 40.0, P(1, 2, 3), P(13, -2, 6));
    // The angles of the pair themselves are no fraction strictly inside.
    for (const double end : {pair.first.GetAngle(), pair.second.GetAngle()})
    {
        EXPECT_EQ(
            PostErrorOf([&]
                        { pair.poster.PostMoveAtAngle(pair.first, pair.second, end, kPoleSnap); }),
            5021u)
            << end;
    }
    struct Case
    {
        // The requested angle is reduced by whole turns before the fraction is found: 385 is 25,
        // halfway from 10 to 40, and -340 is 20, a third of the way.
        double requested;
        double fraction;
    };
    // Whole turns away from the pair count as the same angle.
    const Case cases[] = {{25.0, 0.5}, {385.0, 0.5}, {-340.0, 1.0 / 3.0}};
    for (const Case& c : cases)
    {
        const post::qvPosted4axMove move =
            pair.poster.PostMoveAtAngle(pair.first, pair.second, c.requested, kPoleSnap);
        const double t = FractionOnSegment(P(1, 2, 3), P(13, -2, 6), move.GetPartPosition(),
                                           std::to_string(c.requested));
        EXPECT_NEAR(t, c.fraction, 1e-9) << c.requested;
        // The move reports the angle within the pair's own range, so a request for 385 comes back
        // as 25.
        EXPECT_NEAR(move.GetAngle(), 10.0 + 30.0 * c.fraction, 1e-9) << c.requested;
        ExpectNear(
            move.GetMachinePosition(),
            OracleMachinePosition(m, {2, 3, 4}, 60.0, ToV(move.GetPartPosition()), move.GetAngle()),
            1e-9, "machine at an angle");
    }
    // A pair across a whole turn: 350 to 370 holds 365 and 5 at three quarters.
    const post::qvPosted4axMove before(P(), P(), OrientationAt(m, 350.0), 350.0, 10.0, false,
                                       Type(0));
    const post::qvPosted4axMove after(P(), P(4, 0, 0), OrientationAt(m, 10.0), 370.0, 10.0, false,
                                      Type(0));
    for (double requested : {365.0, 5.0})
    {
        const post::qvPosted4axMove move =
            poster.PostMoveAtAngle(before, after, requested, kPoleSnap);
        // 365 is 15 of the 20 degrees, a fraction of 0.75, which puts x at 3 on the way from 0 to
        // 4. The resulting angle is 5 for both requests, because it is derived from the blended
        // orientation and not copied from the request.
        EXPECT_NEAR(move.GetPartPosition().x, 3.0, 1e-12) << requested;
        EXPECT_NEAR(move.GetAngle(), 5.0, 1e-9) << requested;
    }
}

} // namespace

} // namespace test_intermediate_moves
