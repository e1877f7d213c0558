#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvPerformanceTimer.h"
#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/engine/CutMethodStats.h"
#include "verifier/engine/qvvEngineSettings.h"
#include "verifier/engine/qvvMeasurementElements.h"
#include "verifier/engine/qvvThreadManager.h"
#include "verifier/render/qvvSectionSettings.h"
#include "verifier/simulation/qvvCutInterpolation.h"
#include "verifier/simulation/qvvMoveCuttingResult.h"
#include "verifier/simulation/qvvMoveSimulation.h"
#include "verifier/simulation/qvvParallelMoveSimulator.h"
#include "verifier/simulation/qvvSmoothAnimationHandling.h"
#include "verifier/simulation/qvvToolMoveSimulationList.h"
#include "verifier/workpiece/qvvEngagementHandling.h"
#include "verifier/workpiece/qvvGeometry.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ApiTraceStream;

namespace Verifier
{

class qvv3DOutput;
class qvvBinPlayer;
class qvvBinRecorder;
class qvvEngineParamsHandlerOribil;
class qvvExtFieldWorkpiece;
class qvvNcLogger;
class qvvWorkpiece;
class qvvWorkpieceComparer;
class qvvZooming;

// The verification engine behind the facade: it implements every operation
// of the interface and owns what a verification run holds. The operations
// are defined by subject in the qvvEngine*.cpp files.
class qvvEngine : public qvVeskanVerifier
{
public:
    qvvEngine();
    ~qvvEngine() override;
    qvvEngine(const qvvEngine&) = delete;
    qvvEngine& operator=(const qvvEngine&) = delete;

#define QVV_ENGINE_DESTRUCTOR(slot, callLogSlot, name, block)
#define QVV_ENGINE_OPERATION(slot, callLogSlot, name, returnType, parameters, block)               \
    QVVKV_API returnType name parameters override;

    QVV_VERIFIER_OPERATIONS(QVV_ENGINE_DESTRUCTOR, QVV_ENGINE_OPERATION)

#undef QVV_ENGINE_DESTRUCTOR
#undef QVV_ENGINE_OPERATION

    // The engine's own operations after the interface's, in this order.
    virtual int SetColorSchemeMode(bool secondMode);
    virtual int ReservedEngineOperation(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                                        int32_t f, int32_t g, int32_t h);
    virtual int ReservedEngineOperation2(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                                         int32_t f, int32_t g, int32_t h);
    virtual WorkpieceDrawModes GetDrawMode();
    virtual qvVeskanVerifierColorScheme* GetFirstColorScheme();
    virtual qvVeskanVerifierColorScheme* GetSecondColorScheme();

    // "ERROR: " / "WARNING: " + text on standard output (and as a debug
    // line with "ShowDebugMessages"). Never throw.
    static void ReportError(const std::string& text);
    static void ReportWarning(const std::string& text);

    // Builds the stock from a geometry; 0.
    int SetStock(qvvGeometry geometry);
    // Builds the target on the stock's grid; 0, or 3 without a stock.
    int SetTarget(qvvGeometry geometry);

    void Reset();
    void ReleaseWorkpiece(misc::qvAutoPointer<qvvWorkpiece>& workpiece);
    void ReleaseRenderInstances();

    // The tolerance rule: an override, else the set value, else factor x the
    // largest of 1 and the active workpiece's extents.
    float GetEffectiveTolerance(float override, float set, float factor) const;

