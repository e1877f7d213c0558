#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/geometry/qvTPoint2d.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "gui/core/qvVeskGuiApi.h"
#include "gui/core/qvVeskGuiControllerParams.h"
#include "gui/core/qvVeskGuiKeyboardBindings.h"
#include "gui/core/qvVeskGuiState.h"
#include "gui/core/qvVeskGuiUpdateTimer.h"
#include "outside/veskan/core/qvVeskanNotificationRecords.h"
#include "outside/veskan/core/qvVeskanOperationCollection.h"
#include "outside/veskan/core/qvVeskanPluginNotificationHandler.h"
#include "outside/veskan/core/qvVeskanView.h"
#include "platform/qvWindowHandle.h"

class qvVeskanFacade;
class qvVeskanMDefNode;
class qvVeskanStartUpParams;
class qvVeskFrame;
class qvIVeskFrame;
class qvVeskGuiNotificationHandler;
class qvVeskGuiStartUpParams;
class qvIProgressHandler;
class qvIProgressProcess;
class qvIProgressProcessRunner;

namespace misc
{
class qvFileName;
}

// The one object that owns the running GUI: its frame, the core facade, the
// settings, and every reaction to the user and to the core.
class QVGUI_API qvVeskGuiController
{
public:
    // Of a fixed type: a stored mode out of the list is read as it is and
    // refused where it is used.
    enum SimModes : int
    {
        Kinematic = 0,
        Backplot = 1,
        Verification = 2
    };

    // An axis-limit event kept until a tool path is loaded.
    struct OutOfRangeRecord
    {
        std::string axis;
        int kind;
    };

    qvVeskGuiController();
    virtual ~qvVeskGuiController();
    qvVeskGuiController(const qvVeskGuiController&) = delete;
    qvVeskGuiController& operator=(const qvVeskGuiController&) = delete;

    // Creation; a null parent makes a top-level frame, an empty settings file
    // keeps the default beside the host program.
    virtual void CreateGUI(HWND parent, const std::string& resourceLibrary,
                           const qvVeskGuiStartUpParams& params, const std::string& iniFile);
    virtual qvVeskanFacade* CreateFacade(qvIVeskFrame* frame, const qvVeskanStartUpParams& params);
    virtual void AfterCreateGUI();
    virtual void UpdateFrameWindow();
    virtual void UpdateFrameWindowEx();
    // The frames come from the installed window factory.
    virtual qvIVeskFrame* CreateFrame();
    virtual qvIVeskFrame* CreateFrameChild(HWND host);
    virtual void LoadParams(qvVeskGuiControllerParams& params);
    virtual void SaveParams(qvVeskGuiControllerParams& params);
    virtual void CreateNewFrame(HWND host);

    void CreatePresentationGUI(HWND host, const std::string& resourceLibrary,
                               misc::qvFileName& presentationFile);
    // Saves and tears down; runs once.
    void ShutDown();
    // The frame closed by itself.
    void OnDestroy();

    void LoadResources(const std::string& resourceLibrary);
    static const std::string& GetAlternateResourcesFileName();

    qvVeskanFacade* GetCoreFacade() const { return m_coreFacade; }
    qvVeskFrame* GetFrame() const;
    HWND GetFrameHandle() const;
    qvVeskGuiControllerParams& GetParams() { return m_params; }
    const qvVeskGuiControllerParams& GetParams() const { return m_params; }
    qvVeskGuiState& GetUIUpdateData() { return m_uiState; }
    const qvVeskGuiKeyboardBindings& GetKeyboardBindings() const { return m_keyboardBindings; }
    void SetKeyboardBindings(const qvVeskGuiKeyboardBindings& bindings)
    {
        m_keyboardBindings = bindings;
    }
    bool IsPresentation() const { return m_presentation; }
    // The hot-key sheet over copies of every binding; OK puts them in use.
    void ChangeGraphPluginKeyboardAndMouseBindingsDialog();
    SimModes GetSimMode() const { return m_simMode; }
    const std::string& GetIniFileName() const { return m_iniFileName; }
    const std::string& GetResourceFileName() const { return m_resourceFileName; }
    bool IsMoveListLoaded() const { return m_moveListLoaded; }
    bool IsToolPathInitialized() const { return m_toolPathInitialized; }
    bool AreMessageBoxesEnabled() const { return m_messageBoxesEnabled; }
    bool GetPlayStatus() const { return m_playing; }
    // Set while the core runs the simulation: the report then adds rows
    // without laying them out.
    bool IsSimulationRunning() const { return m_simulationStarted; }
    void SetPlayStatus(bool playing) { m_playing = playing; }
    bool LockUpdate(bool lock);
    // Set while the controller shows a modal message.
    bool IsUpdateLocked() const { return m_lockUpdate; }

