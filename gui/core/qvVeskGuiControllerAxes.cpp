// The move-list and progress sliders, the move list, the axis list and the
// tool text.
#include "gui/core/qvVeskGuiController.h"

#include <list>

#include "foundation/misc/qvConversions.h"
#include "gui/core/qvIVeskFrame.h"
#include "gui/core/qvIVeskGuiWindows.h"
#include "gui/core/qvVeskExceptionHandler.h"
#include "gui/core/qvVeskGuiResources.h"
#include "outside/veskan/core/qvVeskanFacade.h"

// Like the other slider helpers below, this does nothing without a frame, so callers need not test
// for one.
void qvVeskGuiController::SetMovesSliderPosition(int index)
{
    if (m_frame != nullptr)
        m_frame->GetMoveListBar()->SetSliderPosition(index);
}

void qvVeskGuiController::ResetMovesSlider(int maximum)
{
    if (m_frame != nullptr)
        m_frame->GetMoveListBar()->SetMaximum(maximum);
}

// The iterator is dereferenced, so it must stand on a move; UpdateMoveSliderPosition makes sure of
// that through HasCurrentMoves.
void qvVeskGuiController::SetProgressSliderPosition(opCollection::qvVeskanComplexMoveIterator move)
{
    if (m_frame != nullptr)
        m_frame->GetMoveSliderBar()->SetSliderPosition(*move);
}

void qvVeskGuiController::SetProgressSliderPosition(const opCollection::qvVeskanComplexMove& move)
{
    if (m_frame != nullptr)
        m_frame->GetMoveSliderBar()->SetSliderPosition(move);
}

void qvVeskGuiController::ResetProgressSlider()
{
    if (m_frame != nullptr)
        m_frame->GetMoveSliderBar()->RebuildSlider();
}

void qvVeskGuiController::RebuildEventLines()
{
    if (m_frame != nullptr)
        m_frame->GetMoveSliderBar()->RebuildEvents();
}

bool qvVeskGuiController::HasCurrentMoves() const
{
    if (!AreOperationsAvailable() || IsMoveListEmpty())
        return false;
    const opCollection::qvVeskanOperationIterator operation = m_coreFacade->GetCurrentOperation();
    // The end test comes first, because an end iterator has no operation whose moves could be
    // counted.
    return operation != m_coreFacade->GetOperationsEnd() && operation.GetNumberOfMoves() > 0;
}

void qvVeskGuiController::UpdateMoveSliderPosition()
{
    if (!HasCurrentMoves())
        return;
    // With metrics 1 the core's current move is used as it is. Otherwise the move is looked up
    // from the time-based data, and the slider stays where it was when that data is invalid.
    if (m_coreFacade->GetSimulationMetrics() == 1)
    {
        double completion = 0.0;
        SetProgressSliderPosition(m_coreFacade->GetCurrentMove(completion));
        return;
    }
    const misc::qvAutoPointer<opCollection::qvVeskanComplexMove> move =
        GetCurrentMoveUsingTimeBasedInfo();
    if (!move.IsNull())
        SetProgressSliderPosition(*move);
}

// An empty pointer means that no position can be given, so callers must test IsNull before they
// dereference the result.
misc::qvAutoPointer<opCollection::qvVeskanComplexMove>
qvVeskGuiController::GetCurrentMoveUsingTimeBasedInfo() const
{
    if (m_coreFacade == nullptr)
        return misc::qvAutoPointer<opCollection::qvVeskanComplexMove>();
    double completion = 0.0;
    // This call also fills completion, which the lookup below needs together with the move's NCI
    // number.
    const opCollection::qvVeskanComplexMoveIterator move = m_coreFacade->GetCurrentMove(completion);
    if (m_coreFacade->GetIsInvalidTimeBasedInfo())
        return misc::qvAutoPointer<opCollection::qvVeskanComplexMove>();
    return m_coreFacade->GetTimeBasedService()->GetComplexMoveFromNciNrCompletionFactor(
        move->GetNciNr(), completion);
}

void qvVeskGuiController::UpdateMoveListContent()
{
    // Done before the tests because the values go into m_uiState, which needs neither a frame nor
    // a visible move list.
    UpdateAccessibleAxesValues();
    if (m_frame == nullptr || !m_uiState.IsMoveListEnabled() || !HasCurrentMoves())
        return;
    m_frame->GetMoveListBar()->UpdateContent();
    m_frame->GetMoveListBar()->ShowCurrentOperation();
}

void qvVeskGuiController::SetPrecision(int precision, bool refresh)
{
    // Two precisions are kept, one for unit system 1 and one for all else, including no facade.
    // From the starting values 3 and 4, setting 5 under unit system 1 gives 5 and 4; after a
    // change of units GetPrecision returns 4.
    const bool metric = m_coreFacade != nullptr && m_coreFacade->GetDisplayUnitSystem() == 1;
    if (metric)
        m_moveListPrecision = precision;
    else
        m_moveListInchPrecision = precision;
    // GetPrecision applies the same unit test and so returns the value just stored. The cast needs
    // it within 0 to 65535: -1 would arrive as 65535.
    if (m_coreFacade != nullptr)
        m_coreFacade->SetMoveListTextPrecision(static_cast<uint16_t>(GetPrecision()));
    if (refresh && m_frame != nullptr)
    {
        m_frame->GetMoveListBar()->RefreshRows();
        // The labels take the new precision.
        m_frame->GetAxisSlidersBar()->UpdateAxes(m_uiState, false, true);
    }
}