    // Read access for the engine's own parts and for tests.
    const misc::qvAutoPointer<qvvWorkpiece>& GetActiveWorkpiece() const
    {
        return m_workpiece;
    }
    const misc::qvAutoPointer<qvvWorkpiece>& GetTargetWorkpiece() const
    {
        return m_target;
    }
    qvvToolMoveSimulationList& GetSimulationList()
    {
        return m_simulationList;
    }
    qvvEngineSettings& GetSettings()
    {
        return m_settings;
    }
    qvThreadHandlerInterface* GetThreadHandler() const
    {
        return m_threadHandler;
    }

protected:
    // ---- prologue (core) ------------------------------------------------
    // The API logger, or "Logger is null in qvvEngine".
    ApiTraceStream& Trace();
    // The recorder when this call is to be recorded (after starting one from
    // the settings when "CsbLogEnabled" asks for it), else null. The
    // recorder locks itself per block.
    qvvBinRecorder* CallRecorder();
    // Clears the recording flag for an inner interface call and sets it
    // back, also when the inner call throws.
    class InnerCall
    {
    public:
        explicit InnerCall(qvvEngine& engine);
        ~InnerCall();
        InnerCall(const InnerCall&) = delete;
        InnerCall& operator=(const InnerCall&) = delete;

    private:
        qvvEngine& m_engine;
        uint8_t m_saved;
    };

    // ---- threads (core) -------------------------------------------------
    // WaitAll on one manager with the handler that is set; nothing without
    // one, and nothing on a worker thread (the target job waits on nothing).
    void WaitFor(qvvThreadManager& manager);
    void WaitForTarget()
    {
        WaitFor(m_targetThreads);
    }
    void WaitForDrawing()
    {
        WaitFor(m_drawingThreads);
    }

    // ---- stock and target (qvvEngineStock.cpp) ----------------------------
    void RunTargetJob(misc::qvAutoPointer<cadcam::qvTMesh<float>> mesh, bool bTryToCloseBorders,
                      bool bAlwaysUseDistanceTool);