    qvIProgressHandler* CreateProgressDialog();
    void CreatePresentation(const std::string& exePath, bool flag, std::string caption);

    // The GUI's registry root "SOFTWARE\<key>\<profile>\".
    static std::string GetRegistry();
    // Static: the windows write their state as they go, after the controller
    // has let go of them.
    static void WriteRegistry(std::string name, int value);
    static int ReadRegistry(std::string name, int defaultValue);

    // Errors identified by a message number of "ErrorMessages".
    static void CommonExceptionHandling(unsigned long messageId, const std::string& fallbackText,
                                        const std::string& detail);

    // Settings file.
    void LoadIni(std::string iniFile);
    void SaveIni(std::string iniFile);
    void ApplyFacadeSettings(const qvVeskGuiControllerParams& params);
    void ApplySimMode(bool forceVisibility);
    void ApplySimMode(SimModes mode);
    void ShowPlayPropsDialog();
    static void ReadLayoutFlags(const std::string& section, qvVeskGuiLayoutParams& layout,
                                const std::string& iniFile);
    static void WriteLayoutFlags(const std::string& section, const qvVeskGuiLayoutParams& layout,
                                 const std::string& iniFile);

    // Playback.
    void RunSimulation();
    void PauseSimulation();
    void StopSimulation(bool flag);
    void Restart();
    void SetPlayLoop(bool on);
    bool IsPlayLoop() const { return m_playLoop; }
    void SetFastSimulationsFlag(bool on) { m_fastRun = on; }
    bool IsFastSimulationsFlagEnabled() const { return m_fastRun; }
    // The core's speed -11..11; the UI's levels 1..23 are that plus 12.
    short GetSimulationSpeed() const { return m_simulationSpeed; }
    void SetSimulationSpeed(short level);
    void SpeedUp();
    void SpeedDown();
    qvVeskanSimulationStatus GetSimulationStatus() const;

    // Navigation and the core's data.
    void GoNStepsBk(int n);
    void GoNStepsFw(int n);
    void GoToNextMove();
    void GoToPrevMove();
    void GoToNextOperation();
    void GoToPrevOperation();
    void SetCurrentOperation(opCollection::qvVeskanOperationIterator& operation);
    void SetCurrentMove(opCollection::qvVeskanOperationIterator operation,
                        opCollection::qvVeskanComplexMoveIterator move);
    opCollection::qvVeskanOperationIterator GetOperationsBegin() const;
    opCollection::qvVeskanOperationIterator GetOperationsEnd() const;
    opCollection::qvVeskanOperationIterator GetCurrentOperation() const;
    opCollection::qvVeskanComplexMoveIterator GetCurrentMove(double& completion) const;