int qvVeskGuiController::GetPrecision() const
{
    const bool metric = m_coreFacade != nullptr && m_coreFacade->GetDisplayUnitSystem() == 1;
    return metric ? m_moveListPrecision : m_moveListInchPrecision;
}

void qvVeskGuiController::UpdateAxesRepresentation()
{
    RunReported(
        [this]
        {
            // The old axes go first and the new ones are added only at the end, so an exception
            // while the core is read leaves the list empty, not half filled.
            m_uiState.ClearAxes();
            if (m_coreFacade == nullptr)
                return;
            // The core takes the edited machine definition's axes first.
            m_coreFacade->UpdateMachineAxes();
            std::list<qvVeskGuiAxisRepresentation> machine;
            for (const qvVeskanAxis& axis : m_coreFacade->GetAvailableAxes())
            {
                // The current value is not set here; UpdateAccessibleAxesValues fills it in by
                // name.
                qvVeskGuiAxisRepresentation entry;
                entry.name = axis.GetAxisName();
                entry.type = axis.GetAxisType() != 0 ? 1 : 0;
                entry.minimum = axis.GetMinValue();
                entry.maximum = axis.GetMaxValue();
                entry.visible = !axis.HasVisibilityRestrictions();
                machine.push_back(entry);
            }
            if (m_toolPathInitialized && HasCurrentMoves())
            {
                // The current operation's axes first, in its order; a name the
                // machine lacks is skipped.
                const opCollection::qvVeskanOperationIterator operation =
                    m_coreFacade->GetCurrentOperation();
                double completion = 0.0;
                const opCollection::qvVeskanComplexMoveIterator move =
                    m_coreFacade->GetCurrentMove(completion);
                const std::vector<std::string>& names = operation.GetAxisNames();
                std::list<qvVeskGuiAxisRepresentation> ordered;
                // Both limits are needed, as the move's axis count and the list of names may
                // differ: with 3 axes and 2 names, 2 are looked up.
                for (unsigned i = 0; i < move->GetAxisCount() && i < names.size(); ++i)
                {
                    for (auto entry = machine.begin(); entry != machine.end(); ++entry)
                    {
                        if (entry->name == names[i])
                        {
                            // Splicing moves the node without a copy and leaves entry pointing
                            // into ordered. The loop must therefore stop here, since going on
                            // would walk the wrong list and never meet machine.end().
                            ordered.splice(ordered.end(), machine, entry);
                            break;
                        }
                    }
                }
                // Axes the operation does not name follow in machine order: a machine with X, Y,
                // Z, B and an operation naming Z, X give Z, X, Y, B.
                ordered.splice(ordered.end(), machine);
                machine.swap(ordered);
            }
            for (const qvVeskGuiAxisRepresentation& entry : machine)
                m_uiState.AddAxis(entry);
        });
    // Outside the reported step, so the sliders are brought in line with m_uiState even after a
    // failure there. They are disabled during playback.
    if (m_frame != nullptr)
    {
        m_frame->GetAxisSlidersBar()->EnableSliders(!m_playing);
        m_frame->GetAxisSlidersBar()->UpdateAxes(m_uiState, true, false);
    }
}

void qvVeskGuiController::UpdateAccessibleAxesValues()
{
    if (m_coreFacade == nullptr)
        return;
    for (auto axis = m_uiState.GetAxesBegin(); axis != m_uiState.GetAxesEnd(); ++axis)
    {
        // The try stands inside the loop so that one failing axis does not keep the later ones
        // from being read.
        try
        {
            axis->value = m_coreFacade->GetAxisValue(axis->name);
        }
        catch (...)
        {
            // An axis the core does not know keeps the value it had.
        }
    }
}

void qvVeskGuiController::ResetToolPathRepresentation()
{
    if (m_frame == nullptr)
        return;
    // The controller's remembered operation and the one held by the move list are both dropped
    // before the operations are filled in again.
    m_lastOperation = misc::qvAutoPointer<opCollection::qvVeskanOperationIterator>();
    qvIVeskMoveListBar* moveList = m_frame->GetMoveListBar();
    moveList->ClearHeldOperation();
    moveList->ClearMoves();
    moveList->FillOperations();
    m_frame->GetReportView()->ClearReport();
    m_frame->GetMoveSliderBar()->ClearEvents();
    m_frame->GetStatisticsView()->ClearProperties();
}

void qvVeskGuiController::UnloadToolpath()
{
    // Lowered before the views are reset; while it is false, UpdateAxesRepresentation leaves the
    // axes in machine order.
    m_toolPathInitialized = false;
    m_uiState.SetNoToolPathState();
    ResetToolPathRepresentation();
}

// Joins the descriptions of all the operation's tools into one string, which is empty for an
// operation without tools. Nothing is caught here, so an exception from a text lookup reaches the
// caller.
std::string qvVeskGuiController::GetToolText(opCollection::qvVeskanOperationIterator operation)
{
    std::string text;
    for (opCollection::qvVeskanToolIterator tool = operation.GetToolsBegin();
         tool != operation.GetToolsEnd(); ++tool)
    {
        text += GetResourceText(16, "VeskReport") + " " +
                misc::from_value(static_cast<int>(tool->GetNumber())) + " - ";
        text += GetResourceText(static_cast<uint32_t>(tool->GetType()), "ToolTypes");
        text +=
            " - " + GetResourceText(10, "mdtree") + misc::from_double_value(tool->GetDiameter(), 2);
        text += " - ";
        // Each comment line is followed by a space: "rough" and "steel" give "rough steel ", and
        // the next tool's text starts right after it.
        for (auto line = tool->GetCommentBegin(); line != tool->GetCommentEnd(); ++line)
            text += *line + " ";
    }
    return text;
}
