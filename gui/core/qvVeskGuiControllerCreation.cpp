// Creation of the GUI and its shut-down: the parts of the controller that
// reach the frame's windows.
#include "gui/core/qvVeskGuiController.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileName.h"
#include "foundation/misc/qvFileSystem.h"
#include "gui/core/qvIVeskFrame.h"
#include "gui/core/qvIVeskGuiWindowFactory.h"
#include "gui/core/qvIVeskGuiWindows.h"
#include "gui/core/qvVeskExceptionHandler.h"
#include "gui/core/qvVeskGuiFacade.h"
#include "gui/core/qvVeskGuiLayoutParams.h"
#include "gui/core/qvVeskGuiNotificationHandler.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/qvVeskGuiStartUpParams.h"
#include "outside/veskan/core/qvIVeskinViewService.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanStartUpParams.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/qvSettingsStore.h"

#include <wx/window.h>

#include <cstdlib>

// Null before CreateNewFrame has run and again once the frame is given up in ShutDown or
// OnDestroy, so callers must test the result.
qvVeskFrame* qvVeskGuiController::GetFrame() const
{
    return m_frame == nullptr ? nullptr : m_frame->GetVeskFrame();
}

HWND qvVeskGuiController::GetFrameHandle() const
{
    return m_frame == nullptr ? nullptr : m_frame->GetFrameHandle();
}

// Order matters here: resources, then the frame, then the core that needs the frame's windows,
// then settings, mode, layout and bindings. An empty iniFile keeps the settings path the
// controller already has.
void qvVeskGuiController::CreateGUI(HWND parent, const std::string& resourceLibrary,
                                    const qvVeskGuiStartUpParams& params,
                                    const std::string& iniFile)
{
    // The settings path is resolved before anything is written to it.
    if (!iniFile.empty())
        m_iniFileName = iniFile;
    // Written before CommonGUICreationCode and LoadIni read the same settings file, so that they
    // find the flags of this start.
    WriteLayoutFlags("startup", params.GetLayoutParams(), m_iniFileName);
    m_presentation = false;
    // ShutDown saves settings only while this flag is set. It is raised before any window exists,
    // so an early end still counts as a created GUI.
    m_guiCreated = true;
    PrepareAlternateResourceFileName(params.GetStartUpParams().GetResourceFileName());
    LoadResources(resourceLibrary);
    CommonGUICreationCode(parent);
    // The core is given window handles of the frame, so it cannot be created before
    // CommonGUICreationCode has set m_frame.
    m_coreFacade = CreateFacade(m_frame, params.GetStartUpParams());
    if (m_coreFacade == nullptr)
        throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
    if (m_coreFacade->IsVerifierPluginAvailable())
        m_frame->CreateVerifierToolbar();
    ShowCoreView();
    RegisterNotificationHandler();
    ResetMovesSlider(0);
    LoadIni(m_iniFileName);
    // The stored speed is shifted by 12 on its way in: a stored 0 is passed on as 12, and a stored
    // -12 as 0.
    SetSimulationSpeed(m_simulationSpeed + 12);

    // Stays true when the mode was chosen here or no earlier state is known (-1). It turns false
    // when the verifier is as available as last time, for instance 1 before and available now;
    // m_simMode is then left alone.
    bool apply = true;
    const bool verifierAvailable = m_coreFacade->IsVerifierAvailable();
    if (!m_saveUIState)
        m_simMode = DefaultMode();
    else if (m_wasVerifierEnabled == -1)
        ;
    else if (verifierAvailable && m_wasVerifierEnabled == 0)
        m_simMode = Verification;
    else if (!verifierAvailable && m_wasVerifierEnabled == 1)
        m_simMode = Backplot;
    else
        apply = false;
    // Recorded after the comparison above. Set any earlier, it would equal the present state and a
    // change of the verifier would go unnoticed.
    m_wasVerifierEnabled = verifierAvailable ? 1 : 0;
    ApplySimMode(apply);

    // An enforced layout file comes before everything else; when none of its candidate paths
    // exists, the stored or default layout takes its place and the branches below do nothing.
    if (!m_enforcedLayoutFile.empty() && !LoadDefaultLayout(m_enforcedLayoutFile))
        SwitchLayout();
    if (platform::SettingsKey::Exists(GetLayoutRegistry()))
    {
        // A stored arrangement wins over the layout files named in the settings, because those are
        // tried only when the key is missing.
        if (m_enforcedLayoutFile.empty())
            SwitchLayout();
    }
    else if (m_enforcedLayoutFile.empty() && !LoadLayoutFromIni())
    {
        // With no key in the store SwitchLayout goes on to ResetLayout, which ends at the built-in
        // layout.
        SwitchLayout();
    }
    // Runs after the layout, since loading a layout also loads bindings, starting from those in
    // force. This pass starts from the view's defaults and has the last word.
    LoadDefaultActionBindings();
    // Comes last because it registers m_keyboardBindings with the graphics view, and these are
    // settled just above.
    AfterCreateGUI();
}

