#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "outside/veskan/core/qvToolpathBaseManager.h"
#include "outside/veskan/core/qvVeskanAxis.h"
#include "outside/veskan/core/qvVeskanMDef.h"
#include "outside/veskan/core/qvVeskanOperationCollection.h"
#include "outside/veskan/core/qvVeskanPluginNotificationHandler.h"
#include "outside/veskan/core/qvVeskanStartUpParams.h"
#include "outside/veskan/core/qvVeskanTimeBasedService.h"
#include "outside/veskan/model/qvToolPathGraphic.h"
#include "platform/qvLoopTimer.h"
#include "platform/qvWindowHandle.h"

namespace cadcam
{
class qvEnrichedPostedMove;
} // namespace cadcam

class qvIProgressHandler;
class qvIProgressProcessRunner;
class qvIVeskinViewService;
class qvVerifierHost;
class qvVeskanCADCAMInputOperation;
class qvVeskanSimulation;
class qvVeskanViewService;
class qvVeskanVerifier;
struct qvVeskanVerificationJob;

namespace post
{
class qvMachDef;
} // namespace post

namespace veskan
{
class qvMachineKinematics;
struct qvToolPose;
} // namespace veskan

#include "post/machine/mkdMatrixHelpers.h"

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
    // Positions within a move are counted in these steps.
    static constexpr int kStepsPerMove = 100;
    typedef misc::qvAutoPointer<veskan::qvToolPathGraphic<float>> GraphicPointer;

    // Throw misc::qvException while a facade exists.
    static qvVeskanFacade* Create(HWND graphics, HWND machineBar,
                                  const qvVeskanStartUpParams& params, HWND frame);
    // From a saved presentation's parameters file: its texts, caption,
    // machine and simulation (a file that is not a presentation's
    // parameters gives a facade with none of them). Also throws
    // misc::qvException when the file does not exist or what it names
    // cannot be loaded; then no facade is left.
    static qvVeskanFacade* CreatePresentationFacade(HWND graphics, HWND machineBar,
                                                    const std::string& presentationFile,
                                                    HWND frame);
    // The start-up parameters a saved presentation carries: the name of its
    // interface texts. False, with params unchanged, for a file that is
    // missing or not a presentation's parameters.
    static bool ReadPresentationParamsBinFile(const std::string& path,
                                              qvVeskanStartUpParams& params);
    // Ends the facade; without one it does nothing.
    static void Destroy();
    // The facade, or null.
    static qvVeskanFacade* GetFacade();

    // The verification library a facade loads when it is made, by absolute
    // path: the one the environment variable QV_VERIFIER_LIBRARY names when
    // it is set (then no other, and nothing when it is relative), else the
    // one beside the running program, else the one beside this library,
    // else the one in the "verifier" folder of the build tree this library
    // or the program lies in. Empty when there is none; the reason then
    // says why.
    static std::string FindVerifierLibrary();
    static std::string FindVerifierLibrary(std::string& reason);

    // Availability of the verifier and of the collision engine, and the
    // display units, read by Create: tests set them before. The verifier's
    // follows the loaded library unless a test sets it; the engine is off and
    // the units metric by default.
    static void SetVerifierPluginAvailableForTests(bool available);
    static void SetVerifierAvailableForTests(bool available);
    static void SetCollisionControlEngineEnabledForTests(bool enabled);
    static void SetDisplayUnitSystemForTests(int unitSystem);
    static void ResetTestHooks();
    // With the clock replaced, Run starts no clock: the test's Advance is
    // the only time. ResetTestHooks keeps it; a test program sets it once.
    static void ReplaceClockForTests(bool replaced);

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

    // The calls that load, start and switch the automatic rendering, by name
    // and in order, for the client's tests: "SetAutomaticRenderingScene(0)" or
    // "(1)", and "LoadMachineDefinition", "LoadOperations" and "RunSimulation",
    // each followed by " (rendering off)" while the automatic rendering is off.
    const std::vector<std::string>& GetCalls() const { return m_calls; }
    // The playback calls of the client, for its tests: "GoNStepsFw(3)",
    // "GoNStepsBk(1)", "EnableVerification(0, 1)", "SetCurrentMove(2, 0)"
    // (operation and move index).
    const std::vector<std::string>& GetNavigationCalls() const { return m_navigationCalls; }
    void ClearNavigationCalls() { m_navigationCalls.clear(); }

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
    // 1 by moves, 2 by time (the default). Playback follows it: by time a
    // tick plays the real time elapsed since the last one, scaled by the
    // speed, as machining time of the moves (qvVeskanPlaybackMoveTime); by
    // moves it plays a fixed share of a move.
    int GetSimulationMetrics() const { return m_simulationMetrics; }
    // Tells OnSimulationMetricsChanged when the value changes; values other
    // than 1 and 2 throw misc::qvException.
    void SetSimulationMetrics(int metrics);
    // Empty until a machine is loaded.
    const std::string& GetMachineFileName() const { return m_machineFileName; }

    // The machine. A definition that cannot be read throws misc::qvException
    // and leaves no machine (OnMachineDefinitionInvalidated when one was
    // loaded); one that is read tells OnNewMachineDefinitionLoaded. The
    // handler is not used.
    // The machine definition (GetMDef) holds the machine read, with its
    // geometry.
    void LoadMachineDefinition(const std::string& path, qvIProgressHandler* handler);
    bool IsMachineLoaded() const { return !m_machineAxes.empty(); }
    // An empty machine in place of the loaded one (OnMachineDefinitionInvalidated
    // when one was loaded); recorded as "NewMachineDefinition". The machine
    // definition holds its root alone.
    void NewMachineDefinition();
    // Writes the machine definition as edited (GetMDef) under the path, which
    // becomes its file name; recorded as "SaveMachineDefinition". Without a
    // machine loaded or made new it throws misc::qvException. The paths saved
    // to, in order, for the client's tests.
    void SaveMachineDefinition(const std::string& path);
    // Takes the axes of the machine definition as edited into the axis list
    // and the kinematics: those of the posting machine its tree makes, or,
    // when the tree makes none (yet), the tree's axes alone without
    // kinematics. Nothing happens while the definition's kinematics are as
    // they were last taken (qvVeskanMDef::GetKinematicsRevision), so a
    // machine loaded keeps the axes its file gives until an edit. The
    // controller's UpdateAxesRepresentation calls it; not recorded.
    void UpdateMachineAxes();
    const std::vector<std::string>& GetSavedMachineFiles() const { return m_savedMachineFiles; }
    // Whether the host forbids editing the machine configuration.
    bool GetDisableMachineConfig() const { return m_disableMachineConfig; }
    void SetDisableMachineConfig(bool disable) { m_disableMachineConfig = disable; }
    // In the order of the kinematics: X, Y, Z, then the rotary axes.
    const std::vector<qvVeskanAxis>& GetAvailableAxes() const { return m_machineAxes; }

    // The tool path. A load replaces the operations, stands at the first
    // move with completion 0 and tells OnNewToolPathLoaded; units are the
    // tool path's (1 metric, 2 inch). The simulation's graphic is kept.
    void LoadOperations(std::list<qvVeskanCADCAMInputOperation>& operations, int units,
                        GraphicPointer graphic);
    // Its operations with the display units; the handler is not used.
    void LoadSimulation(qvVeskanSimulation& simulation, qvIProgressHandler* handler);
    // Stops, drops the operations and tells OnToolPathInvalidated.
    void UnloadToolpath();
    int GetToolPathUnitSystem() const { return m_toolPathUnits; }
    const GraphicPointer& GetToolpathGraphic() const { return m_graphic; }
    bool IsMoveListEmpty() const { return m_operations.GetNumberOfMoves() == 0; }

    // The position: an operation, one of its moves and how much of the move
    // is done (0 to 1). An operation without moves stands at its moves' end.
    const opCollection::qvVeskanOperationList& GetOperations() const { return m_operations; }
    opCollection::qvVeskanOperationIterator GetOperationsBegin() const;
    opCollection::qvVeskanOperationIterator GetOperationsEnd() const;
    opCollection::qvVeskanOperationIterator GetCurrentOperation() const;
    opCollection::qvVeskanComplexMoveIterator GetCurrentMove(double& completion) const;

    // A move's axis value beyond the machine's travel (or no value), found
    // over the whole program so that it can be shown before it is played.
    struct LimitViolation
    {
        opCollection::qvVeskanOperationIterator m_operation;
        opCollection::qvVeskanComplexMoveIterator m_move;
        std::string m_axis;
        qvVeskanPluginNotificationHandler::oorType m_kind;
        double m_value;
        // The limit passed; 0 for no value.
        double m_limit;
    };
    // In program order, one per move and axis; empty without a machine.
    std::vector<LimitViolation> GetLimitViolations() const;

    // Navigation tells OnChangedToolPathPosition, then OnChangedOperation
    // when the operation changed. An iterator of other operations than the
    // loaded ones throws misc::qvException.
    // To the operation's first move, completion 0.
    void SetCurrentOperation(const opCollection::qvVeskanOperationIterator& operation);
    // To the end of the move (completion 1).
    void SetCurrentMove(const opCollection::qvVeskanOperationIterator& operation,
                        const opCollection::qvVeskanComplexMoveIterator& move);
    // A step forward completes the current move, or goes to the end of the
    // next one; a step back goes to the end of the previous move, or to the
    // start of the first. Operations without moves are stepped over.
    void GoNStepsFw(int n);
    void GoNStepsBk(int n);
    void GoToNextMove() { GoNStepsFw(1); }
    void GoToPrevMove() { GoNStepsBk(1); }
    // To the first move of the next or previous operation, completion 0;
    // nothing at the last or the first operation.
    void GoToNextOperation();
    void GoToPrevOperation();

    // True when the moves carry no usable times.
    bool GetIsInvalidTimeBasedInfo() const;
    const qvVeskanTimeBasedService* GetTimeBasedService() const { return &m_timeBasedService; }

    // The axis values at the position: those of the previous move's end
    // moved towards the current move's by the completion. Machine axes take
    // the operation's value of the same name (case ignored), 0 without one.
    // An unknown name throws misc::qvException.
    double GetAxisValue(const std::string& name) const;
    // Puts an axis by hand until the position changes; tells
    // OnChangedToolPathPosition. An unknown name throws misc::qvException.
    void SetAxisValue(double value, const std::string& axis);
    // The tool tip in workpiece coordinates through the machine's forward
    // kinematics; without a machine the first three axis values.
    cadcam::qvTPoint3d<float> GetToolTipInWorkpieceCoordinates() const;
    // The tip moved along the tool axis by the radius of the operation's
    // first tool: the centre of a ball mill's ball.
    cadcam::qvTPoint3d<float> GetToolCenterInWorkpieceCoordinates() const;
    // The move's axis values, one cell each, with the move-list precision.
    void GetMoveListTextRow(std::vector<std::string>& cells,
                            const opCollection::qvVeskanOperationIterator& operation,
                            const opCollection::qvVeskanComplexMoveIterator& move) const;

    // Playback. Every change of the status tells OnChangedSimulationState.
    // Run does nothing without moves.
    void RunSimulation();
    void PauseSimulation();
    // With rewind the position goes back to the first move.
    void StopSimulation(bool rewind);
    qvVeskanSimulationStatus GetSimulationStatus() const { return m_status; }
    // The speed is clamped to kMinSimulationSpeed..kMaxSimulationSpeed.
    void SetSimulationSpeed(short speed);
    short GetSimulationSpeed() const { return m_simulationSpeed; }
    // Steps (hundredths of a move) one tick advances at a speed s by moves:
    // round(10 * 2^(s/2)), at least 1; 10 at speed 0, 453 at 11.
    static int GetStepsPerTick(short speed);
    // Seconds of machining one second of real time plays by time: 2^s.
    static double GetTimeFactor(short speed);
    // The real time in seconds, from any fixed origin; steady_clock unless
    // replaced (an empty one puts it back).
    typedef std::function<double()> PlaybackClock;
    void SetPlaybackClock(PlaybackClock clock);
    // A tick plays for this long of real time at most, and at least one
    // move's share, so that the drawing keeps up whatever the moves cost. A
    // fast run (top speed with the automatic rendering off) plays whole
    // moves for that long.
    static constexpr double kTickBudget = 0.035;
    // Real time a tick plays at most by time: a loop held up (a modal box)
    // does not make the tool jump.
    static constexpr double kLongestTick = 1.0;
    // The clock: while running, a tick every kClockPeriodMs on the window
    // loop's timer (none without one); Advance gives ticks by hand. A tick
    // that throws stops the simulation and is told as OnSimulationError.
    static constexpr unsigned kClockPeriodMs = 50;
    // Each tick advances the position by the metrics and the speed (a fast
    // run by its budget), possibly across several moves and partway into
    // one. Entering a move reports its axes
    // beyond the machine's limits (OnOutOfRangeEvent) and the events
    // injected for it; then the tick tells OnChangedToolPathPosition and,
    // when it changed, OnChangedOperation. Reaching the last move's end
    // tells OnLastSimulationStepCompleted and then stops, unless the handler
    // restarted or stopped. A handler that pauses ends the tick.
    void Advance(int ticks);
    // Rewinds to the first move between OnBeginRestart and OnRestart.
    void RestartSimulation();
    int GetRestartCount() const { return m_restartCount; }

    // Events playback reports when it enters the move of the block number.
    void InjectCollisionForTests(unsigned nci, const qvVeskanCollisionInformation& information);
    void InjectVerificationFailureForTests(unsigned nci, const std::string& first,
                                           const std::string& second, double completion,
                                           unsigned kinds);

    // Runs every move without notifications and writes a text report of
    // the limit violations and injected events. The position is kept. The
    // handler (may be null) gets the range and the positions; a cancel
    // throws misc::qvException.
    void SimulateAllAndWriteReport(const std::string& path, qvIProgressHandler* handler);

    // Writes a presentation into the folder at path (made when missing), a
    // folder that runs by itself: the presentation program (executable) and
    // its parameters file, the library the program loads with the libraries
    // it needs that are not the system's, the interface texts, the machine
    // with the files it names, the loaded operations as a stored simulation,
    // and the files that the handler's OnCreatePresentation lists, each
    // under its stored name. The caption is the presentation's; the flag is
    // the client's. Failures throw misc::qvException.
    // With a launcher set, path is instead one program file: the launcher
    // with the archive of the same files appended, all in one folder (the
    // machine's files beside it, so none may lie in a subfolder of the
    // machine's), the handler's files last and then "parameters.bin": mode 3,
    // delete flag 1, an empty folder, the program and "-ncFile= -machDef="
    // with the machine's file name.
    void SaveAsExe(const std::string& path, bool flag, const std::string& caption);
    // What a saved presentation runs: the program's bytes (not owned; they
    // must outlive the facade) and the path of the library it loads.
    void SetPresentationProgram(const unsigned char* bytes, size_t size,
                                const std::string& libraryPath);
    // The launcher program that packed presentations start with; empty
    // (the default) writes folders.
    void SetPresentationLauncher(const std::string& launcherPath)
    {
        m_presentationLauncher = launcherPath;
    }

    // Verification: the plug-in gives the tool bar, the verifier the modes.
    // Both are there when the verification library was loaded.
    bool IsVerifierPluginAvailable() const { return m_verifierPluginAvailable; }
    bool IsVerifierAvailable() const { return m_verifierAvailable; }
    // Why there is no verifier, for its user: empty while it is available.
    std::string GetVerifierUnavailableReason() const;
    // The library loaded; empty without one.
    const std::string& GetVerifierLibrary() const { return m_verifierLibrary; }
    // Without a verifier verification stays off. Returns the previous state;
    // the option is the client's and has no effect in the stand-in.
    // While it is on and moves are loaded, there is a stock, uncut from the
    // load or the switch on. Playback cuts it with each move it enters; a
    // jump (a move, a step, the slider) cuts the moves the stock lacks up
    // to the new position in one batch, and going before a move the stock
    // holds cuts it anew from the uncut stock up to there. Each operation
    // cuts with its first tool that has a tool object; an operation's first
    // move does not travel and cuts nothing. The stock is the machine's, or
    // the box of the feed moves' tool tips widened by the largest tool
    // radius; it shows opaque in its colour (the machine's, else the
    // verifier's own), what was cut in the job's cut colour. Making a stock
    // tells OnVerificationStarted (with the count of loaded moves); a move
    // whose tool parts collide, OnVerificationFailed with its collision
    // mask, completion 1 (a move is judged whole), "T<number>" and "stock".
    // Restarting, another tool path or machine, or switching off give the
    // stock back uncut. What the verifier throws is told as
    // OnSimulationError and switches verification off.
    bool EnableVerification(bool enable, bool option);
    bool IsVerifierEnabled() const { return m_verifierEnabled; }
    // The volume the moves cut so far took from the stock, in cubic
    // millimetres; false without a stock being cut.
    bool GetRemovedVolume(double& volume);
    // Asks the verifier for the gouges of the verified moves against the
    // machine's workpiece and tells them as OnGougeReport; without a stock
    // cut against a workpiece there is none. Requests are counted.
    void MakeGougeReport();
    int GetGougeReportRequests() const { return m_gougeReportRequests; }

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
    // Whether there is a tool path for the view to draw.
    bool IsToolpathDisplayed() const { return !IsMoveListEmpty(); }
    bool IsMachineInEditMode() const { return m_machineEditMode; }
    // The machine definition's nodes; the facade owns it.
    qvVeskanMDef* GetMDef() { return &m_mdef; }
    // Switches the machine-definition edit mode.
    void EditMachineDefinition(bool on) { m_machineEditMode = on; }
    // The tolerance within which tool paths are posted, in the display units.
    double GetTargetTolerance() const;

    misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> GetToolpathManager() const
    {
        return m_toolpathManager;
    }
    // The schemes by tool (draw mode 1) and by operation (2): the tool-path
    // manager's settings take the scheme under that mode, then the handler
    // hears OnToolColorSchemeChanged or OnOperationColorSchemeChanged.
    void SetToolColorScheme(const tpgraphic::qvToolpathColorScheme& scheme);
    void SetOperationColorScheme(const tpgraphic::qvToolpathColorScheme& scheme);
    // The scheme of a draw mode as the tool path is drawn now; empty without
    // a tool-path manager.
    tpgraphic::qvToolpathColorScheme GetToolpathColorScheme(int drawMode) const;
    // Owned by the facade.
    qvIVeskinViewService* GetViewService() const;