    // Functions added later go above the marker of their owner's subject.
    // The next NC log file, under the NC log's lock.
    void BeginNewNcLogFile();
    // [core functions]
    // Tools (qvvEngineTools.cpp): appends a wrapped tool with the engine's
    // flags; makes the tools from firstTool on the active set; copies the
    // engine's move modes (or cutting parts) into every active tool; the
    // tool of the next move, or "Accessing QV_NULL pointer".
    void AppendTool(const cadcam::qvConstToolPtr& tool, int toolId);
    void ActivateToolsFrom(uint32_t firstTool);
    void ApplyFlagsToActiveTools(bool moveModes);
    qvvTool& GetCurrentCutTool();
    // A corner of the constrain area with the given z.
    static cadcam::qvTPoint3d<float> ConstrainCorner(const cadcam::qvTPoint3d<float>& corner,
                                                     float z);
    // [stock functions]
    // ---- call log and saved simulations (qvvEngineRecording.cpp, qvvEngineFiles.cpp)
    // A free name for a new call log from the debug settings: "LogFilesLocation",
    // "CsbLogFileNameRoot", the time in seconds, a counter when taken, ".csb".
    static std::string GetCallLogFileName();
    // [files functions]
    // ---- cutting (qvvEngineCutting.cpp, qvvEngineSimulation.cpp) ---------
    // Simulates the last move of the list at once; its combined cut flag.
    bool SimulateLastMove();
    // Simulates the waiting moves up to `stop` into m_cuttingResults, in
    // about 100 packets with a progress handler; the engagement tracker
    // sees them only with trackEngagement.
    void SimulateMovesUpTo(uint32_t stop, bool allowParallel,
                           qvVeskanVerifierProgressHandler* progress = nullptr,
                           bool trackEngagement = true);
    // The result of a move for the host: the collided elements the tool
    // checks, the cut flag, the move id and the tool id.
    VerificationResult MakeVerificationResult(const MoveCuttingResult& result,
                                              const qvvToolMove& move);
    // Appends a move with the current parameters, taking the trace over;
    // refused (the trace deleted, nothing appended) without a valid tool.
    qvvToolMove* AppendNewMove(qvvToolTrace* trace);
    void StartStopwatch();
    // "DisableMoveSimulation" and "DisableColResult", each warned once.
    bool IsMoveSimulationDisabled();
    bool IsCollisionResultDisabled();
    // The spindle state that the chunk and selection operations read: the
    // engine's turning spindle mode.
    qvvTurningSpindleState GetEngineSpindleState() const;
    int DeleteChunkNow(int chunk, bool keep);
    void DeleteOrKeepChunks(const std::vector<cadcam::qvTPoint3d<float>>& points, float distance,
                            bool keep);
    // The stock point under a window pixel with its surface data and its
    // deviation (0 when unset); false without one.
    bool ScreenPick(int x, int y, cadcam::qvTPoint3d<float>& position, qvvVertexData& data,
                    float& deviation);
    // The signed distance of a stock point to the target; 0 without either.
    float CalcDistanceToTarget(const cadcam::qvTPoint3d<float>& point,
                               const cadcam::qvTPoint3d<float>& normal, float moveIndex);
    // What the selection mode does with a picked point.
    void ApplySelection(const cadcam::qvTPoint3d<float>& position, const qvvVertexData& data,
                        float deviation);
    // Brings the stock's deviations up to date against the target.
    void ComputeDeviations();
    // ---- drawing (qvvEngineDisplay.cpp) ----------------------------------
    std::string MeasurementLabel(const cadcam::qvTPoint3d<float>& position,
                                 const qvvVertexData& data);
    void DrawMeasurements();
    void DrawStockPart();
    void CreateOutput();
    // Hands the stock colour-scheme set to the output and the stock.
    void PrepareStockColouring();
    void DrawStockMesh();
    void DrawTargetPart();
    void DrawToolPart();
    // The debug polygons of the stock's turning intersectors.
    void DrawTurningIntersectors(qvvExtFieldWorkpiece& stock);
    // ---- engagement (qvvEngineEngagement.cpp) ------------------------------
    // Stops the tracker for Reset and OnSimulationEnded, also without a
    // stock to detach it from.
    void ResetEngagementTracking();
    // ---- move simulation (qvvEngineSimulation.cpp) ------------------------
    // What every simulation call of this engine is given.
    MoveSimulationContext MakeSimulationContext(bool smoothAnimation);
    // The tracker while it tracks, else null.
    qvvEngagementHandling* ActiveEngagementTracker()
    {
        return m_engagementHandling.IsActive() ? &m_engagementHandling : nullptr;
    }
    // A cut made the gouge list stale (after the target job is done with it).
    void MarkResultsStale();
    // Marks what a simulated move changed, and keeps its region until the
    // cuts the intersectors still buffer are written.
    void MarkCutRegion(qvvWorkpiece& workpiece, const MoveCuttingResult& result, bool smooth);
    // Every read of the stock comes after this: the buffered cuts are written
    // into it, the regions of the cuts since the last call are marked again
    // (a flush writes nails behind the marks) and what was derived from the
    // stock is stale.
    void ApplyBufferedCuts();
    // Applies replay events of one index on the calling thread, whole grid.
    void ApplyEventsOnce(const std::vector<qvvToolMoveSimulationList::Event*>& events,
                         uint32_t index, const MoveSimulationContext& context);
    // ---- comparison (qvvEngineComparison.cpp) -----------------------------
    // Creates the comparer when it is missing and stock and target exist;
    // the cached gouge list is then empty and not valid.
    void EnsureComparer();
    // Drops the comparer (stock or target replaced, released or zoomed).
    void ReleaseComparer();
    // Fills description, tool id and move id of the cached gouges from the
    // simulation list.
    void CompleteGougeList();
    // The gouge markers of Draw, with their labels.
    void DrawGougeMarkers();
    std::string GougeLabel(const GougeReport& gouge) const;
    // ---- zooming (qvvEngineZoom.cpp) ---------------------------------------
    void SetConstrainAreaInternal(bool enabled, const cadcam::qvTPoint3d<float>& minimum,
                                  const cadcam::qvTPoint3d<float>& maximum);
    void BackupWorkpieceForZoom();
    void RebuildWorkpieceForZoom();
    void RestoreWorkpieceBackup();
    bool WorkpieceMatchesConstraints(const misc::qvAutoPointer<qvvWorkpiece>& workpiece);
    void CreateConstrainedWorkpiece(misc::qvAutoPointer<qvvWorkpiece>& destination,
                                    const misc::qvAutoPointer<qvvWorkpiece>& source);
    void ReinitConstrainedWorkpiece(misc::qvAutoPointer<qvvWorkpiece>& workpiece);
    void ReleaseWorkpieceBackups();
    void ResimulateAfterZoom();
    // [later functions]

