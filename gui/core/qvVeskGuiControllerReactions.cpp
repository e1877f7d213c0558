// The controller's answers to the core's notifications: its flags, the UI
// state and the frame's windows follow the core, and a new position is where
// the user's stop conditions apply.
#include "gui/core/qvVeskGuiController.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "gui/analysis/qvVeskViewReport.h"
#include "gui/core/qvIVeskGuiWindows.h"
#include "gui/core/qvVeskExceptionHandler.h"
#include "gui/core/qvVeskGuiTolerances.h"
#include "gui/shell/qvVeskBarAxisSliders.h"
#include "gui/shell/qvVeskBarMoveList.h"
#include "gui/shell/qvVeskBarMoveSlider.h"
#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/qvVeskMachineTree.h"
#include "gui/shell/qvVeskOperationList.h"
#include "gui/shell/qvVeskViewMachine.h"
#include "gui/shell/qvVeskViewMachineProps.h"
#include "gui/shell/qvVeskViewMachineTree.h"
#include "outside/veskan/core/qvVeskanFacade.h"

namespace
{

// The stop value's tolerance from the decimals the user typed: 12.345 gives
// 0.001, 12 and "12." give 1.
float StopValueTolerance(const std::string& text)
{
    const size_t point = text.find('.');
    if (point == std::string::npos || point + 1 == text.size())
        return 1.0f;
    const int decimals = static_cast<int>(text.size() - point - 1);
    return std::pow(10.0f, -static_cast<float>(decimals));
}

bool ReachesStopValue(float position, const std::string& text)
{
    const float tolerance = StopValueTolerance(text);
    float value = 0.0f;
    misc::to_value(text, value);
    const float resolution =
        veskgui::kStopValueResolutionUnits * FLT_EPSILON * std::max(1.0f, std::fabs(value));
    return std::fabs(position - value) <= tolerance + resolution;
}

// Tools by number, in order and count.
bool ToolsDiffer(const opCollection::qvVeskanOperationIterator& a,
                 const opCollection::qvVeskanOperationIterator& b)
{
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
    m_simulationStarted = true;
    m_playing = true;
    UpdatePlayButton(false);
    m_uiState.SetRunningState();
    UpdateUI(true);
    // The reference of the stop-on-change conditions, new for every run.
    if (m_coreFacade != nullptr)
        m_lastToolTip = misc::qvAutoPointer<cadcam::qvTPoint3d<float>>(
            new cadcam::qvTPoint3d<float>(m_coreFacade->GetToolTipInWorkpieceCoordinates()));
    m_updateTimer.Start();
}

void qvVeskGuiController::OnSimulationPausedNotification()
{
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
    if (m_playLoop && !m_fastRun)
    {
        Restart();
        return;
    }
    UpdateMoveListContent();
    StopSimulation(false);
    CloseAfterLastStepWhenAsked();
}

bool qvVeskGuiController::HasLastOperationOtherThan(
    const opCollection::qvVeskanOperationIterator& current) const
{
    return !m_lastOperation.IsNull() && *m_lastOperation != current;
}

void qvVeskGuiController::ApplyStopConditions(
    const opCollection::qvVeskanOperationIterator& current)
{
    if (m_coreFacade == nullptr)
        return;
    const qvVeskGuiControllerParams& p = m_params;
    const opCollection::qvVeskanOperationIterator end = m_coreFacade->GetOperationsEnd();

    if (p.GetStopOnToolChange() && HasLastOperationOtherThan(current) && current != end &&
        *m_lastOperation != end && ToolsDiffer(*m_lastOperation, current))
        StopSimulation(false);

    const bool valueSwitches[3] = {p.GetEnableXStopValue(), p.GetEnableYStopValue(),
                                   p.GetEnableZStopValue()};
    const bool changeSwitches[3] = {p.GetEnableXStopChange(), p.GetEnableYStopChange(),
                                    p.GetEnableZStopChange()};
    const bool anyAxis = std::find(valueSwitches, valueSwitches + 3, true) != valueSwitches + 3 ||
                         std::find(changeSwitches, changeSwitches + 3, true) != changeSwitches + 3;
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
            if (m_lastToolTip.IsNull())
                throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
            if (std::fabs((*m_lastToolTip)[axis] - tip[axis]) > veskgui::kStopChangeTolerance)
            {
                StopSimulation(false);
                break;
            }
        }
    }

    if (p.GetStopAtBlockId())
    {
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
    if (m_simulationStarted)
        ApplyStopConditions(current);
    else if (m_frame != nullptr)
        // Steps and positions after a stop; while running the timer refreshes.
        UpdateGUI(true);
    if (m_fastRun && HasLastOperationOtherThan(current) && m_frame != nullptr)
        m_frame->GetViewReport()->UpdateCurrentOperation();
    m_lastOperation = misc::qvAutoPointer<opCollection::qvVeskanOperationIterator>(
        new opCollection::qvVeskanOperationIterator(current));
}

