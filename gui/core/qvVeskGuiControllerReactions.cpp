// The controller's answers to the core's notifications: its flags, the UI
// state and the frame's windows follow the core, and a new position is where
// the user's stop conditions apply.
#include "gui/core/qvVeskGuiController.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "gui/core/qvIVeskFrame.h"
#include "gui/core/qvIVeskGuiWindows.h"
#include "gui/core/qvVeskExceptionHandler.h"
#include "gui/core/qvVeskGuiTolerances.h"
#include "outside/veskan/core/qvVeskanFacade.h"

namespace
{

// The stop value's tolerance from the decimals the user typed: 12.345 gives
// 0.001, 12 and "12." give 1.
float StopValueTolerance(const std::string& text)
{
    // Only a '.' counts as the decimal point. The second test catches a trailing one, which has no
    // decimals after it.
    const size_t point = text.find('.');
    if (point == std::string::npos || point + 1 == text.size())
        return 1.0f;
    // For "0.25" the size is 4 and the point is at 1, so 4 - 1 - 1 = 2 decimals and a tolerance of
    // 0.01.
    const int decimals = static_cast<int>(text.size() - point - 1);
    return std::pow(10.0f, -static_cast<float>(decimals));
}

bool ReachesStopValue(float position, const std::string& text)
{
    const float tolerance = StopValueTolerance(text);
    float value = 0.0f;
    misc::to_value(text, value);
    // Floats lie further apart as they grow, so a fixed margin would be lost at large coordinates.
    // This one scales with the value, and the lower bound of 1 keeps it from vanishing near zero.
    const float resolution =
        veskgui::kStopValueResolutionUnits * FLT_EPSILON * std::max(1.0f, std::fabs(value));
    // A typed "12.5" has a tolerance of 0.1, so positions from about 12.4 to 12.6 count as
    // reached. A position is seen only when the core reports it, and an exact comparison would
    // usually miss.
    return std::fabs(position - value) <= tolerance + resolution;
}

// Tools by number, in order and count.
bool ToolsDiffer(const opCollection::qvVeskanOperationIterator& a,
                 const opCollection::qvVeskanOperationIterator& b)
{
    // Different counts settle the question at once, and the loop below can then walk both lists in
    // step. Tools 3, 5 against 5, 3 count as different.
    if (a.GetToolsCount() != b.GetToolsCount())
        return true;
    opCollection::qvVeskanToolIterator left = a.GetToolsBegin();
    opCollection::qvVeskanToolIterator right = b.GetToolsBegin();
    for (; left != a.GetToolsEnd() && right != b.GetToolsEnd(); ++left, ++right)
        if (left->GetNumber() != right->GetNumber())
            return true;
    return false;
}

// The pause and stop reactions report for themselves; the flags stay cleared.
template <class Steps> void ReportedSteps(Steps&& steps)
{
    // Exceptions end here, so a failing window does not throw back into the core that sent the
    // notification.
    try
    {
        steps();
    }
    catch (const misc::qvException& e)
    {
        qvVeskExceptionHandler::HandleErr(e);
    }
    catch (...)
    {
        qvVeskExceptionHandler::HandleErr();
    }
}

} // namespace

void qvVeskGuiController::OnSimulationStartedNotification()
{
    // From here on OnChangedToolPathPosition checks the stop conditions instead of refreshing the
    // GUI. m_playing is set here too, so the flags also hold for a run that did not begin in
    // RunSimulation.
    m_simulationStarted = true;
    m_playing = true;
    UpdatePlayButton(false);
    m_uiState.SetRunningState();
    UpdateUI(true);
    // The reference of the stop-on-change conditions, new for every run.
    if (m_coreFacade != nullptr)
        m_lastToolTip = misc::qvAutoPointer<cadcam::qvTPoint3d<float>>(
            new cadcam::qvTPoint3d<float>(m_coreFacade->GetToolTipInWorkpieceCoordinates()));
    // While the run lasts the GUI is refreshed by this timer and not by the position
    // notifications.
    m_updateTimer.Start();
}

void qvVeskGuiController::OnSimulationPausedNotification()
{
    // Cleared before the steps, so that a step that throws cannot leave the controller believing
    // it is still running, and position changes from now on refresh the GUI directly.
    m_simulationStarted = false;
    m_playing = false;
    ReportedSteps(
        [this]
        {
            UpdatePlayButton(true);
            m_uiState.SetPausedState();
            CalculatePrevNextUI();
            UpdateMoveListContent();
            UpdateMoveSliderPosition();
            UpdateUI(true);
            m_updateTimer.Stop();
        });
}

