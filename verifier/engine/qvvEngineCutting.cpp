// Cutting moves: the settings between moves, the move list and the cut
// operations of the engine.
#include "foundation/misc/qvException.h"
#include "verifier/engine/qvvBinRecorder.h"
#include "verifier/engine/qvvEngine.h"
#include "verifier/engine/qvvEngineTexts.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvFail.h"
#include "verifier/util/qvvNcLogger.h"
#include "verifier/util/qvvTool.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace Verifier
{

namespace
{

// One feed and one spindle speed for all engines of the process; nothing
// reads them yet.
std::atomic<float> g_feed{0.0f};
// Atomic because engines on different threads may write it at the same time without a common lock.
std::atomic<float> g_spindleSpeed{0.0f};

// Shared by the three direct cuts, which refuse to run while appended moves are still waiting.
const char* const kBufferedMoves =
    "There are buffered moves, that were not simulated yet. Can't simulate the current single "
    "move directly, call SimulateBufferedMoves() first!";

} // namespace

// ---- settings between moves ------------------------------------------------

void qvvEngine::SetOperation(int operation)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetOperation(operation);
    QVV_DEBUG_LOG("virtual void QVVKV_API SetOperation(" + std::to_string(operation) + ") ");
    // AppendNewMove stamps the value on each move it creates, so a change affects later moves
    // only.
    m_operation = operation;
}

void qvvEngine::SetOperationId(int operationId)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetOperationId(operationId);
    QVV_DEBUG_LOG("virtual void QVVKV_API SetOperationId(" + std::to_string(operationId) + ") ");
    m_operationId = operationId;
}

int qvvEngine::SetFeed(float feed)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetFeed(feed);
    // Goes to the process-wide value and not into m_moveParameters, so moves do not carry the
    // feed.
    g_feed = feed;
    return 0;
}

int qvvEngine::SetSpindleSpeed(float speed)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetSpindleSpeed(speed);
    g_spindleSpeed = speed;
    return 0;
}

int qvvEngine::SetRapidMode(bool rapid)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetRapidMode(rapid);
    // m_moveParameters is the template for every new move: the flag stays in force for all later
    // moves until it is set again.
    m_moveParameters.m_rapid = rapid;
    return 0;
}

void qvvEngine::SetMoveID(float moveId)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetMoveID(moveId);
    // Kept as a float beside the template and copied into it by AppendNewMove. Consecutive moves
    // share the id until the host sets another one.
    m_moveId = moveId;
}

void qvvEngine::SetMoveDescription(std::string description)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetMoveDescription(description);
    // The recorder has to come first, since the string is moved away here and its content is
    // unspecified afterwards.
    m_moveParameters.m_description = std::move(description);
}

void qvvEngine::SetTurningRotaryAxis(TurningRotaryAxis axis)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetTurningRotaryAxis(axis);
    // Read when a thread trace is created, so it must be set before ThreadCut or
    // BufferedThreadCut; threads already appended keep their axis.
    m_turningRotaryAxis = axis;
}

qvVeskanVerifier::TurningRotaryAxis qvvEngine::GetTurningRotaryAxis()
{
    return static_cast<TurningRotaryAxis>(m_turningRotaryAxis);
}

void qvvEngine::SetTurningSpindleMode(int mode)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSetTurningSpindleMode(mode);
    m_turningSpindleMode = mode;
}

int qvvEngine::GetTurningSpindleMode()
{
    return m_turningSpindleMode;
}

// Clears the spindle state of the present stock at once and leaves an event in the move list for
// later re-simulations. Without a stock neither happens.
void qvvEngine::ResetTurningSpindleMode()
{
    if (m_workpiece.IsNull())
        return;
    // Only this kind of stock has a spindle state to clear; for others just the event is added.
    if (qvvExtFieldWorkpiece* field = dynamic_cast<qvvExtFieldWorkpiece*>(m_workpiece.GetPointer()))
        field->GetTurningSpindleState().Reset();
    // A re-simulation of the list clears the state at the same move.
    misc::qvAutoPointer<qvvToolMoveSimulationList::Event> event(
        new qvvToolMoveSimulationList::ResetTurningSpindleModeEvent());
    // Marked as applied because the state was cleared directly above; the event matters only once
    // the list is run again.
    event->SetApplied(true);
    // The event is tied to the first move not yet simulated: with moves 0 to 6 done it is placed
    // at index 7.
    m_simulationList.AddEvent(static_cast<int32_t>(m_simulationList.GetNextMoveToSimulate()),
                              event);
}

