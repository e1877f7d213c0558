// NC input: the loading processes run under a progress handler, and the
// GUI brought in step with a new tool path.
#include "gui/core/qvVeskGuiController.h"

#include <new>
#include <stdexcept>

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileName.h"
#include "gui/core/qvIVeskFrame.h"
#include "gui/core/qvIVeskGuiWindows.h"
#include "gui/core/qvVeskExceptionHandler.h"
#include "gui/core/qvVeskGuiLoadingProcesses.h"
#include "gui/core/qvVeskGuiResources.h"
#include "opbuilder/qvVeskOperationBuilder.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanSerializationServices.h"
#include "outside/veskan/model/qvIProgressHandler.h"
#include "outside/veskan/model/qvVeskanSimulation.h"
#include "outside/veskan/model/qvVeskanUtils.h"
#include "platform/kit/qvKitDialogs.h"
#include "platform/kit/qvKitMessages.h"

namespace
{

typedef std::list<qvVeskanCADCAMInputOperation> OperationList;

// The CL road: the builder posts the file for the core's machine; the units
// it leaves are the file's.
void LoadCLFile(qvVeskanFacade& core, const std::string& path)
{
    misc::qvAutoPointer<OperationList> operations(new OperationList);
    // Goes in as the display units and is changed by the builder, so it must be read after the
    // call; LoadOperations then gets the units of the file.
    measures::qvUnitsFactory::Units units =
        static_cast<measures::qvUnitsFactory::Units>(core.GetDisplayUnitSystem());
    qvVeskOperationBuilder::GetOperationsFromCLFile(
        operations, units, path, core.GetMachineFileName(), cadcam::qvTPoint3d<double>(0, 0, 0),
        static_cast<post::qvLTXParam::MachineLimits>(3), core.GetTargetTolerance(), "");
    core.LoadOperations(*operations, static_cast<int>(units),
                        misc::qvAutoPointer<veskan::qvToolPathGraphic<float>>());
}

// The axis, its value and the limit it passes, as the posting tells them.
std::string LimitViolationText(const qvVeskanFacade::LimitViolation& violation)
{
    // A value of 512.25 on axis X beyond a maximum of 500.75 gives "X = 512.25 (max.500.75)". A
    // kind that is neither minimum nor maximum gives the axis alone.
    const int decimals = 2;
    switch (violation.m_kind)
    {
    case qvVeskanPluginNotificationHandler::oorBelowMinimum:
        return violation.m_axis + " = " + misc::from_value(violation.m_value, decimals) + " (min." +
               misc::from_value(violation.m_limit, decimals) + ")";
    case qvVeskanPluginNotificationHandler::oorAboveMaximum:
        return violation.m_axis + " = " + misc::from_value(violation.m_value, decimals) + " (max." +
               misc::from_value(violation.m_limit, decimals) + ")";
    default:
        return violation.m_axis;
    }
}

// A stored simulation object; the reader refuses a file that is not one.
void LoadStoredSimulation(qvVeskanFacade& core, const std::string& path,
                          qvIProgressHandler* handler)
{
    misc::qvAutoPointer<qvVeskanSimulation> simulation =
        qvVeskanSerializationServices::RetrieveSimulationObject(path);
    core.LoadSimulation(*simulation, handler);
}

// The extension of a path, lower-cased: the road does not depend on how the
// file's name is spelled.
std::string LowerExtension(const std::string& path)
{
    // The result has no leading dot, as the callers compare it with "cl" and "sim".
    misc::qvFileName name(path, true);
    std::string extension = name.GetFileExtention();
    misc::ToLower(extension);
    return extension;
}

} // namespace

int CLFileLoadingProcess::Run(qvIProgressHandler* handler)
{
    handler->SetCaption(GetResourceText(qvVeskGuiMessages::kLoadingClFile).c_str());
    LoadCLFile(*m_core, m_path);
    // Set after the load has returned. An exception skips it, and since Execute swallows
    // exceptions this flag is how the caller learns of success.
    m_done = true;
    return 0;
}

// Chooses the reader by extension itself, so LoadToolPath may be called with any supported file
// and not just from the file dialog. Whatever is neither "cl" nor "sim" is read as a stored
// simulation.
int NCFileLoadingProcess::Run(qvIProgressHandler* handler)
{
    handler->SetCaption(GetResourceText(qvVeskGuiMessages::kLoadingNcFile).c_str());
    const std::string extension = LowerExtension(m_path);
    if (extension == "cl")
    {
        LoadCLFile(*m_core, m_path);
    }
    else if (extension == "sim")
    {
        OperationList operations =
            qvVeskOperationBuilder::GetOperationsFromSimFile(m_path, handler);
        // These operations are loaded with the display units, whereas the CL way passes on the
        // units its builder reports.
        m_core->LoadOperations(operations, m_core->GetDisplayUnitSystem(),
                               misc::qvAutoPointer<veskan::qvToolPathGraphic<float>>());
    }
    else
    {
        LoadStoredSimulation(*m_core, m_path, handler);
    }
    m_done = true;
    return 0;
}

