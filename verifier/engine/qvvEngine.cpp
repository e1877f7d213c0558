/*
 * Sets up and shuts down the verification engine, keeps its settings and tolerances, and resets or
 * closes a run. The operations that go into a call log write a trace line, ask CallRecorder for
 * the recorder, and then change m_settings or the models. Taking models down follows a fixed
 * order: worker threads are waited for, display lists are deleted while the output exists, and the
 * comparer goes before the stock or target it holds. The constructor registers the parameter
 * handler with the debug settings, and both the destructor and a failed construction take it back.
 */
#include "verifier/engine/qvvEngine.h"
#include "verifier/engine/qvvEngineTexts.h"
#include "verifier/engine/qvvWorkpieceComparer.h"
#include "verifier/engine/qvvZooming.h"

#include "foundation/misc/ApiTraceStream.h"
#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvTxtOutputStream.h"
#include "verifier/engine/qvvBinPlayer.h"
#include "verifier/engine/qvvBinRecorder.h"
#include "verifier/engine/qvvEngineParamsHandlerOribil.h"
#include "verifier/render/qvv3DOutput.h"
#include "verifier/render/qvvSimpleTriangulator.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvNcLogger.h"
#include "verifier/util/qvvTool.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include <iostream>
#include <mutex>
#include <vector>

