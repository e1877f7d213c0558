// Playback, navigation, view and visibility: the controller's side of the
// simulation commands, each reported where it fails.
#include "gui/core/qvVeskGuiController.h"

#include <cmath>
#include <utility>

#include "foundation/misc/qvException.h"
#include "gui/core/qvIVeskFrame.h"
#include "gui/core/qvIVeskGuiSheets.h"
#include "gui/core/qvIVeskGuiWindows.h"
#include "gui/core/qvVeskExceptionHandler.h"
#include "outside/qvsimutil/qvGLRenderingContextPreservingProgressHandlerDecorator.h"
#include "outside/veskan/core/qvIVeskinViewService.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/model/qvIProgressHandler.h"

#include <wx/utils.h>

namespace
{

// Slider levels run from 1 to 23 and the core's speeds are the same scale shifted down by the
// offset of 12: level 1 is speed -11, level 12 is speed 0 and level 23 is speed 11. The fast-run
// constant below is already a core speed, equal to the top level, so the offset must not be
// applied to it again.
const short kMinSpeedLevel = 1;
const short kMaxSpeedLevel = 23;
const short kSpeedLevelOffset = 12;
// The core's speed in a fast run.
const short kFastRunSpeed = 11;

// Runs a member's body; what it throws is reported and the error value returned.
template <class T, class Body> T Guarded(T errorValue, Body&& body)
{
    // The more specific handler comes first so that a qvException reaches HandleErr with its
    // details; anything else goes to the overload without an argument. A return inside the body
    // leaves just the body, so early exits in the callers' lambdas still pass through here.
    try
    {
        return body();
    }
    catch (const misc::qvException& e)
    {
        qvVeskExceptionHandler::HandleErr(e);
    }
    catch (...)
    {
        qvVeskExceptionHandler::HandleErr();
    }
    // Reached after a caught exception, once HandleErr has returned; a normal result has already
    // left from inside the try.
    return errorValue;
}

// The form for bodies without a result. The wrapper returns a dummy 0 so that the two-argument
// form above can deduce int and do the catching; capturing the body by reference is enough because
// it runs before this call returns.
template <class Body> void Guarded(Body&& body)
{
    Guarded(0,
            [&body]
            {
                body();
                return 0;
            });
}

// As Guarded, for a body that needs the core: the windows call before the
// core exists and after it is gone, and then nothing runs and the neutral
// value is the answer.
template <class T, class Body> T WithCore(const qvVeskanFacade* core, T none, Body&& body)
{
    // The test stands outside the try because a null core is an expected state here, not an error
    // to report. The same neutral value also serves as the error value, so a caller cannot tell a
    // missing core from a failed call.
    if (core == nullptr)
        return none;
    return Guarded(none, std::forward<Body>(body));
}

template <class Body> void WithCore(const qvVeskanFacade* core, Body&& body)
{
    // Without a core the command is dropped silently: no report, and none of the body's GUI
    // refreshes either.
    if (core != nullptr)
        Guarded(std::forward<Body>(body));
}

} // namespace

void qvVeskGuiController::RunSimulation()
{
    Guarded(
        [this]
        {
            if (m_coreFacade == nullptr)
                return;
            // A fast run switches automatic rendering off. PauseSimulation switches it on again,
            // and so does StopSimulation when m_simulationStarted is set, so a new way of ending a
            // run has to do the same.
            m_coreFacade->SetAutomaticRenderingScene(!m_fastRun);
            m_playing = true;
            UpdatePlayButton(false);
            // Only the core gets the fast speed. m_simulationSpeed keeps the user's choice, which
            // pause and stop hand back to the core afterwards.
            if (m_fastRun)
                m_coreFacade->SetSimulationSpeed(kFastRunSpeed);
            // Rendering mode and speed are set before this call, so the run begins with them
            // already in force.
            m_coreFacade->RunSimulation();
            m_uiState.SetRunningState();
            // These two follow SetRunningState so that the fast run has the last word: speed and
            // loop are not offered while it lasts.
            m_uiState.SetSpeedEnabled(!m_fastRun);
            m_uiState.SetLoopEnabled(!m_fastRun);
            UpdateUI(true);
            m_updateTimer.Start();
        });
}