    // View, scene and visibility.
    void FitToScreen();
    void SetZoom(float zoom);
    // One step of the core's zoom keys about the view's centre.
    void ZoomIn();
    void ZoomOut();
    float GetZoom() const;
    void SetPan(cadcam::qvTPoint2d<float> pan);
    cadcam::qvTPoint2d<float> GetPan() const;
    void SetCurrentView(const qvVeskanView& view);
    qvVeskanView GetCurrentView() const;
    void ForceGLSceneRedraw();
    void SetGLSceneSize(int width, int height);
    bool IsVeskanCoreInManualMode() const;
    void ApplyAxisValue(const std::string& axis, const double& value);
    void SetMachinePath(const std::string& path);
    bool SetNotifyCollision(bool on);
    bool IsMachineHousingEnabled() const;
    void EnableMachineHousing(bool show, bool transparent);
    bool IsStockEnabled() const;
    void EnableStock(bool show, bool transparent);
    bool IsInitialStockEnabled() const;
    void EnableInitialStock(bool show, bool transparent);
    bool IsWorkpieceEnabled() const;
    void EnableWorkpiece(bool show, bool transparent);
    void EnableFixture(bool show, bool transparent);
    bool IsToolEnabled() const;
    void EnableTool(bool show, bool transparent);
    bool IsToolpathEnabled() const;
    void EnableToolpath(bool on);
    bool IsToolFocusEnabled() const;
    void EnableToolFocus(bool on);
    bool IsWorkAreaFocusEnabled() const;
    void EnableWorkAreaFocus(bool on);
    bool IsMachineFocusEnabled() const;
    void EnableMachineFocus(bool on);
    bool IsCollControlEnabled() const;
    void ToggleMachineEdit();
    void MachineEdit(bool on);
    // The machine node the user selected in the machine tree, or null; the
    // controller does not own it and it is valid while its item lives. The
    // machine properties show it while the machine is edited.
    void SelectMachineNode(qvVeskanMDefNode* node);
    qvVeskanMDefNode* GetSelectedMachineNode() const { return m_selectedMachineNode; }

    // NC input.
    void OnNCLoadButton();
    void LoadToolPath(const std::string& path);
    // The NC file last loaded; empty before the first load.
    const std::string& GetToolPathFileName() const { return m_toolPathFileName; }
    void LoadCLToolPath(const std::string& path);
    void LoadBINToolPath(const std::string& path);
    int Execute(qvIProgressProcess* process, qvIProgressHandler* handler);
    void SimulateAllAndWriteReport(const std::string& path);

    // The refresh chain and the rules of the navigation commands.
    void UpdateGUI(bool force);
    void UpdateUI(bool refreshReport);
    void UpdateReportWindow();
    // In material mode without a verifier: the status bar and one report
    // row say so and why.
    void ShowVerificationUnavailable();
    void CalculatePrevNextUI();
    void CalculatePrevNextMoveUI();
    bool IsNextMoveAvailable() const;
    bool AreOperationsAvailable() const;
    bool IsMoveListEmpty() const;
    // One tick of the update timer; always -1, so the timer goes on.
    int OnTick(long tick);
    qvVeskGuiUpdateTimer& GetUpdateTimer() { return m_updateTimer; }

    // Sliders, move list, axes and the tool text.
    void SetMovesSliderPosition(int index);
    void ResetMovesSlider(int maximum);
    void UpdateMoveSliderPosition();
    misc::qvAutoPointer<opCollection::qvVeskanComplexMove> GetCurrentMoveUsingTimeBasedInfo() const;
    void UpdateMoveListContent();
    void SetPrecision(int precision, bool refresh);
    int GetPrecision() const;
    void UpdateAxesRepresentation();
    void UpdateAccessibleAxesValues();
    void ResetToolPathRepresentation();
    void UnloadToolpath();
    static std::string GetToolText(opCollection::qvVeskanOperationIterator operation);

    // Window layouts: the arrangement of each profile in the settings store,
    // and layout files.
    std::string GetLayoutProfile() const;
    std::string GetLayoutRegistryBase() const;
    std::string GetLayoutRegistry() const;
    std::string GetPresentationLayout() const;
    void SaveLayout();
    void SaveLayout(const std::string& path);
    void LoadLayout(bool fromRegistry);
    void LoadLayout(const std::string& path);
    // A file found by name: as given, beside the GUI library, then in the
    // current folder; false for an empty name or when none exists.
    bool LoadDefaultLayout(const std::string& file);
    // A built-in layout; nothing when the library carries none of the id.
    void LoadDefaultLayout(unsigned int resourceId);
    void LoadLayoutAllWindows();
    void LoadLayoutNoWindows();
    bool LoadLayoutFromIni();
    void ResetLayout();
    void SwitchLayout();

