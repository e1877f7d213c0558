/*
 * Tests the posted moves for 3 to 6 axes: equality, copying, cloning, angle arithmetic and casting
 * back from the base type. A move may hold an extended record, with the extra data and the index
 * of the input move, and may hold an arc; copies must own both, so many tests change one side and
 * look at the other. Moves made without the record are called light here, and reading the record's
 * fields on them must throw. Most tests start from one fully filled 5-axis move and alter a single
 * property. Visitors tell the kinds apart, both for the caster and for checking clones.
 */
#include "post/library/qvPostException.h"
#include "post/library/qvPostedMove.h"
#include "post/library/qvPostedMoveCaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace test_posted_moves
{

namespace
{

using post::qvPostedPoint;
using MoveType = post::qvPostedMove::Types;

// The text expected with code 5048 whenever a field of the missing record is used; it is compared
// as a whole string.
const std::string kMissingInputText = "param qvExtendedPostedMove is QV_NULL. This can be because "
                                      "post-kernel creates a list of smaller qvPostedMove.";

// A 5-axis move with every field away from its default, extended record
// included, so that a field missed by equality or copying shows.
post::qvPosted5axMove FullMove()
{
    // The arguments end with the extra value 17, the flag that extra data is present, the input
    // move index 42 and the flag that the input was inserted. The move type is a number other than
    // CONTOUR, which a later test relies on.
    post::qvPosted5axMove move(qvPostedPoint(1.5, -2.25, 3.0), qvPostedPoint(10.0, 20.0, 30.0),
                               qvPostedPoint(0.0, 0.6, 0.8), 35.0, 270.0, 1, 1200.0, true,
                               static_cast<MoveType>(3), qvPostedPoint(4.0, 5.0, 6.0),
                               qvPostedPoint(0.0, 1.0, 0.0), 17, true, 42, true);
    // Time and auxiliary value are not among the constructor arguments above, so they are set
    // afterwards.
    move.SetTime(0.75);
    move.SetAuxiliaryValue(2.5f);
    return move;
}

// Every field gets a fixed value except the place, so two arcs made with different places differ
// in that field alone.
misc::qvAutoPointer<post::qvPostedArcMove> Arc(int32_t place)
{
    misc::qvAutoPointer<post::qvPostedArcMove> arc(new post::qvPostedArcMove);
    arc->m_direction = 2;
    arc->m_arcKind = 1;
    arc->m_radius = -12.5;
    arc->m_centre = qvPostedPoint(1.0, 2.0, 3.0);
    arc->m_machineCentre = qvPostedPoint(4.0, 5.0, 6.0);
    arc->m_place = place;
    arc->m_normal = qvPostedPoint(0.0, 0.0, 1.0);
    return arc;
}

// A move of no machine kind, to reach the visitors' last slot.
class PlainMove : public post::qvPostedMove
{
public:
    // The cast to the base picks the overload for a plain qvPostedMove, the slot that the casting
    // visitors answer with an error.
    void Accept(post::qvPostedVisitor& visitor) override
    {
        visitor.Visit(static_cast<post::qvPostedMove&>(*this));
    }
    // Replaces whatever the target held with a copy of the full derived type and returns the
    // caller's own pointer, not a new one.
    misc::qvAutoPointer<post::qvPostedMove>&
    Clone(misc::qvAutoPointer<post::qvPostedMove>& target) const override
    {
        target = misc::qvAutoPointer<post::qvPostedMove>(new PlainMove(*this));
        return target;
    }
};

TEST(PostedMove, DefaultFiveAxisMoveHasZeroAnglesUpwardToolAndAnEmptyRecord)
{
    // A default move has the record, with its fields at zero or false, so the accessors work
    // without throwing.
    const post::qvPosted5axMove move;
    EXPECT_EQ(move.GetAngle(0), 0.0);
    EXPECT_EQ(move.GetAngle(1), 0.0);
    EXPECT_EQ(move.GetSingularity(), 0);
    EXPECT_EQ(move.GetToolOrientation().z, 1.0);
    EXPECT_EQ(move.GetToolOrientation().x, 0.0);
    EXPECT_FALSE(move.HasNoInput());
    EXPECT_FALSE(move.HasExtraData());
    EXPECT_EQ(move.GetInputMoveIndex(), 0);
    EXPECT_FALSE(move.IsInputInserted());
    EXPECT_FALSE(move.HasArcMove());

    // Passing true builds the move without the record.
    const post::qvPosted5axMove light(true);
    EXPECT_TRUE(light.HasNoInput());
}

// One row of the equality test: a name for the trace and a function that moves one field by the
// given amount.
struct ChangeCase
{
    const char* field;
    std::function<void(post::qvPosted5axMove&, double)> change;
};

// Every toleranced field: equal within 1e-12, unequal beyond it.
TEST(PostedMove, EqualityToleratesTinyDifferencesInEveryMeasuredField)
{
    // Takes the point by value, so the shift is done on a copy and reaches the move only through
    // the setter.
    auto shift = [](qvPostedPoint p, int axis, double d)
    {
        p[axis] += d;
        return p;
    };
    const ChangeCase cases[] = {
        {"machine x", [&](post::qvPosted5axMove& m, double d)
         { m.SetMachinePosition(shift(m.GetMachinePosition(), 0, d)); }},
        {"machine z", [&](post::qvPosted5axMove& m, double d)
         { m.SetMachinePosition(shift(m.GetMachinePosition(), 2, d)); }},
        {"part y", [&](post::qvPosted5axMove& m, double d)
         { m.SetPartPosition(shift(m.GetPartPosition(), 1, d)); }},
        {"orientation x", [&](post::qvPosted5axMove& m, double d)
         { m.SetToolOrientation(shift(m.GetToolOrientation(), 0, d)); }},
        {"feed", [](post::qvPosted5axMove& m, double d) { m.SetFeedRate(m.GetFeedRate() + d); }},
        {"time", [](post::qvPosted5axMove& m, double d) { m.SetTime(m.GetTime() + d); }},
        {"first angle",
         [](post::qvPosted5axMove& m, double d) { m.SetAngle(m.GetAngle(0) + d, 0); }},
        {"second angle",
         [](post::qvPosted5axMove& m, double d) { m.SetAngle(m.GetAngle(1) + d, 1); }},
        {"extra point", [&](post::qvPosted5axMove& m, double d)
         { m.SetExtraPoint(shift(m.GetExtraPoint(), 2, d)); }},
        {"extra vector", [&](post::qvPosted5axMove& m, double d)
         { m.SetExtraVector(shift(m.GetExtraVector(), 0, d)); }},
    };
    const post::qvPosted5axMove reference = FullMove();
    for (const ChangeCase& c : cases)
    {
        SCOPED_TRACE(c.field);
        post::qvPosted5axMove near = FullMove();
        // The two steps lie on either side of the tolerance: 5e-13 is below 1e-12 and 2e-12 above
        // it. Even at the feed rate of 1200, where neighbouring doubles are about 2.3e-13 apart,
        // neither step is lost in rounding.
        c.change(near, 5e-13);
        EXPECT_TRUE(near == reference);
        post::qvPosted5axMove far = FullMove();
        c.change(far, 2e-12);
        // Checked in both orders, as equality must not depend on which side was changed.
        EXPECT_FALSE(far == reference);
        EXPECT_FALSE(reference == far);
    }
}

// Fields compared exactly: any change makes the moves unequal.
TEST(PostedMove, EqualityComparesFlagsCountsAndTheFloatExactly)
{
    // Each function changes one field to a value that FullMove does not use. Floats near 2.5 are
    // about 2.4e-7 apart, so 2.5000002f is the very next float after 2.5f.
    const std::function<void(post::qvPosted5axMove&)> changes[] = {
        [](post::qvPosted5axMove& m) { m.SetRapid(false); },
        [](post::qvPosted5axMove& m) { m.SetAuxiliaryValue(2.5000002f); },
        [](post::qvPosted5axMove& m) { m.SetSingularity(2); },
        [](post::qvPosted5axMove& m) { m.SetExtraValue(18); },
        [](post::qvPosted5axMove& m) { m.SetInputMoveIndex(43); },
        [](post::qvPosted5axMove& m) { m.SetInputInserted(false); },
    };
    const post::qvPosted5axMove reference = FullMove();
    int index = 0;
    for (const auto& change : changes)
    {
        SCOPED_TRACE(index++);
        post::qvPosted5axMove changed = FullMove();
        change(changed);
        EXPECT_FALSE(changed == reference);
    }
    // The type is given through the constructor, so the whole move is built again with CONTOUR.
    // Time and auxiliary value are then matched to FullMove, which leaves the type as the only
    // difference.
    post::qvPosted5axMove otherType(qvPostedPoint(1.5, -2.25, 3.0), qvPostedPoint(10.0, 20.0, 30.0),
                                    qvPostedPoint(0.0, 0.6, 0.8), 35.0, 270.0, 1, 1200.0, true,
                                    MoveType::CONTOUR, qvPostedPoint(4.0, 5.0, 6.0),
                                    qvPostedPoint(0.0, 1.0, 0.0), 17, true, 42, true);
    otherType.SetTime(0.75);
    otherType.SetAuxiliaryValue(2.5f);
    EXPECT_FALSE(otherType == reference);
}

TEST(PostedMove, ExtraDataIsComparedOnlyWhenPresent)
{
    const post::qvPosted3axMove a(qvPostedPoint(), qvPostedPoint(), qvPostedPoint(0, 0, 1), 0.0,
                                  false, MoveType::CONTOUR, qvPostedPoint(1, 1, 1),
                                  qvPostedPoint(0, 0, 1), 5, false, 7, false);
    // Point, vector and extra value all differ from those of the first move, but the flag after
    // the extra value is false in both, so none of them counts.
    const post::qvPosted3axMove b(qvPostedPoint(), qvPostedPoint(), qvPostedPoint(0, 0, 1), 0.0,
                                  false, MoveType::CONTOUR, qvPostedPoint(9, 9, 9),
                                  qvPostedPoint(1, 0, 0), 6, false, 7, false);
    EXPECT_TRUE(a == b);
    post::qvPosted3axMove c = a;
    post::qvPosted3axMove d = b;
    // Both get the same point, so the point cannot be what makes them unequal afterwards.
    c.SetExtraPoint(qvPostedPoint(1, 1, 1));
    d.SetExtraPoint(qvPostedPoint(1, 1, 1));
    // Setting the point marks the data present; the vectors now differ.
    EXPECT_TRUE(c.HasExtraData());
    EXPECT_FALSE(c == d);
}

TEST(PostedMove, MoveWithRecordNeverEqualsOneWithout)
{
    // The shorter argument list, without the extra data and input index, gives a move that has no
    // record.
    post::qvPosted4axMove with(qvPostedPoint(1, 2, 3), qvPostedPoint(4, 5, 6),
                               qvPostedPoint(0, 0, 1), 90.0, 500.0, false, MoveType::CONTOUR);
    post::qvPosted4axMove without = with;
    // Creates a record in this move only; the copy taken before stays without one.
    with.SetHasInput(true);
    EXPECT_FALSE(with.HasNoInput());
    EXPECT_TRUE(without.HasNoInput());
    EXPECT_FALSE(with == without);
    EXPECT_FALSE(without == with);
    // Dropping the record brings back equality, so creating it changed nothing outside the record.
    with.SetHasInput(false);
    EXPECT_TRUE(with == without);

    const post::qvPosted5axMove full = FullMove();
    post::qvPosted5axMove light = full;
    light.SetHasInput(false);
    EXPECT_FALSE(light == full);
}

TEST(PostedMove, CopiesAndAssignmentsMatchTheRecordOfTheSource)
{
    const post::qvPosted5axMove full = FullMove();
    const post::qvPosted5axMove copy(full);
    EXPECT_TRUE(copy == full);
    EXPECT_EQ(copy.GetInputMoveIndex(), 42);

    // The target starts without a record and has to gain one from the source.
    post::qvPosted5axMove target(true);
    target = full;
    EXPECT_TRUE(target == full);
    // Writing to the target afterwards must not reach the source, which shows that the assignment
    // did not share the record.
    target.SetInputMoveIndex(1);
    EXPECT_EQ(full.GetInputMoveIndex(), 42);

    post::qvPosted5axMove light(true);
    post::qvPosted5axMove holder = FullMove();
    // The opposite direction: a move that has a record must lose it when a light one is assigned.
    holder = light;
    EXPECT_TRUE(holder.HasNoInput());
    EXPECT_TRUE(holder == light);

    holder = FullMove();
    // Self-assignment must leave the contents whole. An assignment that released the old record
    // before reading the source would lose the data here.
    holder = holder;
    EXPECT_TRUE(holder == full);
}

// Records come from a pool of the thread that made them: they outlive that
// thread, may go on any other while it still makes its own, and never share
// memory.
TEST(PostedMove, RecordsOutliveTheirThreadAndGoOnAnyOther)
{
    constexpr int Threads = 4;
    constexpr int PerThread = 5000;
    // The outer vector has its full size before the threads start and is not resized, and each
    // worker appends only to its own inner vector, so no lock is needed.
    std::vector<std::vector<post::qvPosted5axMove>> made(Threads);
    {
        std::vector<std::thread> workers;
        for (int t = 0; t < Threads; ++t)
        {
            workers.emplace_back(
                [&made, t]
                {
                    for (int i = 0; i < PerThread; ++i)
                    {
                        post::qvPosted5axMove move = FullMove();
                        // Gives every move a number of its own across all threads: thread 2 with i
                        // = 10 writes 2 * 5000 + 10 = 10010. The checks at the end use it to find
                        // mixed-up records.
                        move.SetInputMoveIndex(t * PerThread + i);
                        move.SetExtraPoint(qvPostedPoint(double(t), double(i), 0.0));
                        made[t].push_back(move);
                    }
                });
        }
        // Joining is required before the vector of threads is destroyed, as destroying a joinable
        // thread ends the program. From here on the makers are gone while their moves live on.
        for (std::thread& worker : workers)
            worker.join();
    }
    // One thread drops the first half of every thread's moves while another
    // makes and drops moves of its own.
    std::thread dropper(
        [&made]
        {
            // Erasing from the front shifts the remaining moves down by assignment and destroys
            // the ones left over at the end, so records made by other threads are handled and
            // released on this one.
            for (std::vector<post::qvPosted5axMove>& moves : made)
                moves.erase(moves.begin(), moves.begin() + PerThread / 2);
        });
    // Works only on its own local moves and touches nothing of the shared vectors, so it may run
    // beside the dropper without a lock.
    std::thread maker(
        []
        {
            for (int i = 0; i < PerThread; ++i)
            {
                const post::qvPosted5axMove move = FullMove();
                ASSERT_EQ(move.GetInputMoveIndex(), 42);
            }
        });
    dropper.join();
    maker.join();

    // Collects the address of the extra point in each record. Two moves that shared memory would
    // contribute the same address.
    std::vector<const post::qvPostedPoint*> records;
    for (int t = 0; t < Threads; ++t)
    {
        ASSERT_EQ(made[t].size(), size_t(PerThread - PerThread / 2));
        for (size_t k = 0; k < made[t].size(); ++k)
        {
            // The first 2500 moves were dropped, so the move now at place k was made with i = 2500
            // + k. Place 0 of thread 1 must therefore carry the index 1 * 5000 + 2500 = 7500.
            const int i = PerThread / 2 + int(k);
            const post::qvPosted5axMove& move = made[t][k];
            ASSERT_EQ(move.GetInputMoveIndex(), t * PerThread + i);
            ASSERT_EQ(move.GetExtraPoint().x, double(t));
            ASSERT_EQ(move.GetExtraPoint().y, double(i));
            ASSERT_EQ(move.GetExtraValue(), 17);
            records.push_back(&move.GetExtraPoint());
        }
    }
    // Sorting brings equal addresses next to each other, so finding no adjacent pair proves that
    // they are all different.
    std::sort(records.begin(), records.end());
    EXPECT_EQ(std::adjacent_find(records.begin(), records.end()), records.end());
}

TEST(PostedMove, ArcRecordIsCopiedDeepAndComparedExactly)
{
    post::qvPosted5axMove source = FullMove();
    source.SetArcMove(Arc(0));
    EXPECT_TRUE(source.HasArcMove());

    // The arc is copied in three ways: by construction, by assignment to a move without an arc,
    // and by assignment over an arc with another place, which must be replaced.
    post::qvPosted5axMove constructed(source);
    post::qvPosted5axMove assigned = FullMove();
    assigned = source;
    post::qvPosted5axMove assignedOverArc = FullMove();
    assignedOverArc.SetArcMove(Arc(2));
    assignedOverArc = source;

    for (post::qvPosted5axMove* copy : {&constructed, &assigned, &assignedOverArc})
    {
        ASSERT_TRUE(copy->HasArcMove());
        EXPECT_NE(copy->GetArcMove().GetPointer(), source.GetArcMove().GetPointer());
        EXPECT_TRUE(*copy == source);
        // A write through the copy must leave the source at place 0. As the place is then the only
        // difference, the two must also stop being equal.
        copy->GetArcMoveReference()->m_place = 1;
        EXPECT_EQ(source.GetArcMove()->m_place, 0);
        EXPECT_FALSE(*copy == source);
    }

    // SetArcMove keeps its own copy too.
    misc::qvAutoPointer<post::qvPostedArcMove> given = Arc(0);
    post::qvPosted5axMove holder = FullMove();
    holder.SetArcMove(given);
    // Changing the caller's arc after handing it over shows whether the move took a copy or kept
    // the same object.
    given->m_place = 2;
    EXPECT_EQ(holder.GetArcMove()->m_place, 0);

    // One with and one without an arc differ; copying one without clears it.
    const post::qvPosted5axMove plain = FullMove();
    EXPECT_FALSE(plain == source);
    post::qvPosted5axMove cleared = source;
    // Assigning a move without an arc has to remove the held one; a copy that only handled present
    // arcs would leave it behind.
    cleared = plain;
    EXPECT_FALSE(cleared.HasArcMove());
    EXPECT_TRUE(cleared == plain);
}

TEST(PostedMove, SettingAnEmptyArcThrowsAndKeepsTheHeldOne)
{
    post::qvPosted5axMove move = FullMove();
    move.SetArcMove(Arc(1));
    try
    {
        move.SetArcMove(misc::qvAutoPointer<post::qvPostedArcMove>());
        // FAIL leaves the test at once, so the checks below run only after the expected error was
        // caught.
        FAIL() << "no error";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 0u);
        EXPECT_EQ(e.GetErrorMessage(), "Accessing QV_NULL pointer");
    }
    // The error must come before the held arc is released, or the move would end up with none. The
    // fatal check also guards the access that follows.
    ASSERT_TRUE(move.HasArcMove());
    EXPECT_EQ(move.GetArcMove()->m_place, 1);
}

TEST(PostedMove, EveryRecordAccessorOfALightMoveThrowsMissingInput)
{
    post::qvPosted3axMove move(true);
    // Setters are listed beside getters, because a setter must not quietly create the missing
    // record either.
    const std::function<void()> calls[] = {
        [&] { move.HasExtraData(); },
        [&] { move.GetExtraPoint(); },
        [&] { move.SetExtraPoint(qvPostedPoint(1, 2, 3)); },
        [&] { move.GetExtraVector(); },
        [&] { move.SetExtraVector(qvPostedPoint(1, 2, 3)); },
        [&] { move.GetExtraValue(); },
        [&] { move.SetExtraValue(3); },
        [&] { move.GetInputMoveIndex(); },
        [&] { move.SetInputMoveIndex(3); },
        [&] { move.IsInputInserted(); },
        [&] { move.SetInputInserted(true); },
    };
    int index = 0;
    for (const auto& call : calls)
    {
        SCOPED_TRACE(index++);
        try
        {
            call();
            // Unlike FAIL, this records the failure and goes on, so one accessor that does not
            // throw does not hide the others.
            ADD_FAILURE() << "no error";
        }
        catch (const post::qvPostException& e)
        {
            EXPECT_EQ(e.GetErrorCode(), 5048u);
            EXPECT_EQ(e.GetErrorMessage(), kMissingInputText);
        }
        // Checked after each call, since a record created before the throw would change what the
        // following accessors do.
        EXPECT_TRUE(move.HasNoInput());
    }
}

TEST(PostedMove, AngleIndexesOutsideTheKindReadTheFirstAngleAndWriteNothing)
{
    post::qvPosted5axMove five(qvPostedPoint(), qvPostedPoint(), qvPostedPoint(0, 0, 1), 10.0, 20.0,
                               0, 0.0, false, MoveType::CONTOUR);
    EXPECT_EQ(five.GetAngle(1), 20.0);
    // An index outside 0 and 1, negative ones included, reads the first angle instead of failing.
    EXPECT_EQ(five.GetAngle(2), 10.0);
    EXPECT_EQ(five.GetAngle(-1), 10.0);
    // Writing is stricter than reading: a wrong index is ignored and does not fall back to the
    // first angle, so 10 and 20 both stay.
    five.SetAngle(99.0, 2);
    five.SetAngle(99.0, -1);
    EXPECT_EQ(five.GetAngle(0), 10.0);
    EXPECT_EQ(five.GetAngle(1), 20.0);

    // The 6-axis move has a third angle, so index 2 is valid here and 3 is the first one outside.
    post::qvPosted6axMove six(qvPostedPoint(), qvPostedPoint(), qvPostedPoint(0, 0, 1), 10.0, 20.0,
                              30.0, 0, 0.0, false, MoveType::CONTOUR);
    EXPECT_EQ(six.GetAngle(2), 30.0);
    EXPECT_EQ(six.GetAngle(3), 10.0);
    six.SetAngle(99.0, 3);
    EXPECT_EQ(six.GetAngle(0), 10.0);
    EXPECT_EQ(six.GetAngle(1), 20.0);
    EXPECT_EQ(six.GetAngle(2), 30.0);
}

TEST(PostedMove, SixAxisMoveFromFiveAxisMoveKeepsItsValues)
{
    const post::qvPosted5axMove five = FullMove();
    const post::qvPosted6axMove six(five, 45.0);
    EXPECT_EQ(six.GetAngle(0), 35.0);
    EXPECT_EQ(six.GetAngle(1), 270.0);
    EXPECT_EQ(six.GetAngle(2), 45.0);
    EXPECT_EQ(six.GetSingularity(), 1);
    // The cast makes both sides compare as base moves. The angles and the singularity are checked
    // one by one above.
    EXPECT_TRUE(static_cast<const post::qvPostedMove&>(six) == five);
}

struct TurnCase
{
    double angle;
    int turns;
    double expected;
};

TEST(PostedMove, WholeTurnsShiftOnlyTheirOwnAngle)
{
    // Each turn adds 360 degrees without reducing the result: 10 - 2 * 360 = -710 and 10 + 360 =
    // 370. These are whole numbers, which doubles hold exactly, so the checks can ask for exact
    // equality.
    const TurnCase cases[] = {{10.0, -2, -710.0}, {10.0, 1, 370.0}, {-5.0, 0, -5.0}};
    for (const TurnCase& c : cases)
    {
        SCOPED_TRACE(c.turns);
        post::qvPosted4axMove four;
        four.SetAngle(c.angle);
        four.AddFirstAngleTurns(c.turns);
        EXPECT_EQ(four.GetAngle(), c.expected);

        post::qvPosted5axMove five;
        five.SetAngle(c.angle, 0);
        five.SetAngle(c.angle, 1);
        five.AddFirstAngleTurns(c.turns);
        EXPECT_EQ(five.GetAngle(0), c.expected);
        // The second angle started at the same value, so it would show at once if the turns had
        // gone to both.
        EXPECT_EQ(five.GetAngle(1), c.angle);
        five.AddSecondAngleTurns(c.turns);
        EXPECT_EQ(five.GetAngle(1), c.expected);
    }
}

// Each array holds the first and second rotary angle of one move; the expected value is the larger
// of the two distances.
struct DistanceCase
{
    double first[2];
    double second[2];
    double expected;
};

TEST(PostedMove, AngleDistancesAreShortestOverTheCircle)
{
    // Each axis is measured the short way round and the larger result wins. From 10 to 370 is no
    // distance and from 0 to 90 is 90, which gives 90. From 725 to -10 is 735, and taking away two
    // turns leaves 15.
    const DistanceCase cases[] = {
        {{359.0, 0.0}, {1.0, 0.0}, 2.0},     {{0.0, 359.0}, {0.0, 1.0}, 2.0},
        {{10.0, 0.0}, {370.0, 90.0}, 90.0},  {{-90.0, 270.0}, {270.0, -90.0}, 0.0},
        {{0.0, 30.0}, {180.0, 60.0}, 180.0}, {{725.0, 0.0}, {-10.0, 0.0}, 15.0},
    };
    for (const DistanceCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.first[0] << "," << c.first[1] << " to " << c.second[0]
                                        << "," << c.second[1]);
        post::qvPosted5axMove a;
        a.SetAngle(c.first[0], 0);
        a.SetAngle(c.first[1], 1);
        post::qvPosted5axMove b;
        b.SetAngle(c.second[0], 0);
        b.SetAngle(c.second[1], 1);
        // The distance must be the same from either side. A small tolerance allows for rounding
        // when whole turns are removed.
        EXPECT_NEAR(a.MaxAngleDistance(b), c.expected, 1e-12);
        EXPECT_NEAR(b.MaxAngleDistance(a), c.expected, 1e-12);
    }
    post::qvPosted4axMove a;
    a.SetAngle(359.0);
    post::qvPosted4axMove b;
    b.SetAngle(1.0);
    EXPECT_NEAR(a.AngleDistance(b), 2.0, 1e-12);
}