int BINFileLoadingProcess::Run(qvIProgressHandler* handler)
{
    handler->SetCaption(GetResourceText(qvVeskGuiMessages::kLoadingBinFile).c_str());
    LoadStoredSimulation(*m_core, m_path, handler);
    m_done = true;
    return 0;
}

// Sets no done flag, so a caller cannot use one to tell whether the report was written.
int SimulationReportProcess::Run(qvIProgressHandler* handler)
{
    handler->SetCaption(GetResourceText(qvVeskGuiMessages::kSimulatingForReport).c_str());
    m_core->SimulateAllAndWriteReport(m_path, handler);
    return 0;
}

void qvVeskGuiController::OnNCLoadButton()
{
    try
    {
        const std::string filter = GetResourceText(176, "qvVeskan") +
                                   "(*.cl;*.sim;*.bin)|*.cl; *.sim; *.bin|" +
                                   GetResourceText(23, "qvVeskan") + " (*.*)|*.*||";
        std::string path;
        // Cancel and a failed dialog both end here, with the present tool path untouched.
        if (platform::kit::RunFileDialog(true, "", "", filter, path) != platform::kit::kKitFileOk)
            return;
        // Machine editing is left before the loading starts, and only after a file was chosen, so
        // Cancel keeps the edit mode.
        if (m_coreFacade != nullptr && m_coreFacade->IsMachineInEditMode())
            ToggleMachineEdit();
        misc::qvFileName name(path, true);
        // Compared without regard to case: "PART.SIM" is a simulation file.
        const std::string extension = LowerExtension(path);
        // Everything other than "sim" and "cl" goes to the reader of stored simulations, which
        // refuses a file it cannot use.
        if (extension == "sim")
            LoadToolPath(path);
        else if (extension == "cl")
            LoadCLToolPath(path);
        else
            LoadBINToolPath(path);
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

// Runs after every load, failed ones included. It empties the report and the slider's marks, so
// the limit violations listed during the initialization have to be listed again at the end.
void qvVeskGuiController::AfterLoadRoad()
{
    if (m_frame == nullptr)
        return;
    m_frame->GetReportView()->ClearReport();
    m_frame->GetMoveSliderBar()->ClearEvents();
    // The title names the file now, not at the next idle time.
    m_frame->OnUpdateFrameTitle();
    // The program just loaded keeps the list of its moves beyond the limits.
    if (m_toolPathInitialized && m_moveListLoaded && !IsMoveListEmpty())
        ListLimitViolations();
}

// Uses the frame and the core untested, so callers must have made sure of both.
void qvVeskGuiController::ListLimitViolations()
{
    // A program that leaves the machine's travel is loaded all the same:
    // every move beyond it is listed and marked before it is played.
    qvIVeskReportView* report = m_frame->GetReportView();
    for (const qvVeskanFacade::LimitViolation& violation : m_coreFacade->GetLimitViolations())
    {
        // Each violation gives one row in the report and one mark on the slider. The mark's last
        // argument is the place within the move, which other callers fill with the completion;
        // here it is 1.0.
        report->AddOutOfRange(LimitViolationText(violation), violation.m_kind,
                              violation.m_operation, violation.m_move);
        m_frame->GetMoveSliderBar()->AddOutOfRangeEvent(violation.m_move, 1.0);
    }
}

// Execute returns after the process has run, so the process can live on the stack. The file name
// is taken over only on success, and a failed load keeps the old one.
void qvVeskGuiController::LoadToolPath(const std::string& path)
{
    NCFileLoadingProcess process(m_coreFacade, path);
    Execute(&process, nullptr);
    if (process.IsDone())
        m_toolPathFileName = path;
    AfterLoadRoad();
}

void qvVeskGuiController::LoadCLToolPath(const std::string& path)
{
    CLFileLoadingProcess process(m_coreFacade, path);
    Execute(&process, nullptr);
    if (process.IsDone())
        m_toolPathFileName = path;
    AfterLoadRoad();
}

void qvVeskGuiController::LoadBINToolPath(const std::string& path)
{
    BINFileLoadingProcess process(m_coreFacade, path);
    Execute(&process, nullptr);
    if (process.IsDone())
        m_toolPathFileName = path;
    AfterLoadRoad();
}

// The file lists what the report bar and the statistics bar show: the rows
// come from the bar's grid, the figures from the statistics' own sums.
void qvVeskGuiController::SimulateAllAndWriteReport(const std::string& path)
{
    try
    {
        if (m_coreFacade == nullptr || m_frame == nullptr || m_frame->GetReportView() == nullptr)
            return;
        // The controller passes itself along, so the report view can ask it for what it writes.
        m_frame->GetReportView()->WriteReport(*this, path);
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

// Runs the process to its end and handles its exceptions here, so that the clean-up below is
// reached. The result is 0 even after a failure; callers ask the process whether it is done.
int qvVeskGuiController::Execute(qvIProgressProcess* process, qvIProgressHandler* handler)
{
    // A simulation in state 2 is paused while the process works and run again afterwards; in any
    // other state it is left as it is.
    const bool resume =
        m_coreFacade != nullptr && m_coreFacade->GetSimulationStatus().GetState() == 2;
    if (resume)
        PauseSimulation();
    // The former value is restored at the end, not simply true, so a call made while the boxes are
    // off does not switch them on.
    const bool boxesWereEnabled = m_messageBoxesEnabled;
    m_messageBoxesEnabled = false;
    qvIProgressHandler* owned = nullptr;
    // Only a dialog created here is remembered in owned and deleted below. A handler passed in
    // stays the caller's, though End is called on it as well.
    if (handler == nullptr)
        handler = owned = CreateProgressDialog();
    if (process != nullptr && handler != nullptr)
    {
        try
        {
            process->Run(handler);
        }
        catch (const misc::qvException& e)
        {
            qvVeskanUtils::MessageBoxA(e.GetErrorMessage());
        }
        catch (const std::bad_alloc& e)
        {
            // This catch must stand before the one for std::exception, from which bad_alloc
            // derives; the other order would never reach it.
            CommonExceptionHandling(131, "Not enough memory exception!", e.what());
        }
        catch (const std::exception& e)
        {
            CommonExceptionHandling(132, "Unknown std::exception has occurred!", e.what());
        }
        catch (...)
        {
            CommonExceptionHandling(16, "Unknown Exception occurred!", "");
        }
    }
    if (handler != nullptr)
        handler->End();
    delete owned;
    m_messageBoxesEnabled = boxesWereEnabled;
    if (resume)
        RunSimulation();
    return 0;
}

// Brings the bars, sliders and report in step with the core's tool path. It is used after a load
// and twice while a presentation is created, so it clears old rows before adding new ones.
void qvVeskGuiController::AfterLoadToolPathInitialization()
{
    try
    {
        // Set even when the list is empty: it says that loading took place, while
        // m_toolPathInitialized says that there are moves to show.
        m_moveListLoaded = true;
        if (IsMoveListEmpty() || m_frame == nullptr)
            return;
        qvIVeskMoveListBar* moveList = m_frame->GetMoveListBar();
        // The held operation is set to the end before the list is filled, so that it does not
        // refer to an operation of the previous tool path.
        moveList->SetHeldOperation(m_coreFacade->GetOperationsEnd());
        moveList->FillOperations();
        m_frame->GetSimulationBar()->Initialize();
        m_toolPathInitialized = true;
        m_uiState.SetToolPathLoadedState();
        UpdateAxesRepresentation();
        // The range comes before the position, so that 0 is set within the new operation's range.
        ResetMovesSlider(MovesOfCurrentOperationMaximum());
        SetMovesSliderPosition(0);
        ResetProgressSlider();
        SetProgressSliderPosition(m_coreFacade->GetOperations().GetTheFirstMove());
        qvIVeskReportView* report = m_frame->GetReportView();
        // Old rows and marks go before the pending records are added below; clearing later would
        // wipe those as well.
        report->ClearReport();
        m_frame->GetMoveSliderBar()->ClearEvents();
        m_gougeListValid = false;
        UpdateGougeReportButton(true);
        report->ClearGouges();
        report->UpdatePendingGougeRows(false);

        double completion = 0.0;
        // The call also fills completion, which the slider marks below need.
        const opCollection::qvVeskanComplexMoveIterator move =
            m_coreFacade->GetCurrentMove(completion);
        const opCollection::qvVeskanOperationIterator operation =
            m_coreFacade->GetCurrentOperation();
        if (m_collisionsPending)
        {
            // Collisions that came before the bars were ready are all placed at the current move.
            // Three pending ones give three rows in the report but a single mark on the slider.
            for (const qvVeskanCollisionInformation& collision : m_pendingCollisions)
                report->AddCollision(collision, operation, move);
            m_frame->GetMoveSliderBar()->AddCollisionEvent(move, completion);
            // Emptied once shown, so that the next pass does not list them for another tool path.
            m_pendingCollisions.clear();
            m_collisionsPending = false;
        }
        if (m_outOfRangePending)
        {
            // Handled like the collisions: a row for each record, one mark for all of them. The
            // kind is stored as a plain number and turned back into the handler's type here.
            for (const OutOfRangeRecord& record : m_pendingOutOfRange)
                report->AddOutOfRange(
                    record.axis,
                    static_cast<qvVeskanPluginNotificationHandler::oorType>(record.kind), operation,
                    move);
            m_frame->GetMoveSliderBar()->AddOutOfRangeEvent(move, completion);
            m_pendingOutOfRange.clear();
            m_outOfRangePending = false;
        }
        ListLimitViolations();
        m_frame->SetToolpathManager(m_coreFacade->GetToolpathManager());
        UpdateGUI(true);
        m_frame->GetStatisticsView()->BuildProperties();
        m_frame->GetStatisticsView()->Refresh();
        // The analysis bar may be absent. The draw mode is posted, not sent, so the bar takes it
        // up when its messages are next handled.
        if (m_frame->GetToolpathAnalysisBar() != nullptr)
            platform::kit::PostWindowMessage(
                m_frame->GetToolpathAnalysisBar()->GetHandle(), platform::kit::kMsgDrawMode, 0,
                static_cast<intptr_t>(m_params.GetToolpathGraphic().GetDrawMode()));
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
