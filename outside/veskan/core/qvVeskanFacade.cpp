/*
 * Gives the process one core facade, which owns the view and keeps the verifier, the display unit
 * and the tool-path manager together. Create builds it, GetFacade hands it out and Destroy deletes
 * it, with a mutex guarding the shared pointer. The constructor loads the verifier and settles
 * what is available, and the switches for verification and collision control depend on that.
 * Colour schemes go into the manager's settings first, and then the registered handler is told.
 */
#include "outside/veskan/core/qvVeskanFacade.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileSystem.h"
#include "outside/veskan/core/qvVeskanCoreTolerances.h"
#include "outside/veskan/core/qvVeskanVerificationJob.h"
#include "outside/veskan/core/qvVeskanViewService.h"
#include "outside/veskan/model/qvVeskanMachineKinematics.h"
#include "post/library/qvMachDef.h"
#include "verifier/host/qvVerifierHost.h"

namespace
{

// The constructor copies these values, so set them before Create; a facade that already exists
// doesn't notice a change.
struct TestHooks
{
    // Unset: what the loaded library gives.
    std::optional<bool> verifierPluginAvailable;
    // Three states: unset follows the library, while true or false overrides it.
    std::optional<bool> verifierAvailable;
    bool collisionControlEngine = false;
    int displayUnitSystem = qvVeskanFacade::kMetric;
};

// The one facade of the process and the hooks it is made with.
std::mutex g_facadeMutex;
// Owned here: made in Make and deleted in Destroy.
qvVeskanFacade* g_facade = nullptr;
TestHooks g_hooks;

} // namespace

qvVeskanFacade* qvVeskanFacade::Create(HWND graphics, HWND machineBar,
                                       const qvVeskanStartUpParams& params, HWND frame)
{
    return Make(graphics, machineBar, params, frame);
}

qvVeskanFacade* qvVeskanFacade::Make(HWND graphics, HWND machineBar,
                                     const qvVeskanStartUpParams& params, HWND frame)
{
    // The lock is held while the facade is built, so nothing the constructor runs may call
    // GetFacade, which would lock the same mutex again. If construction throws, the pointer stays
    // null and Create can be tried again.
    std::lock_guard<std::mutex> lock(g_facadeMutex);
    if (g_facade != nullptr)
        throw misc::qvException(0, "The core facade exists already.", nullptr);
    g_facade = new qvVeskanFacade(graphics, machineBar, params, frame);
    return g_facade;
}

void qvVeskanFacade::Destroy()
{
    qvVeskanFacade* facade = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_facadeMutex);
        // The pointer is taken out under the lock but deleted after it, so code run by the
        // destructor can call GetFacade without a deadlock and gets null. A second Destroy deletes
        // null, which does nothing.
        std::swap(facade, g_facade);
    }
    delete facade;
}

qvVeskanFacade* qvVeskanFacade::GetFacade()
{
    std::lock_guard<std::mutex> lock(g_facadeMutex);
    // The lock covers only the reading of the pointer; the caller must not use it after Destroy.
    return g_facade;
}

void qvVeskanFacade::SetVerifierPluginAvailableForTests(bool available)
{
    g_hooks.verifierPluginAvailable = available;
}

void qvVeskanFacade::SetVerifierAvailableForTests(bool available)
{
    g_hooks.verifierAvailable = available;
}

void qvVeskanFacade::SetCollisionControlEngineEnabledForTests(bool enabled)
{
    g_hooks.collisionControlEngine = enabled;
}

void qvVeskanFacade::SetDisplayUnitSystemForTests(int unitSystem)
{
    g_hooks.displayUnitSystem = unitSystem;
}

void qvVeskanFacade::ResetTestHooks()
{
    g_hooks = TestHooks();
}

qvVeskanFacade::qvVeskanFacade(HWND graphics, HWND machineBar, const qvVeskanStartUpParams& params,
                               HWND frame)
    : m_startUpParams(params), m_machineBar(machineBar), m_frame(frame),
      m_view(new qvVeskanViewService(graphics)),
      m_toolpathManager(new tpgraphic::qvToolpathBaseManager),
      m_displayUnitSystem(g_hooks.displayUnitSystem), m_verifierPluginAvailable(false),
      m_verifierAvailable(false), m_collisionEngine(g_hooks.collisionControlEngine)
{
    // Must come before the availability flags, which take their default from whether a verifier
    // was loaded.
    LoadVerifier();
    const bool loaded = m_verifier != nullptr;
    m_verifierPluginAvailable = g_hooks.verifierPluginAvailable.value_or(loaded);
    m_verifierAvailable = g_hooks.verifierAvailable.value_or(loaded);
    m_mdefRevision = m_mdef.GetKinematicsRevision();
    // The view dies with the facade.
    m_view->SetBeforeRender([this] { RefreshView(); });
}

// The host frees the verifier before it unloads the library.
qvVeskanFacade::~qvVeskanFacade() = default;

void qvVeskanFacade::RegisterNotificationHandler(
    misc::qvAutoPointer<qvVeskanPluginNotificationHandler> handler)
{
    m_handler = handler;
}

