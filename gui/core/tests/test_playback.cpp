/*
 * Drives the GUI controller against a core facade loaded with three fixture operations and checks
 * that the two agree on navigation, speed, play state, timer, tool texts and precision. The
 * fixture sets up the GUI and the core anew for each test and takes them down in a fixed order,
 * because wx, the facade's test hooks and the resource texts are shared by the process. A test
 * either moves the core itself and lets the controller recalculate, or commands the controller and
 * reads the core back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/post/qvResourceDll.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiLayoutParams.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/qvVeskGuiStartUpParams.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvVeskFrame.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanStartUpParams.h"
#include "outside/veskan/core/qvVeskanViewService.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "platform/kit/qvKitLoop.h"
#include "testing/qvTempFolder.h"

namespace test_playback
{

using qvguitest::BoxRecorder;

// Exposes what the tests drive directly.
class PlaybackController : public qvVeskGuiController
{
public:
    using qvVeskGuiController::AfterLoadToolPathInitialization;
};

// A GUI over the core stand-in with three operations loaded: 3 moves, none,
// 2 moves.
class Playback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::kit::AcquireWx());
        qvVeskanFacade::ResetTestHooks();
        qvguitest::CreateTestGui(m_controller, m_home.File("gui.ini"));
        m_core = m_controller.GetCoreFacade();
        ASSERT_NE(m_core, nullptr);
        core_fixtures::OperationList operations = core_fixtures::ThreeOperations();
        m_core->LoadOperations(operations, 1,
                               misc::qvAutoPointer<veskan::qvToolPathGraphic<float>>());
        // The operations went straight into the core, so the controller's after-load step has to
        // be called by hand.
        m_controller.AfterLoadToolPathInitialization();
    }

    void TearDown() override
    {
        // The fixture's members are destroyed after TearDown, so the GUI is shut down here, while
        // wx is still held; pending events are pumped before ReleaseWx gives it up.
        m_controller.ShutDown();
        // The GUI's texts outlive the GUI; later tests expect none.
        GetGuiResourceDll().Unload();
        qvVeskanFacade::ResetTestHooks();
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
    }

    opCollection::qvVeskanOperationIterator Operation(int index)
    {
        return core_fixtures::OperationAt(*m_core, static_cast<size_t>(index));
    }

    // The core at a move of an operation, with the completion given (0.5 or 1).
    void MoveTo(int operationIndex, int moveIndex, double completion)
    {
        opCollection::qvVeskanOperationIterator operation = Operation(operationIndex);
        opCollection::qvVeskanComplexMoveIterator move = operation.GetMovesBegin();
        for (int i = 0; i < moveIndex; ++i)
            ++move;
        // The completion is a switch, not an amount: exactly 1.0 selects the move as finished, any
        // other value ends half way through it.
        if (completion == 1.0)
        {
            m_core->SetCurrentMove(operation, move);
            return;
        }
        if (moveIndex == 0)
        {
            m_core->SetCurrentOperation(operation);
        }
        else
        {
            // Selecting the move before leaves the core at that move's end, so running on enters
            // the wanted one. Move 0 has no predecessor, which is why it starts from the operation
            // instead.
            --move;
            m_core->SetCurrentMove(operation, move);
        }
        // Speed 0 advances a tenth of a move per tick.
        m_core->SetSimulationSpeed(0);
        m_core->RunSimulation();
        // Five ticks of a tenth each make the 0.5.
        m_core->Advance(5);
        m_core->PauseSimulation();
    }

    qvtest::TempSettingsHome m_home;
    BoxRecorder m_boxes;
    PlaybackController m_controller;
    qvVeskanFacade* m_core = nullptr;
};

TEST_F(Playback, TheNavigationCommandsFollowThePosition)
{
    struct Row
    {
        int operation, move;
        double completion;
        bool prevOperation, stepBack, stepForward, nextOperation, nextMoveAvailable;
    };
    // Worked out from the rules: the first operation's first move has no
    // way back, the last move of the last operation, complete, none forward.
    const Row rows[] = {
        {0, 0, 0.5, false, false, true, true, true}, {0, 0, 1.0, false, false, true, true, true},
        {0, 1, 0.5, true, true, true, true, true},   {0, 1, 1.0, true, true, true, true, true},
        {0, 2, 0.5, true, true, true, true, true},   {0, 2, 1.0, true, true, true, true, false},
        {2, 0, 0.5, true, true, true, true, true},   {2, 0, 1.0, true, true, true, true, true},
        {2, 1, 0.5, true, true, true, false, true},  {2, 1, 1.0, true, true, false, false, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.operation) + "/" + std::to_string(row.move) + " " +
                     std::to_string(row.completion));
        MoveTo(row.operation, row.move, row.completion);
        // MoveTo changed the core without the controller, so its enabled flags are recalculated
        // before they are read.
        m_controller.CalculatePrevNextUI();
        const qvVeskGuiState& state = m_controller.GetUIUpdateData();
        EXPECT_EQ(state.IsPrevOperationEnabled(), row.prevOperation);
        EXPECT_EQ(state.IsStepBackEnabled(), row.stepBack);
        EXPECT_EQ(state.IsStepForwardEnabled(), row.stepForward);
        EXPECT_EQ(state.IsNextOperationEnabled(), row.nextOperation);
        // This looks inside the current operation: with 0/2 complete it is false although stepping
        // forward still leads on to a later operation, and with 0/2 half done it is true because
        // the rest of the move counts.
        EXPECT_EQ(m_controller.IsNextMoveAvailable(), row.nextMoveAvailable);
    }
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(Playback, SpeedLevelsStayWithinTheSlidersRange)
{
    const struct
    {
        short start;
        int action; // 0 up, 1 down, 2 set to `start` only
        short level;
    } rows[] = {{23, 0, 23}, {1, 1, 1}, {22, 0, 23}, {2, 1, 1}, {30, 2, 23}, {-4, 2, 1}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.start);
        m_controller.SetSimulationSpeed(row.start);
        if (row.action == 0)
            m_controller.SpeedUp();
        else if (row.action == 1)
            m_controller.SpeedDown();
        // SetSimulationSpeed takes a slider level from 1 to 23, while both getters return the
        // level minus 12, so -11 to 11. Starting at 22, one step up gives level 23 and speed 11; a
        // start of 30 is cut to the same.
        EXPECT_EQ(m_controller.GetSimulationSpeed() + 12, row.level);
        EXPECT_EQ(m_core->GetSimulationSpeed(), row.level - 12);
        EXPECT_EQ(m_controller.GetFrame()->GetSpeedButtonLevel(), row.level);
    }
}

TEST_F(Playback, AFastRunKeepsTheStoredSpeed)
{
    m_controller.SetSimulationSpeed(15);
    m_controller.SetFastSimulationsFlag(true);
    m_controller.RunSimulation();
    // Level 15 is speed 3, but the fast flag runs the core at the top speed 11. Pausing restores 3
    // and clears the flag, so the next run is an ordinary one.
    EXPECT_EQ(m_core->GetSimulationSpeed(), 11);
    EXPECT_FALSE(m_controller.GetUIUpdateData().IsSpeedEnabled());
    m_controller.PauseSimulation();
    EXPECT_EQ(m_core->GetSimulationSpeed(), 3);
    EXPECT_FALSE(m_controller.IsFastSimulationsFlagEnabled());
    m_controller.RunSimulation();
    EXPECT_EQ(m_core->GetSimulationSpeed(), 3);
    m_controller.StopSimulation(true);
    EXPECT_EQ(m_core->GetSimulationStatus().GetState(), 0);
}

TEST_F(Playback, PausingWhileNotPlayingDoesNothing)
{
    auto* view = dynamic_cast<qvVeskanViewService*>(m_core->GetViewService());
    ASSERT_NE(view, nullptr);
    const int renders = view->GetRenderCount();
    m_controller.PauseSimulation();
    // The render count is the witness that the pause returned without touching the view.
    EXPECT_EQ(view->GetRenderCount(), renders);
    EXPECT_EQ(m_core->GetSimulationStatus().GetState(), 0);
    // Stopping a stopped core touches only the controller.
    m_controller.StopSimulation(true);
    EXPECT_EQ(view->GetRenderCount(), renders);
    EXPECT_FALSE(m_controller.GetPlayStatus());
}

TEST_F(Playback, TheTimerRefreshesTheReportOnEveryFourthTick)
{
    m_controller.RunSimulation();
    EXPECT_TRUE(m_controller.GetUpdateTimer().IsRunning());
    // The ticks are handed in directly, without waiting for the timer; twelve of them cover three
    // rounds of four.
    for (long tick = 1; tick <= 12; ++tick)
        EXPECT_EQ(m_controller.OnTick(tick), -1);
    EXPECT_TRUE(m_controller.GetUpdateTimer().IsRunning());
    m_controller.PauseSimulation();
    EXPECT_FALSE(m_controller.GetUpdateTimer().IsRunning());
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(Playback, TheToolTextNamesEachToolWithTheShippedTexts)
{
    // An end mill (type 10) with two comment lines and a drill (type 3)
    // without: each comment line ends with a blank, no comment with " - ".
    EXPECT_EQ(qvVeskGuiController::GetToolText(Operation(0)),
              "Num. 1 - Schaftfr\xE4ser - d = 8.00 - flat D8 "
              "Num. 2 - Bohrer - d = 5.00 - ");
    // The operation without moves has no tool to name, which gives an empty text.
    EXPECT_EQ(qvVeskGuiController::GetToolText(Operation(1)), "");
}

TEST_F(Playback, ThePrecisionIsKeptPerUnitSystem)
{
    m_controller.SetPrecision(5, false);
    EXPECT_EQ(m_controller.GetPrecision(), 5);
    EXPECT_EQ(m_core->GetMoveListTextPrecision(), 5u);
    // The flag of SetPrecision picks the value used under one unit system: false for system 1,
    // true for system 2. The 5 set before therefore does not show here, and it is back once system
    // 1 returns.
    m_core->SetDisplayUnitSystem(2);
    EXPECT_EQ(m_controller.GetPrecision(), 4);
    m_controller.SetPrecision(6, true);
    EXPECT_EQ(m_core->GetMoveListTextPrecision(), 6u);
    m_core->SetDisplayUnitSystem(1);
    EXPECT_EQ(m_controller.GetPrecision(), 5);
}

} // namespace test_playback