// Unlike CreateGUI this takes no settings path and keeps m_iniFileName as it is. An exception from
// the presentation's windows is passed on to the caller after the frame is gone.
void qvVeskGuiController::CreatePresentationGUI(HWND host, const std::string& resourceLibrary,
                                                misc::qvFileName& presentationFile)
{
    // Must be set before any layout is touched: it selects the "presentation\" profile, keeps
    // LoadLayout from reading the user's bindings and keeps ShutDown from writing the settings
    // file.
    m_presentation = true;
    m_guiCreated = true;
    PrepareAlternateResourceFileName(resourceLibrary);
    LoadResources(resourceLibrary);
    CommonGUICreationCode(host);
    try
    {
        CreatePresentationWindows(presentationFile);
    }
    catch (...)
    {
        // A presentation that cannot be shown ends with the box that reports
        // it: without its frame the program's loop stops at once instead of
        // waiting for a window that nobody sees.
        if (m_frame != nullptr)
        {
            // The member is cleared before the frame is destroyed, so whatever asks the controller
            // for its frame meanwhile gets null. Without its close handler the frame does not
            // start SaveLayout and OnDestroy.
            qvIVeskFrame* frame = m_frame;
            m_frame = nullptr;
            frame->SetCloseHandler(nullptr);
            frame->Destroy();
        }
        throw;
    }
    CloseAfterFirstIdleWhenAsked();
}

// Expects m_frame to exist. The tool path is initialized twice: once to take in what the core
// loaded during its creation, and again after layout and settings are in place.
void qvVeskGuiController::CreatePresentationWindows(misc::qvFileName& presentationFile)
{
    m_coreFacade = qvVeskanFacade::CreatePresentationFacade(
        m_frame->GetGraphicsViewHandle(), m_frame->GetMachineBarHandle(),
        presentationFile.GetFilePath(), m_frame->GetFrameHandle());
    if (m_coreFacade->IsVerifierPluginAvailable())
        m_frame->CreateVerifierToolbar();
    ShowCoreView();
    RegisterNotificationHandler();
    // The core loaded the presentation's machine and simulation before the
    // handler could hear of it.
    AfterLoadToolPathInitialization();
    // An empty path means the library's folder is unknown; SwitchLayout then finds a stored or
    // built-in layout.
    const std::string layout = GetPresentationLayout();
    if (!layout.empty() && misc::qvFileSystem::FileExists(layout))
        LoadLayout(layout);
    else
        SwitchLayout();
    // Follows the layout, which could otherwise change the frame's arrangement after it was
    // fitted.
    m_frame->FitToWorkArea();
    m_frame->SetFrameTitle(m_coreFacade->GetCaption());
    LoadIni(m_iniFileName);
    ApplySimMode(false);
    if (m_coreFacade->IsMachineLoaded())
        OnNewMachineDefinitionLoadedNotification();
    // Back to the state without a tool path before the second pass.
    // AfterLoadToolPathInitialization returns early on an empty move list, so a presentation
    // without moves stays in this state.
    m_toolPathInitialized = false;
    m_uiState.SetNoToolPathState();
    ResetToolPathRepresentation();
    AfterLoadToolPathInitialization();
    BuildMachineTree();
    AfterCreateGUI();
}

// Does nothing unless the value is exactly "1"; "true" or "01" is ignored. The null test comes
// first because a std::string must not be built from a null pointer.
void qvVeskGuiController::CloseWhenAsked(const char* variable)
{
    // Test hooks: the variable set to 1 closes the frame as its user would,
    // once the GUI's loop has run out of events.
    const char* close = std::getenv(variable);
    if (close == nullptr || std::string(close) != "1" || m_frame == nullptr)
        return;
    m_frame->CloseWhenIdle();
}

