// Collisions, axis-limit events and failed verifications: a mark on the move
// slider, a row in the report and, when the user asked for it, a box that
// pauses the run and asks whether to go on. Also the presentation's
// temporary files.
#include "gui/core/qvVeskGuiController.h"

#include "foundation/misc/qvException.h"
#include "gui/core/qvIVeskFrame.h"
#include "gui/core/qvIVeskGuiWindows.h"
#include "gui/core/qvVeskExceptionHandler.h"
#include "gui/core/qvVeskGuiFlagScope.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/qvVeskGuiSettingsSections.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "platform/kit/qvKitDialogs.h"
#include "platform/qvFiles.h"

namespace
{

// The box's results: the Windows values of its three buttons.
const int kAnswerShowAll = 5;
// Also the answer held before the box runs, and the value handed to RunMessageBox after the button
// list.
const int kAnswerYes = 6;
const int kAnswerNo = 7;

const char* const kSettingsSection = "startup";
const std::string kVerificationUnavailable = "Verification unavailable: ";

std::string Text(uint32_t id)
{
    return GetResourceText(id, "qvVeskan");
}

// Gives string 74 on a line of its own, ready to be appended to a box's text.
std::string ContinueLine()
{
    return "\n" + Text(74);
}

} // namespace

// With a tool path loaded, the event is placed at the current move at once; with just a machine
// loaded, it is queued. A loaded path without a frame matches neither branch, so the event is
// dropped.
void qvVeskGuiController::CollisionDetectedNotification(const qvVeskanCollisionInformation& info)
{
    if (m_moveListLoaded && m_frame != nullptr)
    {
        double completion = 0.0;
        const opCollection::qvVeskanComplexMoveIterator move = GetCurrentMove(completion);
        m_frame->GetMoveSliderBar()->AddCollisionEvent(move, completion);
        // The row is added whatever the notify setting says, and the text it returns becomes the
        // body of the box.
        const std::string row =
            m_frame->GetReportView()->AddCollision(info, GetCurrentOperation(), move);
        if (m_params.GetNotifyCollision())
            SpecMsgBox(NotifyCollisionType, row + ContinueLine(), Text(12));
    }
    else if (!m_moveListLoaded && m_machineLoaded)
    {
        // The report gets its row once a tool path is loaded.
        m_pendingCollisions.push_back(info);
        m_collisionsPending = true;
    }
}

// Takes the same two paths as a collision, but here the kind of event also picks the box's caption
// and the setting that decides whether the box is wanted.
void qvVeskGuiController::OutOfRangeNotification(
    const std::string& axisName, const qvVeskanPluginNotificationHandler::oorType& kind)
{
    if (m_moveListLoaded && m_frame != nullptr)
    {
        double completion = 0.0;
        const opCollection::qvVeskanComplexMoveIterator move = GetCurrentMove(completion);
        m_frame->GetMoveSliderBar()->AddOutOfRangeEvent(move, completion);
        m_frame->GetReportView()->AddOutOfRange(axisName, kind, GetCurrentOperation(), move);
        NotificationType type = NotifyOutOfLimitsType;
        uint32_t label = 0;
        // Stays false for a kind the switch does not list, so such an event still gets its mark
        // and row but no box.
        bool notify = false;
        switch (kind)
        {
        case qvVeskanPluginNotificationHandler::oorBelowMinimum:
            label = 5;
            notify = m_params.GetNotifyOutOfLimits();
            break;
        case qvVeskanPluginNotificationHandler::oorAboveMaximum:
            label = 15;
            notify = m_params.GetNotifyOutOfLimits();
            break;
        // An invalid value has its own setting and notification type, so silencing the limit boxes
        // leaves this one as it was.
        case qvVeskanPluginNotificationHandler::oorInvalidValue:
            type = NotifyMismatchType;
            label = 6;
            notify = m_params.GetNotifyMismatch();
            break;
        default:
            break;
        }
        if (notify)
        {
            // For an axis named X, the text is the caption, then (X) and a full stop, then the
            // continue question on the next line.
            const std::string caption = Text(label);
            SpecMsgBox(type, caption + " (" + axisName + ")." + ContinueLine(), caption);
        }
    }
    else if (!m_moveListLoaded && m_machineLoaded)
    {
        m_pendingOutOfRange.push_back(OutOfRangeRecord{axisName, static_cast<int>(kind)});
        m_outOfRangePending = true;
    }
}

// Does nothing unless the mode is Verification and the core reports no verifier. The status
// message needs no tool path, so it is shown before the checks that the report row depends on.
void qvVeskGuiController::ShowVerificationUnavailable()
{
    if (m_frame == nullptr || m_coreFacade == nullptr || m_simMode != Verification ||
        m_coreFacade->IsVerifierAvailable())
        return;
    const std::string message =
        kVerificationUnavailable + m_coreFacade->GetVerifierUnavailableReason();
    m_frame->ShowStatusMessage(message);
    if (!AreOperationsAvailable() || m_coreFacade->IsMoveListEmpty())
        return;
    const opCollection::qvVeskanOperationList& operations = m_coreFacade->GetOperations();
    // Operations without moves are skipped, since the row needs a move to point to. With move
    // counts 0, 0 and 12, the single row goes to the third operation.
    for (opCollection::qvVeskanOperationIterator operation = operations.begin();
         operation != operations.end(); ++operation)
        if (operation.GetNumberOfMoves() > 0)
        {
            m_frame->GetReportView()->AddVerificationUnavailable(
                operation, operation.GetMovesBegin(), message);
            return;
        }
}

