#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/misc/qvAutoPointer.h"
#include "outside/veskan/core/qvToolpathBaseManager.h"
#include "outside/veskan/core/qvVeskanPluginNotificationHandler.h"
#include "outside/veskan/core/qvVeskanStartUpParams.h"
#include "platform/qvWindowHandle.h"

class qvIProgressProcessRunner;
class qvIVeskinViewService;
class qvVeskanViewService;

// The machine-simulation core as its client sees it. One facade per
// process, made by Create or CreatePresentationFacade and ended by Destroy;
// the client never deletes it.
class qvVeskanFacade
{
public:
    // Unit systems of the display.
    static constexpr int kMetric = 1;
    static constexpr int kInch = 2;
    // Bounds of the simulation speed.
    static constexpr short kMinSimulationSpeed = -11;
    static constexpr short kMaxSimulationSpeed = 11;

    // Throw misc::qvException while a facade exists.
    static qvVeskanFacade* Create(HWND graphics, HWND machineBar,
                                  const qvVeskanStartUpParams& params, HWND frame);
    // Also throws misc::qvException when the presentation file does not exist.
    static qvVeskanFacade* CreatePresentationFacade(HWND graphics, HWND machineBar,
                                                    const std::string& presentationFile,
                                                    HWND frame);
    // Ends the facade; without one it does nothing.
    // The start-up parameters a saved presentation carries: the name of its
    // interface texts. False, with params unchanged, for a file that is
    // missing or not a presentation's parameters.
    static bool ReadPresentationParamsBinFile(const std::string& path,
                                              qvVeskanStartUpParams& params);
    // Writes that file; false when it cannot be written.
    static bool WritePresentationParamsBinFile(const std::string& path,
                                               const qvVeskanStartUpParams& params);
    static void Destroy();
    // The facade, or null.
    static qvVeskanFacade* GetFacade();

    // Availability of the parts the stand-in does not have, read by Create:
    // tests set them before. All off, metric units, by default.
    static void SetVerifierPluginAvailableForTests(bool available);
    static void SetVerifierAvailableForTests(bool available);
    static void SetCollisionControlEngineEnabledForTests(bool enabled);
    static void SetDisplayUnitSystemForTests(int unitSystem);
    static void ResetTestHooks();

    qvVeskanFacade(const qvVeskanFacade&) = delete;
    qvVeskanFacade& operator=(const qvVeskanFacade&) = delete;

    // The core keeps the handler but does not own it.
    void
    RegisterNotificationHandler(misc::qvAutoPointer<qvVeskanPluginNotificationHandler> handler);
    const misc::qvAutoPointer<qvVeskanPluginNotificationHandler>& GetNotificationHandler() const
    {
        return m_handler;
    }
    // Not owned.
    void SetProcessRunner(qvIProgressProcessRunner* runner) { m_processRunner = runner; }
    qvIProgressProcessRunner* GetProcessRunner() const { return m_processRunner; }

    const qvVeskanStartUpParams& GetStartUpParams() const { return m_startUpParams; }
    HWND GetMachineBarHWND() const { return m_machineBar; }
    HWND GetFrameHWND() const { return m_frame; }

    // Rendering.
    void SetRenderLock(bool locked) { m_renderLocked = locked; }
    bool IsRenderLocked() const { return m_renderLocked; }
    // Returns the previous setting.
    bool SetAutomaticRenderingScene(bool automatic);
    bool IsAutomaticRenderingScene() const { return m_automaticRendering; }
    const std::string& GetCaption() const { return m_caption; }
    void SetCaption(const std::string& caption) { m_caption = caption; }

    // Units and texts.
    int GetDisplayUnitSystem() const { return m_displayUnitSystem; }
    void SetDisplayUnitSystem(int unitSystem) { m_displayUnitSystem = unitSystem; }
    void SetMoveListTextPrecision(uint16_t decimals) { m_moveListPrecision = decimals; }
    uint16_t GetMoveListTextPrecision() const { return m_moveListPrecision; }
    // 1 by moves, 2 by time.
    int GetSimulationMetrics() const { return m_simulationMetrics; }
    // Empty until a machine is loaded.
    const std::string& GetMachineFileName() const { return m_machineFileName; }

    // Playback. The speed is clamped to kMinSimulationSpeed..kMaxSimulationSpeed.
    void SetSimulationSpeed(short speed);
    short GetSimulationSpeed() const { return m_simulationSpeed; }
    // Tells the handler OnBeginRestart, then OnRestart.
    void RestartSimulation();
    int GetRestartCount() const { return m_restartCount; }

    // Verification: the plug-in gives the tool bar, the verifier the modes.
    bool IsVerifierPluginAvailable() const { return m_verifierPluginAvailable; }
    bool IsVerifierAvailable() const { return m_verifierAvailable; }
    // Without a verifier verification stays off. Returns the previous state;
    // the option is the client's and has no effect in the stand-in.
    bool EnableVerification(bool enable, bool option);
    bool IsVerifierEnabled() const { return m_verifierEnabled; }

    // Collision control: without the engine it is off and cannot be set.
    bool IsCollisionControlEngineEnabled() const { return m_collisionEngine; }
    bool IsCollisionControlEnabled() const { return m_collisionEngine && m_collisionControl; }
    void SetCollisionControlEnabled(bool enabled);
    bool IsBetweenMovesCollCtrlEnabled() const { return IsCollisionControlEnabled(); }
    // In display units.
    double ComputeCollDetTolerance() const;

    // The tool path's visibility lives in the view.
    bool IsToolpathEnabled() const;
    void EnableToolpath(bool enable);
    bool IsMachineInEditMode() const { return m_machineEditMode; }

    misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> GetToolpathManager() const
    {
        return m_toolpathManager;
    }
    // Owned by the facade.
    qvIVeskinViewService* GetViewService() const;

private:
    qvVeskanFacade(HWND graphics, HWND machineBar, const qvVeskanStartUpParams& params, HWND frame);
    ~qvVeskanFacade();

    static qvVeskanFacade* Make(HWND graphics, HWND machineBar, const qvVeskanStartUpParams& params,
                                HWND frame);

    qvVeskanStartUpParams m_startUpParams;
    HWND m_machineBar;
    HWND m_frame;
    std::unique_ptr<qvVeskanViewService> m_view;
    misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> m_toolpathManager;
    misc::qvAutoPointer<qvVeskanPluginNotificationHandler> m_handler;
    qvIProgressProcessRunner* m_processRunner = nullptr;
    bool m_renderLocked = false;
    bool m_automaticRendering = true;
    std::string m_caption;
    int m_displayUnitSystem;
    uint16_t m_moveListPrecision = 3;
    int m_simulationMetrics = 1;
    std::string m_machineFileName;
    short m_simulationSpeed = 0;
    int m_restartCount = 0;
    bool m_verifierPluginAvailable;
    bool m_verifierAvailable;
    bool m_verifierEnabled = false;
    bool m_collisionEngine;
    bool m_collisionControl = true;
    bool m_machineEditMode = false;
};