    // Reactions to the core's notifications and their notices.
    // The kinds of notice boxes, each switched by its own setting.
    enum NotificationType
    {
        NotifyCollisionType = 1,
        NotifyOutOfLimitsType = 2,
        NotifyMismatchType = 3,
        NotifyVerificationType = 4
    };

    void OnSimulationStartedNotification();
    void OnSimulationPausedNotification();
    void OnSimulationStoppedNotification();
    void LastSimulationStepNotification();
    // Applies the stop conditions while the simulation runs.
    void OnChangedToolPathPosition();
    void OnOperationChange();
    void OnChangedHeads();
    void OnAxisChangedNotification();
    void OnToolPathInvalidatedNotification();
    void OnNewToolPathLoadedNotification();
    void OnMachineDefinitionInvalidatedNotification();
    void OnNewMachineDefinitionLoadedNotification();
    void OnBeginRestart();
    void OnRestart();
    void OnGougeReport(const qvVeskanGougeReport& report);
    void OnGougeReportInvalidate();
    bool IsGougeListValid() const { return m_gougeListValid; }
    void OnToolColorSchemeChanged();
    void OnOperationColorSchemeChanged();
    void OnChangedToolpathGraphic();
    void OnVisibilityChanged();
    void OnSimulationMetricsChanged();
    void OnChangedVerifierSettings();

    // A mark on the move slider, a report row and, when asked for, a box;
    // kept until a tool path exists when only a machine is loaded.
    void CollisionDetectedNotification(const qvVeskanCollisionInformation& info);
    void OutOfRangeNotification(const std::string& axisName,
                                const qvVeskanPluginNotificationHandler::oorType& kind);
    void OnVerificationFailed(opCollection::qvVeskanOperationIterator op,
                              opCollection::qvVeskanComplexMoveIterator move,
                              const std::string& first, const std::string& second,
                              const double& completion, unsigned int kinds);
    const std::vector<qvVeskanCollisionInformation>& GetPendingCollisions() const
    {
        return m_pendingCollisions;
    }
    const std::vector<OutOfRangeRecord>& GetPendingOutOfRange() const
    {
        return m_pendingOutOfRange;
    }
    bool IsVerificationFailureReported() const { return m_verificationFailureReported; }
    // A temporary file written for a presentation being saved; removed once
    // the core has written the presentation.
    void AddPresentationTempFile(const std::string& path);

protected:
    // The notice box: pauses, asks, and resumes or switches the notice off.
    void SpecMsgBox(NotificationType type, std::string text, std::string caption);

protected:
    void CommonGUICreationCode(HWND host);
    void InitializeWorkspace();
    void SetUpResources(const std::string& path);
    void PrepareAlternateResourceFileName(const std::string& resourceLibrary);
    void SetDefaultMode();
    bool IsAutomationModeEnabled() const;
    void PreLoadIni(std::string iniFile);
    void LoadDefaultActionBindings();
    void LoadActionBindings();
    void SaveActionBindingsToRegistry();
    void AfterChangedOperation();
    void AfterLoadToolPathInitialization();
    void UpdatePlayButton(bool playing);
    void UpdateRestartButton(bool highlighted);
    void UpdateGougeReportButton(bool highlighted);

private:
    std::string GetAlternateResourceFileNameByCurrentModulePath();
    std::string GetAlternateResourceFileNameByVeskanRes(const std::string& resourceLibrary);
    void ForceToolbarsUpdate();
    void WireFrame();
    void ShowCoreView();
    void RegisterNotificationHandler();
    // What CreatePresentationGUI does once the frame exists.
    void CreatePresentationWindows(misc::qvFileName& presentationFile);
    // With QV_GUI_CLOSE_AFTER_IDLE=1, closes the frame after the loop's first idle.
    void CloseAfterFirstIdleWhenAsked();
    // With QV_GUI_CLOSE_AFTER_LAST_STEP=1, closes it once the simulation
    // stopped after its last step.
    void CloseAfterLastStepWhenAsked();
    void CloseWhenAsked(const char* variable);
    SimModes DefaultMode() const;
    // The record's keys, inside the caller's batch of writes to the file.
    void SaveParamsTo(const qvVeskGuiControllerParams& params, const std::string& iniFile);
    void ApplyFrameCustomizeFlags();
    void RefreshModeToolbars();
    void SetProgressSliderPosition(opCollection::qvVeskanComplexMoveIterator move);
    void SetProgressSliderPosition(const opCollection::qvVeskanComplexMove& move);
    void ResetProgressSlider();
    void RebuildEventLines();
    // The current operation exists and has moves.
    bool HasCurrentMoves() const;
    int MovesOfCurrentOperationMaximum() const;
    // After each load road: the report and the slider's marks start empty,
    // but for the loaded program's moves beyond the machine's limits.
    void AfterLoadRoad();
    // A report row and a slider mark for each of those moves.
    void ListLimitViolations();
    void BuildMachineTree();

