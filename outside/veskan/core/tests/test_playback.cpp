#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/misc/qvException.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanViewService.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "testing/qvExpectError.h"

namespace test_playback
{

using namespace core_fixtures;
using opCollection::qvVeskanComplexMoveIterator;
using opCollection::qvVeskanOperationIterator;
typedef std::vector<std::string> Events;

HWND const kWindow = reinterpret_cast<HWND>(0x10);

class PlaybackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qvVeskanFacade::Destroy();
        m_facade = qvVeskanFacade::Create(kWindow, kWindow, qvVeskanStartUpParams(""), kWindow);
        m_recorder = misc::qvAutoPointer<Recorder>(new Recorder(m_facade));
        m_facade->RegisterNotificationHandler(m_recorder);
        OperationList list = ThreeOperations();
        m_facade->LoadOperations(list, qvVeskanFacade::kMetric, qvVeskanFacade::GraphicPointer());
        Events().swap(m_recorder->m_events);
    }
    void TearDown() override { qvVeskanFacade::Destroy(); }

    qvVeskanOperationIterator Op(size_t index) const
    {
        return core_fixtures::OperationAt(*m_facade, index);
    }
    void GoToMove(size_t operation, size_t move)
    {
        m_facade->SetCurrentMove(Op(operation), core_fixtures::MoveAt(*m_facade, operation, move));
    }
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
    Events events;
};

TEST_F(PlaybackTest, NavigationAtFirstMiddleLastAndEmptyOperations)
{
    const auto next = [](qvVeskanFacade& f) { f.GoToNextMove(); };
    const auto prev = [](qvVeskanFacade& f) { f.GoToPrevMove(); };
    const auto nextOp = [](qvVeskanFacade& f) { f.GoToNextOperation(); };
    const auto prevOp = [](qvVeskanFacade& f) { f.GoToPrevOperation(); };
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
            OperationList list = ThreeOperations();
            m_facade->LoadOperations(list, qvVeskanFacade::kMetric,
                                     qvVeskanFacade::GraphicPointer());
        }
        else if (c.move < 0)
            m_facade->SetCurrentOperation(Op(c.operation));
        else
            GoToMove(c.operation, c.move);
        Take();
        c.action(*m_facade);
        EXPECT_EQ(c.events, Take());
    }
}

TEST_F(PlaybackTest, SpeedSetsTheStepsOfATick)
{
    const std::vector<std::pair<short, int>> table = {
        {-11, 1}, {-4, 3}, {-2, 5}, {0, 10}, {1, 14}, {2, 20}, {10, 320}, {11, 453}, {30, 453}};
    for (const auto& entry : table)
    {
        SCOPED_TRACE(entry.first);
        EXPECT_EQ(entry.second, qvVeskanFacade::GetStepsPerTick(entry.first));
    }
}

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
    m_facade->Advance(2);
    EXPECT_EQ((Events{"4:2", "6@0/10", "6@0/20", "4:1"}), Take());
    double completion = 0.0;
    EXPECT_EQ(0u, m_facade->GetCurrentMove(completion).GetNciNr());
    EXPECT_DOUBLE_EQ(0.2, completion);
}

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
        if (event[0] == '1')
            m_facade->PauseSimulation();
    };
    m_facade->SetSimulationSpeed(11);
    m_facade->RunSimulation();
    m_facade->Advance(1);
    EXPECT_EQ((Events{"4:2", "1:Spindle-Table@1/100", "4:1", "6@1/100"}), Take());
    // Resumed, the move is not reported again.
    m_facade->RunSimulation();
    m_facade->Advance(1);
    EXPECT_EQ((Events{"4:2", "6@4/100", "7", "5", "4:0"}), Take());
}

TEST_F(PlaybackTest, AxisValuesFollowThePositionAndTheHand)
{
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
    EXPECT_EQ((Events{"31", "4:2", "4:0", "10"}), Take());
    // Nothing to play.
    m_facade->RunSimulation();
    EXPECT_EQ(Events(), Take());
    EXPECT_EQ(qvVeskanSimulationStatus::Stopped, m_facade->GetSimulationStatus().GetState());
}

TEST_F(PlaybackTest, TicksRenderOnlyWhenRenderingIsAutomatic)
{
    const auto* view = static_cast<const qvVeskanViewService*>(m_facade->GetViewService());
    m_facade->RunSimulation();
    const int before = view->GetRenderCount();
    m_facade->Advance(2);
    EXPECT_EQ(before + 2, view->GetRenderCount());
    m_facade->SetAutomaticRenderingScene(false);
    m_facade->Advance(2);
    EXPECT_EQ(before + 2, view->GetRenderCount());
}

} // namespace test_playback