void qvVeskGuiController::CloseAfterFirstIdleWhenAsked()
{
    CloseWhenAsked("QV_GUI_CLOSE_AFTER_IDLE");
}

void qvVeskGuiController::CloseAfterLastStepWhenAsked()
{
    CloseWhenAsked("QV_GUI_CLOSE_AFTER_LAST_STEP");
}

// PreLoadIni runs while the controller has no frame yet, so at start-up it cannot rely on windows
// or the core. LoadIni is called later by both creation paths, once the core exists.
void qvVeskGuiController::CommonGUICreationCode(HWND host)
{
    InitializeWorkspace();
    PreLoadIni(m_iniFileName);
    CreateNewFrame(host);
    LoadParams(m_params);
}

void qvVeskGuiController::InitializeWorkspace()
{
    // The kit keeps its window placement out of the workspace: the frame is
    // placed by its host or by the layout.
}

// A null host gives a frame of its own, any other host a frame attached to it. Neither creator
// returns null, so m_frame is used below without a test.
void qvVeskGuiController::CreateNewFrame(HWND host)
{
    qvIVeskFrame* frame = nullptr;
    if (host != nullptr)
        frame = CreateFrameChild(host);
    else
        frame = CreateFrame();
    // Set before WireFrame, which reaches the frame through this member.
    m_frame = frame;
    WireFrame();
    m_frame->SetGuiController(this);
    UpdateUI(true);
}

qvIVeskFrame* qvVeskGuiController::CreateFrame()
{
    qvIVeskFrame* frame =
        RequireVeskGuiWindowFactory().CreateFrame(qvIVeskGuiWindowFactory::StandardFrame);
    if (frame == nullptr)
        throw misc::qvException(0, "The main frame could not be created.", nullptr);
    return frame;
}

// Returns a frame or throws, as CreateFrame does. The exit handler captures nothing and goes
// through the facade, so it holds no pointer to this controller.
qvIVeskFrame* qvVeskGuiController::CreateFrameChild(HWND host)
{
    qvIVeskFrame* frame = RequireVeskGuiWindowFactory().CreateFrameChild(
        qvIVeskGuiWindowFactory::StandardFrame, host);
    if (frame == nullptr)
        throw misc::qvException(0, "The frame could not be attached to its host window.", nullptr);
    // Without its host the frame's exit ends the GUI.
    frame->SetHostlessExitHandler([] { qvVeskGuiFacade::Destroy(); });
    return frame;
}

// Both handlers capture this controller. RunReported wraps each one to keep a failure inside the
// handler instead of letting it travel into the window code.
void qvVeskGuiController::WireFrame()
{
    m_frame->SetFrameUpdateHandler([this] { RunReported([this] { UpdateFrameWindow(); }); });
    m_frame->SetCloseHandler(
        [this]
        {
            RunReported(
                [this]
                {
                    // The layout is saved first: OnDestroy clears m_frame, and SaveLayout returns
                    // at once without a frame.
                    SaveLayout();
                    OnDestroy();
                });
        });
}

qvVeskanFacade* qvVeskGuiController::CreateFacade(qvIVeskFrame* frame,
                                                  const qvVeskanStartUpParams& params)
{
    return qvVeskanFacade::Create(frame->GetGraphicsViewHandle(), frame->GetMachineBarHandle(),
                                  params, frame->GetFrameHandle());
}

void qvVeskGuiController::ShowCoreView()
{
    // The view's handle is used as a wxWindow pointer here, not as a native handle; a view service
    // that returned anything else would break this cast.
    wxWindow* view = static_cast<wxWindow*>(m_coreFacade->GetViewService()->GetViewHWND());
    if (view != nullptr)
        view->Show(true);
}

void qvVeskGuiController::RegisterNotificationHandler()
{
    m_notificationHandler =
        misc::qvAutoPointer<qvVeskGuiNotificationHandler>(new qvVeskGuiNotificationHandler(this));
    if (m_notificationHandler.IsNull())
        throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
    // The core gets its own pointer to the handler. ShutDown replaces it with an empty one before
    // the core is destroyed.
    m_coreFacade->RegisterNotificationHandler(
        misc::qvAutoPointer<qvVeskanPluginNotificationHandler>(m_notificationHandler));
}