void qvVeskGuiController::OnSimulationStoppedNotification()
{
    m_simulationStarted = false;
    m_playing = false;
    ReportedSteps(
        [this]
        {
            UpdatePlayButton(true);
            // The timer is stopped before the test for a frame, because it must end even when
            // there is no window left to update.
            m_updateTimer.Stop();
            m_uiState.SetStoppedState();
            if (m_frame == nullptr)
                return;
            CalculatePrevNextUI();
            UpdateMoveListContent();
            UpdateMoveSliderPosition();
            UpdateUI(true);
        });
}

void qvVeskGuiController::LastSimulationStepNotification()
{
    // The loop applies to normal runs only; a fast run ends at its last step even with the loop
    // switched on. Restarting returns early so that the stop and the possible closing below do not
    // follow.
    if (m_playLoop && !m_fastRun)
    {
        Restart();
        return;
    }
    UpdateMoveListContent();
    StopSimulation(false);
    // Comes after the stop, so a close that was asked for meets a simulation already ended.
    CloseAfterLastStepWhenAsked();
}

bool qvVeskGuiController::HasLastOperationOtherThan(
    const opCollection::qvVeskanOperationIterator& current) const
{
    // False until a first position has been stored, so the very first operation of a session does
    // not count as a change. The null test must come first because the pointer is dereferenced
    // after it.
    return !m_lastOperation.IsNull() && *m_lastOperation != current;
}

// Checks the new position against the user's conditions in turn: tool change, axis value, axis
// change, block. A condition that is met does not end the method; the later ones are still
// checked, and StopSimulation returns early once the core is stopped.
void qvVeskGuiController::ApplyStopConditions(
    const opCollection::qvVeskanOperationIterator& current)
{
    if (m_coreFacade == nullptr)
        return;
    const qvVeskGuiControllerParams& p = m_params;
    const opCollection::qvVeskanOperationIterator end = m_coreFacade->GetOperationsEnd();

    // Both operations are compared with the end before ToolsDiffer, which reads their tools and so
    // needs real operations. An operation change with the same tools in the same order does not
    // stop the run.
    if (p.GetStopOnToolChange() && HasLastOperationOtherThan(current) && current != end &&
        *m_lastOperation != end && ToolsDiffer(*m_lastOperation, current))
        StopSimulation(false);

    // The switches are put in the order x, y, z so that one index serves them, the stop values and
    // the tip's coordinates alike.
    const bool valueSwitches[3] = {p.GetEnableXStopValue(), p.GetEnableYStopValue(),
                                   p.GetEnableZStopValue()};
    const bool changeSwitches[3] = {p.GetEnableXStopChange(), p.GetEnableYStopChange(),
                                    p.GetEnableZStopChange()};
    const bool anyAxis = std::find(valueSwitches, valueSwitches + 3, true) != valueSwitches + 3 ||
                         std::find(changeSwitches, changeSwitches + 3, true) != changeSwitches + 3;
    // The core is asked for the tool tip only if some axis switch is on, since this runs at every
    // reported position.
    if (anyAxis)
    {
        const cadcam::qvTPoint3d<float> tip = m_coreFacade->GetToolTipInWorkpieceCoordinates();
        const std::string* values[3] = {&p.GetXStopValue(), &p.GetYStopValue(), &p.GetZStopValue()};
        for (int axis = 0; axis < 3; ++axis)
            if (valueSwitches[axis] && ReachesStopValue(tip[axis], *values[axis]))
                StopSimulation(false);
        for (int axis = 0; axis < 3; ++axis)
        {
            if (!changeSwitches[axis])
                continue;
            // The reference point is made when a run starts. Without it no change can be measured,
            // and the exception goes on to the caller.
            if (m_lastToolTip.IsNull())
                throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
            // The tip is compared with the stored reference, which this method does not move
            // along. Small steps therefore add up: an axis that creeps away stops the run once its
            // total distance exceeds the tolerance.
            if (std::fabs((*m_lastToolTip)[axis] - tip[axis]) > veskgui::kStopChangeTolerance)
            {
                StopSimulation(false);
                break;
            }
        }
    }

    if (p.GetStopAtBlockId())
    {
        // Mode 0 stops at a change of operation, whatever the block. Mode 1 needs both the chosen
        // operation number and the block id to match, so the same block id in another operation is
        // passed over.
        if (p.GetStopMode() == 0)
        {
            if (HasLastOperationOtherThan(current))
                StopSimulation(false);
        }
        else if (p.GetStopMode() == 1)
        {
            const opCollection::qvVeskanOperationIterator operation =
                m_coreFacade->GetCurrentOperation();
            if (operation != end && operation.GetOperationNumber() == p.GetStopOperationNumber())
            {
                // GetCurrentMove demands this argument; its value plays no part in the decision.
                double completion = 0.0;
                const opCollection::qvVeskanComplexMoveIterator move =
                    m_coreFacade->GetCurrentMove(completion);
                if (move != operation.GetMovesEnd() && move.GetNciNr() == p.GetBlockId())
                    StopSimulation(false);
            }
        }
    }
}

