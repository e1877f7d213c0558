/*
 * Tests how lists of posted moves are brought back inside the rotary travel, first by the
 * rewinders and then by the limit checker, which also changes the list it checks. Lists are built
 * from angles, with poses mostly taken from reference oracles, run through the code and read back
 * as angle sequences. Overloaded helpers let 4 axis and 5 axis lists share test code. Lists are
 * edited in place, so each run gets a newly built one. Checking a result against the oracle covers
 * its inserted moves too.
 */
#include "post/library/qvPostException.h"
#include "post/library/qvPostedListLimits.h"
#include "post/library/qvRewinders.h"
#include "post/tests/five_axis_oracle.h"
#include "post/tests/four_axis_oracle.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvMemoryPool.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace test_rewinding
{

namespace
{

using namespace qvtest::kinematics;
using P = post::qvMachDef::Point;
using List4 = post::qvPosted4axList;
using List5 = post::qvPosted5axList;
using Limit = post::qvPostLimitType::Limit;
using five_axis_oracle::Machine;
using four_axis_oracle::Machine4;

constexpr double kToolLength = 50.0;
const P kOrigin(1.0, 2.0, 3.0);
constexpr int kContour = 6;

// The pool is made for the node size of this list type, so every call creates its own and lists of
// different types do not share one.
template <class List> misc::qvAutoPointer<List> NewList()
{
    const misc::qvAutoPointer<misc::qvMemoryPool> pool(
        new misc::qvMemoryPool(List::GetNodeSize(), 0x40000));
    return misc::qvAutoPointer<List>(new List(pool));
}

// One move of a test list, reduced to the rotary angle in degrees that changes and the move type.
// The rest follows from the index and the machine.
struct Entry
{
    double angle;
    int type;
};

// Neighbouring moves lie 5 apart in x, so no two of them coincide; y and z stay constant.
P PartPoint(size_t i)
{
    return P(5.0 * static_cast<double>(i), 20.0, 10.0);
}

// The step decides how many moves a full turn takes, 360 / 3 = 120. RewindSequence is written for
// this default, so the two must change together.
post::qvLTXParam Parameters(double angleStep = 3.0)
{
    post::qvLTXParam parameters(measures::qvUnitsFactory::METRIC);
    parameters.SetAngleStep(angleStep);
    return parameters;
}

// A rotary table about x under a z spindle.
Machine4 TableA(double minAngle, double maxAngle)
{
    Machine4 m;
    m.minAngle = minAngle;
    m.maxAngle = maxAngle;
    return m;
}

// Moves whose machine positions and orientations are the oracle's.
misc::qvAutoPointer<List4> Make4axList(const Machine4& m, const std::vector<Entry>& entries)
{
    auto list = NewList<List4>();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // The angle is used as given, even outside the travel. The index goes into the record of
        // the move, and inserted moves are later traced back by it.
        const double angle = entries[i].angle;
        const P part = PartPoint(i);
        list->Append(ToP(four_axis_oracle::OracleMachinePosition(m, ToV(kOrigin), kToolLength,
                                                                 ToV(part), angle)),
                     part, ToP(four_axis_oracle::OracleOrientation(m, angle)), angle, 100.0, false,
                     post::qvPostedMove::Types(entries[i].type), P(), P(0, 0, 1), 0, false,
                     static_cast<int32_t>(i), false);
    }
    return list;
}

// Both rotary axes on the table: c about z carries the part, a about x
// carries c. The second angle stays at 30 degrees.
constexpr double kTilt = 30.0;
// The first travel is the one under test. The second, from -120 to 120, is shorter than a turn and
// holds the usual tilt of 30.
Machine TableTable(double firstMin, double firstMax)
{
    Machine m{};
    m.configuration = 3;
    m.spindle = P(0, 0, 1);
    m.first = P(0, 0, 1);
    m.second = P(1, 0, 0);
    m.xAxis = P(1, 0, 0);
    m.yAxis = P(0, 1, 0);
    m.zAxis = P(0, 0, 1);
    m.firstMin = firstMin;
    m.firstMax = firstMax;
    m.secondMin = -120.0;
    m.secondMax = 120.0;
    return m;
}

// All moves share one second angle: 130 takes it out of its travel, and 0 makes the tool parallel
// to the first axis.
misc::qvAutoPointer<List5> Make5axList(const Machine& m, const std::vector<Entry>& entries,
                                       double second = kTilt)
{
    auto list = NewList<List5>();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const double angle = entries[i].angle;
        const P part = PartPoint(i);
        list->Append(ToP(five_axis_oracle::OracleMachinePosition(m, ToV(kOrigin), kToolLength,
                                                                 ToV(part), angle, second)),
                     part, ToP(Unit(five_axis_oracle::OracleOrientation(m, angle, second))), angle,
                     second, 0, 100.0, false, post::qvPostedMove::Types(entries[i].type), P(),
                     P(0, 0, 1), 0, false, static_cast<int32_t>(i), false);
    }
    return list;
}

