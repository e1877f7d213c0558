// Every slot runs its reaction inside one barrier: the core called us and
// must always get a normal return, whatever the GUI did with the event.
#include "gui/core/qvVeskGuiNotificationHandler.h"

#include <exception>

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileSystem.h"
#include "gui/core/qvVeskExceptionHandler.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiResources.h"
#include "outside/veskan/model/qvVeskanUtils.h"

namespace
{

// Stands in for text 16 in the slots that do not name themselves in their fallback.
const char* const kGenericFallback = "Unknown Exception occured!";

// An exception of no known kind: text 16 of the error messages, or the
// slot's own text when even that cannot be had (the fetch's error is shown
// first, so the user sees why the text is English).
void ReportUnknownException(const char* fallback)
{
    std::string text;
    try
    {
        // Looked up anew for each report, with the overload that lets exceptions through, so that
        // the handlers below can tell a failed fetch from a found text.
        text = GetResourceText(16, "ErrorMessages");
    }
    catch (const std::exception& e)
    {
        // what() is converted as ASCII before display. If this box throws, the sibling handlers do
        // not catch it; the exception leaves the function and ends in Barrier's outer catch.
        qvVeskanUtils::MessageBoxA(misc::from_ascii(e.what()));
        text = fallback;
    }
    catch (const misc::qvException& e)
    {
        // The resource object reports a missing library with its own error.
        qvVeskanUtils::MessageBoxA(e.GetCompleteErrorMessage());
        text = fallback;
    }
    catch (...)
    {
        text = fallback;
    }
    // Wraps the text in a new exception with code 0; nothing of the exception that Barrier caught
    // is passed on.
    qvVeskExceptionHandler::HandleErr(misc::qvException(0, text, nullptr));
}

// Calls the reaction once and synchronously, so the lambdas may capture a slot's parameters by
// reference. A misc::qvException is shown with its own message; other exceptions go through
// ReportUnknownException with the slot's fallback. The slot's caller is not told whether the
// reaction succeeded.
template <class Reaction> void Barrier(const char* fallback, Reaction&& reaction)
{
    // Two levels are needed because a handler does not catch what another handler of the same try
    // throws: an error from the message box or from the report can only be caught out here.
    try
    {
        try
        {
            reaction();
        }
        catch (const misc::qvException& e)
        {
            qvVeskanUtils::MessageBoxA(e.GetCompleteErrorMessage());
        }
        catch (...)
        {
            // A std::bad_alloc from the reaction, for example, comes here and is reported as text
            // 16 or the fallback.
            ReportUnknownException(fallback);
        }
    }
    catch (...)
    {
        // Even the report failed; the core still gets its normal return.
    }
}

} // namespace

void qvVeskGuiNotificationHandler::OnCollisionEvent(const qvVeskanCollisionInformation& info)
{
    Barrier(kGenericFallback, [&] { m_controller->CollisionDetectedNotification(info); });
}

void qvVeskGuiNotificationHandler::OnOutOfRangeEvent(const std::string& axis, const oorType& kind)
{
    Barrier(kGenericFallback, [&] { m_controller->OutOfRangeNotification(axis, kind); });
}

void qvVeskGuiNotificationHandler::OnSimulationError(misc::qvException e)
{
    // e is the slot's own by-value copy, so it stays valid for as long as the box is open.
    Barrier(kGenericFallback,
            [&]
            {
                // The box first: the simulation runs on until the user closes it.
                qvVeskanUtils::MessageBoxA(e.GetCompleteErrorMessage());
                // Reached only when the box returned normally; an exception from it goes straight
                // to Barrier's handlers.
                m_controller->PauseSimulation();
            });
}

// Takes no Barrier itself: the three functions it chooses from each bring their own.
void qvVeskGuiNotificationHandler::OnChangedSimulationState(qvVeskanSimulationStatus& status)
{
    switch (status.GetState())
    {
    case qvVeskanSimulationStatus::Running:
        OnSimulationStarted();
        break;
    case qvVeskanSimulationStatus::Paused:
        OnSimulationPaused();
        break;
    // States other than Running and Paused all count as stopped, so a newly added state would land
    // here unless it gets its own case.
    default:
        OnSimulationStopped();
        break;
    }
}

void qvVeskGuiNotificationHandler::OnSimulationStarted()
{
    Barrier(kGenericFallback, [&] { m_controller->OnSimulationStartedNotification(); });
}

void qvVeskGuiNotificationHandler::OnSimulationPaused()
{
    Barrier(kGenericFallback, [&] { m_controller->OnSimulationPausedNotification(); });
}

void qvVeskGuiNotificationHandler::OnSimulationStopped()
{
    Barrier(kGenericFallback, [&] { m_controller->OnSimulationStoppedNotification(); });
}

void qvVeskGuiNotificationHandler::OnLastSimulationStepCompleted()
{
    Barrier(kGenericFallback, [&] { m_controller->LastSimulationStepNotification(); });
}

void qvVeskGuiNotificationHandler::OnChangedToolPathPosition()
{
    Barrier(kGenericFallback, [&] { m_controller->OnChangedToolPathPosition(); });
}

void qvVeskGuiNotificationHandler::OnChangedOperation()
{
    Barrier(kGenericFallback, [&] { m_controller->OnOperationChange(); });
}