uint32_t qvvEngine::GetLastCutResult()
{
    // ThreadCut leaves the combined collision mask of its move here.
    return m_lastCutResult;
}

// ---- helpers -----------------------------------------------------------------

void qvvEngine::StartStopwatch()
{
    // Only the first cut starts the clock; restarting it on later cuts would lose the time
    // measured so far.
    if (m_stopwatchRunning)
        return;
    m_stopwatch.Start();
    m_stopwatchRunning = true;
}

// Tells the cutting methods to skip the simulation while still keeping their move list in order.
// The host is warned on the first call that finds the switch on, not on every move.
bool qvvEngine::IsMoveSimulationDisabled()
{
    if (!qvvEngineDebug::Current().DisableMoveSimulation)
        return false;
    if (!m_moveSimulationOffWarned)
    {
        m_moveSimulationOffWarned = true;
        ReportWarning("Move simulation is switched off by \"DisableMoveSimulation\"; moves are "
                      "not cut.");
    }
    return true;
}

// Asked after a batch has been simulated, so the material is still removed and only the reported
// masks change. As with the simulation switch, the warning is given once.
bool qvvEngine::IsCollisionResultDisabled()
{
    if (!qvvEngineDebug::Current().DisableColResult)
        return false;
    if (!m_collisionResultOffWarned)
    {
        m_collisionResultOffWarned = true;
        ReportWarning("Collision results are switched off by \"DisableColResult\"; every "
                      "collision mask is 0.");
    }
    return true;
}

// Creates a move from the trace and the current settings and appends it to the list. It takes
// ownership of the trace, even when it fails; the returned pointer still belongs to the list and
// must not be deleted.
qvvToolMove* qvvEngine::AppendNewMove(qvvToolTrace* trace)
{
    // Owned from the first statement, so the trace is freed when the tool check below fails.
    std::unique_ptr<qvvToolTrace> owned(trace);
    // The current cut tool counts from the base of the active tool. Adding in 64 bits keeps the
    // sum from overflowing before the range check: with base 4 and five tools in the list, cut
    // tool 0 gives the valid index 4, and cut tool 1 gives 5 and fails.
    const int64_t index = static_cast<int64_t>(m_simulationList.GetActiveToolBaseIndex()) +
                          static_cast<int64_t>(m_currentCutTool);
    const size_t toolCount = m_simulationList.GetTools().size();
    if (toolCount == 0 || index < 0 || static_cast<uint64_t>(index) >= toolCount)
        Fail("Cut-tool-index is not in range of current tools! Could not create new move!");

    m_moveParameters.m_toolIndex = static_cast<int32_t>(index);
    m_moveParameters.m_moveId = m_moveId;
    const size_t moveCount = m_simulationList.GetMoveCount();
    // Continues from the last move rather than from the move count: after a last move numbered 41
    // the next one gets 42, however many moves the list holds. An empty list starts at 0.
    m_moveParameters.m_sequenceNumber =
        moveCount == 0
            ? 0u
            : m_simulationList.GetMove(moveCount - 1)->GetParameters().m_sequenceNumber + 1u;
    m_moveParameters.m_operation = static_cast<uint32_t>(m_operation);

    // The list owns its moves by plain pointer: a shared pointer's count
    // would be one more allocation for every buffered move.
    std::unique_ptr<qvvToolMove> move(new qvvToolMove(owned.get(), m_moveParameters));
    // Given up only after the move has been constructed and holds the trace; earlier, a failed
    // allocation would leak it.
    owned.release();
    qvvToolMove* appended = m_simulationList.AppendMove(move.get());
    // The same rule for the move: until AppendMove has succeeded, the unique_ptr still frees it.
    move.release();
    return appended;
}