namespace Verifier
{

namespace
{

const char* const kLoggerIsNull = "Logger is null in qvvEngine";

// The vertex-colouring values the engine-only colour-scheme switch chooses.
constexpr int32_t kToolColouringMode = 1;
constexpr int32_t kDeviationColouringMode = 2;

// Writes "<prefix><text>" on standard output and, with debug messages on, as
// a debug line. Nothing of it may throw.
void Report(const char* prefix, const std::string& text) noexcept
{
    // An exception leaving a noexcept function ends the process, and joining the strings can
    // already throw when memory runs out. The destructor reports from inside its catch blocks, so
    // a lost message is the better outcome.
    try
    {
        std::cout << prefix << text << std::endl;
        QVV_DEBUG_LOG(prefix + text);
    }
    catch (...)
    {
    }
}

} // namespace

// ---- construction ---------------------------------------------------------

qvvEngine::qvvEngine()
{
    // A logger that writes to a null stream, so Trace() works from the first call on, before the
    // host has given a logger of its own.
    m_logger = misc::qvAutoPointer<ApiTraceStream>(new ApiTraceStream(
        misc::qvAutoPointer<misc::qvTxtOutputStream>(new misc::qvNullTxtOutputStream())));
    m_paramsHandler = std::make_unique<qvvEngineParamsHandlerOribil>(*this);
    m_zooming = std::make_unique<qvvZooming>(*this);
    // From here on the settings know the handler, and every way out has to pair this with Release.
    // That is why the try block starts right after it, and why the handler and the zoom state,
    // which both refer to this engine, are made before it.
    qvvEngineDebug::Acquire(m_paramsHandler.get(), false);
    try
    {
        m_ncLogger = misc::qvAutoPointer<qvvNcLogger>(new qvvNcLogger());
        m_player = misc::qvAutoPointer<qvvBinPlayer>();
        m_recorder = misc::qvAutoPointer<qvvBinRecorder>();
        QVV_DEBUG_LOG_ALWAYS("qvvEngine::qvvEngine()");

        m_lastCutResult = 0;
        m_constrainEnabled = false;
        m_gougeMarkers = 0;
        m_gougeList.clear();
        m_gougeListValid = false;
        m_meshRenderMode = 1;
        m_threadHandler = nullptr;

        if (qvvEngineDebug::GetInstance()->UseThreadedInitialization)
        {
            ActivateThreads();
            QVV_DEBUG_LOG("Using Multithreaded Initialization");
        }
        else
        {
            QVV_DEBUG_LOG("NOT Using Multithreaded Initialization");
        }
        m_selectionMode = SM_POINTS_SELECTION;
        // The engine makes the section record itself, so both planes start
        // as the engine's output would start them.
        m_sectionSettings->m_secondary = m_sectionSettings->m_primary;
        // A virtual call inside a constructor runs qvvEngine's own version, even when a derived
        // class overrides it.
        SetDrawMode(WDM_TOOL);
    }
    catch (...)
    {
        // No destructor runs for a half-made engine: the settings must not
        // keep calling a listener that is about to go.
        m_threadHandler = nullptr;
        m_recorder = misc::qvAutoPointer<qvvBinRecorder>();
        m_recording = 0;
        // m_paramsHandler is still alive at this point: the members are destroyed only once the
        // exception leaves the constructor, so the pointer given to Release is valid.
        qvvEngineDebug::Release(m_paramsHandler.get());
        throw;
    }
}

// Ends the workers first because they use the members, then frees the display lists, then lets the
// settings watcher go, and last drops the remaining objects. Errors while stopping threads are
// turned into "ERROR: " lines, since an exception leaving a destructor would end the process.
qvvEngine::~qvvEngine()
{
    // Kept in a local so that the waits below use the handler set on entry, whatever
    // SuspendThreads does to the member. Unlike WaitFor, the loop below also waits when this is
    // null.
    qvThreadHandlerInterface* const handler = m_threadHandler;
    try
    {
        SuspendThreads();
    }
    catch (const misc::qvException& error)
    {
        ReportError(error.GetCompleteErrorMessage());
    }
    catch (...)
    {
        ReportError("Unknown exception!");
    }
    // A failed wait leaves the rest of the queues behind; every worker still
    // ends before the members it uses go. Each failure takes its thread out
    // of the queue, so this ends.
    qvvThreadManager* const managers[3] = {&m_drawingThreads, &m_targetThreads, &m_firstThreads};
    for (qvvThreadManager* manager : managers)
    {
        for (;;)
        {
            try
            {
                manager->WaitAll(&qvThreadHandlerInterface::IdleHandler,
                                 &qvThreadHandlerInterface::ExceptionHandler, handler,
                                 qvvThreadManager::kIdleIntervalMs);
                // Reached only when WaitAll returned normally. After an exception the loop goes
                // round again for the threads still in the queue.
                break;
            }
            catch (const misc::qvException& error)
            {
                ReportError(error.GetCompleteErrorMessage());
            }
            catch (...)
            {
                ReportError("Unknown exception!");
            }
        }
    }
    // With the handler cleared, WaitFor returns at once, so nothing called from here on waits
    // through it.
    m_threadHandler = nullptr;

    try
    {
        // Has to run while m_output is set: without an output the method returns before it deletes
        // anything.
        ReleaseRenderInstances();
    }
    catch (...)
    {
    }
    // The settings watcher calls the handler, which starts and stops the
    // recorder: it is let go before the recorder goes.
    qvvEngineDebug::Release(m_paramsHandler.get());
    m_recorder = misc::qvAutoPointer<qvvBinRecorder>();
    m_recording = 0;
    m_ncLogger = misc::qvAutoPointer<qvvNcLogger>();
    m_player = misc::qvAutoPointer<qvvBinPlayer>();
    m_output = misc::qvAutoPointer<qvv3DOutput>();
    QVV_DEBUG_LOG_ALWAYS("qvvEngine::~qvvEngine()");
}

// ---- prologue -------------------------------------------------------------

ApiTraceStream& qvvEngine::Trace()
{
    // The constructor installs a logger, so this is met after SetLogger was given an empty
    // pointer.
    if (m_logger.IsNull())
        throw misc::qvException(0, kLoggerIsNull, nullptr);
    return *m_logger;
}

// With no recorder yet, "CsbLogEnabled" is looked at on each call, so a log can begin in the
// middle of a session. A recorder alone is not enough to get it back: m_recording must also be 1,
// which is how InnerCall keeps nested calls out of the log.
qvvBinRecorder* qvvEngine::CallRecorder()
{
    if (m_recorder.IsNull() && qvvEngineDebug::Current().CsbLogEnabled)
        StartRecordFromSettings();
    if (!m_recorder.IsNull() && m_recording == 1)
        return m_recorder.GetPointer();
    return nullptr;
}

// The old flag is saved before it is cleared, so the guards nest. With recording at 1, the outer
// guard saves 1 and the inner one saves 0; on the way out the inner one puts back 0 and the outer
// one 1, and only then are calls recorded again.
qvvEngine::InnerCall::InnerCall(qvvEngine& engine) : m_engine(engine), m_saved(engine.m_recording)
{
    m_engine.m_recording = 0;
}

qvvEngine::InnerCall::~InnerCall()
{
    // A recording the inner call started itself keeps going.
    if (m_engine.m_recording == 0)
        m_engine.m_recording = m_saved;
}

void qvvEngine::WaitFor(qvvThreadManager& manager)
{
    if (m_threadHandler == nullptr)
        return;
    manager.WaitAll(&qvThreadHandlerInterface::IdleHandler,
                    &qvThreadHandlerInterface::ExceptionHandler, m_threadHandler,
                    qvvThreadManager::kIdleIntervalMs);
}

// ---- reports --------------------------------------------------------------

void qvvEngine::ReportError(const std::string& text)
{
    Report("ERROR: ", text);
}

void qvvEngine::ReportWarning(const std::string& text)
{
    Report("WARNING: ", text);
}

// ---- data model and precision ---------------------------------------------

int qvvEngine::ForceDataModel(WorkpieceRepresentation representation)
{
    // Logged operations keep this order: the trace line comes first, since it throws without a
    // logger while nothing has changed yet, then the recorder, then the effect itself.
    Trace() << "qvvEngine::ForceDataModel WorkpieceRepresentation="
            << static_cast<int>(representation) << "\n";
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordForceDataModel(representation);
    // Checked when the next stock is made.
    m_settings.m_engineValue = static_cast<int32_t>(representation);
    return 0;
}

// Gives the stored setting, which need not be the representation the present stock was built with.
qvVeskanVerifier::WorkpieceRepresentation qvvEngine::GetDataModel()
{
    return static_cast<WorkpieceRepresentation>(m_settings.m_engineValue);
}

void qvvEngine::SetPrecision(float precision)
{
    Trace() << "qvvEngine::SetPrecision fPrecision=" << precision << "\n";
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetPrecision(precision);
    m_settings.m_precision = precision;
}

float qvvEngine::GetPrecision()
{
    return m_settings.m_precision;
}

// ---- tolerances -----------------------------------------------------------

float qvvEngine::GetTargetTolerance()
{
    return m_settings.m_targetTolerance;
}

void qvvEngine::SetTargetTolerance(float tol)
{
    Trace() << "qvvEngine::SetTargetTolerance tol=" << tol << "\n";
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetTargetTolerance(tol);
    m_settings.m_targetTolerance = tol;
}

void qvvEngine::SetCollisionTolerance(float tol)
{
    Trace() << "qvvEngine::SetCollisionTolerance tol=" << tol << "\n";
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetCollisionTolerance(tol);
    m_settings.m_collisionTolerance = tol;
}

float qvvEngine::GetCollisionTolerance()
{
    // The active workpiece takes part in this answer, so it need not be the number last given to
    // the setter and can differ after the stock is replaced. The two rapid tolerances below work
    // the same way, while the target tolerance is returned as stored.
    return m_settings.GetCollisionTolerance(m_workpiece);
}

void qvvEngine::SetRapidTolerance(float tol)
{
    Trace() << "qvvEngine::SetRapidTolerance tol=" << tol << "\n";
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetRapidTolerance(tol);
    m_settings.m_rapidTolerance = tol;
}

float qvvEngine::GetRapidTolerance()
{
    return m_settings.GetRapidTolerance(m_workpiece);
}

void qvvEngine::SetRapidAccelerationTolerance(float tol)
{
    Trace() << "qvvEngine::SetRapidAccelerationTolerance tol=" << tol << "\n";
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetRapidAccelerationTolerance(tol);
    m_settings.m_rapidAccelerationTolerance = tol;
}

float qvvEngine::GetRapidAccelerationTolerance()
{
    return m_settings.GetRapidAccelerationTolerance(m_workpiece);
}

float qvvEngine::GetInitialStockTolerance()
{
    return m_settings.m_initialStockTolerance;
}

void qvvEngine::SetInitialStockTolerance(float tol)
{
    m_settings.m_initialStockTolerance = tol;
    // An existing stock gets the new value at once; the other tolerance setters here only store
    // theirs.
    if (!m_workpiece.IsNull())
        m_workpiece->SetTolerance(tol);
}

float qvvEngine::GetEffectiveTolerance(float override, float set, float factor) const
{
    return qvvEngineSettings::ResolveTolerance(override, set, factor, m_workpiece);
}

// ---- reset and end of a run -----------------------------------------------

int qvvEngine::SetReset()
{
    Trace() << "qvvEngine::SetReset"
            << "\n";
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetReset();
    Reset();
    return 0;
}

void qvvEngine::ResetToInitialStock()
{
    Trace() << "qvvEngine::ResetToInitialStock"
            << "\n";
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordResetToInitialStock();
    // Reset drops the models but does not itself clear m_storedStock or m_storedTarget, which is
    // what lets both be built again below.
    Reset();
    // Copies: building the models may replace the stored geometries.
    if (!m_storedStock.IsNull())
        SetStock(qvvGeometry(*m_storedStock));
    // Comes after the stock because the target is built on the stock's grid, and SetTarget answers
    // 3 when there is no stock.
    if (!m_storedTarget.IsNull())
        SetTarget(qvvGeometry(*m_storedTarget));
}

// Brings the engine back to the state without stock and target, while m_settings and the stored
// geometries are not cleared here. The drawing threads are waited for before the lists and models
// they may read are emptied.
void qvvEngine::Reset()
{
    QVV_DEBUG_LOG("Begin - qvvEngine::Reset()");
    WaitForDrawing();
    m_zooming->ResetZoom();
    m_simulationList.Clear();
    m_measurementPoints.clear();
    m_measurementDistances.clear();
    m_gougeList.clear();
    m_gougeListValid = false;
    m_parallelSimulator = misc::qvAutoPointer<qvvParallelMoveSimulator>();
    m_smoothAnimation.Reset();
    BeginNewNcLogFile();
    ResetEngagementTracking();
    m_stopwatchRunning = false;
    // The workpieces hand out the numbers of their display lists, so this must come before they
    // are released; afterwards nobody could name the lists to delete.
    ReleaseRenderInstances();
    ReleaseWorkpiece(m_workpiece);
    // ReleaseWorkpiece tests the pointer before it does its own waiting. Waiting here first makes
    // that test happen after the target job has ended.
    WaitForTarget();
    ReleaseWorkpiece(m_target);
    // ReleaseWorkpiece returns early for an empty pointer without reaching the comparer, so it is
    // dropped here for that case too.
    ReleaseComparer();
    m_stopwatchRunning = false;
    QVV_DEBUG_LOG("qvvEngine::Reset() - done ");
}

// Empties the pointer it is given, so the caller's own member is cleared. The waits come first
// because a drawing thread or the target job may still be using the model.
void qvvEngine::ReleaseWorkpiece(misc::qvAutoPointer<qvvWorkpiece>& workpiece)
{
    if (workpiece.IsNull())
        return;
    WaitForDrawing();
    WaitForTarget();
    // The comparer holds the stock and the target.
    ReleaseComparer();
    // Only this kind of renderer has block buffers to give back; for another kind the cast yields
    // null and the step is skipped.
    if (qvvSimpleTriangulator* renderer =
            dynamic_cast<qvvSimpleTriangulator*>(workpiece->GetRenderer().GetPointer()))
        renderer->ReleaseBlockBuffers();
    workpiece = misc::qvAutoPointer<qvvWorkpiece>();
}

void qvvEngine::ReleaseRenderInstances()
{
    // Leaves before asking the workpieces, because ReleaseDisplayLists hands over numbers that
    // only the output can delete.
    if (m_output.IsNull())
        return;
    std::vector<int32_t> instances;
    if (!m_workpiece.IsNull())
        m_workpiece->ReleaseDisplayLists(instances);
    if (!m_target.IsNull())
        m_target->ReleaseDisplayLists(instances);
    for (int32_t instance : instances)
        m_output->DeleteDisplayList(static_cast<uint32_t>(instance));
}

// Closes a run but, unlike Reset, does not release the stock, target or comparer, so the result
// can still be inspected. What served the cutting is finished: buffered cuts, intersection
// structures, the parallel simulator and engagement tracking.
void qvvEngine::OnSimulationEnded()
{
    Trace() << "qvvEngine::OnSimulationEnded"
            << "\n";
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordOnSimulationEnded();

    if (m_stopwatchRunning)
    {
        const double seconds = m_stopwatch.GetElapsedSeconds();
        QVV_DEBUG_LOG("Oribil-simulation ended after " + misc::from_value(seconds) + "s.");
    }
    m_stopwatchRunning = false;
    // Reported before it is cleared, so the next run starts with its own figures.
    m_callStats.Report();
    m_callStats.Reset();

    // The last tool becomes the active one: with 3 tools the index is 2. Without the check, an
    // empty list would give 0 - 1, which wraps to 4294967295 as a uint32_t.
    const size_t toolCount = m_simulationList.GetTools().size();
    if (toolCount > 0)
        m_simulationList.SetActiveTool(static_cast<uint32_t>(toolCount - 1));

    if (!m_workpiece.IsNull())
    {
        // The intersectors may still hold cuts that are not yet in the stock. They are written
        // before the structures are cleared, as clearing first could lose them.
        ApplyBufferedCuts();
        m_workpiece->ClearIntersectionStructures();
        // The spindle state is reached through this workpiece type only; for another type the cast
        // gives null and nothing is marked.
        if (qvvExtFieldWorkpiece* extField =
                dynamic_cast<qvvExtFieldWorkpiece*>(m_workpiece.GetPointer()))
        {
            if (qvvEngineDebug::GetInstance()->TurningSpindleAtEnd)
                extField->GetTurningSpindleState().m_atEnd = true;
        }
    }
    m_parallelSimulator = misc::qvAutoPointer<qvvParallelMoveSimulator>();
    BeginNewNcLogFile();
    ResetEngagementTracking();
}

void qvvEngine::BeginNewNcLogFile()
{
    // The target job may be writing its mesh into the log.
    std::lock_guard<std::mutex> lock(m_ncLogMutex);
    if (!m_ncLogger.IsNull())
        m_ncLogger->BeginNewFile();
}

// ---- plain operations -----------------------------------------------------

bool qvvEngine::IsAvailable()
{
    return true;
}

void qvvEngine::SetLogger(const misc::qvAutoPointer<ApiTraceStream>& logger)
{
    if (m_logger == logger)
        return;
    m_logger = logger;
}

void qvvEngine::SetProgressHandler(qvVeskanVerifierProgressHandler* handler)
{
    m_progressHandler = handler;
}

int qvvEngine::SetCuttingResultCallback_And_GetTransformationInfo(FieldCoordinateScaling* scalings,
                                                                  CuttingResultToolParts toolParts,
                                                                  CuttingResultList* resultsXYZ,
                                                                  CuttingResultList* resultsZXY,
                                                                  CuttingResultList* resultsYZX)
{
    // The tracker owns the receivers while it runs.
    if (m_engagementHandling.IsActive())
        throw misc::qvException(0,
                                "Cannot use SetCuttingResultCallback_And_GetTransformationInfo "
                                "together with StartEngagementTracking!",
                                nullptr);
    if (m_workpiece.IsNull())
        throw misc::qvException(0, kNoActiveWorkpiece, nullptr);
    // Refused before the receivers are attached, so nothing changes.
    if (scalings == nullptr)
        misc::ThrowNullPointerAccess();
    // The order is cutting edge, non-cutting edge, arbor, holder, the same as in m_moveModes and
    // m_cuttingParts.
    const uint8_t parts[4] = {static_cast<uint8_t>(toolParts.m_cuttingEdge),
                              static_cast<uint8_t>(toolParts.m_nonCuttingEdge),
                              static_cast<uint8_t>(toolParts.m_arbor),
                              static_cast<uint8_t>(toolParts.m_holder)};
    m_workpiece->SetCuttingResultCallback(parts, resultsXYZ, resultsZXY, resultsYZX);
    // The caller's array must have room for three entries. Only a null pointer is refused above;
    // the length cannot be checked.
    m_workpiece->GetFieldScaling(scalings[0], scalings[1], scalings[2]);
    return 0;
}

// ---- the engine's own operations ------------------------------------------

int qvvEngine::SetColorSchemeMode(bool secondMode)
{
    // True selects value 2 and false value 1. The full redraw requested next is needed because the
    // surface already drawn carries the old colours.
    m_settings.GetWorkpieceColorSchemes()->SetScheme(secondMode ? kDeviationColouringMode
                                                                : kToolColouringMode);
    m_settings.GetRedrawState().Request(qvvRedrawState::REQUEST_FULL_REDRAW);
    return 0;
}

// Takes any arguments, changes nothing and answers 2, as does the second reserved operation.
int qvvEngine::ReservedEngineOperation(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                       int32_t, int32_t)
{
    return 2;
}

int qvvEngine::ReservedEngineOperation2(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                        int32_t, int32_t)
{
    return 2;
}

qvVeskanVerifier::WorkpieceDrawModes qvvEngine::GetDrawMode()
{
    return static_cast<WorkpieceDrawModes>(m_drawMode);
}

// The first scheme is the deviation one and the second the tool one. This runs opposite to
// SetColorSchemeMode, where true, the second mode, picks deviation colouring.
qvVeskanVerifierColorScheme* qvvEngine::GetFirstColorScheme()
{
    return m_settings.GetColorSchemeIface(WDM_DEVIATION);
}

qvVeskanVerifierColorScheme* qvvEngine::GetSecondColorScheme()
{
    return m_settings.GetColorSchemeIface(WDM_TOOL);
}

} // namespace Verifier