// Acts only while m_playing is set, so a second pause changes nothing. It undoes what
// RunSimulation set up for a fast run, then stops the timer and the core, and brings the UI state
// in line before the final redraw.
void qvVeskGuiController::PauseSimulation()
{
    Guarded(
        [this]
        {
            if (!m_playing || m_coreFacade == nullptr)
                return;
            m_coreFacade->SetAutomaticRenderingScene(true);
            // The speed is handed back before m_fastRun is cleared two lines below; in the other
            // order this test would fail and the core would keep the speed of 11.
            if (m_fastRun)
                m_coreFacade->SetSimulationSpeed(m_simulationSpeed);
            m_fastRun = false;
            m_playing = false;
            m_updateTimer.Stop();
            m_coreFacade->PauseSimulation();
            m_uiState.SetPausedState();
            CalculatePrevNextUI();
            UpdateUI(true);
            // Drawn once explicitly so that the view shows the position where the run halted,
            // which matters after a fast run without automatic rendering.
            ForceGLSceneRedraw();
        });
}

// The flag goes to the core unchanged. The notifications pass false when the last step or a stop
// condition is reached and true when the machine definition becomes invalid.
void qvVeskGuiController::StopSimulation(bool flag)
{
    Guarded(
        [this, flag]
        {
            if (m_simulationStarted && m_coreFacade != nullptr)
                m_coreFacade->SetAutomaticRenderingScene(true);
            if (m_fastRun && m_coreFacade != nullptr)
                m_coreFacade->SetSimulationSpeed(m_simulationSpeed);
            // The flags and the timer are reset before the test for a core, so they end up cleared
            // even when there is nothing left to stop.
            m_fastRun = false;
            m_playing = false;
            m_updateTimer.Stop();
            // State 0 is the stopped state, as MachineEdit also reads it. A repeated call ends
            // here, which lets ApplyStopConditions call this method for several conditions in one
            // pass.
            if (m_coreFacade == nullptr || m_coreFacade->GetSimulationStatus().GetState() == 0)
                return;
            m_coreFacade->StopSimulation(flag);
            m_uiState.SetStoppedState();
            // The move list and the buttons belong to the frame, so they are refreshed only if
            // there is one; the scene below is redrawn in both cases.
            if (m_frame != nullptr)
            {
                CalculatePrevNextUI();
                UpdateMoveListContent();
                UpdateUI(true);
            }
            ForceGLSceneRedraw();
        });
}

void qvVeskGuiController::Restart()
{
    Guarded(
        [this]
        {
            if (m_coreFacade == nullptr)
                return;
            // The busy cursor lasts as long as this object, so it disappears at the end of the
            // body and also when the restart throws.
            wxBusyCursor wait;
            m_coreFacade->RestartSimulation();
        });
}

// Nothing changes in a run already under way: the flag is read in LastSimulationStepNotification,
// which restarts instead of stopping when it is set and the run is not a fast one.
void qvVeskGuiController::SetPlayLoop(bool on)
{
    m_playLoop = on;
    UpdateGUI(true);
}

void qvVeskGuiController::SetSimulationSpeed(short level)
{
    Guarded(
        [this, level]
        {
            // A level outside the slider's range would give the core a speed it has not.
            const short bounded = std::max(kMinSpeedLevel, std::min(kMaxSpeedLevel, level));
            // Stored as a core speed, not as a level: 23 gives 11, while a level of 30 is first
            // bounded to 23 and a level of 0 to 1, which gives -11. The value is kept even without
            // a core.
            m_simulationSpeed = static_cast<short>(bounded - kSpeedLevelOffset);
            if (m_coreFacade != nullptr)
                m_coreFacade->SetSimulationSpeed(m_simulationSpeed);
            // The button works in slider levels, so it gets the bounded level and not the shifted
            // core speed.
            if (m_frame != nullptr)
                m_frame->SetSpeedButton(bounded);
        });
}

void qvVeskGuiController::SpeedUp()
{
    // The level is recovered from the stored speed by adding the offset back: speed 0 is level 12,
    // the next level is 13, and SetSimulationSpeed stores 1. At level 23 nothing happens.
    const short level = static_cast<short>(m_simulationSpeed + kSpeedLevelOffset);
    if (level < kMaxSpeedLevel)
        SetSimulationSpeed(static_cast<short>(level + 1));
}