// The failing move is passed in and can differ from the current one, so the mark and the row use
// the arguments, while the decision to ask depends on where the run stands now.
void qvVeskGuiController::OnVerificationFailed(opCollection::qvVeskanOperationIterator op,
                                               opCollection::qvVeskanComplexMoveIterator move,
                                               const std::string& first, const std::string& second,
                                               const double& completion, unsigned int kinds)
{
    if (m_frame == nullptr)
        return;
    // Read before the box, because the pause inside SpecMsgBox may change the flag and the jump
    // below depends on the earlier value.
    const bool wasFast = m_fastRun;
    m_frame->GetMoveSliderBar()->AddVerificationEvent(move, completion);
    const std::string rows =
        m_frame->GetReportView()->AddVerificationFailure(op, move, first, second, kinds);

    double currentCompletion = 0.0;
    const opCollection::qvVeskanComplexMoveIterator current = GetCurrentMove(currentCompletion);
    // After a jump to a failing move, the positions of that block ask no more.
    if (m_verificationFailureReported && current.GetNciNr() != m_lastFailureNci)
        m_verificationFailureReported = false;
    // After a jump to block 120, further failures ask nothing while the current block is 120. Once
    // the current block is 121, the test above clears the flag and the next failure may ask again.
    if (!m_verificationFailureReported && m_params.GetNotifyVerification())
        SpecMsgBox(NotifyVerificationType, rows + ContinueLine(), Text(73));

    // Applies to a fast run that is no longer playing, for instance after the answer No. The
    // current move is fetched again because the box may have run in between, and no jump is made
    // if it is already the failing one.
    if (wasFast && !m_playing && GetCurrentMove(currentCompletion) != move)
    {
        m_verificationFailureReported = true;
        SetCurrentMove(op, move);
        m_lastFailureNci = move.GetNciNr();
    }
}

// Pauses a playing run, asks, and then resumes it unless the answer is No. The type tells which
// notify setting the first button turns off.
void qvVeskGuiController::SpecMsgBox(NotificationType type, std::string text, std::string caption)
{
    // Leaves before the pause, so an unattended run is not held up by a question nobody sees.
    if (IsAutomationModeEnabled() || !m_messageBoxesEnabled)
        return;
    const bool wasFast = m_fastRun;
    const bool wasPlaying = m_playing;
    const bool manual = IsVeskanCoreInManualMode();
    // Manual mode and a standing simulation are neither paused here nor started again below, so
    // answering the box cannot set a stopped run going.
    const bool resumable = wasPlaying && !manual;
    if (resumable)
        PauseSimulation();

    const platform::kit::qvKitMessageBoxButtons buttons = {
        {GetResourceText(10, "MessageBox"), kAnswerShowAll},
        {GetResourceText(3, "MessageBox"), kAnswerYes},
        {GetResourceText(4, "MessageBox"), kAnswerNo}};
    int answer = kAnswerYes;
    {
        // The update timer's refresh stays out while the box's loop runs.
        const qvVeskGuiFlagScope lock(m_lockUpdate);
        answer = platform::kit::RunMessageBox(caption, text, buttons, kAnswerYes);
    }

    // Returns ahead of the restore below, so a run paused for the box stays paused.
    if (answer == kAnswerNo)
        return;
    // This answer clears the setting for this type of event, then carries on like Yes.
    if (answer == kAnswerShowAll)
    {
        switch (type)
        {
        case NotifyCollisionType:
            m_params.SetNotifyCollision(false);
            break;
        case NotifyOutOfLimitsType:
            m_params.SetNotifyOutOfLimits(false);
            break;
        case NotifyMismatchType:
            m_params.SetNotifyMismatch(false);
            break;
        case NotifyVerificationType:
            m_params.SetNotifyVerification(false);
            break;
        }
        SaveNotificationSection(m_iniFileName, kSettingsSection, m_params);
    }
    // Put back before RunSimulation, so that the run resumes with the speed flag it had before the
    // pause.
    m_fastRun = wasFast;
    if (resumable)
        RunSimulation();
}

void qvVeskGuiController::AddPresentationTempFile(const std::string& path)
{
    m_presentationTempFiles.push_back(path);
}

void qvVeskGuiController::DeletePresentationTempFiles()
{
    // Emptying the list afterwards means that a second call has nothing to do until new paths are
    // added.
    for (const std::string& path : m_presentationTempFiles)
        platform::RemoveFile(path);
    m_presentationTempFiles.clear();
}

// Exceptions from the save end here: they go to the exception handler and do not reach the caller.
void qvVeskGuiController::CreatePresentation(const std::string& exePath, bool flag,
                                             std::string caption)
{
    // The layout and settings files the core packed are ours to remove,
    // whether or not the presentation was written.
    if (m_coreFacade == nullptr)
    {
        DeletePresentationTempFiles();
        return;
    }
    try
    {
        m_coreFacade->SaveAsExe(exePath, flag, caption);
        DeletePresentationTempFiles();
    }
    catch (const misc::qvException& e)
    {
        // The files are removed before the handler is called, so the cleanup does not depend on
        // what the handler does.
        DeletePresentationTempFiles();
        qvVeskExceptionHandler::HandleErr(e);
    }
    catch (...)
    {
        DeletePresentationTempFiles();
        qvVeskExceptionHandler::HandleErr();
    }
}