std::vector<double> Angles(const List4& list)
{
    std::vector<double> angles;
    for (const auto& move : list)
        angles.push_back(move.GetAngle());
    return angles;
}

std::vector<double> Angles(const List5& list, int16_t axis = 0)
{
    std::vector<double> angles;
    for (const auto& move : list)
        angles.push_back(move.GetAngle(axis));
    return angles;
}

// The pointers refer to the list's own moves, so the list has to outlive them and must not be
// edited meanwhile.
std::vector<const post::qvPosted4axMove*> Moves(const List4& list)
{
    std::vector<const post::qvPosted4axMove*> moves;
    for (const auto& move : list)
        moves.push_back(&move);
    return moves;
}

// Every move inside the travel, and where the oracle puts it.
void ExpectInTravelAndOnTheOracle(const Machine4& m, const List4& list)
{
    int index = 0;
    for (const auto& move : list)
    {
        const std::string what = "move " + std::to_string(index++);
        EXPECT_GE(move.GetAngle(), m.minAngle - 1e-9) << what;
        EXPECT_LE(move.GetAngle(), m.maxAngle + 1e-9) << what;
        // The expected position comes from the move's own part position and angle. An inserted
        // move therefore passes when its values agree with each other; order and count are checked
        // by ExpectAngles.
        ExpectNear(move.GetMachinePosition(),
                   four_axis_oracle::OracleMachinePosition(
                       m, ToV(kOrigin), kToolLength, ToV(move.GetPartPosition()), move.GetAngle()),
                   1e-8, what);
        ExpectNear(move.GetToolOrientation(),
                   four_axis_oracle::OracleOrientation(m, move.GetAngle()), 1e-9, what);
    }
}

// Holds both axes against their travel. The slack of 1e-9 absorbs rounding for moves that stand
// right on a limit, like the crossing at 0 and the end of its rewind at 360.
void ExpectInTravelAndOnTheOracle(const Machine& m, const List5& list)
{
    int index = 0;
    for (const auto& move : list)
    {
        const std::string what = "move " + std::to_string(index++);
        EXPECT_GE(move.GetAngle(0), m.firstMin - 1e-9) << what;
        EXPECT_LE(move.GetAngle(0), m.firstMax + 1e-9) << what;
        EXPECT_GE(move.GetAngle(1), m.secondMin - 1e-9) << what;
        EXPECT_LE(move.GetAngle(1), m.secondMax + 1e-9) << what;
        ExpectNear(move.GetMachinePosition(),
                   five_axis_oracle::OracleMachinePosition(m, ToV(kOrigin), kToolLength,
                                                           ToV(move.GetPartPosition()),
                                                           move.GetAngle(0), move.GetAngle(1)),
                   1e-8, what);
        ExpectNear(move.GetToolOrientation(),
                   Unit(five_axis_oracle::OracleOrientation(m, move.GetAngle(0), move.GetAngle(1))),
                   1e-9, what);
    }
}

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

// The sizes must match first because the loop indexes both vectors. The assertion ends this
// helper, not the test that called it.
void ExpectAngles(const std::vector<double>& expected, const std::vector<double>& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-9) << "move " << i;
}

// The angles of a rewind by +360 in steps of 3 after a place at angle a:
// the retract, the steps 0, 3, ..., 357, the retract turned by 360 and the
// approach.
std::vector<double> RewindSequence(double a)
{
    // One retract, 120 steps and two closing moves make 123 entries. For a = 30 the sequence is
    // 30, 30, 33, ..., 387, 390, 390.
    std::vector<double> angles{a};
    for (int k = 0; k < 120; ++k)
        angles.push_back(a + 3.0 * k);
    angles.push_back(a + 360.0);
    angles.push_back(a + 360.0);
    return angles;
}

// ---------------------------------------------------------------------------
// Rewinding

// Contour moves whose angle leaves the travel [0, 360] below 0: the rewind
// happens at the crossing of 0, inserted between 10 and -10.
const std::vector<Entry> kDescendingContour = {
    {60, kContour}, {30, kContour}, {10, kContour}, {-10, kContour}, {-30, kContour}};

