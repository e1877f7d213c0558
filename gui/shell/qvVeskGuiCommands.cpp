/*
 * Turns the view's key commands into calls on the controller. The commands hold no state of their
 * own: IsEnabled asks the controller's current UI state, except for the three modes, and Execute
 * passes the request on. Execute does not check IsEnabled again, so the caller has to ask first.
 */
#include "gui/shell/qvVeskGuiCommands.h"

#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiState.h"

namespace
{

// Asked anew for every query and never kept by a command, so an answer follows the controller's
// state at that moment.
const qvVeskGuiState& State(qvVeskGuiController* controller)
{
    return controller->GetUIUpdateData();
}

} // namespace

// A mode may always be chosen: choosing the current one restarts it.
bool qvVeskGuiCommandToolPathBackplotMode::IsEnabled()
{
    return true;
}

void qvVeskGuiCommandToolPathBackplotMode::Execute()
{
    // The three mode commands differ only in the value passed here.
    m_controller->ApplySimMode(qvVeskGuiController::Backplot);
}

bool qvVeskGuiCommandMaterialVerificationMode::IsEnabled()
{
    return true;
}

void qvVeskGuiCommandMaterialVerificationMode::Execute()
{
    m_controller->ApplySimMode(qvVeskGuiController::Verification);
}

bool qvVeskGuiCommandMachineKinematicMode::IsEnabled()
{
    return true;
}

void qvVeskGuiCommandMachineKinematicMode::Execute()
{
    m_controller->ApplySimMode(qvVeskGuiController::Kinematic);
}

bool qvVeskGuiCommandToolFocus::IsEnabled()
{
    // The three focus commands ask the same question, so they are enabled and disabled together.
    return State(m_controller).AreViewCommandsEnabled();
}

void qvVeskGuiCommandToolFocus::Execute()
{
    // Always true, so pressing the key again asks for the focus again and does not switch it off.
    m_controller->EnableToolFocus(true);
}

bool qvVeskGuiCommandWorkpieceFocus::IsEnabled()
{
    return State(m_controller).AreViewCommandsEnabled();
}

void qvVeskGuiCommandWorkpieceFocus::Execute()
{
    m_controller->EnableWorkAreaFocus(true);
}

bool qvVeskGuiCommandMachineFocus::IsEnabled()
{
    return State(m_controller).AreViewCommandsEnabled();
}

void qvVeskGuiCommandMachineFocus::Execute()
{
    m_controller->EnableMachineFocus(true);
}

bool qvVeskGuiCommandStepForward::IsEnabled()
{
    // Forward and back have separate answers, so one direction can be disabled while the other
    // still works.
    return State(m_controller).IsStepForwardEnabled();
}

void qvVeskGuiCommandStepForward::Execute()
{
    m_controller->GoToNextMove();
}

bool qvVeskGuiCommandStepBack::IsEnabled()
{
    return State(m_controller).IsStepBackEnabled();
}

void qvVeskGuiCommandStepBack::Execute()
{
    m_controller->GoToPrevMove();
}

bool qvVeskGuiCommandRun::IsEnabled()
{
    return State(m_controller).IsRunEnabled();
}

void qvVeskGuiCommandRun::Execute()
{
    m_controller->RunSimulation();
}

bool qvVeskGuiCommandStop::IsEnabled()
{
    return State(m_controller).IsStopEnabled();
}

void qvVeskGuiCommandStop::Execute()
{
    m_controller->StopSimulation(true);
}

bool qvVeskGuiCommandPause::IsEnabled()
{
    return State(m_controller).IsPauseEnabled();
}

void qvVeskGuiCommandPause::Execute()
{
    m_controller->PauseSimulation();
}

bool qvVeskGuiCommandPrevOp::IsEnabled()
{
    // Moving by operations has its own pair of answers, apart from that of single moves.
    return State(m_controller).IsPrevOperationEnabled();
}

void qvVeskGuiCommandPrevOp::Execute()
{
    m_controller->GoToPrevOperation();
}

bool qvVeskGuiCommandNextOp::IsEnabled()
{
    return State(m_controller).IsNextOperationEnabled();
}

void qvVeskGuiCommandNextOp::Execute()
{
    m_controller->GoToNextOperation();
}

bool qvVeskGuiCommandRestart::IsEnabled()
{
    return State(m_controller).IsRestartEnabled();
}

void qvVeskGuiCommandRestart::Execute()
{
    m_controller->Restart();
}

bool qvVeskGuiCommandLoop::IsEnabled()
{
    return State(m_controller).IsLoopEnabled();
}

void qvVeskGuiCommandLoop::Execute()
{
    // Unlike the focus commands this is a toggle: with the loop off it passes true, and the next
    // call passes false.
    m_controller->SetPlayLoop(!m_controller->IsPlayLoop());
}

bool qvVeskGuiCommandFastRun::IsEnabled()
{
    return State(m_controller).IsFastRunEnabled();
}

void qvVeskGuiCommandFastRun::Execute()
{
    // The flag is set before the start, so that the run begins with it in force. The plain run
    // command does not touch the flag.
    m_controller->SetFastSimulationsFlag(true);
    m_controller->RunSimulation();
}

bool qvVeskGuiCommandSpeedUp::IsEnabled()
{
    // Speeding up and slowing down share this one answer, so the two keys are enabled together.
    return State(m_controller).IsSpeedEnabled();
}

void qvVeskGuiCommandSpeedUp::Execute()
{
    m_controller->SpeedUp();
}

bool qvVeskGuiCommandSpeedDown::IsEnabled()
{
    return State(m_controller).IsSpeedEnabled();
}

void qvVeskGuiCommandSpeedDown::Execute()
{
    m_controller->SpeedDown();
}
