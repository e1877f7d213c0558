/*
 * Holds the one facade through which a host creates, starts, runs and closes the GUI, and passes
 * the work on to a controller it owns. ConstructFacade and Destroy make and end that facade under
 * one lock. The Initialize overloads turn their input into a start-up record and meet in
 * InitializeApplication, which has the controller create the GUI; the settings file form then also
 * loads a key map, a machine and a tool path. Errors inside RunReported are reported and not
 * thrown on, so a step can return normally after failing, and later steps test for what they need.
 */
#include "gui/core/qvVeskGuiFacade.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileName.h"
#include "foundation/misc/qvFileSystem.h"
#include "foundation/post/qvResourceDll.h"
#include "gui/core/qvVeskException.h"
#include "gui/core/qvVeskExceptionHandler.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiDll.h"
#include "gui/core/qvVeskGuiLayoutParams.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/qvVeskGuiStartUpParams.h"
#include "outside/veskan/core/qvIVeskinViewService.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanIniParams.h"
#include "outside/veskan/core/qvVeskanStartUpParams.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/qvDebugOutput.h"
#include "platform/qvFiles.h"

qvVeskGuiFacade* qvVeskGuiFacade::m_singleFacade = nullptr;
// Recursive, so that a call back into ConstructFacade or Destroy on the same thread does not block
// on its own lock.
std::recursive_mutex qvVeskGuiFacade::m_singleFacadeCritSection;

namespace
{

const char* const kResourceLibraryName = "qvVeskan_res.dll";

void Trace(const char* what)
{
    platform::OutputDebugString(std::string("ZIDEZIVO: ") + what + "\n");
}

} // namespace

qvVeskGuiFacade::qvVeskGuiFacade() : m_controller(nullptr)
{
    // Without a host wx application the library runs wx itself, for as long
    // as a facade lives.
    platform::kit::AcquireWx();
    // If this fails, m_controller stays null and the facade still exists, which is why the methods
    // below test for it.
    RunReported([this] { m_controller = new qvVeskGuiController; });
}

// Takes ownership: the destructor deletes the controller given here.
qvVeskGuiFacade::qvVeskGuiFacade(qvVeskGuiController* controller) : m_controller(controller)
{
    platform::kit::AcquireWx();
}

qvVeskGuiFacade::~qvVeskGuiFacade()
{
    RunReported(
        [this]
        {
            // The member is cleared before the delete, so a call that comes back during the
            // controller's destruction finds none.
            qvVeskGuiController* controller = m_controller;
            m_controller = nullptr;
            delete controller;
        });
    // The resources are unloaded after the controller is gone and wx is released last, so both are
    // still there while the controller is destroyed.
    GetGuiResourceDll().Unload();
    platform::kit::ReleaseWx();
}

qvVeskGuiFacade* qvVeskGuiFacade::ConstructFacade()
{
    // The lock covers the test and the creation together; otherwise two threads could both find
    // null and make two facades.
    std::lock_guard<std::recursive_mutex> lock(m_singleFacadeCritSection);
    if (m_singleFacade == nullptr)
    {
        // A failure leaves the pointer null. The caller then gets null, and the next call tries
        // again.
        RunReported(
            []
            {
                // Comes first, so that the host's registry names are in place before the
                // controller is built.
                UpdateRegistryKeys();
                m_singleFacade = new qvVeskGuiFacade;
            });
    }
    return m_singleFacade;
}

qvVeskGuiFacade* qvVeskGuiFacade::GetSingleFacade()
{
    return m_singleFacade;
}

void qvVeskGuiFacade::Destroy()
{
    std::lock_guard<std::recursive_mutex> lock(m_singleFacadeCritSection);
    if (m_singleFacade == nullptr)
        return;
    RunReported(
        []
        {
            qvVeskGuiFacade* facade = m_singleFacade;
            // Cleared first, so that a window closing inside finds no facade.
            m_singleFacade = nullptr;
            // Shuts the controller down before the delete. It reports its own errors, so a failed
            // shutdown does not keep the facade from being deleted.
            facade->DestroyApplication();
            delete facade;
        });
    m_singleFacade = nullptr;
}