// A travel of 300 has no room for a whole turn, so Rewind has no effect: the move at 350 stays,
// although it lies beyond the maximum.
TEST(Rewinders, TravelBelowOneTurnNeverRewinds)
{
    const Machine4 m = TableA(0.0, 300.0);
    const auto list = Make4axList(m, {{100, kContour}, {200, kContour}, {350, kContour}});
    post::qv4axRewinder rewinder(list, four_axis_oracle::MakeDefinition(m), Parameters(), kOrigin,
                                 kToolLength, false);
    EXPECT_FALSE(rewinder.IsRewindApplicable());
    rewinder.Rewind();
    ExpectAngles({100, 200, 350}, Angles(*list));
}

// The second angle of 130 is 10 past its maximum, and its travel of 240 is less than a turn. That
// alone stops the rewind for the list, so the first angle keeps its values below 0.
TEST(Rewinders, AnAxisOutsideANarrowTravelStopsThe5AxisRewind)
{
    // The first axis could rewind, but the second leaves a travel that cannot.
    const Machine m = TableTable(0.0, 360.0);
    const auto list = Make5axList(m, kDescendingContour, 130.0);
    post::qv5axRewinder rewinder(list, five_axis_oracle::MakeDefinition(m), Parameters(), kOrigin,
                                 kToolLength, false);
    EXPECT_FALSE(rewinder.IsRewindApplicable());
    rewinder.Rewind();
    ExpectAngles({60, 30, 10, -10, -30}, Angles(*list));
}

// Subtracting 360 brings all three angles inside, to 10, 15 and 20. No retract is needed then,
// even though the type 3 move could offer a place for one. Each rewinder is a temporary whose
// result stays in the list.
TEST(Rewinders, AOneTurnShiftMovesTheWholeListWithoutInsertedMoves)
{
    const Machine4 m4 = TableA(0.0, 360.0);
    const auto list4 = Make4axList(m4, {{370, kContour}, {375, 3}, {380, kContour}});
    post::qv4axRewinder(list4, four_axis_oracle::MakeDefinition(m4), Parameters(), kOrigin,
                        kToolLength, false)
        .Rewind();
    ExpectAngles({10, 15, 20}, Angles(*list4));
    ExpectInTravelAndOnTheOracle(m4, *list4);

    const Machine m5 = TableTable(0.0, 360.0);
    const auto list5 = Make5axList(m5, {{370, kContour}, {375, 3}, {380, kContour}});
    post::qv5axRewinder(list5, five_axis_oracle::MakeDefinition(m5), Parameters(), kOrigin,
                        kToolLength, false)
        .Rewind();
    ExpectAngles({10, 15, 20}, Angles(*list5));
    ExpectAngles({kTilt, kTilt, kTilt}, Angles(*list5, 1));
    ExpectInTravelAndOnTheOracle(m5, *list5);
}

// The full result for kDescendingContour: three moves kept, the crossing at 0, the 123 moves of
// the rewind, then -10 and -30 raised to 350 and 330. That is 4 + 123 + 2 = 129 moves.
std::vector<double> ExpectedAfterCrossing()
{
    std::vector<double> expected{60, 30, 10, 0};
    for (double a : RewindSequence(0.0))
        expected.push_back(a);
    expected.push_back(350);
    expected.push_back(330);
    return expected;
}

// Beyond the angles, this checks where the retract goes, that the approach returns to the
// crossing, and which input move the inserted ones name as their source.
TEST(Rewinders, AWholeTurnRewindAtTheLimitCrossingIn4Axes)
{
    const Machine4 m = TableA(0.0, 360.0);
    const auto list = Make4axList(m, kDescendingContour);
    post::qv4axRewinder(list, four_axis_oracle::MakeDefinition(m), Parameters(), kOrigin,
                        kToolLength, false)
        .Rewind();
    ExpectAngles(ExpectedAfterCrossing(), Angles(*list));
    ExpectInTravelAndOnTheOracle(m, *list);

    const auto moves = Moves(*list);
    // Of the 129 moves, 3 is the crossing, 4 the retract, 5 to 124 the steps, 125 the turned
    // retract and 126 the approach. Two original moves follow, hence size - 3.
    const post::qvPosted4axMove& crossing = *moves[3];
    const post::qvPosted4axMove& retract = *moves[4];
    const post::qvPosted4axMove& approach = *moves[moves.size() - 3];
    // The retract leaves along the tool by the default distance, as a rapid.
    EXPECT_TRUE(retract.IsRapid());
    ExpectNear(retract.GetPartPosition(),
               ToV(crossing.GetPartPosition()) + ToV(crossing.GetToolOrientation()) * 100.0L, 1e-9,
               "retract");
    ExpectNear(approach.GetPartPosition(), ToV(crossing.GetPartPosition()), 1e-9, "approach");
    ExpectNear(approach.GetMachinePosition(), ToV(crossing.GetMachinePosition()), 1e-9, "approach");
    // Every inserted move comes from the move before the run and says so.
    for (size_t i = 3; i + 2 < moves.size(); ++i)
    {
        // Runs from the crossing to the approach, indices 3 to 126. The expected source 2 is the
        // input move at angle 10.
        EXPECT_TRUE(moves[i]->IsInputInserted()) << i;
        EXPECT_EQ(2, moves[i]->GetInputMoveIndex()) << i;
    }
    EXPECT_FALSE(moves.back()->IsInputInserted());
}