void qvVeskGuiController::OnChangedToolPathPosition()
{
    const opCollection::qvVeskanOperationIterator current = GetCurrentOperation();
    // The two branches exclude each other: a run checks its conditions here, while stepping by
    // hand never triggers a stop.
    if (m_simulationStarted)
        ApplyStopConditions(current);
    else if (m_frame != nullptr)
        // Steps and positions after a stop; while running the timer refreshes.
        UpdateGUI(true);
    // A fast run updates the report's current operation when the operation changes and not at each
    // position.
    if (m_fastRun && HasLastOperationOtherThan(current) && m_frame != nullptr)
        m_frame->GetReportView()->UpdateCurrentOperation();
    // Stored last, because the stop conditions and the report test above compare with the previous
    // operation. A heap copy is used so that a null pointer can stand for no position yet.
    m_lastOperation = misc::qvAutoPointer<opCollection::qvVeskanOperationIterator>(
        new opCollection::qvVeskanOperationIterator(current));
}

void qvVeskGuiController::OnOperationChange()
{
    if (m_frame != nullptr)
        m_frame->GetMoveListBar()->ShowCurrentOperation();
}

void qvVeskGuiController::BuildMachineTree()
{
    if (m_frame != nullptr && m_frame->GetMachineBar() != nullptr)
        m_frame->GetMachineBar()->BuildMachineTree();
}

void qvVeskGuiController::SelectMachineNode(qvVeskanMDefNode* node)
{
    // The selection is remembered even when there is no machine bar to show it.
    m_selectedMachineNode = node;
    if (m_frame != nullptr && m_frame->GetMachineBar() != nullptr)
        m_frame->GetMachineBar()->ShowMachineNode(node);
}

void qvVeskGuiController::OnChangedHeads()
{
    if (m_frame != nullptr && m_frame->GetMachineBar() != nullptr)
        m_frame->GetMachineBar()->RebuildAdapterChildren();
}

void qvVeskGuiController::OnAxisChangedNotification()
{
    UpdateAxesRepresentation();
}

void qvVeskGuiController::OnToolPathInvalidatedNotification()
{
    // The loaded flags fall before the windows are reset, so whatever they ask during the updates
    // below already sees that there is no tool path.
    m_toolPathInitialized = false;
    m_moveListLoaded = false;
    m_uiState.SetNoToolPathState();
    ResetMovesSlider(0);
    ResetProgressSlider();
    ResetToolPathRepresentation();
    UpdateMoveListContent();
    UpdateUI(true);
}

void qvVeskGuiController::OnNewToolPathLoadedNotification()
{
    // The old tool path is cleared away first, and only then does the initialization fill in the
    // new one; in the other order the reset would wipe out what was just loaded.
    m_toolPathInitialized = false;
    m_uiState.SetNoToolPathState();
    ResetToolPathRepresentation();
    AfterLoadToolPathInitialization();
    BuildMachineTree();
}

void qvVeskGuiController::OnMachineDefinitionInvalidatedNotification()
{
    m_machineLoaded = false;
    // The run is ended first, because the steps below take away the axes and the tool path it
    // shows.
    StopSimulation(true);
    m_uiState.SetNoToolPathState();
    m_uiState.ClearAxes();
    // Edit mode is left through MachineEdit, so the core, the UI state and the machine bar leave
    // it together.
    if (m_coreFacade != nullptr && m_coreFacade->IsMachineInEditMode())
        MachineEdit(false);
    // The axes were cleared from m_uiState above, so the sliders bar receives a state without
    // them.
    if (m_frame != nullptr)
        m_frame->GetAxisSlidersBar()->UpdateAxes(m_uiState, true, false);
    ResetMovesSlider(0);
    ResetProgressSlider();
    ResetToolPathRepresentation();
    if (m_frame != nullptr && m_frame->GetMachineBar() != nullptr)
        m_frame->GetMachineBar()->OnMachineDefinitionInvalidated();
    UpdateGUI(true);
}

