// Playback and refresh as far as creation and shut-down need them; the
// bars they refresh come with the frame's later windows.
#include "gui/core/qvVeskGuiController.h"

#include "foundation/misc/qvException.h"
#include "gui/analysis/qvVeskDialogProgress.h"
#include "gui/core/qvVeskExceptionHandler.h"
#include "gui/shell/qvVeskFrame.h"
#include "outside/qvsimutil/qvGLRenderingContextPreservingProgressHandlerDecorator.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/model/qvIProgressHandler.h"
#include "outside/veskan/model/qvVeskanUtils.h"
#include "platform/kit/qvKitMessages.h"

#include <wx/utils.h>

#include <exception>
#include <memory>
#include <new>

namespace
{

const short kMinSpeedLevel = 1;
const short kMaxSpeedLevel = 23;
const short kSpeedLevelOffset = 12;

} // namespace

void qvVeskGuiController::SetSimulationSpeed(short level)
{
    // A level outside the slider's range would give the core a speed it has not.
    if (level < kMinSpeedLevel)
        level = kMinSpeedLevel;
    if (level > kMaxSpeedLevel)
        level = kMaxSpeedLevel;
    m_simulationSpeed = static_cast<short>(level - kSpeedLevelOffset);
    if (m_coreFacade != nullptr)
        m_coreFacade->SetSimulationSpeed(m_simulationSpeed);
    if (m_frame != nullptr)
        m_frame->SetSpeedSliderPosition(level);
}

void qvVeskGuiController::StopSimulation(bool /*force*/)
{
    if (m_simulationStarted && m_coreFacade != nullptr)
        m_coreFacade->SetAutomaticRenderingScene(true);
    if (m_fastRun && m_coreFacade != nullptr)
        m_coreFacade->SetSimulationSpeed(m_simulationSpeed);
    m_fastRun = false;
    m_playing = false;
    m_updateTimer.Stop();
}

void qvVeskGuiController::Restart()
{
    if (m_coreFacade == nullptr)
        return;
    wxBusyCursor wait;
    m_coreFacade->RestartSimulation();
}

void qvVeskGuiController::UpdateGUI(bool force)
{
    if (m_lockUpdate)
        return;
    UpdateUI(force);
}

void qvVeskGuiController::UpdateUI(bool /*refreshReport*/)
{
    if (m_shuttingDown || m_coreFacade == nullptr)
        return;
    ForceToolbarsUpdate();
}

void qvVeskGuiController::UpdatePlayButton(bool /*playing*/) {}

void qvVeskGuiController::UpdateRestartButton(bool /*highlighted*/) {}

void qvVeskGuiController::UpdateGougeReportButton(bool /*highlighted*/) {}

void qvVeskGuiController::ResetMovesSlider(int /*maximum*/) {}

void qvVeskGuiController::ResetToolPathRepresentation() {}

void qvVeskGuiController::SetMachinePath(const std::string& path)
{
    if (m_frame != nullptr)
        m_frame->SetDocumentPath(path);
}

int qvVeskGuiController::Execute(qvIProgressProcess* process, qvIProgressHandler* handler)
{
    // Notifications of the running task must not stop it with their boxes.
    const bool restoreMessageBoxes = m_messageBoxesEnabled;
    m_messageBoxesEnabled = false;
    std::unique_ptr<qvIProgressHandler> ownHandler;
    if (handler == nullptr)
    {
        ownHandler.reset(CreateProgressDialog());
        handler = ownHandler.get();
    }
    if (process != nullptr)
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
    // The frame and the view come back whatever the task did.
    RunReported([handler] { handler->End(); });
    ownHandler.reset();
    if (restoreMessageBoxes)
        m_messageBoxesEnabled = true;
    return 0;
}

qvIProgressHandler* qvVeskGuiController::CreateProgressDialog()
{
    // The view's GL context is private to the view; the dialog draws none of
    // its own, so the hook stays empty.
    return new mmedia::qvGLRenderingContextPreservingProgressHandlerDecorator(
        new qvVeskDialogProgress(GetFrameHandle(), m_coreFacade));
}

void qvVeskGuiController::RefreshModeToolbars()
{
    if (m_frame != nullptr)
        m_frame->RefreshVisibilityToolbar();
}

void qvVeskGuiController::ApplyFrameCustomizeFlags()
{
    const qvVeskGuiLayoutParams& layout = m_params.GetLayoutParams();
    m_frame->ApplyCustomizeFlags(layout.GetEnableToolbarCustomize(),
                                 layout.GetEnableControlBarMenu());
}