void qvVeskGuiController::SpeedDown()
{
    // The mirror of SpeedUp: speed 0 goes to level 11 and is stored as -1, and at speed -11, level
    // 1, the call does nothing.
    const short level = static_cast<short>(m_simulationSpeed + kSpeedLevelOffset);
    if (level > kMinSpeedLevel)
        SetSimulationSpeed(static_cast<short>(level - 1));
}

qvVeskanSimulationStatus qvVeskGuiController::GetSimulationStatus() const
{
    // A missing core and a failed query both answer with a default-constructed status, the same
    // result that WithCore would give.
    return Guarded(qvVeskanSimulationStatus(),
                   [this]
                   {
                       return m_coreFacade == nullptr ? qvVeskanSimulationStatus()
                                                      : m_coreFacade->GetSimulationStatus();
                   });
}

void qvVeskGuiController::GoNStepsBk(int n)
{
    // The refresh sits in the same body as the step, so it runs after the core has moved and is
    // skipped when the step throws and is reported. The other navigation members follow this
    // pattern.
    WithCore(m_coreFacade,
             [this, n]
             {
                 m_coreFacade->GoNStepsBk(n);
                 UpdateGUI(true);
             });
}

void qvVeskGuiController::GoNStepsFw(int n)
{
    WithCore(m_coreFacade,
             [this, n]
             {
                 m_coreFacade->GoNStepsFw(n);
                 UpdateGUI(true);
             });
}

void qvVeskGuiController::GoToNextMove()
{
    WithCore(m_coreFacade,
             [this]
             {
                 m_coreFacade->GoToNextMove();
                 UpdateGUI(true);
             });
}

void qvVeskGuiController::GoToPrevMove()
{
    WithCore(m_coreFacade,
             [this]
             {
                 m_coreFacade->GoToPrevMove();
                 UpdateGUI(true);
             });
}

void qvVeskGuiController::GoToNextOperation()
{
    WithCore(m_coreFacade,
             [this]
             {
                 m_coreFacade->GoToNextOperation();
                 // A new operation can have a different number of moves, so a plain UpdateGUI is
                 // not enough: the moves slider needs a new range as well.
                 AfterChangedOperation();
             });
}

void qvVeskGuiController::GoToPrevOperation()
{
    WithCore(m_coreFacade,
             [this]
             {
                 m_coreFacade->GoToPrevOperation();
                 AfterChangedOperation();
             });
}

// The highest zero-based position for the moves slider. It uses the core without a test, so it
// must be called from a body that has already checked for one, as the callers here do through
// WithCore.
int qvVeskGuiController::MovesOfCurrentOperationMaximum() const
{
    const opCollection::qvVeskanOperationIterator operation = m_coreFacade->GetCurrentOperation();
    if (operation == m_coreFacade->GetOperationsEnd())
        return 0;
    const unsigned moves = operation.GetNumberOfMoves();
    // An operation with 5 moves gives 4 and one with a single move gives 0. Zero is handled apart
    // because the slider's maximum must not become -1.
    return moves == 0 ? 0 : static_cast<int>(moves) - 1;
}

// Brings both sliders to the start of the operation the core has just moved to. The range is reset
// before the position, and the core must already stand on the new operation, since the range is
// read from it.
void qvVeskGuiController::AfterChangedOperation()
{
    ResetMovesSlider(MovesOfCurrentOperationMaximum());
    SetMovesSliderPosition(0);
    const opCollection::qvVeskanOperationIterator operation = m_coreFacade->GetCurrentOperation();
    // Past the last operation there is no first move to show, so the progress slider is left where
    // it is.
    if (operation != m_coreFacade->GetOperationsEnd())
        SetProgressSliderPosition(operation.GetMovesBegin());
    UpdateGUI(true);
}

void qvVeskGuiController::SetCurrentOperation(opCollection::qvVeskanOperationIterator& operation)
{
    WithCore(m_coreFacade,
             [this, &operation]
             {
                 // The core has to change first, because the maximum in the next line is asked
                 // from its current operation and not from the argument.
                 m_coreFacade->SetCurrentOperation(operation);
                 ResetMovesSlider(MovesOfCurrentOperationMaximum());
                 SetMovesSliderPosition(0);
                 UpdateGUI(true);
             });
}

