/*
 * Tests the list that records tool moves, tool entries and events for replay, and the switch that
 * decides whether animation is smooth. The list tests cover index limits, ownership of moves and
 * tools, and the order in which events are applied through a replay context. A recording workpiece
 * notes tool changes and flushes, and logging events note their own application. The smooth
 * animation tests count cuts, end frames and then ask for the answer, with the limits taken from
 * scoped debug settings. Error and debug texts are compared literally, so changing a message
 * breaks a test.
 */
#include "verifier/simulation/qvvSmoothAnimationHandling.h"
#include "verifier/simulation/qvvToolMoveSimulationList.h"

#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvSimulationListFixtures.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace test_simulation_list
{

namespace
{

using qvvtest::ExpectQvError;
using qvvtest::MakeMove;
using qvvtest::MakeTool;
using Verifier::qvvToolMoveSimulationList;
typedef qvvToolMoveSimulationList::Event Event;

// Appends its number to a log when applied.
class LoggingEvent : public Event
{
public:
    // The log is borrowed and must outlive the event, which the list may keep for as long as it
    // exists.
    LoggingEvent(int number, std::vector<int>* log) : m_number(number), m_log(log) {}
    void Apply(const qvvToolMoveSimulationList::ReplayContext&) override
    {
        m_log->push_back(m_number);
    }

private:
    int m_number;
    std::vector<int>* m_log;
};

misc::qvAutoPointer<Event> Logging(int number, std::vector<int>* log)
{
    return misc::qvAutoPointer<Event>(new LoggingEvent(number, log));
}

void ExpectPoint(const cadcam::qvTPoint3d<float>& point, float x, float y, float z)
{
    // Exact comparison is fine because the tests use small whole numbers, which floats hold
    // without rounding.
    EXPECT_EQ(point.x, x);
    EXPECT_EQ(point.y, y);
    EXPECT_EQ(point.z, z);
}

void AppendMoves(qvvToolMoveSimulationList& list, int count, int* deleted = nullptr)
{
    // The moves name tool 0. The optional counter goes to each move, so that a test can see how
    // many have been deleted.
    for (int i = 0; i < count; ++i)
        list.AppendMove(MakeMove(0, deleted));
}

TEST(SimulationList, MovePositionsOfAnEmptyList)
{
    qvvToolMoveSimulationList list;
    // The next index 0 equals the move count 0, so an empty list counts as fully simulated.
    EXPECT_TRUE(list.AllMovesSimulated());
    for (float position : {-1.0f, 0.0f, 0.5f, 1.0f})
    {
        SCOPED_TRACE(position);
        EXPECT_FALSE(list.IsValidMovePosition(position));
        // Index 0 is returned even though no move 0 exists, so a caller has to check the position
        // before using the index.
        EXPECT_EQ(list.GetMoveIndex(position), 0u);
    }
}

TEST(SimulationList, MovePositionsOfTenMoves)
{
    qvvToolMoveSimulationList list;
    // Gives the moves a valid tool entry, since they refer to tool 0.
    list.AppendTool(MakeTool());
    AppendMoves(list, 10);
    // The whole part of a position is the move index, clamped to 0 to 9, while validity is
    // reported separately: 25 gives index 9 but is invalid. A tiny overshoot at either end is
    // tolerated. The literal 10.0000005f is stored as about 10.00000095, still past the end, and
    // counts as valid in the last move.
    const struct
    {
        float position;
        uint32_t index;
        bool valid;
    } cases[] = {
        {9.7f, 9, true},        {25.0f, 9, false}, {-3.0f, 0, false},      {0.99f, 0, true},
        {3.2f, 3, true},        {0.0f, 0, true},   {-0.0000005f, 0, true}, {-0.01f, 0, false},
        {10.0000005f, 9, true}, {10.1f, 9, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(list.GetMoveIndex(c.position), c.index);
        EXPECT_EQ(list.IsValidMovePosition(c.position), c.valid);
    }
}

TEST(SimulationList, NextMoveToSimulateStaysWithinTheList)
{
    qvvToolMoveSimulationList list;
    AppendMoves(list, 3);
    EXPECT_FALSE(list.AllMovesSimulated());
    // The return value is the number of moves, 3 in both calls, and not the index that was set.
    EXPECT_EQ(list.SetNextMoveToSimulate(2), 3u);
    EXPECT_FALSE(list.AllMovesSimulated());
    // An index equal to the count is allowed and means that nothing is left to simulate.
    EXPECT_EQ(list.SetNextMoveToSimulate(3), 3u);
    EXPECT_TRUE(list.AllMovesSimulated());
    ExpectQvError([&] { list.SetNextMoveToSimulate(4); },
                  "NextMoveToSimulate-index must not be greater than current vector-size!");
    // The refused call must leave the earlier index in place.
    EXPECT_EQ(list.GetNextMoveToSimulate(), 3u);
}

TEST(SimulationList, AppendingMoves)
{
    qvvToolMoveSimulationList list;
    // The cast selects the overload for raw pointers. The null smart pointer below takes the other
    // one.
    ExpectQvError([&] { list.AppendMove(static_cast<Verifier::qvvToolMove*>(nullptr)); },
                  "Cannot append zero toolMove-pointer in qvvToolMoveSimulationList::AppendMove!");
    misc::qvAutoPointer<Verifier::qvvToolMove> empty;
    ExpectQvError([&] { list.AppendMove(empty); },
                  "Cannot append zero toolMove-pointer in qvvToolMoveSimulationList::AppendMove!");
    EXPECT_EQ(list.GetMoveCount(), 0u);

    // A shared move is handed over: the list alone deletes it.
    int deleted = 0;
    {
        qvvToolMoveSimulationList owner;
        misc::qvAutoPointer<Verifier::qvvToolMove> shared(MakeMove(0, &deleted));
        // The raw address is saved first, because appending empties the smart pointer.
        Verifier::qvvToolMove* raw = shared.GetPointer();
        EXPECT_EQ(owner.AppendMove(shared), raw);
        EXPECT_TRUE(shared.IsNull());
        EXPECT_EQ(owner.GetMove(0), raw);
        EXPECT_EQ(deleted, 0);
    }
    // One deletion, after the owner's scope has ended, shows that the list frees the move and that
    // the emptied smart pointer does not free it again.
    EXPECT_EQ(deleted, 1);

    try
    {
        // The exception text is part of what is checked, so the type alone would not be enough.
        list.GetMove(0);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_STREQ(error.what(), "invalid vector<T> subscript");
    }
}

TEST(SimulationList, MoveWithoutToolEntryIsAppendedWithAWarning)
{
    const char* const warning = "ORIBEL: qvvToolMoveSimulationList (72):\t Warning: A move with "
                                "non-existant tool-range was appended!\n";
    for (bool debug : {false, true})
    {
        SCOPED_TRACE(debug);
        qvvtest::ScopedDebugSettings settings(std::string("[DebugEngine]\nShowDebugMessages=") +
                                              (debug ? "1" : "0") + "\n");
        qvvToolMoveSimulationList list;
        list.AppendTool(MakeTool());
        // The capture starts after the settings and the tool entry are in place, so it should hold
        // just the messages of the three moves.
        qvvtest::DebugCapture capture;
        // With a single tool entry, index 0 is valid while 1 and -1 are not. That makes two
        // warnings, and all three moves are appended with or without debug messages.
        list.AppendMove(MakeMove(0));
        list.AppendMove(MakeMove(1));
        list.AppendMove(MakeMove(-1));
        EXPECT_EQ(list.GetMoveCount(), 3u);
        const std::vector<std::string> expected =
            debug ? std::vector<std::string>{warning, warning} : std::vector<std::string>();
        EXPECT_EQ(capture.Lines(), expected);
    }
}

TEST(SimulationList, ToolEntries)
{
    qvvToolMoveSimulationList list;
    ExpectQvError([&] { list.AppendTool(misc::qvAutoPointer<Verifier::qvvTool>()); },
                  "Can't append null-pointer to tool-list!");
    const misc::qvAutoPointer<Verifier::qvvTool> tool = MakeTool();
    // The middle entry shares the test's own tool, so its reference count can be followed from
    // outside.
    for (int i = 0; i < 3; ++i)
        list.AppendTool(i == 1 ? tool : MakeTool());
    // A new entry has the zero position and the identity orientation.
    const MATH::Frame<float>& initial = list.GetTools()[1].m_lastToolPosition;
    ExpectPoint(initial.m_position, 0, 0, 0);
    EXPECT_EQ(initial.m_orientation, MATH::Quaternion<float>(1, 0, 0, 0));
    // One reference belongs to the test and one to the list entry.
    EXPECT_EQ(tool.GetCount(), 2);

    // Index 3 (the entry count) means no tool; 4 is refused and adds no event.
    list.SetActiveTool(1);
    EXPECT_EQ(list.GetActiveToolEntry(), list.GetTools().begin() + 1);
    list.SetActiveTool(3);
    EXPECT_EQ(list.GetActiveToolEntry(), list.GetTools().end());
    ExpectQvError([&] { list.SetActiveTool(4); },
                  "Active tool-base-index is out of range and can't be set!");
    // The refused index 4 leaves the earlier choice of 3 untouched.
    EXPECT_EQ(list.GetActiveToolBaseIndex(), 3u);
    // The two accepted calls, 1 and 3, each added an event, and so did the choice of no tool.
    ASSERT_EQ(list.GetEvents().size(), 2u);

    // This move is never handed to the list, so the test owns and frees it.
    std::unique_ptr<Verifier::qvvToolMove> move(MakeMove(1, nullptr, qvvtest::FrameAt(4, 5, 6)));
    EXPECT_EQ(list.GetTool(*move), tool);
    EXPECT_EQ(list.UpdateLastToolPosition(*move), list.GetTools().begin() + 1);
    ExpectPoint(list.GetTools()[1].m_lastToolPosition.m_position, 4, 5, 6);

    // Index 3 is acceptable as the active tool but not for a move, which needs an existing entry.
    // Reading an entry and updating its position report different messages.
    for (int32_t index : {3, -1})
    {
        SCOPED_TRACE(index);
        move->GetParameters().m_toolIndex = index;
        ExpectQvError([&] { list.GetToolEntry(*move); },
                      "Could not get tool-entry from tool-list! Index is not valid!");
        ExpectQvError([&] { list.GetTool(*move); },
                      "Could not get tool-entry from tool-list! Index is not valid!");
        ExpectQvError([&] { list.UpdateLastToolPosition(*move); },
                      "Could not update last tool-position! Index is not valid!");
    }
    // An entry that lost its tool.
    list.GetTools()[2].m_tool = misc::qvAutoPointer<Verifier::qvvTool>();
    // The index is valid again, so the range check passes and the error comes from reading the
    // empty tool pointer instead.
    move->GetParameters().m_toolIndex = 2;
    ExpectQvError([&] { list.GetTool(*move); }, "Accessing QV_NULL pointer");
}

TEST(SimulationList, EventsApplyInTheOrderTheyWereAdded)
{
    qvvToolMoveSimulationList list;
    std::vector<int> log;
    ExpectQvError([&] { list.AddEvent(0, misc::qvAutoPointer<Event>()); },
                  "Cannot attach null event in qvvToolMoveSimulationList::AddEvent!");
    // Events for moves 5 and 2 are added alternately. The tens digit is the move index, the units
    // digit the order of adding within that move.
    list.AddEvent(5, Logging(51, &log));
    list.AddEvent(2, Logging(21, &log));
    list.AddEvent(5, Logging(52, &log));
    list.AddEvent(2, Logging(22, &log));
    list.AddEvent(5, Logging(53, &log));

    // The lookup returns the first event index not below the start, or -1 when none follows.
    // Starting at 3 skips ahead to 5, and starting at 6 finds nothing.
    const struct
    {
        int32_t from;
        int32_t next;
    } nexts[] = {{-4, 2}, {2, 2}, {3, 5}, {5, 5}, {6, -1}};
    for (const auto& c : nexts)
        EXPECT_EQ(list.GetNextEventIndex(c.from), c.next) << c.from;

    qvvtest::RecordingWorkpiece workpiece;
    qvvToolMoveSimulationList::ReplayContext context;
    context.m_list = &list;
    context.m_workpiece = &workpiece;
    // Each call applies the events of the context's move index alone. The log therefore follows
    // the visiting order, 5 before 2, while indices 0 and 3 add nothing.
    for (int32_t index : {0, 5, 3, 2})
    {
        context.m_moveIndex = index;
        list.ApplyEvents(context);
    }
    EXPECT_EQ(log, (std::vector<int>{51, 52, 53, 21, 22}));
}

TEST(SimulationList, AppliedEventsWaitForAReset)
{
    qvvToolMoveSimulationList list;
    std::vector<int> log;
    misc::qvAutoPointer<Event> carriedOut = Logging(1, &log);
    // Marked as already carried out before it is added, so the first replay must pass over it.
    carriedOut->SetApplied(true);
    // Adding an event leaves the test's pointer usable, unlike appending a move, and the flag is
    // read through it further down.
    list.AddEvent(0, carriedOut);
    list.AddEvent(0, Logging(2, &log));

    qvvtest::RecordingWorkpiece workpiece;
    qvvToolMoveSimulationList::ReplayContext context;
    context.m_list = &list;
    context.m_workpiece = &workpiece;
    list.ApplyEvents(context);
    EXPECT_EQ(log, (std::vector<int>{2}));
    // The reset clears the flag, so event 1 takes part in the second replay, ahead of event 2
    // because it was added first.
    list.ResetEvents();
    EXPECT_FALSE(carriedOut->IsApplied());
    list.ApplyEvents(context);
    EXPECT_EQ(log, (std::vector<int>{2, 1, 2}));
}

TEST(SimulationList, ToolChangeSelectsTheToolOfTheNextMove)
{
    qvvToolMoveSimulationList list;
    for (int i = 0; i < 3; ++i)
        list.AppendTool(MakeTool());
    // Each selection is recorded at the current number of moves, so the three events get the
    // indices 0, 1 and 2. The last one has no move after it, and index 3 means no tool.
    list.SetActiveTool(2);
    list.AppendMove(MakeMove(2));
    list.SetActiveTool(0);
    list.AppendMove(MakeMove(0));
    list.SetActiveTool(3);
    ASSERT_EQ(list.GetEvents().size(), 3u);

    qvvtest::RecordingWorkpiece workpiece;
    qvvToolMoveSimulationList::ReplayContext context;
    context.m_list = &list;
    context.m_workpiece = &workpiece;
    // This value should reach the workpiece unchanged with each tool change.
    context.m_interleaving = FieldInterleaving(4, 1);
    // Twice over: a tool change is never marked applied.
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t index = 0; index <= 2; ++index)
        {
            // The index runs one past the last move, since the final selection is stored at index
            // 2 while the moves are 0 and 1.
            context.m_moveIndex = index;
            list.ApplyEvents(context);
        }
    // Three tool changes in each of two passes make six records. The pattern 2, 0, 3 repeats,
    // hence the modulo below.
    ASSERT_EQ(workpiece.m_toolChanges.size(), 6u);
    const int32_t expected[] = {2, 0, 3};
    for (size_t i = 0; i < workpiece.m_toolChanges.size(); ++i)
    {
        EXPECT_EQ(workpiece.m_toolChanges[i].first, expected[i % 3]) << i;
        EXPECT_EQ(workpiece.m_toolChanges[i].second, FieldInterleaving(4, 1)) << i;
    }
    for (const auto& indexed : list.GetEvents())
        EXPECT_FALSE(indexed.m_event->IsApplied());
}

TEST(SimulationList, SpindleResetClearsTheFlagsOfAnExtendedField)
{
    Verifier::qvvExtFieldWorkpiece turned;
    // A reference into the workpiece, so the changes made by the event show up here directly.
    Verifier::qvvTurningSpindleState& state = turned.GetTurningSpindleState();
    state.m_mode = 2;
    state.m_initialised = true;
    state.m_atEnd = true;
    qvvtest::RecordingWorkpiece field;

    // The event is applied directly, without a list, so the context needs no more than a workpiece
    // here.
    qvvToolMoveSimulationList::ResetTurningSpindleModeEvent event;
    qvvToolMoveSimulationList::ReplayContext context;
    context.m_workpiece = &turned;
    event.Apply(context);
    EXPECT_FALSE(state.m_initialised);
    EXPECT_FALSE(state.m_atEnd);
    // The mode keeps its value. The event resets the two progress flags and nothing else in the
    // state checked here.
    EXPECT_EQ(state.m_mode, 2);
    // Other workpieces are left alone.
    context.m_workpiece = &field;
    event.Apply(context);
    // The recording workpiece has no spindle state to reset, and the event must not cause a flush
    // or a tool change on it either.
    EXPECT_EQ(field.m_flushes, 0);
    EXPECT_TRUE(field.m_toolChanges.empty());
}

TEST(SimulationList, ClearEmptiesEverything)
{
    int deleted = 0;
    const misc::qvAutoPointer<Verifier::qvvTool> tool = MakeTool();
    std::vector<int> log;
    qvvToolMoveSimulationList list;
    list.AppendTool(tool);
    // With one entry, index 1 means no tool. It still adds an event, so the list holds one besides
    // the logging event.
    list.SetActiveTool(1);
    AppendMoves(list, 4, &deleted);
    list.SetNextMoveToSimulate(3);
    list.AddEvent(2, Logging(0, &log));

    list.Clear();
    EXPECT_EQ(deleted, 4);
    EXPECT_EQ(list.GetMoveCount(), 0u);
    EXPECT_TRUE(list.GetTools().empty());
    EXPECT_TRUE(list.GetEvents().empty());
    EXPECT_EQ(list.GetNextMoveToSimulate(), 0u);
    EXPECT_EQ(list.GetActiveToolBaseIndex(), 0u);
    // The list has dropped its reference to the tool, leaving the one held by the test.
    EXPECT_EQ(tool.GetCount(), 1);

    // Destruction frees what is left.
    {
        qvvToolMoveSimulationList other;
        AppendMoves(other, 2, &deleted);
    }
    // The two moves of the second list are added to the four already counted.
    EXPECT_EQ(deleted, 6);
}

// --- Smooth animation -------------------------------------------------------------

TEST(SmoothAnimation, FlushesBeforeTheFirstAnswerAndOnEveryChange)
{
    // Debug messages are on so that each switch of the answer leaves a line in the capture.
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nSmoothAnimationMaxCuts=10\n"
                                          "ShowDebugMessages=1\n");
    qvvtest::DebugCapture capture;
    qvvtest::RecordingWorkpiece workpiece;
    Verifier::qvvSmoothAnimationHandling handling;
    // Cuts, then whether a frame ends, then the answer and the flushes so far.
    const struct
    {
        int cuts;
        bool frame;
        bool smooth;
        int flushes;
    } steps[] = {{0, false, true, 1}, {10, false, true, 1}, {1, false, false, 2},
                 {0, true, false, 2}, {0, false, false, 2}, {3, true, true, 3}};
    // The first question flushes even without cuts. Ten cuts still meet the limit of 10, the
    // eleventh exceeds it and flushes again. Ending that frame clears the counter, but its 11 cuts
    // keep the answer at false until a frame with 3 cuts brings back smooth animation and the
    // third flush.
    for (const auto& step : steps)
    {
        SCOPED_TRACE(&step - steps);
        for (int i = 0; i < step.cuts; ++i)
            handling.CountCut();
        if (step.frame)
            handling.EndFrame();
        EXPECT_EQ(handling.IsSmoothAnimation(workpiece), step.smooth);
        EXPECT_EQ(workpiece.m_flushes, step.flushes);
    }
    EXPECT_EQ(handling.GetCutsPerFrame(), 3);
    // There is one line per change of the answer, matching the three flushes. The steps that
    // repeat an answer stay silent.
    EXPECT_EQ(capture.Lines(),
              (std::vector<std::string>{
                  "ORIBEL: qvvSmoothAnimationHandling (59):\t SmoothAnimation is 1\n",
                  "ORIBEL: qvvSmoothAnimationHandling (59):\t SmoothAnimation is 0\n",
                  "ORIBEL: qvvSmoothAnimationHandling (59):\t SmoothAnimation is 1\n"}));
}

TEST(SmoothAnimation, LastFrameCountsEvenWithoutNewCuts)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nSmoothAnimationMaxCuts=10\n");
    qvvtest::RecordingWorkpiece workpiece;
    Verifier::qvvSmoothAnimationHandling handling;
    for (int i = 0; i < 11; ++i)
        handling.CountCut();
    // The counter is empty after this call, so the next answer rests on the 11 cuts stored for the
    // finished frame.
    EXPECT_EQ(handling.EndFrame(), 11);
    EXPECT_FALSE(handling.IsSmoothAnimation(workpiece));
    // A frame without cuts changes nothing.
    EXPECT_EQ(handling.EndFrame(), 0);
    EXPECT_EQ(handling.GetCutsPerFrame(), 11);
    EXPECT_FALSE(handling.IsSmoothAnimation(workpiece));
}