void qvVeskanFacade::Record(const char* call)
{
    // Calls made while automatic rendering is off get a suffix, so the list shows what state each
    // one ran in.
    m_calls.push_back(std::string(call) + (m_automaticRendering ? "" : " (rendering off)"));
}

bool qvVeskanFacade::SetAutomaticRenderingScene(bool automatic)
{
    m_calls.push_back(automatic ? "SetAutomaticRenderingScene(1)"
                                : "SetAutomaticRenderingScene(0)");
    // Returning the old state lets a caller switch rendering off, do its work and put back what it
    // found, which also works when such calls are nested.
    const bool previous = m_automaticRendering;
    m_automaticRendering = automatic;
    return previous;
}

std::string qvVeskanFacade::GetVerifierUnavailableReason() const
{
    if (m_verifierAvailable)
        return std::string();
    // A stored reason wins over the two general texts, which only tell a loaded verifier from
    // none.
    if (!m_verifierUnavailableReason.empty())
        return m_verifierUnavailableReason;
    return m_verifier != nullptr ? "the verifier is switched off" : "no verifier is loaded";
}

bool qvVeskanFacade::EnableVerification(bool enable, bool option)
{
    // Logs what was asked for, even if the verifier is unavailable and the switch stays off.
    m_navigationCalls.push_back("EnableVerification(" + std::to_string(enable ? 1 : 0) + ", " +
                                std::to_string(option ? 1 : 0) + ")");
    const bool previous = m_verifierEnabled;
    // The return value is the former state, not success: with no verifier available, asking for
    // true leaves this false. Only a real change resets or follows below, so enabling twice does
    // nothing more.
    m_verifierEnabled = enable && m_verifierAvailable;
    if (previous && !m_verifierEnabled)
        ResetVerification(false);
    // Switched on, the stock shows as it is at the position.
    if (!previous && m_verifierEnabled)
        FollowWithStock();
    return previous;
}

void qvVeskanFacade::SetCollisionControlEnabled(bool enabled)
{
    // Without the engine the request is ignored and the setting stays as it was.
    if (m_collisionEngine)
        m_collisionControl = enabled;
}

double qvVeskanFacade::GetTargetTolerance() const
{
    // For inch display 0.01 mm becomes about 0.00039 in.
    if (m_displayUnitSystem == kInch)
        return veskan::kTargetTolerance / veskan::kMillimetresPerInch;
    return veskan::kTargetTolerance;
}

double qvVeskanFacade::ComputeCollDetTolerance() const
{
    if (m_displayUnitSystem == kInch)
        return veskan::kCollisionDetectionTolerance / veskan::kMillimetresPerInch;
    return veskan::kCollisionDetectionTolerance;
}

bool qvVeskanFacade::IsToolpathEnabled() const
{
    return m_view->IsToolpathEnabled();
}

void qvVeskanFacade::EnableToolpath(bool enable)
{
    m_view->EnableToolpath(enable, false);
}

void qvVeskanFacade::SetToolColorScheme(const tpgraphic::qvToolpathColorScheme& scheme)
{
    // The list files a scheme under its own draw mode, so the copy is set to the per-tool mode
    // first; otherwise a scheme made for mode 0 would replace the plain one.
    tpgraphic::qvToolpathColorScheme byTool = scheme;
    byTool.SetDrawMode(tpgraphic::qvToolpathColorScheme::kByTool);
    m_toolpathManager->GetGraphicIniParams().GetColorSchemeList().SetToolpathColorScheme(byTool);
    // Told only after the scheme is stored, so a handler that reads it back gets the new one.
    const misc::qvAutoPointer<qvVeskanPluginNotificationHandler> handler = Handler();
    if (!handler.IsNull())
        handler->OnToolColorSchemeChanged();
}

void qvVeskanFacade::SetOperationColorScheme(const tpgraphic::qvToolpathColorScheme& scheme)
{
    tpgraphic::qvToolpathColorScheme byOperation = scheme;
    // Same step as for the tools, but under the per-operation mode, so the two schemes don't
    // overwrite each other.
    byOperation.SetDrawMode(tpgraphic::qvToolpathColorScheme::kByOperation);
    m_toolpathManager->GetGraphicIniParams().GetColorSchemeList().SetToolpathColorScheme(
        byOperation);
    const misc::qvAutoPointer<qvVeskanPluginNotificationHandler> handler = Handler();
    if (!handler.IsNull())
        handler->OnOperationColorSchemeChanged();
}

tpgraphic::qvToolpathColorScheme qvVeskanFacade::GetToolpathColorScheme(int drawMode) const
{
    // Without a manager the caller still gets a usable, empty scheme of the mode asked for.
    if (m_toolpathManager.IsNull())
        return tpgraphic::qvToolpathColorScheme(drawMode);
    return m_toolpathManager->GetGraphicIniParams().GetColorSchemeList().GetToolpathColorScheme(
        drawMode);
}

qvIVeskinViewService* qvVeskanFacade::GetViewService() const
{
    // The facade keeps ownership: callers must not delete the view, and the pointer ends with the
    // facade.
    return m_view.get();
}
