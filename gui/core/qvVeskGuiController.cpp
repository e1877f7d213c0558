/*
 * Sets up and ends the controller, and holds its helpers for resource files, stored integers and
 * numbered error messages. The constructor starts without a frame or facade and ties the update
 * timer to OnTick; the destructor runs ShutDown first. LoadResources keeps the first path it gets,
 * while the alternate resource file is searched for separately and kept in a string that all
 * controllers share. WriteRegistry and ReadRegistry work on the one key that GetRegistry names.
 */
#include "gui/core/qvVeskGuiController.h"

#include <stdexcept>

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileName.h"
#include "foundation/misc/qvFileSystem.h"
#include "foundation/post/qvResourceDll.h"
#include "gui/core/qvVeskDialogProcessRunner.h"
#include "gui/core/qvVeskExceptionHandler.h"
#include "gui/core/qvVeskGuiDll.h"
#include "gui/core/qvVeskGuiNotificationHandler.h"
#include "gui/core/qvVeskGuiResources.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/model/qvVeskanUtils.h"
#include "platform/qvFiles.h"
#include "platform/qvSettingsStore.h"

std::string qvVeskGuiController::m_alternateResourceFileName;

namespace
{

const char* const kSettingsFileName = "gui_settings.ini";

// The path of a file beside the host program.
std::string BesideProgram(const std::string& fileName)
{
    // Only the file name is replaced, so a program /opt/app/host gives /opt/app/gui_settings.ini.
    misc::qvFileName path(platform::GetExecutablePath(), false);
    path.SetFileName(fileName);
    return path.GetFilePath();
}

} // namespace

qvVeskGuiController::qvVeskGuiController()
    : m_simMode(Backplot), m_notificationsEnabled(true), m_coreFacade(nullptr),
      m_collisionsPending(false), m_outOfRangePending(false), m_toolPathInitialized(false),
      m_simulationStarted(false), m_fastRun(false), m_moveListLoaded(false), m_machineLoaded(false),
      m_playing(false), m_lockUpdate(false), m_frame(nullptr), m_playLoop(false),
      m_presentation(false), m_guiCreated(false), m_hideMenu(false),
      m_iniFileName(BesideProgram(kSettingsFileName)), m_simulationSpeed(0),
      m_processRunner(new qvVeskDialogProcessRunner), m_moveListPrecision(3),
      m_moveListInchPrecision(4), m_saveUIState(false), m_gougeListValid(true),
      m_stopOnOperationChange(false), m_messageBoxesEnabled(true), m_shuttingDown(false),
      m_verificationFailureReported(false), m_lastFailureNci(0), m_wasVerifierEnabled(-1),
      m_shutDownDone(false)
{
    // The handler holds a bare this; that stays valid because the controller cannot be copied and
    // the timer is its own member.
    m_updateTimer.SetTickHandler([this](long tick) { return OnTick(tick); });
}

// RunReported keeps a failing ShutDown from throwing out of the destructor, which would end the
// program. Virtual calls made from here reach this class's versions, no longer those of a derived
// controller.
qvVeskGuiController::~qvVeskGuiController()
{
    // A GUI still running is saved and ended here, so that nothing is lost
    // when a variant deletes its controller without shutting down first.
    RunReported([this] { ShutDown(); });
    // Deleted only now, so that the runner still exists while ShutDown runs.
    delete m_processRunner;
    m_processRunner = nullptr;
}

// Returns the former state so that a caller can put it back: a nested lock gets true and restores
// true, and the outer one restores false.
bool qvVeskGuiController::LockUpdate(bool lock)
{
    const bool previous = m_lockUpdate;
    m_lockUpdate = lock;
    return previous;
}

void qvVeskGuiController::LoadResources(const std::string& resourceLibrary)
{
    if (!m_resourceFileName.empty())
        return;
    // Stored before loading, so after a load that fails with a message a later call returns early.
    m_resourceFileName = resourceLibrary;
    SetUpResources(resourceLibrary);
}

void qvVeskGuiController::SetUpResources(const std::string& path)
{
    try
    {
        // A data file of texts, parsed: never code loaded from a path that
        // settings or presentations name.
        GetGuiResourceDll().SetFile(path);
    }
    catch (const std::exception& e)
    {
        qvVeskanUtils::MessageBoxA(misc::from_ascii(e.what()));
    }
}

const std::string& qvVeskGuiController::GetAlternateResourcesFileName()
{
    return m_alternateResourceFileName;
}