qvVeskanVerifier::VerificationResult
qvvEngine::MakeVerificationResult(const MoveCuttingResult& result, const qvvToolMove& move)
{
    // Read for every move of a batch: the list's own pointer, not a copy.
    const misc::qvAutoPointer<qvvTool>& tool = m_simulationList.GetToolEntry(move)->m_tool;
    if (tool.IsNull())
        misc::ThrowNullPointerAccess();
    // The flags of the single tool elements are merged here, so m_cut is true as soon as one
    // element has cut.
    const ElementResultFlags combined = result.GetCombinedFlags();
    VerificationResult answer;
    answer.m_collisionMask = 0;
    answer.m_cut = combined.m_cut;
    answer.m_moveId = move.GetParameters().m_moveId;
    answer.m_toolId = tool->GetToolId();
    // A bit is set only if the element collided and the tool's mode flag for that element is on.
    // Elements 0 and 3 together give 1 | 8 = 9; if the flags of all collided elements are off, the
    // mask stays 0 despite the collision.
    if (combined.m_collided)
    {
        // Cutting edge, non-cutting edge, arbor, holder.
        for (int32_t element = 0; element < 4; ++element)
            if (result.GetElementFlags(element).m_collided &&
                tool->GetMoveModeFlags()[static_cast<size_t>(element)])
                answer.m_collisionMask |= 1 << element;
    }
    return answer;
}

// ---- direct cuts -------------------------------------------------------------

bool qvvEngine::Cut(const MATH::Frame<float>& from, const MATH::Frame<float>& to)
{
    // Cut records, logs, appends and simulates one linear move immediately. Recorder and logger
    // come before the checks, so a refused move has already been recorded and logged.
    ++m_callStats.Cut;
    StartStopwatch();
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordCut(from, to);
    {
        // The lock covers the null test as well as the call, so the logger cannot be exchanged
        // between them by code holding the same mutex.
        std::lock_guard<std::mutex> lock(m_ncLogMutex);
        if (!m_ncLogger.IsNull())
            m_ncLogger->LogLinearMove(from, to, m_moveParameters.m_rapid);
    }
    // SimulateLastMove handles only the newest move, and the whole list is marked as simulated
    // below; waiting moves would be skipped without ever being cut.
    if (!m_simulationList.AllMovesSimulated())
        Fail(kBufferedMoves);
    // Refused before the move is appended, so that it does not stay waiting.
    if (m_workpiece.IsNull())
        Fail(kNoActiveWorkpiece);
    AppendNewMove(new qvvGeneralLinearToolTrace(from, to));
    m_smoothAnimation.CountCut();
    const bool cut = IsMoveSimulationDisabled() ? false : SimulateLastMove();
    // Needed even when simulation is switched off: otherwise this move would count as waiting and
    // the next direct cut would be refused.
    m_simulationList.SetNextMoveToSimulate(static_cast<uint32_t>(m_simulationList.GetMoveCount()));
    return cut;
}

bool qvvEngine::CircularCut(const MATH::Frame<float>& from, const MATH::Frame<float>& to,
                            const cadcam::qvTPoint3d<float>& centre,
                            const cadcam::qvTPoint3d<float>& normal)
{
    ++m_callStats.CircularCut;
    StartStopwatch();
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordCircularCut(from, to, centre, normal);
    {
        std::lock_guard<std::mutex> lock(m_ncLogMutex);
        if (!m_ncLogger.IsNull())
            m_ncLogger->LogCircularMove(from, to, m_moveParameters.m_rapid, centre.x, centre.y,
                                        centre.z, normal.x, normal.y, normal.z);
    }
    if (!m_simulationList.AllMovesSimulated())
        Fail(kBufferedMoves);
    if (m_workpiece.IsNull())
        Fail(kNoActiveWorkpiece);
    // Apart from the arc's trace, built from centre and normal, the sequence is that of Cut,
    // including the refusals before the move is appended.
    AppendNewMove(new qvvHelixToolTrace(from, to, centre, normal));
    m_smoothAnimation.CountCut();
    const bool cut = IsMoveSimulationDisabled() ? false : SimulateLastMove();
    // Marks the arc as done, simulated or not, so that the next direct cut finds no waiting move.
    m_simulationList.SetNextMoveToSimulate(static_cast<uint32_t>(m_simulationList.GetMoveCount()));
    return cut;
}