// The common end of both creation paths. It uses the core and the frame without testing them, so
// both must exist by now.
void qvVeskGuiController::AfterCreateGUI()
{
    m_coreFacade->SetProcessRunner(m_processRunner);
    // The core saves presentations with the program this library carries.
    const qvVeskGuiResource program = FindGuiResource(kExeStubResourceType, kExeStubResourceId);
    m_coreFacade->SetPresentationProgram(program.data, program.size, GetGuiLibraryPath());
    // Unit system 1 takes m_moveListPrecision and any other value m_moveListInchPrecision. The
    // choice is made once here from the display units in force.
    m_coreFacade->SetMoveListTextPrecision(static_cast<uint16_t>(
        m_coreFacade->GetDisplayUnitSystem() == 1 ? m_moveListPrecision : m_moveListInchPrecision));
    UpdatePlayButton(true);
    UpdateRestartButton(false);
    UpdateGougeReportButton(false);
    m_frame->GetGraphicsViewWindow()->RegisterCommands(m_keyboardBindings);
    m_frame->UpdateVisibilityButtons();
    UpdateGUI(true);
    UpdateFrameWindowEx();
}

void qvVeskGuiController::UpdateFrameWindow()
{
    // The update handler can be called after the controller has let go of its frame.
    if (m_frame == nullptr)
        return;
    m_frame->FocusGraphicsView();
    m_frame->ShowFrame();
}

void qvVeskGuiController::UpdateFrameWindowEx()
{
    UpdateFrameWindow();
}

void qvVeskGuiController::ForceToolbarsUpdate()
{
    if (m_frame != nullptr)
        platform::kit::SendWindowMessage(m_frame->GetFrameHandle(),
                                         platform::kit::kMsgIdleUpdateCmdUI, 1, 0);
}

// Reached directly, or through OnDestroy when the frame closes by itself. Everything that is saved
// is saved while the core still lives, then the core ends, then the frame.
void qvVeskGuiController::ShutDown()
{
    // Once only: a frame that closed by itself already saved and ended the
    // core, and a second save would write the settings without the core.
    if (m_shutDownDone)
        return;
    m_shuttingDown = true;
    m_updateTimer.Stop();
    if (m_playing)
        StopSimulation(false);
    // A save that fails is reported and the GUI still ends: the core and the
    // frame never outlive their controller.
    if (m_frame != nullptr)
    {
        // Needs the frame and the core: SaveLayout also stores the view's key and mouse bindings,
        // which it reads from the core's view service.
        RunReported(
            [this]
            {
                ResetToolPathRepresentation();
                SaveLayout();
            });
    }
    if (m_guiCreated && !m_settingsRefused)
    {
        // Guarded apart from the layout, so a layout that cannot be saved does not keep the
        // settings from being written. A presentation saves its parameters but leaves the settings
        // file alone.
        RunReported(
            [this]
            {
                if (!m_presentation)
                    SaveIni(m_iniFileName);
                SaveParams(m_params);
            });
    }
    if (m_coreFacade != nullptr)
    {
        // The core loses its handler before it is destroyed, so that its end sends no
        // notifications to a controller that is closing.
        m_coreFacade->RegisterNotificationHandler(
            misc::qvAutoPointer<qvVeskanPluginNotificationHandler>());
        qvVeskanFacade::Destroy();
        m_coreFacade = nullptr;
    }
    m_notificationHandler = misc::qvAutoPointer<qvVeskGuiNotificationHandler>();
    if (m_frame != nullptr)
    {
        // Taken into a local and cleared first, so that nothing called during Destroy finds a
        // frame through the controller.
        qvIVeskFrame* frame = m_frame;
        m_frame = nullptr;
        m_guiCreated = false;
        frame->SetCloseHandler(nullptr);
        // wx deletes the frame later: its windows may still paint, and must
        // not reach a controller that is gone by then.
        frame->SetGuiController(nullptr);
        frame->Destroy();
    }
    m_shutDownDone = true;
}

// The path for a frame that is closing itself. It is detached but not destroyed here: with m_frame
// null, ShutDown skips the layout and the frame and still saves the settings and ends the core.
void qvVeskGuiController::OnDestroy()
{
    ResetToolPathRepresentation();
    if (m_frame != nullptr)
        m_frame->SetGuiController(nullptr);
    m_frame = nullptr;
    ShutDown();
}