    SimModes m_simMode;
    qvVeskGuiControllerParams m_params;
    bool m_notificationsEnabled;
    qvVeskanFacade* m_coreFacade;
    std::string m_resourceFileName;
    qvVeskGuiState m_uiState;
    misc::qvAutoPointer<qvVeskGuiNotificationHandler> m_notificationHandler;
    std::vector<qvVeskanCollisionInformation> m_pendingCollisions;
    bool m_collisionsPending;
    std::vector<OutOfRangeRecord> m_pendingOutOfRange;
    bool m_outOfRangePending;
    qvVeskGuiUpdateTimer m_updateTimer;
    bool m_toolPathInitialized;
    bool m_simulationStarted;
    bool m_fastRun;
    bool m_moveListLoaded;
    bool m_machineLoaded;
    bool m_playing;
    bool m_lockUpdate;
    qvIVeskFrame* m_frame;
    bool m_playLoop;
    bool m_presentation;
    bool m_guiCreated;
    bool m_hideMenu;
    std::string m_enforcedLayoutFile;
    std::string m_layoutFile;
    std::string m_verifierModeLayoutFile;
    std::string m_iniFileName;
    std::string m_toolPathFileName;
    short m_simulationSpeed;
    qvIProgressProcessRunner* m_processRunner;
    int m_moveListPrecision;
    int m_moveListInchPrecision;
    bool m_saveUIState;
    bool m_gougeListValid;
    bool m_stopOnOperationChange;
    bool m_messageBoxesEnabled;
    qvVeskGuiKeyboardBindings m_keyboardBindings;
    bool m_shuttingDown;
    bool m_verificationFailureReported;
    unsigned m_lastFailureNci;
    int m_wasVerifierEnabled;
    misc::qvAutoPointer<opCollection::qvVeskanOperationIterator> m_lastOperation;
    misc::qvAutoPointer<cadcam::qvTPoint3d<float>> m_lastToolTip;
    // ShutDown has run to its end.
    bool m_shutDownDone;
    qvVeskanMDefNode* m_selectedMachineNode = nullptr;
    // A number of the settings file was refused: the file is not saved over,
    // or the defaults that stood in for it would replace the user's values.
    bool m_settingsRefused = false;

    static std::string m_alternateResourceFileName;

    // Reactions to the core's notifications and their notices: helpers.
    // Each met stop condition stops the run.
    void ApplyStopConditions(const opCollection::qvVeskanOperationIterator& current);
    bool HasLastOperationOtherThan(const opCollection::qvVeskanOperationIterator& current) const;
    void DeletePresentationTempFiles();
    std::vector<std::string> m_presentationTempFiles;
};
