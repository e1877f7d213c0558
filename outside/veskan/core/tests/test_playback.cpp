/*
 * Checks playback through the facade: stepping by hand, running with ticks, and the notifications
 * sent on the way. PlaybackTest plays by moves, where a tick is a number of hundredths of a move,
 * and compares the exact order of events a recorder has collected. TimePlayback plays by machining
 * time on a clock the test moves, so the share of a move reached can be worked out from the loaded
 * times. In both, operations are loaded first, then speed and metrics are chosen, RunSimulation
 * starts the run and Advance plays its ticks. The last part checks how long a move is taken to
 * last.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "foundation/misc/qvException.h"
#include "foundation/tools/qvEnrichedPostedTP.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanPlaybackMoveTime.h"
#include "outside/veskan/core/qvVeskanViewService.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "testing/qvExpectError.h"

namespace test_playback
{

using namespace core_fixtures;
using opCollection::qvVeskanComplexMoveIterator;
using opCollection::qvVeskanOperationIterator;
// Events as the recorder writes them. "6@2/100" is a position, block 2 at 100 percent, and
// "6@op20" one in an operation without moves; "7" follows when the operation has changed. "4:2",
// "4:1" and "4:0" are the states running, paused and stopped, and "5" tells that the last step is
// reached.
typedef std::vector<std::string> Events;

HWND const kWindow = reinterpret_cast<HWND>(0x10);

// Each test starts with the three operations loaded, play by moves, and an empty event list.
class PlaybackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qvVeskanFacade::Destroy();
        m_facade = qvVeskanFacade::Create(kWindow, kWindow, qvVeskanStartUpParams(""), kWindow);
        m_recorder = misc::qvAutoPointer<Recorder>(new Recorder(m_facade));
        // Registered before the load, so the recorder also collects what the load and the change
        // of metrics report. The swap at the end of SetUp throws that away.
        m_facade->RegisterNotificationHandler(m_recorder);
        OperationList list = ThreeOperations();
        m_facade->LoadOperations(list, qvVeskanFacade::kMetric, qvVeskanFacade::GraphicPointer());
        // These cases play by moves: a tick is a share of a move.
        m_facade->SetSimulationMetrics(1);
        Events().swap(m_recorder->m_events);
    }
    void TearDown() override { qvVeskanFacade::Destroy(); }

    // Takes the position in the list and not the operation number: index 1 is operation 20.
    qvVeskanOperationIterator Op(size_t index) const
    {
        return core_fixtures::OperationAt(*m_facade, index);
    }
    // Leaves playback at the end of the move, with the move done, not at its start.
    void GoToMove(size_t operation, size_t move)
    {
        m_facade->SetCurrentMove(Op(operation), core_fixtures::MoveAt(*m_facade, operation, move));
    }
    // Hands over the events since the last call and empties the recorder, so a second call in a
    // row gives an empty list.
    Events Take()
    {
        Events events;
        events.swap(m_recorder->m_events);
        return events;
    }

    qvVeskanFacade* m_facade = nullptr;
    misc::qvAutoPointer<Recorder> m_recorder;
};

// Block numbers: operation 10 has 0-2, operation 20 none, operation 30 3-4.
struct NavigationCase
{
    const char* name;
    // Where the case starts: operation and move (the end of the move), or
    // the operation's start when move is -1; the load's start when both are -1.
    int operation;
    int move;
    std::function<void(qvVeskanFacade&)> action;
    // The complete list in order; an empty one means that the action must report nothing at all.
    Events events;
};

// Runs one table of start positions and actions. Stepping forward completes a move that has not
// been played yet before it goes on to the next, and steps that lead nowhere send no event.
TEST_F(PlaybackTest, NavigationAtFirstMiddleLastAndEmptyOperations)
{
    const auto next = [](qvVeskanFacade& f) { f.GoToNextMove(); };
    const auto prev = [](qvVeskanFacade& f) { f.GoToPrevMove(); };
    const auto nextOp = [](qvVeskanFacade& f) { f.GoToNextOperation(); };
    const auto prevOp = [](qvVeskanFacade& f) { f.GoToPrevOperation(); };
    // Several steps in one call report one position, the final one. Two steps back from block 4
    // pass block 3 and end at 2, and "7" comes once because the operation went from 30 to 10, with
    // the empty operation 20 skipped.
    const std::vector<NavigationCase> cases = {
        {"first move, not started: next completes it", -1, -1, next, {"6@0/100"}},
        {"first move, not started: prev stays", -1, -1, prev, {}},
        {"first move done: prev goes to its start", 0, 0, prev, {"6@0/0"}},
        {"middle: next", 0, 1, next, {"6@2/100"}},
        {"middle: prev", 0, 1, prev, {"6@0/100"}},
        {"last of an operation: next skips the empty one", 0, 2, next, {"6@3/100", "7"}},
        {"first of the last operation: prev", 2, 0, prev, {"6@2/100", "7"}},
        {"last move: next stays", 2, 1, next, {}},
        {"empty operation: next", 1, -1, next, {"6@3/100", "7"}},
        {"empty operation: prev", 1, -1, prev, {"6@2/100", "7"}},
        {"first operation: next operation", 0, 1, nextOp, {"6@op20", "7"}},
        {"first operation: previous operation stays", 0, 1, prevOp, {}},
        {"last operation: next operation stays", 2, 1, nextOp, {}},
        {"last operation: previous operation", 2, 1, prevOp, {"6@op20", "7"}},
        {"three steps forward", -1, -1, [](qvVeskanFacade& f) { f.GoNStepsFw(3); }, {"6@2/100"}},
        {"steps beyond the end stop there",
         -1,
         -1,
         [](qvVeskanFacade& f) { f.GoNStepsFw(50); },
         {"6@4/100", "7"}},
        {"two steps back over the empty operation",
         2,
         1,
         [](qvVeskanFacade& f) { f.GoNStepsBk(2); },
         {"6@2/100", "7"}},
    };
    for (const NavigationCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.operation < 0)
        {
            // Loading again is what brings back the untouched start; selecting a move would leave
            // it completed.
            OperationList list = ThreeOperations();
            m_facade->LoadOperations(list, qvVeskanFacade::kMetric,
                                     qvVeskanFacade::GraphicPointer());
        }
        else if (c.move < 0)
            m_facade->SetCurrentOperation(Op(c.operation));
        else
            GoToMove(c.operation, c.move);
        // Drops the events caused by reaching the start position, so that the comparison sees
        // those of the action alone.
        Take();
        c.action(*m_facade);
        EXPECT_EQ(c.events, Take());
    }
}

TEST_F(PlaybackTest, SpeedSetsTheStepsOfATick)
{
    // The values fit 10 times 2 to the power of half the speed, rounded, and at least 1. Speed 1
    // gives 14.1 and so 14, speed -4 gives 2.5 and so 3, and speed -11 gives 0.2, raised to 1.
    // Speed 30 counts as 11.
    const std::vector<std::pair<short, int>> table = {
        {-11, 1}, {-4, 3}, {-2, 5}, {0, 10}, {1, 14}, {2, 20}, {10, 320}, {11, 453}, {30, 453}};
    for (const auto& entry : table)
    {
        SCOPED_TRACE(entry.first);
        EXPECT_EQ(entry.second, qvVeskanFacade::GetStepsPerTick(entry.first));
    }
}

// Five moves of 100 steps make 500. At speed 11 a tick plays 453 steps: four whole moves and 53
// steps of block 4. The second tick stops at 500 and ends the run.
TEST_F(PlaybackTest, APlayReportsStatePositionOperationThenTheLastStep)
{
    m_facade->SetSimulationSpeed(11);
    m_facade->RunSimulation();
    m_facade->Advance(1);
    m_facade->Advance(1);
    EXPECT_EQ(qvVeskanSimulationStatus::Stopped, m_facade->GetSimulationStatus().GetState());
    // Ticks while stopped change nothing.
    m_facade->Advance(3);
    EXPECT_EQ((Events{"4:2", "6@4/53", "7", "6@4/100", "5", "4:0"}), Take());

    // A run at the end only completes.
    m_facade->RunSimulation();
    m_facade->Advance(1);
    EXPECT_EQ((Events{"4:2", "5", "4:0"}), Take());

    // Slowly: ten steps a tick.
    m_facade->StopSimulation(true);
    EXPECT_EQ((Events{"6@0/0", "7"}), Take());
    m_facade->SetSimulationSpeed(0);
    m_facade->RunSimulation();
    m_facade->Advance(2);
    m_facade->PauseSimulation();
    // Ticks during a pause are ignored like those while stopped, so the position stays at 20
    // percent.
    m_facade->Advance(2);
    EXPECT_EQ((Events{"4:2", "6@0/10", "6@0/20", "4:1"}), Take());
    double completion = 0.0;
    EXPECT_EQ(0u, m_facade->GetCurrentMove(completion).GetNciNr());
    EXPECT_DOUBLE_EQ(0.2, completion);
}

// Restarting from inside the notification of the last step keeps the run going: no "4:0" appears,
// and the third tick plays 453 steps from the start again. The second "7" shows that the restart
// had put the operation back to the first.
TEST_F(PlaybackTest, ALoopRestartsFromTheLastStepAndPlaysOn)
{
    m_recorder->m_reaction = [this](const std::string& event)
    {
        if (event == "5")
            m_facade->RestartSimulation();
    };
    m_facade->SetSimulationSpeed(11);
    m_facade->RunSimulation();
    m_facade->Advance(3);
    EXPECT_EQ((Events{"4:2", "6@4/53", "7", "6@4/100", "5", "22", "23", "6@4/53", "7"}), Take());
    EXPECT_EQ(qvVeskanSimulationStatus::Running, m_facade->GetSimulationStatus().GetState());
    EXPECT_EQ(1, m_facade->GetRestartCount());
}

// At speed 10 a tick plays 320 steps, so the first tick ends at block 3, 20 percent. Blocks 1 and
// 3 are entered on the way, and their events come before the position of the tick, in the order of
// the moves.
TEST_F(PlaybackTest, InjectedEventsComeOnEnteringTheirMove)
{
    m_facade->InjectCollisionForTests(1, qvVeskanCollisionInformation("Spindle", "Table", 0, 1));
    m_facade->InjectVerificationFailureForTests(3, "Tool", "Stock", 0.5, 3);
    m_facade->SetSimulationSpeed(10);
    m_facade->RunSimulation();
    m_facade->Advance(2);
    EXPECT_EQ((Events{"4:2", "1:Spindle-Table@1/100", "16:30/3 Tool-Stock 50 3", "6@3/20", "7",
                      "6@4/100", "5", "4:0"}),
              Take());
}

TEST_F(PlaybackTest, AReactionThatPausesEndsTheTick)
{
    m_facade->InjectCollisionForTests(1, qvVeskanCollisionInformation("Spindle", "Table", 0, 1));
    m_recorder->m_reaction = [this](const std::string& event)
    {
        // Tests the first character only, which is enough here because no other event of this run
        // begins with a 1.
        if (event[0] == '1')
            m_facade->PauseSimulation();
    };
    m_facade->SetSimulationSpeed(11);
    m_facade->RunSimulation();
    m_facade->Advance(1);
    // The pause cuts the tick short: without it, 453 steps would have led to block 4. The position
    // comes after the state change, at the end of the move that raised the event.
    EXPECT_EQ((Events{"4:2", "1:Spindle-Table@1/100", "4:1", "6@1/100"}), Take());
    // Resumed, the move is not reported again.
    m_facade->RunSimulation();
    m_facade->Advance(1);
    // From step 200 another 453 would pass the 500 there are, so this single tick reaches the end
    // and finishes the run.
    EXPECT_EQ((Events{"4:2", "6@4/100", "7", "5", "4:0"}), Take());
}

// A position between two moves gives axis values between theirs, and a value set by hand replaces
// the computed one until the position changes.
TEST_F(PlaybackTest, AxisValuesFollowThePositionAndTheHand)
{
    // After these three calls block 0 is done and block 1 not begun, so five ticks of ten steps
    // bring block 1 to 50 percent.
    GoToMove(0, 0);
    m_facade->GoToNextMove();
    m_facade->GoToPrevMove();
    m_facade->SetSimulationSpeed(0);
    m_facade->RunSimulation();
    m_facade->Advance(5);
    // Halfway from X 0 to X 10.
    EXPECT_DOUBLE_EQ(5.0, m_facade->GetAxisValue("x"));
    EXPECT_FLOAT_EQ(5.0f, m_facade->GetToolTipInWorkpieceCoordinates().x);
    m_facade->PauseSimulation();
    Take();
    m_facade->SetAxisValue(7.5, "X");
    // Setting a value reports the position again, unchanged, although nothing was played.
    EXPECT_EQ((Events{"6@1/50"}), Take());
    EXPECT_DOUBLE_EQ(7.5, m_facade->GetAxisValue("X"));
    // Until the position changes.
    m_facade->GoToNextMove();
    EXPECT_DOUBLE_EQ(10.0, m_facade->GetAxisValue("X"));
    qvtest::ExpectError<misc::qvException>([this] { m_facade->GetAxisValue("Q"); }, 0,
                                           "The axis Q is unknown.");
    qvtest::ExpectError<misc::qvException>([this] { m_facade->SetAxisValue(1.0, "Q"); }, 0,
                                           "The axis Q is unknown.");
}

// Requests that change nothing send no event: pausing or stopping while stopped, and setting the
// metrics already in use.
TEST_F(PlaybackTest, StatusMetricsAndUnloading)
{
    m_facade->PauseSimulation();
    m_facade->StopSimulation(false);
    EXPECT_EQ(Events(), Take());
    m_facade->SetSimulationMetrics(2);
    m_facade->SetSimulationMetrics(2);
    EXPECT_EQ(2, m_facade->GetSimulationMetrics());
    qvtest::ExpectError<misc::qvException>([this] { m_facade->SetSimulationMetrics(3); }, 0,
                                           "The simulation metrics 3 are neither 1 nor 2.");
    m_facade->RunSimulation();
    m_facade->UnloadToolpath();
    // The single "31" belongs to the first change of metrics. Unloading during a run stops it
    // first and reports the unload after that, so a handler sees the end of the run before the
    // moves go.
    EXPECT_EQ((Events{"31", "4:2", "4:0", "10"}), Take());
    // Nothing to play.
    m_facade->RunSimulation();
    EXPECT_EQ(Events(), Take());
    EXPECT_EQ(qvVeskanSimulationStatus::Stopped, m_facade->GetSimulationStatus().GetState());
}

// A tick renders once when rendering is automatic and not at all when it is switched off; the run
// itself goes on either way.
TEST_F(PlaybackTest, TicksRenderOnlyWhenRenderingIsAutomatic)
{
    const auto* view = static_cast<const qvVeskanViewService*>(m_facade->GetViewService());
    m_facade->RunSimulation();
    // Counted after the start of the run, so a rendering from the load or the start does not enter
    // the difference.
    const int before = view->GetRenderCount();
    m_facade->Advance(2);
    EXPECT_EQ(before + 2, view->GetRenderCount());
    m_facade->SetAutomaticRenderingScene(false);
    m_facade->Advance(2);
    EXPECT_EQ(before + 2, view->GetRenderCount());
}

// Playback by time on a clock the test moves.
class TimePlayback : public ::testing::Test
{
protected:
    // Seconds of clock time for one tick; 20 ticks make a second.
    static constexpr double kTick = 0.05;

    void SetUp() override
    {
        qvVeskanFacade::Destroy();
        m_facade = qvVeskanFacade::Create(kWindow, kWindow, qvVeskanStartUpParams(""), kWindow);
        m_facade->SetPlaybackClock([this] { return m_now; });
    }
    void TearDown() override { qvVeskanFacade::Destroy(); }

    // One operation of moves along X with these times (0: none of its own);
    // the first move starts where it ends.
    void Load(const std::vector<double>& lengths, const std::vector<float>& times)
    {
        std::vector<Move> moves;
        double x = 0.0;
        for (size_t i = 0; i < lengths.size(); ++i)
        {
            // Lengths are travels, while a move stores where it ends, so they are summed up: 0,
            // 10, 100 become X 0, 10, 110.
            x += lengths[i];
            moves.push_back({{float(x), 0.0f, 0.0f}, false, times[i], ""});
        }
        OperationList list;
        list.push_back(Operation(1, "", moves, {EndMill(1, 6.0, "")}));
        m_facade->LoadOperations(list, qvVeskanFacade::kMetric, qvVeskanFacade::GraphicPointer());
        // Kept for Played, which does not ask the facade for times.
        m_times = times;
    }
    void Tick(int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i)
        {
            // The clock moves before the tick; the other way round, the tick would find that no
            // time has passed.
            m_now += kTick;
            m_facade->Advance(1);
        }
    }
    // The machining time played, from the loaded times: the moves before
    // the current one and the share of it.
    double Played() const
    {
        double completion = 0.0;
        const unsigned move = m_facade->GetCurrentMove(completion).GetNciNr();
        double time = 0.0;
        for (unsigned i = 0; i < move; ++i)
            time += m_times[i];
        return time + completion * m_times[move];
    }
    unsigned CurrentMove() const
    {
        double completion = 0.0;
        return m_facade->GetCurrentMove(completion).GetNciNr();
    }

    // Playback works with differences between readings, so the start value does not matter.
    double m_now = 1000.0;
    std::vector<float> m_times;
    qvVeskanFacade* m_facade = nullptr;
};

// At speed 0 a second on the clock plays a second of machining: 40 ticks of 0.05 s play 2.0 s.
TEST_F(TimePlayback, IsTheDefaultAndPlaysTheMachiningTimeInRealTime)
{
    EXPECT_EQ(2, m_facade->GetSimulationMetrics());
    Load({0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, std::vector<float>(12, 0.3f));
    m_facade->SetSimulationSpeed(0);
    m_facade->RunSimulation();
    Tick(40);
    EXPECT_NEAR(2.0, Played(), 0.2);
    EXPECT_NEAR(2.0, Played(), 1e-4) << "a fake clock leaves no excuse";
    // 2 s over moves of 0.3 s: partway into the seventh.
    EXPECT_EQ(6u, CurrentMove());
}

// Twenty ticks are one second on the clock, so the time played equals the factor itself: 2 to the
// power of the speed, 1/4 at -2 and 2048 at 11. The tolerance grows with the factor to stay
// equally strict for all speeds.
TEST_F(TimePlayback, EachSpeedStepDoublesOrHalvesTheTimePlayed)
{
    const std::vector<std::pair<short, double>> cases = {
        {-11, 1.0 / 2048}, {-2, 0.25}, {-1, 0.5}, {0, 1.0}, {1, 2.0}, {2, 4.0}, {11, 2048.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        // Long enough that no speed reaches the end: 4000 s.
        Load({0, 1, 1, 1}, {1000.0f, 1000.0f, 1000.0f, 1000.0f});
        m_facade->SetSimulationSpeed(c.first);
        m_facade->RunSimulation();
        Tick(20);
        EXPECT_NEAR(c.second, Played(), 1e-6 * c.second);
        EXPECT_DOUBLE_EQ(c.second, qvVeskanFacade::GetTimeFactor(c.first));
        // Ends the run and rewinds before the next case loads its moves.
        m_facade->StopSimulation(true);
    }
}

TEST_F(TimePlayback, ALongMoveTakesLongerThanAShortOneAtTheSameFeed)
{
    // No times of their own: length over the feed of 600 per minute gives
    // 1 s and 10 s.
    Load({0, 10, 100, 10}, {0.0f, 0.0f, 0.0f, 0.0f});
    m_facade->SetSimulationSpeed(0);
    m_facade->RunSimulation();
    std::vector<int> ticksOn(4, 0);
    // About 240 ticks are expected, 20 + 200 + 20, as the first move takes no time. The limit of
    // 1000 keeps a run that does not stop from hanging the test.
    for (int i = 0; i < 1000 &&
                    m_facade->GetSimulationStatus().GetState() == qvVeskanSimulationStatus::Running;
         ++i)
    {
        Tick();
        // The tick is counted on the move where it ended, so a tick that crosses a border counts
        // for the later move. That is why the counts may be off by one.
        ++ticksOn[CurrentMove()];
    }
    EXPECT_EQ(qvVeskanSimulationStatus::Stopped, m_facade->GetSimulationStatus().GetState());
    EXPECT_NEAR(20, ticksOn[1], 1);
    EXPECT_NEAR(200, ticksOn[2], 1);
    // Wide enough for the counts allowed above: 201 / 19 is 10.58 and 199 / 21 is 9.48.
    EXPECT_NEAR(10.0, double(ticksOn[2]) / ticksOn[1], 0.6);
}

// A move that is crossed within a tick still reports its collision, once and in order, even though
// the tick reports one position only.
TEST_F(TimePlayback, ATickCrossesSeveralMovesAndEntersEachOnce)
{
    Load({0, 1, 1, 1, 1, 1}, {0.0f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f});
    m_facade->InjectCollisionForTests(2, qvVeskanCollisionInformation("Spindle", "Table", 0, 1));
    m_facade->InjectCollisionForTests(3, qvVeskanCollisionInformation("Holder", "Table", 0, 1));
    m_facade->InjectCollisionForTests(4, qvVeskanCollisionInformation("Tool", "Vise", 0, 1));
    // Registered after the load, so the list begins with the start of the run.
    misc::qvAutoPointer<Recorder> recorder(new Recorder(m_facade));
    m_facade->RegisterNotificationHandler(recorder);
    m_facade->SetSimulationSpeed(0);
    m_facade->RunSimulation();
    // One second at once: the first move (no time), three moves and a
    // share of the fifth.
    m_now += 1.0;
    m_facade->Advance(1);
    // Three moves of 0.3 s use 0.9 s, and the remaining 0.1 s is a third of the next. So blocks 2
    // and 3 report at 100 percent and block 4 at 33, where the tick ends.
    const double share = (1.0 - 0.9) / 0.3;
    double completion = 0.0;
    EXPECT_EQ(4u, m_facade->GetCurrentMove(completion).GetNciNr());
    EXPECT_NEAR(share, completion, 1e-5);
    EXPECT_EQ((Events{"4:2", "1:Spindle-Table@2/100", "1:Holder-Table@3/100",
                      "1:Tool-Vise@4/" + std::to_string(int(share * 100 + 0.5)),
                      "6@4/" + std::to_string(int(share * 100 + 0.5))}),
              recorder->m_events);
}

// Just the time between ticks of a running simulation is played, and no more than kLongestTick of
// it at once.
TEST_F(TimePlayback, TimePausedOrHeldUpIsNotPlayed)
{
    Load({0, 1, 1}, {100.0f, 100.0f, 100.0f});
    m_facade->SetSimulationSpeed(0);
    m_facade->RunSimulation();
    Tick(10);
    const double played = Played();
    m_facade->PauseSimulation();
    m_now += 30.0;
    // Running again starts the time count anew; otherwise the 30 s of the pause would be played by
    // the next tick.
    m_facade->RunSimulation();
    Tick(1);
    EXPECT_NEAR(played + kTick, Played(), 1e-6);
    // A loop held up for a minute plays at most the longest tick.
    m_now += 60.0;
    m_facade->Advance(1);
    EXPECT_NEAR(played + kTick + qvVeskanFacade::kLongestTick, Played(), 1e-6);
}

// By moves, ten ticks of ten steps complete a move, be it 0 s, 1 s or 10 s long.
TEST_F(TimePlayback, ByMovesATickIsAShareOfAMoveWhateverItsTime)
{
    Load({0, 10, 100}, {0.0f, 1.0f, 10.0f});
    m_facade->SetSimulationMetrics(1);
    m_facade->SetSimulationSpeed(0);
    m_facade->RunSimulation();
    // Ten ticks a move, the first (no time), the 1 s and the 10 s move alike.
    double completion = 0.0;
    for (unsigned move = 0; move < 2; ++move)
    {
        Tick(10);
        // A completed move stays the current one at 1.0; the next move becomes current with the
        // tick that plays into it.
        EXPECT_EQ(move, m_facade->GetCurrentMove(completion).GetNciNr());
        EXPECT_DOUBLE_EQ(1.0, completion);
    }
    Tick(5);
    EXPECT_EQ(2u, m_facade->GetCurrentMove(completion).GetNciNr());
    EXPECT_DOUBLE_EQ(0.5, completion);
    // Back to time: the next tick plays 50 ms of the 10 s move.
    m_facade->SetSimulationMetrics(2);
    Tick(1);
    m_facade->GetCurrentMove(completion);
    EXPECT_NEAR(0.505, completion, 1e-9);
}

// With the highest speed and no automatic rendering, a tick is limited by how long its own work
// takes on the clock, not by the machining time, and it ends on a whole move.
TEST_F(TimePlayback, AFastRunPlaysWholeMovesUntilTheTicksBudgetIsSpent)
{
    std::vector<double> lengths(200, 1.0);
    lengths[0] = 0.0;
    Load(lengths, std::vector<float>(200, 0.5f));
    // Each reading of the clock takes a millisecond.
    m_facade->SetPlaybackClock(
        [this]
        {
            // Stands in for the cost of playing a move, as the facade reads the clock while it
            // works.
            m_now += 0.001;
            return m_now;
        });
    m_facade->SetAutomaticRenderingScene(false);
    m_facade->SetSimulationSpeed(qvVeskanFacade::kMaxSimulationSpeed);
    m_facade->RunSimulation();
    m_facade->Advance(1);
    double completion = 0.0;
    const unsigned first = m_facade->GetCurrentMove(completion).GetNciNr();
    EXPECT_DOUBLE_EQ(1.0, completion);
    // 35 ms of readings, one for each move.
    EXPECT_GE(first, 16u);
    EXPECT_LE(first, 36u);
    m_facade->Advance(1);
    const unsigned second = m_facade->GetCurrentMove(completion).GetNciNr();
    // The budget is given afresh to each tick, so the second tick plays about as many moves as the
    // first.
    EXPECT_NEAR(double(first), double(second - first), 2.0);

    // A clock that leaps still plays a move a tick.
    m_facade->SetPlaybackClock(
        [this]
        {
            m_now += 10.0;
            return m_now;
        });
    m_facade->Advance(1);
    // Ten seconds use up the budget at once, yet one whole move is played. Without that minimum, a
    // slow machine could stay on the same move forever.
    EXPECT_EQ(second + 1, m_facade->GetCurrentMove(completion).GetNciNr());

    // A clock that stands still: to the end in one tick.
    m_facade->SetPlaybackClock([this] { return m_now; });
    // As no time passes, the budget is not spent, and the last of the 200 moves, block 199, ends
    // the tick.
    m_facade->Advance(1);
    EXPECT_EQ(qvVeskanSimulationStatus::Stopped, m_facade->GetSimulationStatus().GetState());
    EXPECT_EQ(199u, m_facade->GetCurrentMove(completion).GetNciNr());
}

// The moves last 100 s each, far more than the second spent here, so the end of the run cannot cut
// the time played.
TEST_F(TimePlayback, OnTheRealClockATickPlaysTheTimeThatPassed)
{
    // An empty clock function puts the facade back on its own clock in place of the one from
    // SetUp.
    m_facade->SetPlaybackClock(qvVeskanFacade::PlaybackClock());
    Load({0, 1, 1}, {100.0f, 100.0f, 100.0f});
    m_facade->SetSimulationSpeed(0);
    // Read before the run starts, and elapsed is read after each tick, so elapsed covers at least
    // the time that playback could count.
    const auto start = std::chrono::steady_clock::now();
    m_facade->RunSimulation();
    std::chrono::duration<double> elapsed(0.0);
    while (elapsed.count() < 1.0)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        m_facade->Advance(1);
        elapsed = std::chrono::steady_clock::now() - start;
    }
    // Never more than passed; the ticks may have missed a little of it.
    EXPECT_LE(Played(), elapsed.count() + 1e-3);
    // Loose on purpose, since a busy machine may delay ticks, and a delay beyond the longest tick
    // is not made up.
    EXPECT_GE(Played(), 0.5 * elapsed.count());
}

// One call of qvVeskanPlaybackMoveTime: the core's measure, the move's own time and feed, and
// whether a previous move is passed.
struct MoveTimeCase
{
    const char* name;
    double measured;
    float time;
    float feed;
    bool hasStart;
    double expected;
};

// The first usable source wins, in the order of the name. A value is usable when it is finite and
// above zero, and the feed counts without its sign.
TEST(PlaybackMoveTime, MeasuredElseOwnElseLengthOverFeedElseAFixedTime)
{
    // Used when there is a start but neither a time nor a length over feed can be had. Without a
    // start the result is 0 instead, as the first move of a load has nowhere to travel from.
    const double fixed = kPlaybackFallbackMoveTime;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // From (1, 2, 3) to (4, 6, 15): 13 long; at 780 per minute, 1 s.
    const std::vector<MoveTimeCase> cases = {
        {"the core's measure", 4.0, 2.5f, 780.0f, true, 4.0},
        {"the core's measure, no start", 4.0, 0.0f, 780.0f, false, 4.0},
        {"no measure: its own time", 0.0, 2.5f, 780.0f, true, 2.5},
        {"a measure that is no number", nan, 2.5f, 780.0f, true, 2.5},
        {"a negative measure", -1.0, 2.5f, 780.0f, true, 2.5},
        {"no time: length over feed", 0.0, 0.0f, 780.0f, true, 1.0},
        {"a negative time", 0.0, -3.0f, 780.0f, true, 1.0},
        {"a time that is no number", 0.0, nan, 780.0f, true, 1.0},
        {"an infinite time", inf, inf, 780.0f, true, 1.0},
        {"a negative feed counts as its size", 0.0, 0.0f, -780.0f, true, 1.0},
        {"no feed", 0.0, 0.0f, 0.0f, true, fixed},
        {"a feed that is no number", 0.0, 0.0f, nan, true, fixed},
        {"no start: it does not travel", 0.0, 0.0f, 780.0f, false, 0.0},
        {"no start, a time that is no number", 0.0, nan, 780.0f, false, 0.0},
        {"no start, its own time", 0.0, 0.7f, 780.0f, false, 0.7f},
    };
    // Five axes: three linear ones that make up the length, sqrt(9 + 16 + 144) = 13, and two
    // rotary ones.
    cadcam::qvEnrichedPostedMove from(5);
    cadcam::qvEnrichedPostedMove to(5);
    const float a[5] = {1, 2, 3, 0, 0};
    // The rotary axes do not count.
    const float b[5] = {4, 6, 15, 90, 45};
    for (size_t i = 0; i < 5; ++i)
    {
        from.SetAxisValue(i, a[i]);
        to.SetAxisValue(i, b[i]);
    }
    for (const MoveTimeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        to.SetTime(c.time);
        to.SetFeedRate(c.feed);
        EXPECT_NEAR(c.expected,
                    qvVeskanPlaybackMoveTime(c.measured, c.hasStart ? &from : nullptr, to), 1e-6);
    }
    // A move that does not travel.
    to = from;
    // The assignment above copied the time and feed of the other move too, so both are set again
    // here. With equal positions the length is 0, and the fixed time is used rather than 0.
    to.SetTime(0.0f);
    to.SetFeedRate(780.0f);
    EXPECT_DOUBLE_EQ(fixed, qvVeskanPlaybackMoveTime(0.0, &from, to));
}

// The core's measure of a move without a time (its travel over its feed)
// is what playback plays.
TEST_F(TimePlayback, PlaysTheCoresMeasureOfAMove)
{
    Load({0, 30}, {0.0f, 0.0f});
    double completion = 0.0;
    // Both moves were loaded without a time, so this value is what the core worked out while
    // loading.
    const double measured = MoveAt(*m_facade, 0, 1)->GetTime();
    // Ends the test here if there is no measure, as the last line divides by it.
    ASSERT_GT(measured, 0.0);
    m_facade->SetSimulationSpeed(0);
    m_facade->RunSimulation();
    Tick(10);
    EXPECT_EQ(1u, m_facade->GetCurrentMove(completion).GetNciNr());
    // The first move takes no time, so the whole half second falls on the second. At a feed of 600
    // per minute, 30 of travel takes 3 s, and the share is 0.5 / 3, about 0.167.
    EXPECT_NEAR(10 * kTick / measured, completion, 1e-6);
}

} // namespace test_playback