TEST(Rewinders, AWholeTurnRewindAtTheLimitCrossingIn5Axes)
{
    const Machine m = TableTable(0.0, 360.0);
    const auto list = Make5axList(m, kDescendingContour);
    post::qv5axRewinder(list, five_axis_oracle::MakeDefinition(m), Parameters(), kOrigin,
                        kToolLength, false)
        .Rewind();
    ExpectAngles(ExpectedAfterCrossing(), Angles(*list));
    ExpectAngles(std::vector<double>(list->GetCount(), kTilt), Angles(*list, 1));
    ExpectInTravelAndOnTheOracle(m, *list);
}

// With the flag set, the retract goes to the face of the box instead of the default 100. The angle
// sequence stays that of the ordinary rewind.
TEST(Rewinders, RetractsReachTheMachineLimitsWhenAsked)
{
    Machine4 m4 = TableA(0.0, 360.0);
    m4.minimum = P(-500, -500, -500);
    m4.maximum = P(500, 500, 500);
    Machine m5 = TableTable(0.0, 360.0);
    m5.minimum = m4.minimum;
    m5.maximum = m4.maximum;
    post::qvLTXParam parameters = Parameters();
    parameters.SetRetractToMachineLimits(true);

    const auto list4 = Make4axList(m4, kDescendingContour);
    post::qv4axRewinder(list4, four_axis_oracle::MakeDefinition(m4), parameters, kOrigin,
                        kToolLength, false)
        .Rewind();
    ExpectAngles(ExpectedAfterCrossing(), Angles(*list4));
    ExpectInTravelAndOnTheOracle(m4, *list4);
    // Straight up the spindle to the top of the box.
    const auto moves4 = Moves(*list4);
    // Only the table turns, so the tool stays along z and the retract changes z alone; x and y
    // equal those of the crossing at index 3.
    EXPECT_NEAR(500.0, moves4[4]->GetMachinePosition().z, 1e-9);
    EXPECT_NEAR(moves4[3]->GetMachinePosition().x, moves4[4]->GetMachinePosition().x, 1e-9);
    EXPECT_NEAR(moves4[3]->GetMachinePosition().y, moves4[4]->GetMachinePosition().y, 1e-9);

    const auto list5 = Make5axList(m5, kDescendingContour);
    post::qv5axRewinder(list5, five_axis_oracle::MakeDefinition(m5), parameters, kOrigin,
                        kToolLength, false)
        .Rewind();
    ExpectAngles(ExpectedAfterCrossing(), Angles(*list5));
    ExpectInTravelAndOnTheOracle(m5, *list5);
    std::vector<post::qvPosted5axMove> moves5(list5->begin(), list5->end());
    EXPECT_NEAR(500.0, moves5[4].GetMachinePosition().z, 1e-9);
}

// With the last argument true, crossing and approach must carry equal records, whatever these
// hold. The size is asserted first because the indices below rely on it.
TEST(Rewinders, KeptRecordsStayAsTheyCome)
{
    const Machine4 m = TableA(0.0, 360.0);
    const auto list = Make4axList(m, kDescendingContour);
    post::qv4axRewinder(list, four_axis_oracle::MakeDefinition(m), Parameters(), kOrigin,
                        kToolLength, true)
        .Rewind();
    const auto moves = Moves(*list);
    ASSERT_EQ(ExpectedAfterCrossing().size(), moves.size());
    // The approach is a copy of the crossing, which keeps its record.
    EXPECT_EQ(moves[3]->IsInputInserted(), moves[moves.size() - 3]->IsInputInserted());
    EXPECT_EQ(moves[3]->GetInputMoveIndex(), moves[moves.size() - 3]->GetInputMoveIndex());
}