void qvVeskGuiController::OnNewMachineDefinitionLoadedNotification()
{
    m_machineLoaded = true;
    BuildMachineTree();
    if (m_frame != nullptr)
        m_frame->OnUpdateFrameTitle();
    m_uiState.SetNoToolPathState();
    // Follows the no-tool-path state, so that what a loaded machine allows is set on top of it.
    m_uiState.SetMachineLoadedState();
    UpdateAxesRepresentation();
    ResetMovesSlider(0);
    ResetProgressSlider();
    ResetToolPathRepresentation();
    UpdateGUI(true);
}

void qvVeskGuiController::OnBeginRestart()
{
    if (m_frame != nullptr)
    {
        qvIVeskReportView* report = m_frame->GetReportView();
        report->ClearGouges();
        report->ClearReport();
        m_frame->GetMoveSliderBar()->ClearEvents();
    }
    // With the flag down, an OnGougeReportInvalidate that follows returns at once, as the lists
    // have already been emptied here.
    m_gougeListValid = false;
    if (m_frame != nullptr)
        m_frame->GetReportView()->UpdatePendingGougeRows(false);
}

void qvVeskGuiController::OnRestart()
{
    // The counterpart of OnChangedVerifierSettings, which passes true: changed settings call for a
    // restart, and a completed restart withdraws the call.
    UpdateRestartButton(false);
    UpdateGUI(true);
}

void qvVeskGuiController::OnChangedVerifierSettings()
{
    UpdateRestartButton(true);
}

void qvVeskGuiController::OnGougeReport(const qvVeskanGougeReport& report)
{
    m_gougeListValid = true;
    if (m_frame != nullptr)
    {
        m_frame->GetReportView()->AddGougeReport(report);
        // The report is added before the pending rows are updated, so the update already finds it.
        m_frame->GetReportView()->UpdatePendingGougeRows(true);
    }
    UpdateGougeReportButton(false);
}

void qvVeskGuiController::OnGougeReportInvalidate()
{
    // Guards against repeated notifications: the button and the rows change just once for each
    // list that was valid.
    if (!m_gougeListValid)
        return;
    m_gougeListValid = false;
    UpdateGougeReportButton(true);
    if (m_frame != nullptr)
    {
        m_frame->GetReportView()->ClearGouges();
        m_frame->GetReportView()->UpdatePendingGougeRows(false);
    }
}

void qvVeskGuiController::OnToolColorSchemeChanged()
{
    if (m_frame != nullptr && m_frame->GetToolpathAnalysisBar() != nullptr)
        m_frame->GetToolpathAnalysisBar()->OnToolColorSchemeChanged();
}

void qvVeskGuiController::OnOperationColorSchemeChanged()
{
    if (m_frame == nullptr)
        return;
    // The progress slider and the report paint with the scheme's colours:
    // repainted at once, before the analysis bar takes the scheme.
    m_frame->Repaint();
    if (m_frame->GetToolpathAnalysisBar() != nullptr)
        m_frame->GetToolpathAnalysisBar()->OnOperationColorSchemeChanged();
}

void qvVeskGuiController::OnChangedToolpathGraphic()
{
    // The machine and analysis bars are tested apart from the frame throughout, since a frame may
    // exist without them.
    if (m_frame != nullptr && m_frame->GetToolpathAnalysisBar() != nullptr)
        m_frame->GetToolpathAnalysisBar()->UpdateDrawModeCombo();
    ForceToolbarsUpdate();
    UpdateUI(false);
}

void qvVeskGuiController::OnVisibilityChanged()
{
    if (m_frame != nullptr)
        m_frame->UpdateVisibilityButtons();
}

void qvVeskGuiController::OnSimulationMetricsChanged()
{
    // The order matters: the slider is reset and its old events are cleared before the lines are
    // rebuilt, and the position is read back from the core last because the reset has lost it.
    ResetProgressSlider();
    if (m_frame != nullptr)
        m_frame->GetMoveSliderBar()->ClearEvents();
    RebuildEventLines();
    if (m_frame != nullptr)
        m_frame->GetMoveSliderBar()->UpdatePositionFromCore();
}