TEST(PostedMove, ClonesHaveTheirKindAndAreDeep)
{
    post::qvPosted5axMove five = FullMove();
    five.SetArcMove(Arc(0));
    misc::qvAutoPointer<post::qvPostedMove> target;
    misc::qvAutoPointer<post::qvPostedMove>& returned = five.Clone(target);
    EXPECT_EQ(&returned, &target);
    ASSERT_FALSE(target.IsNull());
    // The cast throws for any other kind, so it also proves that the clone is a 5-axis move before
    // the comparison as such.
    post::qvPosted5axMove& clone = post::qvPostedMoveCaster::Cast5axMove(*target);
    EXPECT_TRUE(clone == five);
    // Changing the arc of the clone must not show in the original, which holds only if the clone
    // has an arc of its own.
    clone.GetArcMoveReference()->m_place = 2;
    EXPECT_EQ(five.GetArcMove()->m_place, 0);

    const post::qvPosted3axMove three;
    const post::qvPosted4axMove four;
    const post::qvPosted6axMove six;
    // The position in this array is the number that the visitor reports for the kind: 0 for three
    // axes up to 3 for six.
    const post::qvPostedMove* moves[] = {&three, &four, &five, &six};
    for (int kind = 0; kind < 4; ++kind)
    {
        SCOPED_TRACE(kind);
        misc::qvAutoPointer<post::qvPostedMove> copy;
        moves[kind]->Clone(copy);
        // The visitor keeps a reference to this variable and writes the kind into it during
        // Accept. The start value -1 is no kind, so a visit that wrote nothing would fail.
        int seen = -1;
        post::qvPostedVisitorMoveType visitor(seen);
        copy->Accept(visitor);
        EXPECT_EQ(seen, kind);
    }
}