void qvVeskGuiController::SetCurrentMove(opCollection::qvVeskanOperationIterator operation,
                                         opCollection::qvVeskanComplexMoveIterator move)
{
    WithCore(m_coreFacade,
             [this, &operation, &move]
             {
                 m_coreFacade->SetCurrentMove(operation, move);
                 // The slider wants a number but the caller has an iterator, so the moves before
                 // it are counted: the first move gives 0, the third gives 2. The test against the
                 // end stops the walk if the move does not belong to this operation.
                 int index = 0;
                 for (opCollection::qvVeskanComplexMoveIterator at = operation.GetMovesBegin();
                      at != move && at != operation.GetMovesEnd(); ++at)
                     ++index;
                 // The range of the new operation is set before the index, since the slider may
                 // still have the shorter range of the previous operation.
                 ResetMovesSlider(MovesOfCurrentOperationMaximum());
                 SetMovesSliderPosition(index);
                 SetProgressSliderPosition(move);
                 UpdateGUI(true);
             });
}

opCollection::qvVeskanOperationIterator qvVeskGuiController::GetOperationsBegin() const
{
    // Without a core the windows see an empty list, not a crash.
    if (m_coreFacade == nullptr)
        return opCollection::qvVeskanOperationIterator();
    // The iterator getters are not guarded: what the core throws here goes on to the caller.
    return m_coreFacade->GetOperationsBegin();
}

opCollection::qvVeskanOperationIterator qvVeskGuiController::GetOperationsEnd() const
{
    // Begin and end must give the same default value without a core; that is what makes the list
    // look empty to a loop over it.
    if (m_coreFacade == nullptr)
        return opCollection::qvVeskanOperationIterator();
    return m_coreFacade->GetOperationsEnd();
}

opCollection::qvVeskanOperationIterator qvVeskGuiController::GetCurrentOperation() const
{
    if (m_coreFacade == nullptr)
        return opCollection::qvVeskanOperationIterator();
    return m_coreFacade->GetCurrentOperation();
}

opCollection::qvVeskanComplexMoveIterator
qvVeskGuiController::GetCurrentMove(double& completion) const
{
    if (m_coreFacade == nullptr)
    {
        // The out parameter is set here too, so a caller that reads completion without a core gets
        // 0 and not an uninitialised number.
        completion = 0.0;
        return opCollection::qvVeskanComplexMoveIterator();
    }
    return m_coreFacade->GetCurrentMove(completion);
}

void qvVeskGuiController::FitToScreen()
{
    // The view commands go through the core's view service, so they share the core's lifetime:
    // before or after it they do nothing, and what the service throws is reported.
    WithCore(m_coreFacade, [this] { m_coreFacade->GetViewService()->FitToScreen(); });
}

void qvVeskGuiController::SetZoom(float zoom)
{
    WithCore(m_coreFacade, [this, zoom] { m_coreFacade->GetViewService()->SetZoom(zoom); });
}

void qvVeskGuiController::ZoomIn()
{
    WithCore(m_coreFacade, [this] { m_coreFacade->GetViewService()->ZoomIn(); });
}

void qvVeskGuiController::ZoomOut()
{
    WithCore(m_coreFacade, [this] { m_coreFacade->GetViewService()->ZoomOut(); });
}

float qvVeskGuiController::GetZoom() const
{
    // 1.0 is the neutral factor, so a caller that multiplies or divides by the zoom still works
    // when there is no core or the query fails.
    return WithCore(m_coreFacade, 1.0f,
                    [this] { return m_coreFacade->GetViewService()->GetZoom(); });
}

void qvVeskGuiController::SetPan(cadcam::qvTPoint2d<float> pan)
{
    WithCore(m_coreFacade, [this, pan] { m_coreFacade->GetViewService()->SetPan(pan); });
}

cadcam::qvTPoint2d<float> qvVeskGuiController::GetPan() const
{
    return WithCore(m_coreFacade, cadcam::qvTPoint2d<float>(0.0f, 0.0f),
                    [this] { return m_coreFacade->GetViewService()->GetPan(); });
}

void qvVeskGuiController::SetCurrentView(const qvVeskanView& view)
{
    WithCore(m_coreFacade, [this, &view] { m_coreFacade->GetViewService()->SetCurrentView(view); });
}

qvVeskanView qvVeskGuiController::GetCurrentView() const
{
    return WithCore(m_coreFacade, qvVeskanView(),
                    [this] { return m_coreFacade->GetViewService()->GetCurrentView(); });
}