// A link sequence before the run: 100 contour, then three link moves at 30,
// 25 and 20 of the given types, contour down to -20. With the travel
// [0, 400] the moves after any of the link moves still fit one turn up.
struct PlaceCase
{
    // Types of entries 1 to 3 of the list; entry 0 is a contour move. The type of the place is
    // therefore types[expectedPlace - 1].
    int types[3];
    int expectedPlace; // index in the original list; -1: the crossing
};

// Overloads chosen by the machine kind let the template below build and run the matching list
// without naming its type.
misc::qvAutoPointer<List4> MakeList(const Machine4& m, const std::vector<Entry>& entries)
{
    return Make4axList(m, entries);
}

misc::qvAutoPointer<List5> MakeList(const Machine& m, const std::vector<Entry>& entries)
{
    return Make5axList(m, entries);
}

void RunRewinder(const Machine4& m, const misc::qvAutoPointer<List4>& list)
{
    post::qv4axRewinder(list, four_axis_oracle::MakeDefinition(m), Parameters(), kOrigin,
                        kToolLength, false)
        .Rewind();
}

void RunRewinder(const Machine& m, const misc::qvAutoPointer<List5>& list)
{
    post::qv5axRewinder(list, five_axis_oracle::MakeDefinition(m), Parameters(), kOrigin,
                        kToolLength, false)
        .Rewind();
}

// Type and rapid flag are read through the common base class, so one check serves both list kinds.
template <class List> std::vector<const post::qvPostedMove*> BaseMoves(const List& list)
{
    std::vector<const post::qvPostedMove*> moves;
    for (const auto& move : list)
        moves.push_back(&move);
    return moves;
}

// Derives each expected sequence from the entries and the place, so a case needs just three types
// and an index. The move at 100 has to stay ahead of the rewind, as a turn up would take it to
// 460, beyond 400.
template <class MachineKind> void ExpectPlacesByPreference(const MachineKind& m)
{
    const PlaceCase cases[] = {
        {{5, 4, 3}, 1},                  // 5 looked for backwards first
        {{4, 5, 3}, 2},  {{4, 3, 0}, 1}, // then 4 backwards
        {{0, 3, 1}, 2},                  // then 3 from the contour on
        {{1, 0, 2}, 2},                  // then 0 before 1
        {{2, 2, 1}, 3},                  // reaching the link move's own type: itself
        {{2, 2, 2}, -1},                 // type 2 is never a place
    };
    for (const PlaceCase& c : cases)
    {
        const std::string what =
            std::to_string(c.types[0]) + std::to_string(c.types[1]) + std::to_string(c.types[2]);
        // Behind the place at 30 the highest angle is 25, which becomes 385 and still fits. The
        // contour moves cross 0 between indices 5 and 6, where the rewind goes if no link move
        // qualifies.
        const std::vector<Entry> entries = {{100, kContour},  {30, c.types[0]}, {25, c.types[1]},
                                            {20, c.types[2]}, {15, kContour},   {10, kContour},
                                            {-10, kContour},  {-20, kContour}};
        const auto list = MakeList(m, entries);
        RunRewinder(m, list);
        ExpectInTravelAndOnTheOracle(m, *list);

        std::vector<double> expected;
        // The crossing is inserted between 10 and -10 and so takes index 6, which -10 had before.
        const int place = c.expectedPlace >= 0 ? c.expectedPlace : 6;
        // Moves before the place keep their angles; then come the place itself and the sequence
        // from its angle. For place 1 that gives 100, 30, then 30, 30, 33 and so on to 390.
        for (int i = 0; i < place; ++i)
            expected.push_back(i < 6 ? entries[i].angle : 0.0);
        const double placeAngle = c.expectedPlace >= 0 ? entries[place].angle : 0.0;
        expected.push_back(placeAngle);
        for (double a : RewindSequence(placeAngle))
            expected.push_back(a);
        // The rest is one turn higher. A place is an original move already listed, so copying
        // resumes after it; the crossing is an extra move, so copying resumes with -10, which
        // becomes 350.
        for (size_t i = c.expectedPlace >= 0 ? place + 1 : 6; i < entries.size(); ++i)
            expected.push_back(entries[i].angle + 360.0);
        ExpectAngles(expected, Angles(*list));
        // Stopping here keeps the index accesses below from running past the end of a list of the
        // wrong length. HasFailure also sees failures from earlier in the same test.
        if (::testing::Test::HasFailure())
        {
            ADD_FAILURE() << what;
            return;
        }

        // The inserted sequence takes the type of its place.
        const auto moves = BaseMoves(*list);
        const auto placeType = moves[place]->GetType();
        EXPECT_EQ(c.expectedPlace >= 0 ? c.types[c.expectedPlace - 1] : kContour,
                  static_cast<int>(placeType))
            << what;
        // These 123 moves are the retract, the 120 steps, the turned retract and the approach.
        for (int i = place + 1; i <= place + 123; ++i)
            EXPECT_EQ(placeType, moves[i]->GetType()) << what << " move " << i;
        EXPECT_TRUE(moves[place + 1]->IsRapid()) << what;
    }
}