struct CastCase
{
    int moveKind;
    int castKind;
};

// Expects a misc error with this code and text. The handler for post errors stands first because
// the more general one below would catch them too and hide the difference in type.
void ExpectMiscError(const std::function<void()>& call, uint32_t code, const std::string& text)
{
    try
    {
        call();
        ADD_FAILURE() << "no error";
    }
    catch (const post::qvPostException&)
    {
        ADD_FAILURE() << "a post error";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), code);
        EXPECT_EQ(e.GetErrorMessage(), text);
    }
}

TEST(PostedMoveCaster, CastsOnlyToTheMovesOwnKind)
{
    post::qvPosted3axMove three;
    post::qvPosted4axMove four;
    post::qvPosted5axMove five;
    post::qvPosted6axMove six;
    post::qvPostedMove* moves[] = {&three, &four, &five, &six};
    // Indexed by kind like the moves. Place 0 is empty because no cast to three axes is tested,
    // which is why the inner loop starts at 1; calling it would throw. Returning the base type
    // lets all casts share one signature.
    const std::function<post::qvPostedMove&(post::qvPostedMove&)> casts[] = {
        nullptr,
        [](post::qvPostedMove& m) -> post::qvPostedMove&
        { return post::qvPostedMoveCaster::Cast4axMove(m); },
        [](post::qvPostedMove& m) -> post::qvPostedMove&
        { return post::qvPostedMoveCaster::Cast5axMove(m); },
        [](post::qvPostedMove& m) -> post::qvPostedMove&
        { return post::qvPostedMoveCaster::Cast6axMove(m); },
    };
    for (int moveKind = 0; moveKind < 4; ++moveKind)
        for (int castKind = 1; castKind < 4; ++castKind)
        {
            SCOPED_TRACE(testing::Message() << moveKind << " as " << castKind);
            post::qvPostedMove& move = *moves[moveKind];
            // A matching cast must give back the very same object, so the addresses are compared.
            // Each other pairing must throw.
            if (moveKind == castKind)
                EXPECT_EQ(&casts[castKind](move), &move);
            else
                ExpectMiscError([&] { casts[castKind](move); }, 2184, "Wrong function called");
        }
}

TEST(PostedMoveCaster, PlainMoveIsRejectedAsAbstract)
{
    // A move of no known kind gets a different error, 2183, than the 2184 for a known but wrong
    // kind.
    PlainMove plain;
    ExpectMiscError([&] { post::qvPostedMoveCaster::Cast4axMove(plain); }, 2183,
                    "Abstract function called");
    ExpectMiscError([&] { post::qvPostedMoveCaster::Cast6axMove(plain); }, 2183,
                    "Abstract function called");
    // The value 7 is none of the kinds, so finding it unchanged shows that the visitor threw
    // before writing a result.
    int kind = 7;
    post::qvPostedVisitorMoveType visitor(kind);
    ExpectMiscError([&] { plain.Accept(visitor); }, 2183, "Abstract function called");
    EXPECT_EQ(kind, 7);
}

} // namespace

} // namespace test_posted_moves