void qvVeskGuiController::ForceGLSceneRedraw()
{
    // Pause and stop end with this call, and StopSimulation can reach it only with a core; the
    // test matters for callers that may come earlier or later.
    WithCore(m_coreFacade, [this] { m_coreFacade->GetViewService()->RenderScene(); });
}

void qvVeskGuiController::SetGLSceneSize(int width, int height)
{
    WithCore(m_coreFacade, [this, width, height]
             { m_coreFacade->GetViewService()->SetSceneSize(width, height); });
}

bool qvVeskGuiController::IsVeskanCoreInManualMode() const
{
    // The null test must stay on the left, since the view service is reached through the core.
    // Unlike the neighbouring queries this one is not guarded, so an exception reaches the caller.
    return m_coreFacade != nullptr && m_coreFacade->GetViewService()->IsInManualMode();
}

void qvVeskGuiController::ApplyAxisValue(const std::string& axis, const double& value)
{
    WithCore(m_coreFacade,
             [this, &axis, &value]
             {
                 // Manual mode is on just around the axis change, and IsVeskanCoreInManualMode
                 // answers true if it is asked in between. The service is fetched once so that
                 // both switches go to the same object.
                 qvIVeskinViewService* view = m_coreFacade->GetViewService();
                 view->SetManualMode(true);
                 m_coreFacade->SetAxisValue(value, axis);
                 view->SetManualMode(false);
             });
}

bool qvVeskGuiController::SetNotifyCollision(bool on)
{
    m_params.SetNotifyCollision(on);
    // The result is the argument handed back, not a value read from the parameters.
    return on;
}

// Defines a query and its switch for one kind of object. The core's names are separate arguments
// because they can differ from the controller's: IsToolEnabled asks IsToolsEnabled. Without a core
// the query answers false and the switch does nothing.
#define QV_VISIBILITY(Query, Switch, CoreQuery, CoreSwitch)                                        \
    bool qvVeskGuiController::Query() const                                                        \
    {                                                                                              \
        return WithCore(m_coreFacade, false,                                                       \
                        [this] { return m_coreFacade->GetViewService()->CoreQuery(); });           \
    }                                                                                              \
    void qvVeskGuiController::Switch(bool show, bool transparent)                                  \
    {                                                                                              \
        WithCore(m_coreFacade, [this, show, transparent]                                           \
                 { m_coreFacade->GetViewService()->CoreSwitch(show, transparent); });              \
    }
QV_VISIBILITY(IsMachineHousingEnabled, EnableMachineHousing, IsMachineHousingEnabled,
              EnableMachineHousing)
QV_VISIBILITY(IsStockEnabled, EnableStock, IsStockEnabled, EnableStock)
QV_VISIBILITY(IsInitialStockEnabled, EnableInitialStock, IsInitialStockEnabled, EnableInitialStock)
QV_VISIBILITY(IsWorkpieceEnabled, EnableWorkpiece, IsWorkpieceEnabled, EnableWorkpiece)
QV_VISIBILITY(IsToolEnabled, EnableTool, IsToolsEnabled, EnableTools)
#undef QV_VISIBILITY

void qvVeskGuiController::EnableFixture(bool show, bool transparent)
{
    // Written out by hand because the macro would also define a query, and the fixture has just
    // the switch here.
    WithCore(m_coreFacade, [this, show, transparent]
             { m_coreFacade->GetViewService()->EnableFixture(show, transparent); });
}

bool qvVeskGuiController::IsToolpathEnabled() const
{
    // The toolpath's visibility is kept by the core itself and not by the view service, unlike
    // that of the objects above.
    return WithCore(m_coreFacade, false, [this] { return m_coreFacade->IsToolpathEnabled(); });
}

void qvVeskGuiController::EnableToolpath(bool on)
{
    WithCore(m_coreFacade, [this, on] { m_coreFacade->EnableToolpath(on); });
}

bool qvVeskGuiController::IsToolFocusEnabled() const
{
    return WithCore(m_coreFacade, false,
                    [this] { return m_coreFacade->GetViewService()->IsToolFocusEnabled(); });
}

void qvVeskGuiController::EnableToolFocus(bool on)
{
    WithCore(m_coreFacade,
             [this, on]
             {
                 m_coreFacade->GetViewService()->EnableToolFocus(on);
                 // The focus queries answer from the view service, so the GUI is refreshed after
                 // the switch for its controls to show the new focus.
                 UpdateGUI(true);
             });
}