// Puts the library's registry key under the host's. A host key of "Host\App" or "Host\App\" gives
// "Host\App\qvVeskDefGUI.dll" either way. An empty host value leaves the name set before.
void qvVeskGuiFacade::UpdateRegistryKeys()
{
    std::string hostKey;
    std::string hostProfile;
    if (!platform::kit::qvKitApp::GetHostIdentity(hostKey, hostProfile))
        return;
    qvVeskGuiDll& application = qvVeskGuiDll::Instance();
    if (!hostKey.empty())
    {
        const bool endsWithSeparator = hostKey.back() == '\\';
        application.SetRegistryKey(hostKey + (endsWithSeparator ? "" : "\\") + "qvVeskDefGUI.dll");
    }
    if (!hostProfile.empty())
        application.SetProfileName(hostProfile);
}

void qvVeskGuiFacade::DestroyApplication()
{
    RunReported(
        [this]
        {
            Trace("Destroy Application");
            if (m_controller != nullptr)
                m_controller->ShutDown();
        });
}

void qvVeskGuiFacade::Initialize(HWND hostWindow, const std::string& settingsFile)
{
    // Declared outside the reported block, so that it outlives an exception and the end of this
    // method can still turn rendering back on.
    RenderingRestore restore;
    RunReported(
        [&]
        {
            Trace("Initialize");
            qvVeskanIniParams ini(settingsFile, 1);
            const std::string resourceLibrary = GetVeskanResourceFileFullName(
                misc::qvFileName(settingsFile, false), ini.GetResourceFileName());
            qvVeskanStartUpParams startUp(ini);
            // The resolved path replaces the name from the settings, which may be empty.
            startUp.SetResourceFileName(resourceLibrary);
            qvVeskGuiLayoutParams layout;
            qvVeskGuiController::ReadLayoutFlags("startup", layout, settingsFile);
            qvVeskGuiStartUpParams record(startUp, layout);
            InitializeApplication(hostWindow, resourceLibrary, record, settingsFile);
            Trace("qvVeskGuiFacade::Initialize");
            qvVeskanFacade* core = GetCoreFacade();
            // InitializeApplication reports its own errors and returns normally, so this test is
            // what stops the start-up after the GUI could not be created.
            if (core == nullptr)
                throw misc::qvException(0, "Core facade uninitialized!", nullptr);

            // The key map in use, beside the settings file unless the settings
            // name one. A bad one is reported and the start-up goes on.
            const char* const kCurrentKeyMapName = "current.keymap";
            // Settings in C:\data\start.ini give C:\data\current.keymap.
            misc::qvFileName keyMap(settingsFile, false);
            keyMap.SetFileName(kCurrentKeyMapName);
            const std::string keyMapPath =
                ini.GetCrtKeyFileName().empty() ? keyMap.GetFilePath() : ini.GetCrtKeyFileName();
            RunReported(
                [this, &keyMapPath] {
                    GetCoreFacade()->GetViewService()->SetGraphPluginCurrentKeyBindingsFromStdFile(
                        keyMapPath);
                });
            AutoLoad(ini, *core, restore);
        });
    // Also after a load that failed and was reported.
    if (restore.pending && GetCoreFacade() != nullptr)
        RunReported([&] { GetCoreFacade()->SetAutomaticRenderingScene(restore.previous); });
}