void qvVeskGuiNotificationHandler::OnChangedHeads()
{
    Barrier(kGenericFallback, [&] { m_controller->OnChangedHeads(); });
}

void qvVeskGuiNotificationHandler::OnToolPathInvalidated()
{
    Barrier(kGenericFallback, [&] { m_controller->OnToolPathInvalidatedNotification(); });
}

void qvVeskGuiNotificationHandler::OnNewToolPathLoaded()
{
    Barrier(kGenericFallback, [&] { m_controller->OnNewToolPathLoadedNotification(); });
}

void qvVeskGuiNotificationHandler::OnChangedMachineDefinitionAxes()
{
    Barrier(kGenericFallback, [&] { m_controller->OnAxisChangedNotification(); });
}

void qvVeskGuiNotificationHandler::OnMachineDefinitionInvalidated()
{
    Barrier(kGenericFallback, [&] { m_controller->OnMachineDefinitionInvalidatedNotification(); });
}

void qvVeskGuiNotificationHandler::OnNewMachineDefinitionLoaded()
{
    Barrier(kGenericFallback, [&] { m_controller->OnNewMachineDefinitionLoadedNotification(); });
}

// Runs without Barrier, so a failed save reaches the caller instead of being shown and swallowed.
// The layout comes first; if saving the settings then throws, files already holds the layout
// entry.
void qvVeskGuiNotificationHandler::OnCreatePresentation(std::vector<qvVeskanDependence>& files)
{
    const std::string layout = misc::qvFileSystem::CreateTempFileName();
    // Registered before the save, so the controller has been given the name even when SaveLayout
    // throws.
    m_controller->AddPresentationTempFile(layout);
    m_controller->SaveLayout(layout);
    // Appended only after the save returned, so a layout whose save threw is not listed. The
    // temporary name is paired with the fixed name "default.layout".
    files.push_back(qvVeskanDependence(true, layout, "default.layout"));

    const std::string settings = misc::qvFileSystem::CreateTempFileName();
    m_controller->AddPresentationTempFile(settings);
    m_controller->SaveIni(settings);
    files.push_back(qvVeskanDependence(true, settings, "gui_settings.ini"));
}

void qvVeskGuiNotificationHandler::OnVerificationFailed(
    opCollection::qvVeskanOperationIterator op, opCollection::qvVeskanComplexMoveIterator move,
    const std::string& first, const std::string& second, const double& completion,
    unsigned int kinds)
{
    Barrier(kGenericFallback, [&]
            { m_controller->OnVerificationFailed(op, move, first, second, completion, kinds); });
}

void qvVeskGuiNotificationHandler::OnGougeReport(qvVeskanGougeReport& report)
{
    // Names the slot in its fallback: when text 16 cannot be fetched, the report still tells which
    // event failed, which the generic text would not.
    Barrier("Unknown Exception occured in OnGougeReport!",
            [&] { m_controller->OnGougeReport(report); });
}

void qvVeskGuiNotificationHandler::OnGougeReportInvalidate()
{
    Barrier("Unknown Exception occured in OnGougeReportInvalidate!",
            [&] { m_controller->OnGougeReportInvalidate(); });
}

void qvVeskGuiNotificationHandler::OnToolColorSchemeChanged()
{
    Barrier("Unknown Exception occured in OnToolColorSchemeChanged!",
            [&] { m_controller->OnToolColorSchemeChanged(); });
}

void qvVeskGuiNotificationHandler::OnOperationColorSchemeChanged()
{
    Barrier("Unknown Exception occured in OnOperationColorSchemeChanged!",
            [&] { m_controller->OnOperationColorSchemeChanged(); });
}

void qvVeskGuiNotificationHandler::OnChangedToolpathGraphic()
{
    Barrier("Unknown Exception occured in OnChangedToolpathGraphic!",
            [&] { m_controller->OnChangedToolpathGraphic(); });
}

void qvVeskGuiNotificationHandler::OnBeginRestart()
{
    Barrier("Unknown Exception occured in OnBeginRestart!",
            [&] { m_controller->OnBeginRestart(); });
}

void qvVeskGuiNotificationHandler::OnRestart()
{
    Barrier("Unknown Exception occured in OnRestart!", [&] { m_controller->OnRestart(); });
}

void qvVeskGuiNotificationHandler::OnVisibilityChanged()
{
    Barrier("Unknown Exception occured in OnVisibilityChanged!",
            [&] { m_controller->OnVisibilityChanged(); });
}

void qvVeskGuiNotificationHandler::OnChangedVerifierSettings()
{
    Barrier("Unknown Exception occured in OnChangedVerifierSettings!",
            [&] { m_controller->OnChangedVerifierSettings(); });
}

void qvVeskGuiNotificationHandler::OnSimulationMetricsChanged()
{
    Barrier(kGenericFallback, [&] { m_controller->OnSimulationMetricsChanged(); });
}

void qvVeskGuiNotificationHandler::OnApplyFacadeSettings()
{
    // GetParams runs inside the lambda too, so an exception from it is stopped just like one from
    // ApplyFacadeSettings.
    Barrier("Unknown Exception occured in OnApplyFacadeSettings!",
            [&] { m_controller->ApplyFacadeSettings(m_controller->GetParams()); });
}