// Cuts a thread immediately, but by appending it and running the batch instead of
// SimulateLastMove. The batch moves the list's simulation position on, so this method does not set
// it itself.
bool qvvEngine::ThreadCut(const MATH::Frame<float>& from, const MATH::Frame<float>& to, float pitch,
                          float offset, bool helical)
{
    StartStopwatch();
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordThreadCut(from, to, pitch, offset, helical);
    {
        std::lock_guard<std::mutex> lock(m_ncLogMutex);
        if (!m_ncLogger.IsNull())
            m_ncLogger->LogThreadMove(from, to, pitch, offset, m_moveParameters.m_rapid);
    }
    if (!m_simulationList.AllMovesSimulated())
        Fail(kBufferedMoves);
    if (m_workpiece.IsNull())
        Fail(kNoActiveWorkpiece);
    // The trace takes the opposite of the helical flag, so a caller's true arrives as false.
    AppendNewMove(new qvvThreadToolTrace(
        from, to, pitch, offset, static_cast<TurningRotaryAxis>(m_turningRotaryAxis), !helical));
    VerificationResultVector results;
    {
        // The scope limits InnerCall to the nested call of a public method, which asks for the
        // recorder itself although this thread cut has already been recorded.
        InnerCall inner(*this);
        SimulateBufferedCuts(results);
    }
    m_smoothAnimation.CountCut();
    // Guards the subtraction below: with an empty list the unsigned count minus one would wrap to
    // a huge index.
    if (m_simulationList.GetMoveCount() == 0)
        Fail("Cannot return last move of simulation-list! List is empty.");
    m_simulationList.UpdateLastToolPosition(
        *m_simulationList.GetMove(m_simulationList.GetMoveCount() - 1));
    // Folds the batch results into one answer: masks are combined bit by bit, so 1 and 8 give 9,
    // and a single cutting result makes the answer true.
    uint32_t mask = 0;
    bool cut = false;
    for (const VerificationResult& result : results)
    {
        mask |= static_cast<uint32_t>(result.m_collisionMask);
        cut = cut || result.m_cut;
    }
    m_lastCutResult = mask;
    return cut;
}

// ---- appended moves ----------------------------------------------------------

void qvvEngine::BufferedCut(const MATH::Frame<float>& from, const MATH::Frame<float>& to)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordBufferedCut(from, to);
    {
        std::lock_guard<std::mutex> lock(m_ncLogMutex);
        if (!m_ncLogger.IsNull())
            m_ncLogger->LogLinearMove(from, to, m_moveParameters.m_rapid);
    }
    StartStopwatch();
    ++m_callStats.BufferedCut;
    // The move is only appended and cuts nothing yet. It carries the settings of this moment, so
    // the host may change id, description or rapid mode before the next one. No stock is needed
    // until the batch runs.
    qvvToolMove* move = AppendNewMove(new qvvGeneralLinearToolTrace(from, to));
    m_smoothAnimation.CountCut();
    // The tool position advances now, although the material is removed later.
    m_simulationList.UpdateLastToolPosition(*move);
}

void qvvEngine::BufferedCircularCut(const MATH::Frame<float>& from, const MATH::Frame<float>& to,
                                    const cadcam::qvTPoint3d<float>& centre,
                                    const cadcam::qvTPoint3d<float>& normal)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordBufferedCircularCut(from, to, centre, normal);
    {
        std::lock_guard<std::mutex> lock(m_ncLogMutex);
        if (!m_ncLogger.IsNull())
            m_ncLogger->LogCircularMove(from, to, m_moveParameters.m_rapid, centre.x, centre.y,
                                        centre.z, normal.x, normal.y, normal.z);
    }
    StartStopwatch();
    ++m_callStats.BufferedCircularCut;
    // The arc waits in the same list as linear and thread moves, so the batch cuts them in the
    // order of the calls.
    qvvToolMove* move = AppendNewMove(new qvvHelixToolTrace(from, to, centre, normal));
    m_smoothAnimation.CountCut();
    m_simulationList.UpdateLastToolPosition(*move);
}