// Loads the machine, then the tool path, then starts the run, each only if the step before allows
// it. It can leave with rendering still off, in which case restore.pending tells Initialize to
// turn it back on.
void qvVeskGuiFacade::AutoLoad(const qvVeskanIniParams& ini, qvVeskanFacade& core,
                               RenderingRestore& restore)
{
    const std::string& machine = ini.GetMachineDefinitionFileName();
    // A machine file that does not exist ends the automatic load without a message.
    if (!ini.GetAutoLoad() || !misc::qvFileSystem::FileExists(machine))
        return;
    Trace("Load Machine Definition");
    // The scene is drawn once at the end, not after every part of the loads.
    restore.previous = core.SetAutomaticRenderingScene(false);
    // Set only once the old value is in restore. From here on an exception or the early return
    // below leaves the restoring to Initialize.
    restore.pending = true;
    core.LoadMachineDefinition(machine, nullptr);
    // Follows the load, so a machine that fails to load does not become the current path.
    SetMachinePath(machine);
    const std::string& toolPath = ini.GetNCFileName();
    // The machine stays loaded without a tool path. Pending is still true, so Initialize restores
    // the rendering.
    if (!misc::qvFileSystem::FileExists(toolPath))
        return;
    Trace("Load Tool Path");
    if (m_controller != nullptr)
        m_controller->LoadToolPath(toolPath);
    // Cleared so that Initialize does not restore a second time. Rendering goes back to its old
    // setting before the run starts, not after it.
    restore.pending = false;
    core.SetAutomaticRenderingScene(restore.previous);
    if (ini.GetAutoStart())
        core.RunSimulation();
}

// For a host that passes its parameters directly: there is no settings file, so the layout is a
// default record and the settings path is empty.
void qvVeskGuiFacade::Initialize(HWND hostWindow, const qvVeskanStartUpParams& params)
{
    RunReported(
        [&]
        {
            qvVeskGuiLayoutParams layout;
            qvVeskGuiStartUpParams record(params, layout);
            InitializeApplication(hostWindow, params.GetResourceFileName(), record, "");
        });
}

void qvVeskGuiFacade::Initialize(HWND hostWindow, const qvVeskGuiStartUpParams& params)
{
    RunReported(
        [&]
        {
            InitializeApplication(hostWindow, params.GetStartUpParams().GetResourceFileName(),
                                  params, "");
        });
}

void qvVeskGuiFacade::InitializeApplication(HWND parent, const std::string& resourceLibrary,
                                            const qvVeskanStartUpParams& params,
                                            const std::string& settingsFile)
{
    RunReported(
        [&]
        {
            Trace("Initialize Application");
            qvVeskGuiLayoutParams layout;
            qvVeskGuiController::ReadLayoutFlags("startup", layout, settingsFile);
            qvVeskGuiStartUpParams record(params, layout);
            if (m_controller != nullptr)
                m_controller->CreateGUI(parent, resourceLibrary, record, settingsFile);
        });
}

// Does nothing without a controller and reports its own errors. Callers learn of a failure only by
// asking for the core facade.
void qvVeskGuiFacade::InitializeApplication(HWND parent, const std::string& resourceLibrary,
                                            const qvVeskGuiStartUpParams& params,
                                            const std::string& settingsFile)
{
    RunReported(
        [&]
        {
            Trace("Initialize Application");
            if (m_controller != nullptr)
                m_controller->CreateGUI(parent, resourceLibrary, params, settingsFile);
        });
}

// The resource library is taken from beside the executable unless the parameters file can be read,
// in which case the name in it wins.
void qvVeskGuiFacade::InitializePresentation(HWND hostWindow, const char* parametersFile)
{
    RunReported(
        [&]
        {
            misc::qvFileName program(platform::GetExecutablePath(), false);
            program.SetFileName(kResourceLibraryName);
            std::string resource = program.GetFilePath();
            // A std::string must not be built from a null pointer, so null becomes an empty name.
            const std::string parameters = parametersFile == nullptr ? "" : parametersFile;
            qvVeskanStartUpParams presentation(kResourceLibraryName);
            if (qvVeskanFacade::ReadPresentationParamsBinFile(parameters, presentation))
                resource = presentation.GetResourceFileName();
            // Only the resource name is carried over from the parameters read above; the record
            // passed on is a new one.
            qvVeskanStartUpParams startUp(resource);
            misc::qvFileName parametersName(parameters, false);
            InitializePresentation(hostWindow, startUp, parametersName);
        });
}

void qvVeskGuiFacade::InitializePresentation(HWND hostWindow, const qvVeskanStartUpParams& params,
                                             misc::qvFileName& parametersFile)
{
    RunReported(
        [&]
        {
            if (m_controller != nullptr)
                m_controller->CreatePresentationGUI(hostWindow, params.GetResourceFileName(),
                                                    parametersFile);
        });
}