std::string qvVeskGuiController::GetAlternateResourceFileNameByCurrentModulePath()
{
    misc::qvFileName path(platform::GetExecutablePath(), false);
    path.SetFileCoreName(qvVeskanUtils::GetCustomIconsResourceDLLFileName());
    path.SetFileExtention("dll");
    const std::string candidate = path.GetFilePath();
    return misc::qvFileSystem::FileExists(candidate) ? candidate : std::string();
}

std::string
qvVeskGuiController::GetAlternateResourceFileNameByVeskanRes(const std::string& resourceLibrary)
{
    misc::qvFileName path(resourceLibrary, false);
    path.SetFileCoreName(qvVeskanUtils::GetCustomIconsResourceDLLFileName());
    path.SetFileExtention("dll");
    return path.GetFilePath();
}

// Looks beside the host program first, then beside the resource library. Clearing the name at the
// start means that a search without a hit leaves it empty, not at an earlier result.
void qvVeskGuiController::PrepareAlternateResourceFileName(const std::string& resourceLibrary)
{
    m_alternateResourceFileName.clear();
    std::string candidate = GetAlternateResourceFileNameByCurrentModulePath();
    if (candidate.empty())
        candidate = GetAlternateResourceFileNameByVeskanRes(resourceLibrary);
    // The candidate from the library's folder arrives unchecked, so its existence is tested here.
    if (!candidate.empty() && misc::qvFileSystem::FileExists(candidate))
        m_alternateResourceFileName = candidate;
}

qvVeskGuiController::SimModes qvVeskGuiController::DefaultMode() const
{
    // Without a facade the answer is Backplot; Verification needs a facade that reports a
    // verifier.
    return m_coreFacade != nullptr && m_coreFacade->IsVerifierAvailable() ? Verification : Backplot;
}

void qvVeskGuiController::SetDefaultMode()
{
    m_simMode = DefaultMode();
}

bool qvVeskGuiController::IsAutomationModeEnabled() const
{
    return qvVeskanUtilsForAutomation::IsAutomationEnabled();
}

std::string qvVeskGuiController::GetRegistry()
{
    const qvVeskGuiDll& application = qvVeskGuiDll::Instance();
    return "SOFTWARE\\" + application.GetRegistryKey() + "\\" + application.GetProfileName() + "\\";
}

void qvVeskGuiController::WriteRegistry(std::string name, int value)
{
    platform::SettingsKey key;
    if (key.Create(GetRegistry()) != platform::kSettingsSuccess)
        return;
    // Negative numbers survive the round trip: -1 is stored as 4294967295 and ReadRegistry casts
    // it back to -1.
    const uint32_t data = static_cast<uint32_t>(value);
    key.SetValue(name, platform::kSettingsTypeDword, &data, sizeof(data));
}

int qvVeskGuiController::ReadRegistry(std::string name, int defaultValue)
{
    platform::SettingsKey key;
    if (key.Create(GetRegistry()) != platform::kSettingsSuccess)
        return defaultValue;
    uint32_t data = 0;
    uint32_t size = sizeof(data);
    uint32_t type = 0;
    // The size goes in as the room available, 4 bytes, and is compared afterwards; a value of
    // another length yields the default.
    if (key.QueryValue(name, &type, &data, &size) != platform::kSettingsSuccess ||
        size != sizeof(data))
        return defaultValue;
    return static_cast<int>(data);
}

void qvVeskGuiController::CommonExceptionHandling(unsigned long messageId,
                                                  const std::string& fallbackText,
                                                  const std::string& detail)
{
    std::string text;
    try
    {
        text = GetResourceText(static_cast<uint32_t>(messageId), "ErrorMessages");
    }
    catch (const std::exception& e)
    {
        // A std::exception from the lookup is shown in a box of its own, so the user sees two
        // boxes: this one, then the caller's fallback text.
        qvVeskanUtils::MessageBoxA(misc::from_ascii(e.what()));
        text = fallbackText;
    }
    catch (const misc::qvException&)
    {
        // The texts are not loaded or lack the id: the caller's text stands.
        text = fallbackText;
    }
    // "Load failed" with the detail "a.nc" becomes "Load failed - a.nc"; an empty detail adds no
    // dash.
    if (!detail.empty())
        text += " - " + detail;
    qvVeskExceptionHandler::HandleErr(misc::qvException(0, text, nullptr));
}
