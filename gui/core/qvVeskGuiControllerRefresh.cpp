// The refresh chain that brings the frame in step with the core, the rules
// of the step and operation commands, and the 50 ms update timer.
#include "gui/core/qvVeskGuiController.h"

#include <cmath>

#include "gui/core/qvIVeskFrame.h"
#include "gui/core/qvIVeskGuiWindows.h"
#include "gui/core/qvVeskExceptionHandler.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "platform/kit/qvKitMessages.h"

namespace
{

// A completion factor this close to 1 is a finished move.
const double kCompleteTolerance = 1e-12;
// The report is refreshed on every fourth tick.
const long kReportTickInterval = 4;
// The commands whose buttons follow the simulation, and the images they take.
const int kCommandRun = 35775;
// Used here as an image for the run button, see UpdatePlayButton, not as a command of its own.
const int kCommandPause = 35776;
const int kCommandRestart = 36211;
const int kImageRestartHighlighted = 37365;
const int kCommandGougeReport = 37384;
const int kImageGougeReportHighlighted = 37385;

// Compares by distance, because a computed completion can miss 1 by rounding: 1 - 1e-13 counts as
// complete, 0.999 does not, and a NaN gives false.
bool IsComplete(double completion)
{
    return std::fabs(completion - 1.0) <= kCompleteTolerance;
}

} // namespace

// An empty list of operations counts the same as no core. After a true result callers use
// m_coreFacade without a null test of their own.
bool qvVeskGuiController::AreOperationsAvailable() const
{
    return m_coreFacade != nullptr &&
           m_coreFacade->GetOperationsBegin() != m_coreFacade->GetOperationsEnd();
}

// True also when there is nothing to ask: without a core, or before m_moveListLoaded is set.
bool qvVeskGuiController::IsMoveListEmpty() const
{
    return m_coreFacade == nullptr || !m_moveListLoaded || m_coreFacade->IsMoveListEmpty();
}

// Looks only inside the current operation: a step remains if a later move exists or the last move
// is unfinished. Operations that follow do not count.
bool qvVeskGuiController::IsNextMoveAvailable() const
{
    if (!AreOperationsAvailable() || IsMoveListEmpty())
        return false;
    double completion = 0.0;
    opCollection::qvVeskanComplexMoveIterator move = m_coreFacade->GetCurrentMove(completion);
    const opCollection::qvVeskanOperationIterator operation = m_coreFacade->GetCurrentOperation();
    if (operation == m_coreFacade->GetOperationsEnd())
        return false;
    const opCollection::qvVeskanComplexMoveIterator end = operation.GetMovesEnd();
    // The end iterator has no successor, so this case must leave before the increment below.
    if (move == end)
        return false;
    opCollection::qvVeskanComplexMoveIterator next = move;
    ++next;
    if (next != end)
        return true;
    // On the last move, completion 0.4 still allows a step and 1.0 does not.
    return !IsComplete(completion);
}

// Sets the operation flags from the place of the current operation, then lets
// CalculatePrevNextMoveUI refine them by move. In edit mode or without a filled move list the
// flags stay as they are.
void qvVeskGuiController::CalculatePrevNextUI()
{
    if (m_coreFacade == nullptr || m_coreFacade->IsMachineInEditMode() || !m_moveListLoaded ||
        m_coreFacade->IsMoveListEmpty())
        return;
    if (!AreOperationsAvailable() || IsMoveListEmpty())
    {
        m_uiState.SetNavigation(false, false, false, false);
        return;
    }
    const opCollection::qvVeskanOperationIterator operation = m_coreFacade->GetCurrentOperation();
    opCollection::qvVeskanOperationIterator next = operation;
    // At the end, next stays there too, and nextOperation comes out false below.
    if (operation != m_coreFacade->GetOperationsEnd())
        ++next;
    const bool nextOperation =
        operation != m_coreFacade->GetOperationsEnd() && next != m_coreFacade->GetOperationsEnd();
    const bool prevOperation = operation != m_coreFacade->GetOperationsBegin();
    m_uiState.SetNavigation(prevOperation, m_uiState.IsStepBackEnabled(),
                            m_uiState.IsStepForwardEnabled(), nextOperation);
    // Must come after SetNavigation, because it starts from the operation flags just stored.
    CalculatePrevNextMoveUI();
}