// A given name is returned as it stands, without a test that the file exists. Otherwise the
// library is looked for beside the settings file, and its absence is raised as a GUI error.
std::string qvVeskGuiFacade::GetVeskanResourceFileFullName(const misc::qvFileName& settingsFile,
                                                           const std::string& givenName)
{
    if (!givenName.empty())
        return givenName;
    misc::qvFileName resource(settingsFile);
    resource.SetFileName(kResourceLibraryName);
    const std::string path = resource.GetFilePath();
    if (!misc::qvFileSystem::FileExists(path))
        ThrowGuiException(2);
    return path;
}

void qvVeskGuiFacade::RunApplication()
{
    RunReported(
        [this]
        {
            platform::kit::RunMessageLoop(
                [this](long idleCount)
                {
                    // The controller's idle work comes with its refresh; the loop
                    // only needs to know when there is none.
                    (void)idleCount;
                    return false;
                });
        });
}

HWND qvVeskGuiFacade::GetViewHWND() const
{
    return m_controller == nullptr ? nullptr : m_controller->GetFrameHandle();
}

qvVeskanFacade* qvVeskGuiFacade::GetCoreFacade()
{
    return m_controller == nullptr ? nullptr : m_controller->GetCoreFacade();
}

// Without a controller the process is not run and the result is 0.
int qvVeskGuiFacade::Execute(qvIProgressProcess* process, qvIProgressHandler* handler)
{
    return m_controller == nullptr ? 0 : m_controller->Execute(process, handler);
}

qvIProgressHandler* qvVeskGuiFacade::CreateProgressDialog()
{
    return m_controller == nullptr ? nullptr : m_controller->CreateProgressDialog();
}

void qvVeskGuiFacade::InitializeResources(const std::string& resourceLibrary)
{
    Trace("InitializeResources");
    RunReported(
        [&]
        {
            if (m_controller != nullptr)
                m_controller->LoadResources(resourceLibrary);
        });
}

// Hands out a copy owned by the returned pointer. Changes to it reach the controller only through
// SetKeyboardBindings. Without a controller the pointer is empty.
misc::qvAutoPointer<qvVeskGuiKeyboardBindings> qvVeskGuiFacade::GetKeyboardBindings()
{
    if (m_controller == nullptr)
        return misc::qvAutoPointer<qvVeskGuiKeyboardBindings>();
    return misc::qvAutoPointer<qvVeskGuiKeyboardBindings>(
        new qvVeskGuiKeyboardBindings(m_controller->GetKeyboardBindings()));
}

void qvVeskGuiFacade::SetKeyboardBindings(const qvVeskGuiKeyboardBindings& bindings)
{
    if (m_controller != nullptr)
        m_controller->SetKeyboardBindings(bindings);
}

void qvVeskGuiFacade::SetMachinePath(const std::string& path)
{
    if (m_controller != nullptr)
        m_controller->SetMachinePath(std::string(path));
}

// A missing controller is reported here, because the user would otherwise take the layout as
// saved.
void qvVeskGuiFacade::SaveLayout(const std::string& path)
{
    if (m_controller == nullptr)
    {
        qvVeskExceptionHandler::HandleErr(misc::qvException(0, "GUI is not initialized", nullptr));
        return;
    }
    RunReported([&] { m_controller->SaveLayout(path); });
}

// The flag silences only the message about a missing file; a missing controller is reported in
// either case.
void qvVeskGuiFacade::LoadLayout(const std::string& path, bool reportMissing)
{
    if (m_controller == nullptr)
    {
        qvVeskExceptionHandler::HandleErr(misc::qvException(0, "GUI is not initialized", nullptr));
        return;
    }
    if (!misc::qvFileSystem::FileExists(path))
    {
        if (reportMissing)
            qvVeskExceptionHandler::HandleErr(
                misc::qvException(0, "File " + path + " does not exist.", nullptr));
        return;
    }
    RunReported([&] { m_controller->LoadLayout(path); });
}