TEST(Rewinders, PlacesArePreferredByLinkTypeAndNeverAContourMove)
{
    // A travel of 400 holds the angles from 0 to 40 twice, a turn apart. With 360, a place at 30
    // could not end its rewind at 390.
    ExpectPlacesByPreference(TableA(0.0, 400.0));
    ExpectPlacesByPreference(TableTable(0.0, 400.0));
}

TEST(Rewinders, APlaceWhoseFollowerCannotTurnInsertsNothing)
{
    // The place at 80 is found from the link move at 20; 50 after it cannot
    // go a turn up within [0, 400], so the turn is corrected to none.
    const Machine4 m = TableA(0.0, 400.0);
    const std::vector<Entry> entries = {{100, kContour}, {80, 5},        {50, 4},
                                        {20, 3},         {10, kContour}, {-10, kContour}};
    const auto list = MakeList(m, entries);
    RunRewinder(m, list);
    // 50 + 360 = 410 exceeds 400. The list comes back unchanged, including the -10 that is still
    // outside the travel.
    ExpectAngles({100, 80, 50, 20, 10, -10}, Angles(*list));
}

// A tilt of 0 makes the tool parallel to the first axis. Turning back 350 gives -10, outside the
// travel, so neither a crossing nor a shift helps and Rewind throws.
TEST(Rewinders, ACrossingThatCannotBeFoundThrows5051)
{
    // At the pole the first angle does not move the tool, so no move between
    // 350 and 370 reaches 360, and 350 turned back leaves the travel.
    const Machine m = TableTable(0.0, 360.0);
    const auto list = Make5axList(
        m, {{300, kContour}, {330, kContour}, {350, kContour}, {370, kContour}, {390, kContour}},
        0.0);
    post::qv5axRewinder rewinder(list, five_axis_oracle::MakeDefinition(m), Parameters(), kOrigin,
                                 kToolLength, false);
    ExpectError([&] { rewinder.Rewind(); }, 5051, post::qvPostException::GetTableText(5051));
}

// Each lambda does no more than construct a rewinder, so the refusal comes before any call to
// Rewind.
TEST(Rewinders, AnEmptyListPointerIsRefused)
{
    const Machine4 m4 = TableA(0.0, 360.0);
    ExpectError(
        [&]
        {
            post::qv4axRewinder(misc::qvAutoPointer<List4>(), four_axis_oracle::MakeDefinition(m4),
                                Parameters(), kOrigin, kToolLength, false);
        },
        0, "Accessing QV_NULL pointer");
    const Machine m5 = TableTable(0.0, 360.0);
    ExpectError(
        [&]
        {
            post::qv5axRewinder(misc::qvAutoPointer<List5>(), five_axis_oracle::MakeDefinition(m5),
                                Parameters(), kOrigin, kToolLength, false);
        },
        0, "Accessing QV_NULL pointer");
}

// ---------------------------------------------------------------------------
// Whole-list limits

TEST(PostedListLimits, WholeTurnsBringTheAnglesIntoTheTravel)
{
    // Subtracting 360 repairs both lists without added moves. ListExceedsRotary judges the list as
    // it stands, so it is asked before CheckListAll changes the angles; the false result means
    // that no limit is exceeded afterwards.
    const Machine4 m4 = TableA(0.0, 360.0);
    const post::qv4axMachDef d4 = four_axis_oracle::MakeDefinition(m4);
    const post::qvLTXParam parameters = Parameters();
    const auto list4 = Make4axList(m4, {{370, kContour}, {375, kContour}, {380, kContour}});
    post::qvPostedListLimits limits4(list4, d4, parameters, kOrigin, kToolLength);
    EXPECT_TRUE(limits4.ListExceedsRotary());
    post::qvPostLimitType record;
    EXPECT_FALSE(limits4.CheckListAll(record, false));
    ExpectAngles({10, 15, 20}, Angles(*list4));

    const Machine m5 = TableTable(0.0, 360.0);
    const post::qv5axMachDef d5 = five_axis_oracle::MakeDefinition(m5);
    const auto list5 = Make5axList(m5, {{370, kContour}, {375, kContour}, {380, kContour}});
    post::qvPostedListLimits limits5(list5, d5, parameters, kOrigin, kToolLength);
    EXPECT_FALSE(limits5.CheckListAll(record, false));
    ExpectAngles({10, 15, 20}, Angles(*list5));
    for (int limit = 0; limit < post::qvPostLimitType::LIMIT_COUNT; ++limit)
        EXPECT_FALSE(record[Limit(limit)].m_reached) << limit;
}