void qvVeskGuiController::OnOperationChange()
{
    if (m_frame != nullptr)
        m_frame->GetBarMoveList()->GetOperationList()->ShowCurrentOperation();
}

qvVeskMachineTree* qvVeskGuiController::GetMachineTree() const
{
    qvVeskViewMachineTree* view = m_frame != nullptr ? m_frame->GetMachineTreeView() : nullptr;
    return view != nullptr ? view->GetTree() : nullptr;
}

void qvVeskGuiController::BuildMachineTree()
{
    if (qvVeskMachineTree* tree = GetMachineTree())
        tree->BuildTree();
}

void qvVeskGuiController::SelectMachineNode(qvVeskanMDefNode* node)
{
    m_selectedMachineNode = node;
    qvVeskViewMachine* bar = m_frame != nullptr ? m_frame->GetViewMachine() : nullptr;
    if (bar != nullptr && bar->GetPropertyView() != nullptr)
        bar->GetPropertyView()->ShowNode(node);
}

void qvVeskGuiController::OnChangedHeads()
{
    if (qvVeskMachineTree* tree = GetMachineTree())
        tree->RebuildAdapterChildren();
}

void qvVeskGuiController::OnAxisChangedNotification()
{
    UpdateAxesRepresentation();
}

void qvVeskGuiController::OnToolPathInvalidatedNotification()
{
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
    m_toolPathInitialized = false;
    m_uiState.SetNoToolPathState();
    ResetToolPathRepresentation();
    AfterLoadToolPathInitialization();
    BuildMachineTree();
}

void qvVeskGuiController::OnMachineDefinitionInvalidatedNotification()
{
    m_machineLoaded = false;
    StopSimulation(true);
    m_uiState.SetNoToolPathState();
    m_uiState.ClearAxes();
    if (m_coreFacade != nullptr && m_coreFacade->IsMachineInEditMode())
        MachineEdit(false);
    if (m_frame != nullptr)
        m_frame->GetBarAxisSliders()->UpdateAxes(m_uiState, true, false);
    ResetMovesSlider(0);
    ResetProgressSlider();
    ResetToolPathRepresentation();
    if (m_frame != nullptr && m_frame->GetViewMachine() != nullptr)
        m_frame->GetViewMachine()->OnMachineDefinitionInvalidated();
    UpdateGUI(true);
}

void qvVeskGuiController::OnNewMachineDefinitionLoadedNotification()
{
    m_machineLoaded = true;
    BuildMachineTree();
    if (m_frame != nullptr)
        m_frame->OnUpdateFrameTitle();
    m_uiState.SetNoToolPathState();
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
        qvVeskViewReport* report = m_frame->GetViewReport();
        report->ClearGouges();
        report->ClearReport();
        m_frame->GetBarMoveSlider()->ClearEvents();
    }
    m_gougeListValid = false;
    if (m_frame != nullptr)
        m_frame->GetViewReport()->UpdatePendingGougeRows(false);
}

void qvVeskGuiController::OnRestart()
{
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
        m_frame->GetViewReport()->AddGougeReport(report);
        m_frame->GetViewReport()->UpdatePendingGougeRows(true);
    }
    UpdateGougeReportButton(false);
}

void qvVeskGuiController::OnGougeReportInvalidate()
{
    if (!m_gougeListValid)
        return;
    m_gougeListValid = false;
    UpdateGougeReportButton(true);
    if (m_frame != nullptr)
    {
        m_frame->GetViewReport()->ClearGouges();
        m_frame->GetViewReport()->UpdatePendingGougeRows(false);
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
    m_frame->Refresh(true);
    m_frame->Update();
    if (m_frame->GetToolpathAnalysisBar() != nullptr)
        m_frame->GetToolpathAnalysisBar()->OnOperationColorSchemeChanged();
}

void qvVeskGuiController::OnChangedToolpathGraphic()
{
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
    ResetProgressSlider();
    if (m_frame != nullptr)
        m_frame->GetBarMoveSlider()->ClearEvents();
    RebuildEventLines();
    if (m_frame != nullptr)
        m_frame->GetBarMoveSlider()->UpdatePositionFromCore();
}