void qvVeskGuiController::CalculatePrevNextMoveUI()
{
    if (!AreOperationsAvailable() || !m_moveListLoaded || m_coreFacade->IsMoveListEmpty())
        return;
    const opCollection::qvVeskanOperationIterator operation = m_coreFacade->GetCurrentOperation();
    if (operation == m_coreFacade->GetOperationsEnd())
        return;
    double completion = 0.0;
    const opCollection::qvVeskanComplexMoveIterator move = m_coreFacade->GetCurrentMove(completion);
    const opCollection::qvVeskanComplexMoveIterator first = operation.GetMovesBegin();
    const opCollection::qvVeskanComplexMoveIterator end = operation.GetMovesEnd();
    opCollection::qvVeskanOperationIterator after = operation;
    ++after;
    const bool firstOperation = operation == m_coreFacade->GetOperationsBegin();
    const bool lastOperation = after == m_coreFacade->GetOperationsEnd();

    bool prevOperation = m_uiState.IsPrevOperationEnabled();
    bool nextOperation = m_uiState.IsNextOperationEnabled();
    // An operation without moves leaves nowhere to step, and it has to return before the decrement
    // below, which needs at least one move.
    if (first == end)
    {
        m_uiState.SetNavigation(!firstOperation, false, false, !lastOperation);
        return;
    }
    opCollection::qvVeskanComplexMoveIterator last = end;
    --last;
    const bool atLast = move == last;
    // In the first operation the previous command depends on the move: it is on from the second
    // move onwards.
    if (firstOperation)
        prevOperation = move != first;
    // In the last operation the next command is on before the last move and off once that move is
    // complete. On an unfinished last move the stored flag stays.
    if (lastOperation)
    {
        if (!atLast)
            nextOperation = true;
        else if (IsComplete(completion))
            nextOperation = false;
    }
    // On the last move of the last operation, completion 0.5 keeps the forward step on and 1.0
    // turns it off. In an earlier operation nextOperation keeps it on, so a step can cross over.
    const bool stepForward = nextOperation || !(atLast && IsComplete(completion));
    const bool stepBack = prevOperation || move != first;
    m_uiState.SetNavigation(prevOperation, stepBack, stepForward, nextOperation);
}

// Object availability is refreshed even while m_lockUpdate holds back the rest. A fast run moves
// only the move slider.
void qvVeskGuiController::UpdateGUI(bool force)
{
    if (m_frame != nullptr)
        m_frame->UpdateObjectAvailability();
    if (m_lockUpdate)
        return;
    if (m_fastRun)
    {
        UpdateMoveSliderPosition();
        return;
    }
    // The navigation flags are worked out before UpdateUI, which hands m_uiState to the axis bar
    // and then refreshes the toolbars. In state 2 they keep their last values.
    if (m_coreFacade != nullptr && m_coreFacade->GetSimulationStatus().GetState() != 2)
        CalculatePrevNextUI();
    UpdateMoveListContent();
    UpdateMoveSliderPosition();
    UpdateUI(force);
}

// Without a frame the move list content and the toolbars are still refreshed; during shutdown or
// without a core nothing is.
void qvVeskGuiController::UpdateUI(bool refreshReport)
{
    if (m_shuttingDown || m_coreFacade == nullptr)
        return;
    if (refreshReport)
        UpdateReportWindow();
    UpdateMoveListContent();
    if (m_frame != nullptr)
    {
        m_frame->GetMoveSliderBar()->EnableSlider(AreOperationsAvailable() &&
                                                  m_uiState.IsMoveListEnabled());
        m_frame->GetAxisSlidersBar()->EnableSliders(!m_playing);
        m_frame->GetAxisSlidersBar()->UpdateAxes(m_uiState, false, false);
        if (!m_fastRun && m_moveListLoaded && !m_coreFacade->IsMachineInEditMode())
            m_frame->GetStatisticsView()->UpdateMoveGroup(true);
    }
    ForceToolbarsUpdate();
}

void qvVeskGuiController::UpdateReportWindow()
{
    if (m_frame != nullptr && AreOperationsAvailable() && m_uiState.IsMoveListEnabled())
        m_frame->GetReportView()->UpdateCurrentOperation();
    // The report is cleared on loads and restarts: the notice comes back.
    ShowVerificationUnavailable();
}

// At 50 ms a tick, the report follows about every 200 ms. It has its own call after UpdateGUI, so
// a lock or a fast run does not hold it back.
int qvVeskGuiController::OnTick(long tick)
{
    // A refresh that fails is reported once and the timer stops: a box every
    // 50 ms would take the GUI.
    const bool done = RunReported(
        [this, tick]
        {
            if (m_frame == nullptr)
                return;
            // False keeps UpdateUI from refreshing the report on every tick.
            UpdateGUI(false);
            if (tick % kReportTickInterval == 0)
                UpdateReportWindow();
        });
    if (!done)
        m_updateTimer.Stop();
    return -1;
}

void qvVeskGuiController::UpdatePlayButton(bool playing)
{
    if (m_frame != nullptr)
        m_frame->SetCommandImage(kCommandRun, playing ? kCommandRun : kCommandPause);
}

// The plain image has the number of the command itself: 36211 plain, 37365 highlighted. The gouge
// report button works the same way.
void qvVeskGuiController::UpdateRestartButton(bool highlighted)
{
    if (m_frame != nullptr)
        m_frame->SetCommandImage(kCommandRestart,
                                 highlighted ? kImageRestartHighlighted : kCommandRestart);
}

void qvVeskGuiController::UpdateGougeReportButton(bool highlighted)
{
    if (m_frame != nullptr)
        m_frame->SetCommandImage(kCommandGougeReport,
                                 highlighted ? kImageGougeReportHighlighted : kCommandGougeReport);
}