private:
    qvVeskanFacade(HWND graphics, HWND machineBar, const qvVeskanStartUpParams& params, HWND frame);
    ~qvVeskanFacade();

    static qvVeskanFacade* Make(HWND graphics, HWND machineBar, const qvVeskanStartUpParams& params,
                                HWND frame);
    // SaveAsExe's folder, the machine's files in the machine folder (empty:
    // the folder itself); returns the machine's name in it, empty without one.
    std::string WritePresentationFolder(const std::string& path, const std::string& caption,
                                        const std::string& machineFolder,
                                        const std::vector<qvVeskanDependence>& files);

    struct InjectedVerification
    {
        std::string m_first;
        std::string m_second;
        double m_completion;
        unsigned m_kinds;
    };
    // A place among the loaded moves.
    struct Position
    {
        size_t m_operation = 0;
        size_t m_move = 0;
        // How much of the move is done, 0 to 1.
        double m_completion = 0.0;

        bool operator==(const Position& other) const
        {
            return m_operation == other.m_operation && m_move == other.m_move &&
                   m_completion == other.m_completion;
        }
    };
    // What one tick may still play.
    struct TickBudget
    {
        enum Kind
        {
            Steps,
            Seconds,
            RealTime
        };
        Kind m_kind = Steps;
        int m_steps = 0;
        double m_seconds = 0.0;
        // RealTime: the clock's reading the tick ends at, and whether a
        // move ended after it.
        double m_deadline = 0.0;
        bool m_spent = false;
    };
    TickBudget MakeTickBudget();
    bool IsSpent(const TickBudget& budget) const;
    // Plays the budget's share of the current move.
    void TakeFromMove(TickBudget& budget);
    double Now() const;
    // Seconds the move plays by time.
    double MoveDuration(size_t operation, size_t move) const;

    misc::qvAutoPointer<qvVeskanPluginNotificationHandler> Handler() const { return m_handler; }
    void SetStatus(int state);
    // Runs the clock exactly while the simulation runs.
    void FollowStatusWithClock();
    void ClockTick();
    void MoveTo(const Position& position);
    Position StartPosition() const;
    struct AxisViolation
    {
        size_t m_axis;
        qvVeskanPluginNotificationHandler::oorType m_kind;
        double m_value;
    };

    bool IsAtEnd() const;
    void CheckOwnOperation(const opCollection::qvVeskanOperationIterator& operation) const;
    void RenderIfAutomatic();
    // The move's axis values at the position, in the move's order.
    std::vector<double> MoveValuesAt(const Position& position) const;
    // Those values on the machine's axes, in millimetres.
    std::vector<double> MachineValues(size_t operation, const std::vector<double>& values) const;
    // For each machine axis, the index of the operation's value that drives
    // it; an index beyond the values leaves the axis at 0.
    std::vector<size_t> AxisSources(size_t operation) const;
    void MachineValuesFrom(const std::vector<size_t>& sources, const double* values, size_t count,
                           std::vector<double>& machine) const;
    // The tool at the position, manual values included; and at machine
    // values (without a machine, the first three move values) with the
    // operation's posted tool length.
    veskan::qvToolPose CurrentToolPose() const;
    double ToolLength(size_t operation) const;
    veskan::qvToolPose ToolPoseFrom(const double* values, size_t count, double length) const;
    // A posted move's axis values, in its order.
    static std::vector<double> PostedValues(const cadcam::qvEnrichedPostedMove& move);
    // The machine values at the position, manual values included.
    std::vector<double> CurrentMachineValues() const;
    // Hand the view what it draws: the machine box and parts, the tool path
    // (after a load or a new machine) and the tool with the parts at their
    // places (after each change of position).
    void UpdateViewMachine();
    void UpdateViewToolpath();
    void UpdateViewTool();
    // UpdateViewTool when the position moved since: playback draws the tool
    // once a tick, and before it tells a reaction.
    void FreshenViewTool();
    // Gives the machine's tool nodes the tool the tool path starts with.
    void TakeLoadedTool();
    // The machine's parts where the current axis values put them; the
    // definition's nodes are read anew after a change of them.
    void UpdateViewParts();
    // Reads the machine definition's tree anew after a change of it; true
    // when it did.
    bool ReadSceneMachine();
    // The world matrices of the tree's nodes at the current axis values, or
    // with every axis at 0.
    std::vector<veskan::mkdMatrix> PlaceSceneMachine(bool atZero = false);
    // Before each drawing: what the client changed meanwhile (the machine
    // definition's looks, the tool path's draw mode and schemes).
    void RefreshView();
    // The tool path's colours by the draw mode, one per move; null for one
    // colour. Remembers the mode and scheme they follow.
    std::shared_ptr<const std::vector<cadcam::qvTPoint3d<float>>> ToolpathColors();
    std::vector<AxisViolation> LimitViolations(size_t operation, size_t move) const;
    // Tells what happens on entering the current move; false when a
    // reaction paused, stopped or moved the position.
    bool ReportMoveEvents();
    void ClearToolPath();
    // Hands the tool-path manager the extent of the loaded moves.
    void UpdateToolpathExtent();
    // No machine afterwards; tells OnMachineDefinitionInvalidated when one was there.
    void DropMachine();

    // Verification.
    void LoadVerifier();
    bool IsVerifying() const { return m_verifier != nullptr && m_verifierEnabled; }
    // The moves played at the position, counted from the first loaded one.
    unsigned PlayedMoves(const Position& position) const;
    // Cuts the played moves the stock lacks and tells what the verifier
    // finds; false when a reaction paused, stopped or moved the position.
    bool VerifyPlayedMoves(const std::function<bool()>& stillPlaying);
    // The stock as it is at the position, outside playback: the moves it
    // lacks cut, or cut anew from the start when it holds later ones.
    void FollowWithStock();
    void StartVerification();
    // A move whose tool parts met the stock, by its collision mask.
    struct CutFailure
    {
        size_t m_operation;
        size_t m_move;
        unsigned m_kinds;
    };
    // Cuts the moves numbered first to end (not included) in one batch;
    // returns their failures in order.
    std::vector<CutFailure> CutMoves(unsigned first, unsigned end);
    // The tool poses along a move, in millimetres; false when the move does
    // not travel or places the tool nowhere.
    bool MovePoses(size_t operation, size_t move, std::vector<veskan::qvToolPose>& poses) const;
    // The angle in degrees between the tool axis at the machine values and
    // the nearest rotary axis's line; 90 without rotary kinematics.
    double PoleAngle(const std::vector<double>& machine) const;
    // The pose at a move's values: without a machine the first three are
    // the tip and the tool stands along z.
    veskan::qvToolPose WorkpiecePose(size_t operation, const std::vector<double>& values) const;
    std::unique_ptr<qvVeskanVerificationJob> MakeVerificationJob() const;
    // The machine's stock (or initial stock) and workpiece into the job,
    // where the current axis values place them (qvVeskanFacadeScene.cpp).
    void TakeMachineStock(qvVeskanVerificationJob& job);
    // The stock uncut again; with the job dropped it is sized anew.
    void ResetVerification(bool dropJob);
    // Runs verifier calls; what they throw is told and ends verification.
    bool CallVerifier(const std::function<void()>& call);

    Position m_position;
    // Counts the changes of the position that were told or that replaced it.
    unsigned m_positionChanges = 0;
    opCollection::qvVeskanOperationList m_operations;
    qvVeskanTimeBasedService m_timeBasedService;
    GraphicPointer m_graphic;
    int m_toolPathUnits = kMetric;
    qvVeskanSimulationStatus m_status;
    std::map<std::string, double> m_manualValues;
    std::map<unsigned, std::vector<qvVeskanCollisionInformation>> m_injectedCollisions;
    std::map<unsigned, std::vector<InjectedVerification>> m_injectedVerifications;
    misc::qvAutoPointer<post::qvMachDef> m_machine;
    std::unique_ptr<veskan::qvMachineKinematics> m_kinematics;
    std::vector<qvVeskanAxis> m_machineAxes;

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
    int m_simulationMetrics = 2;
    std::string m_machineFileName;
    short m_simulationSpeed = 0;
    int m_restartCount = 0;
    bool m_verifierPluginAvailable;
    bool m_verifierAvailable;
    bool m_verifierEnabled = false;
    std::unique_ptr<qvVerifierHost> m_verifierHost;
    std::string m_verifierLibrary;
    std::string m_verifierUnavailableReason;
    qvVeskanVerifier* m_verifier = nullptr;
    std::unique_ptr<qvVeskanVerificationJob> m_verificationJob;
    // The moves the stock is cut with, from the first loaded one.
    unsigned m_verifiedMoves = 0;
    bool m_verificationStarted = false;
    bool m_collisionEngine;
    bool m_collisionControl = true;
    bool m_machineEditMode = false;
    bool m_disableMachineConfig = false;
    std::vector<std::string> m_savedMachineFiles;
    int m_gougeReportRequests = 0;
    qvVeskanMDef m_mdef;
    // The machine definition's tree as the view places it
    // (qvVeskanFacadeScene.cpp), and the revision it was read at.
    struct SceneMachine;
    std::shared_ptr<SceneMachine> m_sceneMachine;
    // The draw mode and scheme the tool path's colours were made with.
    int m_toolpathDrawMode = 0;
    std::shared_ptr<tpgraphic::qvToolpathColorScheme> m_toolpathScheme;
    // A machine was loaded or made new: there is one to save.
    bool m_machineDefined = false;
    // The machine definition's kinematics revision the axes were taken at.
    uint32_t m_mdefRevision = 0;
    const unsigned char* m_presentationProgram = nullptr;
    size_t m_presentationProgramSize = 0;
    std::string m_presentationLibrary;
    std::string m_presentationLauncher;
    std::vector<std::string> m_calls;
    std::vector<std::string> m_navigationCalls;
    bool m_inClockTick = false;
    bool m_viewToolStale = false;
    PlaybackClock m_playbackClock;
    // The clock's reading at the last tick, or at the start of the run.
    double m_lastTickTime = 0.0;
    // Last: stopped first when the facade goes.
    platform::qvLoopTimer m_clock;

    void Record(const char* call);
};