// From -10 to 350 the span is 360, as wide as the travel but 10 too low. Raising -10 by a turn
// would take 350 to 710, so no common shift fits.
const std::vector<Entry> kFullTurn = {{-10, kContour}, {40, kContour},  {100, kContour},
                                      {160, kContour}, {220, kContour}, {280, kContour},
                                      {350, kContour}};

// The higher move count shows that a rewind was inserted. The record leaves the minimum unmarked
// although -10 was below it, as it describes the repaired list.
TEST(PostedListLimits, ASpanOfTheWholeTravelIsRewound)
{
    const Machine4 m = TableA(0.0, 360.0);
    const post::qv4axMachDef definition = four_axis_oracle::MakeDefinition(m);
    const post::qvLTXParam parameters = Parameters();
    const auto list = Make4axList(m, kFullTurn);
    post::qvPostedListLimits limits(list, definition, parameters, kOrigin, kToolLength);
    post::qvPostLimitType record;
    EXPECT_FALSE(limits.CheckListAll(record, false));
    EXPECT_GT(list->GetCount(), kFullTurn.size());
    ExpectInTravelAndOnTheOracle(m, *list);
    EXPECT_FALSE(record[post::qvPostLimitType::FIRST_ROTARY_MIN].m_reached);
}

// Repairing the angles can break the box limits: the retract adds 100 along z where 50 are left
// above the highest original move. The result is then true with Z_MAX marked, while both rotary
// entries stay clear.
TEST(PostedListLimits, InsertedMovesOutsideTheBoxAreReported)
{
    Machine4 m = TableA(0.0, 360.0);
    const auto original = Make4axList(m, kFullTurn);
    double top = -1e308;
    for (const auto& move : *original)
        top = std::max(top, move.GetMachinePosition().z);
    // The original moves fit, the retract of 100 does not.
    m.maximum.z = top + 50.0;
    const post::qv4axMachDef definition = four_axis_oracle::MakeDefinition(m);
    const post::qvLTXParam parameters = Parameters();
    // Built anew because CheckListAll edits it; the first list served to measure the height.
    const auto list = Make4axList(m, kFullTurn);
    post::qvPostedListLimits limits(list, definition, parameters, kOrigin, kToolLength);
    post::qvPostLimitType before;
    EXPECT_FALSE(limits.CheckListTranslational(before));
    post::qvPostLimitType record;
    EXPECT_TRUE(limits.CheckListAll(record, false));
    EXPECT_TRUE(record[post::qvPostLimitType::Z_MAX].m_reached);
    EXPECT_GT(record[post::qvPostLimitType::Z_MAX].m_value, top + 50.0);
    EXPECT_FALSE(record[post::qvPostLimitType::FIRST_ROTARY_MIN].m_reached);
    EXPECT_FALSE(record[post::qvPostLimitType::FIRST_ROTARY_MAX].m_reached);
}

// The first axis fits after subtracting 360. The second spans -10 to 350 and would reach 710 one
// turn up, so it stays. The call returns true, and the first shift is not undone. Zero positions
// suffice because only angles are compared.
TEST(PostedListLimits, AShiftedFirstAxisStaysWhenTheSecondFails)
{
    Machine m = TableTable(0.0, 360.0);
    m.secondMin = 0.0;
    m.secondMax = 360.0;
    const post::qv5axMachDef definition = five_axis_oracle::MakeDefinition(m);
    const post::qvLTXParam parameters = Parameters();
    auto list = NewList<List5>();
    const double angles[][2] = {{370, -10}, {375, 100}, {380, 350}};
    for (const auto& a : angles)
        list->Append(P(), P(), P(0, 0, 1), a[0], a[1], 0, 100.0, false,
                     post::qvPostedMove::Types(kContour));
    post::qvPostedListLimits limits(list, definition, parameters, kOrigin, kToolLength);
    EXPECT_TRUE(limits.ShiftByTurns());
    ExpectAngles({10, 15, 20}, Angles(*list, 0));
    ExpectAngles({-10, 100, 350}, Angles(*list, 1));
}