    // ---- workpieces ---------------------------------------------------
    misc::qvAutoPointer<qvvWorkpiece> m_workpiece;
    misc::qvAutoPointer<qvvWorkpiece> m_target;
    misc::qvAutoPointer<qvvWorkpiece> m_workpieceBackup;
    misc::qvAutoPointer<qvvWorkpiece> m_targetBackup;
    uint8_t m_targetDisplayListValid = 0;

    // ---- moves and tools ------------------------------------------------
    qvvToolMoveSimulationList m_simulationList;
    // Cutting edge, non-cutting edge, arbor, holder.
    bool m_moveModes[4] = {true, false, false, false};
    bool m_cuttingParts[4] = {true, false, false, false};
    qvvAdditionalMoveParameters m_moveParameters;
    int32_t m_currentCutTool = 0;

    // ---- display --------------------------------------------------------
    misc::qvAutoPointer<qvv3DOutput> m_output;
    bool m_constrainEnabled = false;
    cadcam::qvTPoint3d<float> m_constrainMin;
    cadcam::qvTPoint3d<float> m_constrainMax;
    int32_t m_drawMode = 8;
    int32_t m_selectionMode = SM_POINTS_SELECTION;
    qvvColor m_labelBackColor{uint8_t(191), uint8_t(191), uint8_t(191), uint8_t(127)};
    qvvColor m_labelTextColor;
    float m_labelTransparency = 1.0f;
    int32_t m_meshRenderMode = 1;
    qvvColor m_meshColor;

    // ---- cutting --------------------------------------------------------
    uint32_t m_lastCutResult = 0;
    float m_moveId = 0.0f;
    int32_t m_operation = -1;
    int32_t m_operationId = 0;
    int32_t m_turningRotaryAxis = TRA_X;
    int32_t m_turningSpindleMode = 2;
    bool m_stopwatchRunning = false;
    misc::qvPerformanceTimer m_stopwatch;
    CutMethodStats m_callStats;
    qvvSmoothAnimationHandling m_smoothAnimation;
    qvvCutInterpolation m_cutInterpolation;

    // ---- comparison -----------------------------------------------------
    uint8_t m_gougeMarkers = 0;
    bool m_gougeListValid = false;
    std::vector<GougeReport> m_gougeList;
    bool m_alwaysUseDistanceTool = false;
    float m_deviationOffset = 0.0f;

    // ---- settings -------------------------------------------------------
    qvvEngineSettings m_settings;

    // ---- call log -------------------------------------------------------
    misc::qvAutoPointer<qvvBinPlayer> m_player;
    misc::qvAutoPointer<qvvBinRecorder> m_recorder;
    uint8_t m_recording = 0;
    misc::qvAutoPointer<qvvNcLogger> m_ncLogger;
    std::unique_ptr<qvvEngineParamsHandlerOribil> m_paramsHandler;

    // ---- host objects (borrowed) ----------------------------------------
    qvVeskanVerifierProgressHandler* m_progressHandler = nullptr;
    qvThreadHandlerInterface* m_threadHandler = nullptr;

    // ---- threads --------------------------------------------------------
    qvvThreadManager m_firstThreads;
    qvvThreadManager m_drawingThreads;
    qvvThreadManager m_targetThreads;