TEST(SmoothAnimation, CutsAreCountedPerTool)
{
    Verifier::qvvSmoothAnimationHandling handling;
    const struct
    {
        uint32_t tools;
        int cuts;
        int32_t perFrame;
    } cases[] = {{4, 40, 10}, {4, 43, 10}, {1, 7, 7}, {0, 9, 9}};
    // The cuts of a frame are divided by the tool count and rounded down: 40 / 4 and 43 / 4 both
    // give 10. A tool count of 0 leaves the 9 cuts undivided.
    for (const auto& c : cases)
    {
        handling.SetToolCount(c.tools);
        for (int i = 0; i < c.cuts; ++i)
            handling.CountCut();
        EXPECT_EQ(handling.EndFrame(), c.perFrame) << c.tools << " " << c.cuts;
        // Ending a frame restarts the counter, so no cuts carry over into the next case.
        EXPECT_EQ(handling.GetCutCounter(), 0);
    }
    // The last case set the tool count to 0, so the 1 found afterwards comes from the reset.
    handling.Reset();
    EXPECT_EQ(handling.GetToolCount(), 1u);
    EXPECT_EQ(handling.GetCutsPerFrame(), 0);
}

TEST(SmoothAnimation, SwitchesDecideBeforeTheCounts)
{
    const struct
    {
        const char* ini;
        uint32_t tools;
        bool smooth;
    } cases[] = {
        {"SmoothAnimation=1\nDiscrete5x=1\nSmoothAnimationMaxCuts=0\n", 1, true},
        {"Discrete5x=1\n", 1, false},
        {"SmoothAnimationMaxCuts=0\n", 0, true},
        {"SmoothAnimationMaxCuts=0\n", 1, false},
        {"SmoothAnimationMaxCuts=5\n", 2, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ini);
        // The settings are put in place before the handling object is created and last for one
        // round of the loop.
        qvvtest::ScopedDebugSettings settings(std::string("[DebugEngine]\n") + c.ini);
        qvvtest::RecordingWorkpiece workpiece;
        Verifier::qvvSmoothAnimationHandling handling;
        handling.SetToolCount(c.tools);
        for (int i = 0; i < 10; ++i)
            handling.CountCut();
        // No frame has ended here, so the running count is judged and not that of a finished
        // frame.
        EXPECT_EQ(handling.IsSmoothAnimation(workpiece), c.smooth);
    }
}

} // namespace

} // namespace test_simulation_list