bool qvVeskGuiController::IsWorkAreaFocusEnabled() const
{
    return WithCore(m_coreFacade, false,
                    [this] { return m_coreFacade->GetViewService()->IsWorkAreaFocusEnabled(); });
}

void qvVeskGuiController::EnableWorkAreaFocus(bool on)
{
    WithCore(m_coreFacade,
             [this, on]
             {
                 m_coreFacade->GetViewService()->EnableWorkAreaFocus(on);
                 UpdateGUI(true);
             });
}

bool qvVeskGuiController::IsMachineFocusEnabled() const
{
    return WithCore(m_coreFacade, false,
                    [this]
                    {
                        // Machine focus is derived: it holds when neither the work area nor the
                        // tool has the focus. Without a core the answer is false as well, so false
                        // alone does not prove that another focus is on.
                        qvIVeskinViewService* view = m_coreFacade->GetViewService();
                        return !view->IsWorkAreaFocusEnabled() && !view->IsToolFocusEnabled();
                    });
}

void qvVeskGuiController::EnableMachineFocus(bool on)
{
    WithCore(m_coreFacade,
             [this, on]
             {
                 m_coreFacade->GetViewService()->EnableMachineFocus(on);
                 UpdateGUI(true);
             });
}

bool qvVeskGuiController::IsCollControlEnabled() const
{
    return WithCore(m_coreFacade, false,
                    [this] { return m_coreFacade->IsCollisionControlEnabled(); });
}

void qvVeskGuiController::ToggleMachineEdit()
{
    if (m_coreFacade == nullptr)
        return;
    // State 2 is taken as running, and a running simulation is paused before the machine may be
    // edited.
    if (m_coreFacade->GetSimulationStatus().GetState() == 2)
        PauseSimulation();
    // The new mode is the opposite of what the core reports, so the toggle cannot drift from the
    // core's real state.
    MachineEdit(!m_coreFacade->IsMachineInEditMode());
}

void qvVeskGuiController::MachineEdit(bool on)
{
    if (m_coreFacade == nullptr)
        return;
    m_uiState.SetMachineEditState(on);
    m_coreFacade->EditMachineDefinition(on);
    // Leaving edit mode makes the simulation's commands available again, so their availability is
    // worked out afresh from the core's state. Opening an NC file and creating a presentation are
    // offered only when that state is 0, stopped, and not after a mere pause.
    if (!on)
    {
        CalculatePrevNextUI();
        const bool stopped = m_coreFacade->GetSimulationStatus().GetState() == 0;
        m_uiState.SetOpenNcEnabled(stopped);
        m_uiState.SetCreatePresentationEnabled(stopped);
        if (m_frame != nullptr)
            m_frame->UpdateObjectAvailability();
    }
    UpdateUI(true);
    // The bar is told last, when the core and the UI state have already changed over.
    if (m_frame != nullptr && m_frame->GetMachineBar() != nullptr)
        m_frame->GetMachineBar()->OnMachineEditChanged(on);
}

void qvVeskGuiController::SetMachinePath(const std::string& path)
{
    if (m_frame != nullptr)
        m_frame->SetDocumentPath(path);
}

qvIProgressHandler* qvVeskGuiController::CreateProgressDialog()
{
    // The view's GL context is private to the view; the dialog draws none of
    // its own, so the hook stays empty.
    qvIVeskGuiSheets* sheets = GetVeskGuiSheets();
    // A missing sheets object is an error for the caller and not a null result; no guard here
    // catches it.
    if (sheets == nullptr)
        throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
    // The dialog is wrapped in the decorator and returned as a raw pointer that the controller
    // does not keep, so its lifetime is the caller's concern. Without a frame the sheets get a
    // null module state.
    return new mmedia::qvGLRenderingContextPreservingProgressHandlerDecorator(
        sheets->CreateProgressDialog(GetFrameHandle(),
                                     m_frame == nullptr ? nullptr : m_frame->GetModuleState()));
}

void qvVeskGuiController::RefreshModeToolbars()
{
    if (m_frame != nullptr)
        m_frame->UpdateVisibilityButtons();
}

void qvVeskGuiController::ApplyFrameCustomizeFlags()
{
    m_frame->ApplyCustomizationSettings();
}