    // ---- stored geometries --------------------------------------------
    misc::qvAutoPointer<qvvGeometry> m_storedStock;
    misc::qvAutoPointer<qvvGeometry> m_storedTarget;

    misc::qvAutoPointer<ApiTraceStream> m_logger;

    // Members added later go above the marker of their owner's subject.
    // [core members]
    // Cutting edge, non-cutting edge, arbor, holder.
    qvvColor m_toolColors[4] = {qvvColor(uint8_t(227), uint8_t(200), uint8_t(127), uint8_t(127)),
                                qvvColor(uint8_t(111), uint8_t(111), uint8_t(111), uint8_t(127)),
                                qvvColor(uint8_t(227), uint8_t(227), uint8_t(227), uint8_t(127)),
                                qvvColor(uint8_t(0), uint8_t(51), uint8_t(153), uint8_t(127))};
    // [stock members]
    // [files members]
    // Draw-mode bookkeeping: the last mode SetDrawMode applied, whether it
    // has not run yet, and whether chunk colouring came last of chunks and
    // deviation while a stock existed.
    int32_t m_lastAppliedDrawMode = 8;
    bool m_firstDrawMode = true;
    bool m_chunkColouring = false;
    // The results of the last batch, one per simulated move.
    std::vector<MoveCuttingResult> m_cuttingResults;
    bool m_moveSimulationOffWarned = false;
    bool m_collisionResultOffWarned = false;
    // The NC log is written by the host thread and the target job.
    std::mutex m_ncLogMutex;
    // Display flags of the engine (the settings record keeps the three
    // workpiece visibilities).
    bool m_markCollidingElements = true;
    bool m_measurementVisible = true;
    // The section planes live in the engine from construction, so that
    // planes set before the first Draw reach the output it creates.
    misc::qvAutoPointer<SectionSettings> m_sectionSettings{new SectionSettings()};
    bool m_gougeReportOffWarned = false;
    bool m_unsignedGougeWarned = false;
    // No list was asked for yet: every first request builds one.
    float m_lastMaxIgnoredGouge = -3e38f;
    // The matrix of the last Select.
    float m_selectionMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Measurements in the order of creation.
    std::vector<qvvMeasurementPoint> m_measurementPoints;
    std::vector<qvvMeasurementDistance> m_measurementDistances;
    // The first pick of a distance until the second completes it.
    qvvMeasurementDistance m_pendingDistance;
    bool m_distancePending = false;
    // What the vertex colouring reads of the simulation list.
    std::shared_ptr<qvvColoringMoveList> m_coloringMoves;
    // The edge flag and threshold of the previous stock drawing; the
    // threshold starts as the float 0.2 widened.
    bool m_drawnEdges = true;
    double m_drawnEdgeThreshold = static_cast<double>(0.2f);
    // The compiled target; kNoDisplayList while there is none.
    static constexpr uint32_t kNoDisplayList = 0xFFFFFFFFu;
    uint32_t m_targetDisplayList = kNoDisplayList;
    // The engagement tracker; the cutting road hands it each simulated move
    // while it is active.
    qvvEngagementHandling m_engagementHandling;
    // The engine's own working lists of a direct cut and the serial runs,
    // and the parallel simulator of the batches (replaced when the wanted
    // thread count changes, emptied by Reset and OnSimulationEnded).
    ElementSimulationScratch m_simulationScratch;
    misc::qvAutoPointer<qvvParallelMoveSimulator> m_parallelSimulator;
    // The comparer of stock and target; empty until first needed.
    misc::qvAutoPointer<qvvWorkpieceComparer> m_comparer;
    // The zoom state; made by the constructor (it refers to this engine).
    std::unique_ptr<qvvZooming> m_zooming;
    // The region of the cuts made since the buffered cuts were last written.
    MoveCuttingResult::Box m_unwrittenCutBox;
    bool m_cutsUnwritten = false;
    // [later members]

    friend class qvvEngineParamsHandlerOribil;
    friend class qvvZooming;
};

} // namespace Verifier