// Without moves no limit can be exceeded, so the checks answer false and insert nothing. An empty
// pointer is different: the constructor itself refuses it.
TEST(PostedListLimits, AnEmptyListChecksFalseAndAnEmptyPointerIsRefused)
{
    const Machine4 m4 = TableA(0.0, 360.0);
    const post::qv4axMachDef d4 = four_axis_oracle::MakeDefinition(m4);
    const Machine m5 = TableTable(0.0, 360.0);
    const post::qv5axMachDef d5 = five_axis_oracle::MakeDefinition(m5);
    const post::qvLTXParam parameters = Parameters();

    const auto list4 = NewList<List4>();
    const auto list5 = NewList<List5>();
    post::qvPostedListLimits limits4(list4, d4, parameters, kOrigin, kToolLength);
    post::qvPostedListLimits limits5(list5, d5, parameters, kOrigin, kToolLength);
    for (post::qvPostedListLimits* limits : {&limits4, &limits5})
    {
        post::qvPostLimitType record;
        EXPECT_FALSE(limits->ListExceedsRotary());
        EXPECT_FALSE(limits->CheckListTranslational(record));
        EXPECT_FALSE(limits->CheckListRotary(record));
        EXPECT_FALSE(limits->CheckListAll(record, false));
        EXPECT_FALSE(limits->CheckListRotaryAll(record, false));
    }
    EXPECT_TRUE(list4->IsEmpty());
    EXPECT_TRUE(list5->IsEmpty());

    ExpectError(
        [&] {
            post::qvPostedListLimits(misc::qvAutoPointer<List4>(), d4, parameters, kOrigin,
                                     kToolLength);
        },
        0, "Accessing QV_NULL pointer");
    ExpectError(
        [&] {
            post::qvPostedListLimits(misc::qvAutoPointer<List5>(), d5, parameters, kOrigin,
                                     kToolLength);
        },
        0, "Accessing QV_NULL pointer");
}

// Without rotary axes the rotary checks answer false and the box decides. Two points exceed 500 in
// x; the record keeps 600, the farthest, not 550, the last.
TEST(PostedListLimits, A3AxisListHasOnlyTheBoxToCheck)
{
    const post::qv3axMachDef definition(measures::qvUnitsFactory::METRIC, P(0, 0, 1),
                                        P(-500, -500, -500), P(500, 500, 500), P(1, 0, 0),
                                        P(0, 1, 0), P(0, 0, 1), post::qvMachDef::MatrixPointer(),
                                        post::qvMachDef::MatrixPointer(), true);
    const post::qvLTXParam parameters = Parameters();
    auto list = NewList<post::qvPosted3axList>();
    for (double x : {100.0, 600.0, 550.0})
        list->Append(P(x, 0, 0), P(x, 0, 0), P(0, 0, 1), 100.0, false,
                     post::qvPostedMove::Types(kContour));
    post::qvPostedListLimits limits(list, definition, parameters, kOrigin, kToolLength);
    post::qvPostLimitType record;
    EXPECT_FALSE(limits.ListExceedsRotary());
    EXPECT_FALSE(limits.CheckListRotary(record));
    EXPECT_TRUE(limits.CheckListAll(record, false));
    EXPECT_TRUE(record[post::qvPostLimitType::X_MAX].m_reached);
    EXPECT_EQ(600.0, record[post::qvPostLimitType::X_MAX].m_value);
    EXPECT_FALSE(record[post::qvPostLimitType::X_MIN].m_reached);
}

TEST(PostedListLimits, TheLimitModeIsTheCreatorsChoice)
{
    // An unknown mode (post error 5046) is refused by the creator; the checker
    // runs what it is asked for whatever the parameters hold.
    const Machine4 m = TableA(0.0, 360.0);
    const post::qv4axMachDef definition = four_axis_oracle::MakeDefinition(m);
    post::qvLTXParam parameters = Parameters();
    parameters.SetMachineLimits(post::qvLTXParam::MachineLimits(7));
    const auto list = Make4axList(m, {{370, kContour}, {380, kContour}});
    // Even with mode 7 in the parameters, the check shifts 370 and 380 by a turn, to 10 and 20.
    post::qvPostedListLimits limits(list, definition, parameters, kOrigin, kToolLength);
    post::qvPostLimitType record;
    EXPECT_FALSE(limits.CheckListAll(record, false));
    ExpectAngles({10, 20}, Angles(*list));
}

} // namespace

} // namespace test_rewinding