void qvvEngine::BufferedThreadCut(const MATH::Frame<float>& from, const MATH::Frame<float>& to,
                                  float pitch, float offset, bool helical)
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordBufferedThreadCut(from, to, pitch, offset, helical);
    {
        std::lock_guard<std::mutex> lock(m_ncLogMutex);
        if (!m_ncLogger.IsNull())
            m_ncLogger->LogThreadMove(from, to, pitch, offset, m_moveParameters.m_rapid);
    }
    StartStopwatch();
    // Axis and inverted helical flag are passed as in ThreadCut, and both are fixed in the trace
    // now, not when the batch runs.
    qvvToolMove* move = AppendNewMove(new qvvThreadToolTrace(
        from, to, pitch, offset, static_cast<TurningRotaryAxis>(m_turningRotaryAxis), !helical));
    m_smoothAnimation.CountCut();
    m_simulationList.UpdateLastToolPosition(*move);
}

// ---- the batch -----------------------------------------------------------------

qvVeskanVerifier::VerificationResultVector&
qvvEngine::SimulateBufferedCuts(VerificationResultVector& results)
{
    ++m_callStats.SimulateBufferedCuts;
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordSimulateBufferedCuts(results);
    // With nothing waiting the call succeeds even without a stock; clearing keeps results of an
    // earlier batch from being read as new ones.
    if (m_simulationList.AllMovesSimulated())
    {
        results.clear();
        return results;
    }
    if (m_workpiece.IsNull())
        Fail(kNoActiveWorkpiece);
    // Must be read before SimulateMovesUpTo, because it ties results to moves: with ten moves in
    // the list and 7 as the next one, results 0 to 2 belong to moves 7 to 9.
    const uint32_t first = m_simulationList.GetNextMoveToSimulate();
    const uint32_t stop = static_cast<uint32_t>(m_simulationList.GetMoveCount());
    if (IsMoveSimulationDisabled())
    {
        // One default result for each waiting move keeps the caller's pairing of moves and results
        // intact, and moving the position on keeps later direct cuts from being refused.
        results.assign(stop - first, VerificationResult());
        m_simulationList.SetNextMoveToSimulate(stop);
        return results;
    }
    SimulateMovesUpTo(stop, qvvEngineDebug::GetInstance()->UseParallelSolidIntersection);
    // Sized by the results actually delivered, not by the number of waiting moves, so the loop
    // never reads past m_cuttingResults.
    results.resize(m_cuttingResults.size());
    for (size_t i = 0; i < m_cuttingResults.size(); ++i)
        results[i] =
            MakeVerificationResult(m_cuttingResults[i], *m_simulationList.GetMove(first + i));
    // Only the masks are cleared; m_cut and the ids stay as they were determined.
    if (IsCollisionResultDisabled())
        for (VerificationResult& result : results)
            result.m_collisionMask = 0;
    if (!results.empty())
        MarkResultsStale();
    return results;
}

// ---- cut interpolation ---------------------------------------------------------

int qvvEngine::InitLinearCutInterpolation(float stepLength, const MATH::Frame<float>& from,
                                          const MATH::Frame<float>& to)
{
    // The interpolation keeps its state in m_cutInterpolation and appends no move. Linear and
    // circular cuts share that object, so one interpolation should be finished before the next is
    // started.
    return m_cutInterpolation.InitLinearCut(stepLength, from, to);
}

int qvvEngine::InitCircularCutInterpolation(float stepLength, const MATH::Frame<float>& from,
                                            const MATH::Frame<float>& to,
                                            const cadcam::qvTPoint3d<float>& centre,
                                            const cadcam::qvTPoint3d<float>& normal,
                                            float chordTolerance)
{
    return m_cutInterpolation.InitCirculatCut(stepLength, from, to, centre, normal, chordTolerance,
                                              1.0f);
}

bool qvvEngine::GetNextInterpolationStep(MATH::Frame<float>& from, MATH::Frame<float>& to)
{
    // Continues whichever interpolation was initialised last; the step comes back through the two
    // frames, which the caller can then pass to a cutting method.
    return m_cutInterpolation.GetNextStep(from, to);
}

} // namespace Verifier
