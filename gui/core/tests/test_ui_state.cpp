/*
 * Checks which GUI functions are enabled after each state change, and how the axis list counts and
 * copies. Each transition is a table row with a function to apply and a string of sixteen marks,
 * one per flag. The main test applies one row to reach an earlier state, takes the flags, applies
 * a second row and compares flag by flag. The enum, the Flags function and the mark strings must
 * therefore keep the same order.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "gui/core/qvVeskGuiState.h"

namespace test_ui_state
{

// The sixteen flags in the record's order.
enum Flag
{
    Run,
    Restart,
    FastRun,
    Pause,
    Stop,
    PrevOperation,
    StepBack,
    StepForward,
    NextOperation,
    OpenNc,
    ViewCommands,
    Speed,
    MoveList,
    CreatePresentation,
    HotKeys,
    Loop,
    // Stands last so that its value is the number of flags, 16. It sizes the arrays and bounds the
    // loop over the marks.
    kFlagCount
};

std::array<bool, kFlagCount> Flags(const qvVeskGuiState& state)
{
    return {state.IsRunEnabled(),           state.IsRestartEnabled(),
            state.IsFastRunEnabled(),       state.IsPauseEnabled(),
            state.IsStopEnabled(),          state.IsPrevOperationEnabled(),
            state.IsStepBackEnabled(),      state.IsStepForwardEnabled(),
            state.IsNextOperationEnabled(), state.IsOpenNcEnabled(),
            state.AreViewCommandsEnabled(), state.IsSpeedEnabled(),
            state.IsMoveListEnabled(),      state.IsCreatePresentationEnabled(),
            state.AreHotKeysEnabled(),      state.IsLoopEnabled()};
}

// 'T' set true, 'F' set false, '.' kept; in flag order.
struct Transition
{
    const char* name;
    std::function<void(qvVeskGuiState&)> apply;
    // In "TTTF.......T.T.T" for Paused, position 3 switches Pause off and position 4 keeps Stop.
    // After Running, Stop thus stays enabled.
    const char* effect;
};

const Transition kTransitions[] = {
    {"Running", [](qvVeskGuiState& s) { s.SetRunningState(); }, "FTFTTFFFFF.T.F.."},
    {"Paused", [](qvVeskGuiState& s) { s.SetPausedState(); }, "TTTF.......T.T.T"},
    {"Stopped", [](qvVeskGuiState& s) { s.SetStoppedState(); }, "TTTFF....TTT.T.T"},
    {"MachineLoaded", [](qvVeskGuiState& s) { s.SetMachineLoadedState(); }, "FFFFFFFFFTT..F.."},
    {"ToolPathLoaded", [](qvVeskGuiState& s) { s.SetToolPathLoadedState(); }, "TTTFFFFFFTTTTT.."},
    {"NoToolPath", [](qvVeskGuiState& s) { s.SetNoToolPathState(); }, "FFFFFFFFFT.TFF.."},
    {"MachineEdit", [](qvVeskGuiState& s) { s.SetMachineEditState(true); }, "FFFFFFFFFT.TFF.."},
    {"MachineEditEnd", [](qvVeskGuiState& s) { s.SetMachineEditState(false); }, "TTTFFFFFFTTTTT.."},
};

TEST(UiState, TheFlagsAfterConstruction)
{
    // The three true entries are positions 11, 14 and 15: Speed, HotKeys and Loop.
    const std::array<bool, kFlagCount> expected = {false, false, false, false, false, false,
                                                   false, false, false, false, false, true,
                                                   false, false, true,  true};
    EXPECT_EQ(Flags(qvVeskGuiState()), expected);
}

TEST(UiState, EachTransitionSetsItsFlagsAndKeepsTheOthers)
{
    // Every transition from several earlier states, so that kept flags are
    // seen both true and false.
    for (const Transition& before : kTransitions)
    {
        // Eight rows against eight give 64 pairs, including each transition applied twice in a
        // row.
        for (const Transition& transition : kTransitions)
        {
            SCOPED_TRACE(std::string(before.name) + " then " + transition.name);
            qvVeskGuiState state;
            before.apply(state);
            // Taken between the two transitions, as the reference for the flags marked as kept.
            const std::array<bool, kFlagCount> old = Flags(state);
            transition.apply(state);
            const std::array<bool, kFlagCount> now = Flags(state);
            for (int flag = 0; flag < kFlagCount; ++flag)
            {
                SCOPED_TRACE(flag);
                const char effect = transition.effect[flag];
                EXPECT_EQ(now[flag], effect == '.' ? old[flag] : effect == 'T');
            }
        }
    }
}

TEST(UiState, TheAxisListCountsItsVisibleAxes)
{
    qvVeskGuiState state;
    qvVeskGuiAxisRepresentation axis;
    axis.name = "X";
    state.AddAxis(axis);
    // The same object is changed and added again. If the state held a reference to it, X would
    // turn invisible too and the count would be 0.
    axis.name = "B";
    axis.visible = false;
    state.AddAxis(axis);
    EXPECT_EQ(state.GetVisibleAxisCount(), 1u);
    // The copy has to own its axes: clearing the original leaves its count at 1.
    const qvVeskGuiState copy = state;
    state.ClearAxes();
    EXPECT_EQ(copy.GetVisibleAxisCount(), 1u);
    EXPECT_EQ(state.GetVisibleAxisCount(), 0u);
}

} // namespace test_ui_state
