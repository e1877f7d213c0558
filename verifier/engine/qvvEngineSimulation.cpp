// The move simulation behind the cut operations: one move at once, or the
// waiting moves in packets and runs, parallel where the tools allow it.
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvRevolvedTool.h"
#include "verifier/api/qvVeskanVerifierProgressHandler.h"
#include "verifier/engine/qvvEngine.h"
#include "verifier/engine/qvvEngineTexts.h"
#include "verifier/engine/qvvWorkpieceComparer.h"
#include "verifier/engine/qvvZooming.h"
#include "verifier/simulation/qvvParallelMoveSimulator.h"
#include "verifier/util/ProgressThrottle.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvFail.h"
#include "verifier/util/qvvTool.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

namespace Verifier
{

namespace
{

typedef qvvToolMoveSimulationList::Event Event;

// A batch with a progress handler works in about this many packets.
const uint32_t kProgressPackets = 100;
// What the handler is told a batch of moves is.
const int32_t kBatchStepKind = 7;

// 1 collided, else 0 changed, else -1.
int32_t CutStateOf(const ElementResultFlags& combined)
{
    if (combined.m_collided)
        return 1;
    return combined.m_changed ? 0 : -1;
}

// Chunk deletions and spindle resets change the whole workpiece; a tool
// change only touches the structures of its own interleaving.
bool ChangesWholeWorkpiece(const Event& event)
{
    return dynamic_cast<const qvvToolMoveSimulationList::ToolChangeEvent*>(&event) == nullptr;
}

// The whole-workpiece events of one index that will apply, in order.
std::vector<Event*> PendingWholeWorkpieceEvents(const qvvToolMoveSimulationList& list,
                                                uint32_t index)
{
    std::vector<Event*> events;
    qvvToolMoveSimulationList::IndexedReplayEvent key;
    key.m_moveIndex = static_cast<int32_t>(index);
    const auto range = list.GetEvents().equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
    {
        Event& event = *it->m_event;
        if (!event.IsApplied() && ChangesWholeWorkpiece(event))
            events.push_back(&event);
    }
    return events;
}

// Marks events as applied while a run must not apply them, and clears the
// marks again afterwards, also when the run fails: a later re-simulation
// has to find them as they were.
class SuppressedEvents
{
public:
    SuppressedEvents() = default;
    SuppressedEvents(const SuppressedEvents&) = delete;
    SuppressedEvents& operator=(const SuppressedEvents&) = delete;
    ~SuppressedEvents() { Restore(); }

    void Suppress(const std::vector<Event*>& events)
    {
        for (Event* event : events)
        {
            event->SetApplied(true);
            m_events.push_back(event);
        }
    }
    void Restore()
    {
        for (Event* event : m_events)
            event->SetApplied(false);
        m_events.clear();
    }

private:
    std::vector<Event*> m_events;
};

// Lays the height field's column tiles over the columns the run's tool tips
// pass, so the threads share the run's moves rather than the grid's width.
void FitColumnTilesToRun(qvvWorkpiece& workpiece, qvvToolMoveSimulationList& list, uint32_t first,
                         uint32_t stop, int32_t threads)
{
    qvvFieldWorkpiece* field = dynamic_cast<qvvFieldWorkpiece*>(&workpiece);
    if (field == nullptr || stop <= first)
        return;
    const qvVeskanVerifier::FieldCoordinateScaling& x = field->GetGrid().GetScalingX();
    if (!(x.m_step > 0.0f))
        return;
    float low = FLT_MAX, high = -FLT_MAX;
    for (uint32_t index = first; index < stop; ++index)
    {
        const qvvToolMove* move = list.GetMove(index);
        const qvvToolTrace* trace = move != nullptr ? move->GetTrace() : nullptr;
        if (trace == nullptr)
            continue;
        for (const float at :
             {trace->GetStartFrame().m_position[0], trace->GetEndFrame().m_position[0]})
        {
            low = std::min(low, at);
            high = std::max(high, at);
        }
    }
    if (!(low <= high))
        return;
    const double firstColumn = std::floor((double(low) - x.m_origin) / x.m_step);
    const double lastColumn = std::ceil((double(high) - x.m_origin) / x.m_step);
    const double limit = double(x.m_count);
    field->FitColumnTiles(threads, static_cast<int32_t>(std::clamp(firstColumn, -1.0, limit)),
                          static_cast<int32_t>(std::clamp(lastColumn, -1.0, limit)));
}

} // namespace

MoveSimulationContext qvvEngine::MakeSimulationContext(bool smoothAnimation)
{
    MoveSimulationContext context;
    context.m_workpiece = m_workpiece.GetPointer();
    context.m_turningRotaryAxis = m_turningRotaryAxis;
    context.m_turningSpindleMode = &m_turningSpindleMode;
    context.m_collisionTolerance = m_settings.GetCollisionTolerance(m_workpiece);
    context.m_rapidTolerance = m_settings.GetRapidTolerance(m_workpiece);
    context.m_rapidAccelerationTolerance = m_settings.GetRapidAccelerationTolerance(m_workpiece);
    context.m_targetTolerance = m_settings.m_targetTolerance;
    context.m_markCollidingElements = m_markCollidingElements;
    context.m_markCollidingElementsOnly = m_settings.m_markCollidingElementsOnly;
    context.m_smoothAnimation = smoothAnimation;
    context.m_zoomed = m_zooming->GetZoomLevel() > 1;
    return context;
}

void qvvEngine::MarkResultsStale()
{
    // The target job may still read the gouge list's inputs.
    WaitForTarget();
    m_gougeListValid = false;
    // Only the elements the cut made unset are compared again.
    if (!m_comparer.IsNull())
        m_comparer->ClearCalculated();
}

void qvvEngine::MarkCutRegion(qvvWorkpiece& workpiece, const MoveCuttingResult& result, bool smooth)
{
    MarkChangedRegion(workpiece, result, smooth);
    if (!result.GetCombinedFlags().m_changed)
        return;
    m_unwrittenCutBox.Widen(result.GetChangedBox());
    m_cutsUnwritten = true;
}

void qvvEngine::ApplyBufferedCuts()
{
    if (m_workpiece.IsNull())
        return;
    m_workpiece->FlushAllIntersectionStructures();
    if (!m_cutsUnwritten)
        return;
    qvvFloatBox changed;
    changed.m_min = m_unwrittenCutBox.m_min;
    changed.m_max = m_unwrittenCutBox.m_max;
    m_unwrittenCutBox = MoveCuttingResult::Box();
    m_cutsUnwritten = false;
    m_workpiece->MarkChangedBox(changed, false);
    m_settings.GetRedrawState().Request(qvvRedrawState::REQUEST_CHANGED_BLOCKS);
    MarkResultsStale();
}

bool qvvEngine::SimulateLastMove()
{
    // The move stays waiting, so later direct cuts ask for the batch first.
    if (m_workpiece.IsNull())
        Fail(kNoActiveWorkpiece);
    if (m_simulationList.GetMoveCount() == 0)
        Fail("Cannot return last move of simulation-list! List is empty.");
    qvvWorkpiece& workpiece = *m_workpiece;
    qvvToolMove& move = *m_simulationList.GetMove(m_simulationList.GetMoveCount() - 1);

    workpiece.SetSingleCore(qvvEngineDebug::GetInstance()->GroupsEnabled);
    const bool smooth = m_smoothAnimation.IsSmoothAnimation(workpiece);
    const MoveSimulationContext context = MakeSimulationContext(smooth);
    const MoveCuttingResult result =
        SimulateMove(move, m_simulationList, context, FieldInterleaving(), m_simulationScratch,
                     ActiveEngagementTracker());
    MarkCutRegion(workpiece, result, smooth);

    const ElementResultFlags combined = result.GetCombinedFlags();
    if (combined.m_cut)
        m_settings.GetRedrawState().Request(qvvRedrawState::REQUEST_CHANGED_BLOCKS);
    // The dexel views buffer their cuts and report them as changes only: the
    // gouges are stale all the same.
    if (combined.m_cut || combined.m_changed)
        MarkResultsStale();
    m_lastCutResult = static_cast<uint32_t>(MakeVerificationResult(result, move).m_collisionMask);
    move.SetCutState(CutStateOf(combined));
    const misc::qvAutoPointer<qvvTool> tool = m_simulationList.GetTool(move);
    UpdateTurningSpindleMode(workpiece, combined, *tool, *move.GetTrace());
    m_simulationList.UpdateLastToolPosition(move);
    return combined.m_cut;
}

void qvvEngine::ApplyEventsOnce(const std::vector<qvvToolMoveSimulationList::Event*>& events,
                                uint32_t index, const MoveSimulationContext& context)
{
    qvvToolMoveSimulationList::ReplayContext replay;
    replay.m_moveIndex = static_cast<int32_t>(index);
    replay.m_list = &m_simulationList;
    replay.m_workpiece = context.m_workpiece;
    replay.m_interleaving = FieldInterleaving();
    replay.m_zoomed = context.m_zoomed;
    for (qvvToolMoveSimulationList::Event* event : events)
        event->Apply(replay);
}

void qvvEngine::SimulateMovesUpTo(uint32_t stop, bool allowParallel,
                                  qvVeskanVerifierProgressHandler* progress, bool trackEngagement)
{
    m_cuttingResults.clear();
    qvvToolMoveSimulationList& list = m_simulationList;
    const uint32_t first = list.GetNextMoveToSimulate();
    if (first == stop)
        return;
    if (stop > list.GetMoveCount())
        Fail("Stopping index is out of range, can't simulate tool-moves!");
    if (stop < first)
        Fail("Stopping index is in the past, can't simulate tool-moves!");
    if (m_workpiece.IsNull())
        Fail(kNoActiveWorkpiece);
    qvvWorkpiece& workpiece = *m_workpiece;
    // Held for the batch: a reload of the settings replaces the record.
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    const qvvEngineDebug& debug = *settings;

    const bool smooth = m_smoothAnimation.IsSmoothAnimation(workpiece);
    const MoveSimulationContext context = MakeSimulationContext(smooth);
    qvvEngagementHandling* tracker = trackEngagement ? ActiveEngagementTracker() : nullptr;

    const uint32_t count = stop - first;
    uint32_t packetSize = count;
    if (progress != nullptr)
    {
        progress->SetStepKind(kBatchStepKind);
        packetSize = std::max(1u, count / kProgressPackets);
    }
    const uint32_t plannedReports = std::max(1u, count / packetSize);
    ProgressThrottle throttle;
    throttle.Start(progress, plannedReports, true);

    const bool turningState = dynamic_cast<qvvExtFieldWorkpiece*>(&workpiece) != nullptr;
    const bool parallel = allowParallel && !workpiece.HasCuttingResultCallback() &&
                          tracker == nullptr && !debug.Discrete5x;
    m_cuttingResults.reserve(count);

    // The index whose whole-workpiece events this batch has applied already:
    // a serial run applies the events behind its last move, and the next run
    // starts there.
    int64_t eventsAppliedAt = -1;
    try
    {
        uint32_t packetsDone = 0;
        while (list.GetNextMoveToSimulate() < stop)
        {
            const uint32_t packetEnd = std::min<uint64_t>(
                stop, static_cast<uint64_t>(list.GetNextMoveToSimulate()) + packetSize);
            while (list.GetNextMoveToSimulate() < packetEnd)
            {
                const uint32_t runStart = list.GetNextMoveToSimulate();
                uint32_t runEnd = FindParallelRunEnd(list, packetEnd);
                // Another tool kind, or an event only the calling thread may
                // apply: that one move alone.
                if (runEnd <= runStart)
                    runEnd = runStart + 1;
                const size_t resultBase = m_cuttingResults.size();

                SuppressedEvents suppressed;
                const std::vector<Event*> atStart = PendingWholeWorkpieceEvents(list, runStart);
                // One thread takes the serial road: the same nails, with the
                // single core's nail groups, and no parallel region.
                qvvParallelMoveSimulator* simulator =
                    parallel && runEnd - runStart > 1 ? &GetParallelSimulator(m_parallelSimulator)
                                                      : nullptr;
                if (simulator != nullptr && simulator->GetThreadCount() > 1)
                {
                    // Every thread would apply these: they are applied here,
                    // once, before the run and after it.
                    if (eventsAppliedAt != runStart)
                        ApplyEventsOnce(atStart, runStart, context);
                    const std::vector<Event*> atEnd = PendingWholeWorkpieceEvents(list, runEnd);
                    suppressed.Suppress(atStart);
                    suppressed.Suppress(atEnd);
                    FitColumnTilesToRun(workpiece, list, runStart, runEnd,
                                        static_cast<int32_t>(simulator->GetThreadCount()));
                    workpiece.SetInterleaving(workpiece.GetParallelDivision(static_cast<int32_t>(
                                                  simulator->GetThreadCount())),
                                              debug.GroupsEnabled);
                    simulator->SimulateRange(list, runEnd, context, m_cuttingResults);
                    suppressed.Restore();
                    ApplyEventsOnce(atEnd, runEnd, context);
                    eventsAppliedAt = atEnd.empty() ? -1 : runEnd;
                }
                else
                {
                    if (eventsAppliedAt == runStart)
                        suppressed.Suppress(atStart);
                    workpiece.SetSingleCore(debug.GroupsEnabled);
                    IterateOverMoves(list, runStart, runEnd, context, FieldInterleaving(),
                                     m_simulationScratch, m_cuttingResults, tracker);
                    suppressed.Restore();
                    eventsAppliedAt =
                        PendingWholeWorkpieceEvents(list, runEnd).empty() ? -1 : runEnd;
                }

                // Only a dexel workpiece keeps a turning state.
                for (uint32_t index = runStart; turningState && index < runEnd; ++index)
                {
                    const qvvToolMove& move = *list.GetMove(index);
                    const misc::qvAutoPointer<qvvTool> tool = list.GetTool(move);
                    UpdateTurningSpindleMode(
                        workpiece,
                        m_cuttingResults[resultBase + (index - runStart)].GetCombinedFlags(), *tool,
                        *move.GetTrace());
                }
                list.SetNextMoveToSimulate(runEnd);
            }
            if (packetsDone < plannedReports)
                throttle.Step();
            ++packetsDone;
        }
    }
    catch (...)
    {
        // The finished runs count as simulated; what the failing run cut
        // already is shown, but its moves stay waiting without results.
        for (const MoveCuttingResult& result : m_cuttingResults)
            MarkCutRegion(workpiece, result, smooth);
        const size_t finished = list.GetNextMoveToSimulate() - first;
        m_cuttingResults.resize(std::min(finished, m_cuttingResults.size()));
        for (size_t i = 0; i < m_cuttingResults.size(); ++i)
            list.GetMove(first + i)->SetCutState(
                CutStateOf(m_cuttingResults[i].GetCombinedFlags()));
        throw;
    }

    for (size_t i = 0; i < m_cuttingResults.size(); ++i)
    {
        const MoveCuttingResult& result = m_cuttingResults[i];
        MarkCutRegion(workpiece, result, smooth);
        list.GetMove(first + i)->SetCutState(CutStateOf(result.GetCombinedFlags()));
    }

    if (qvvExtFieldWorkpiece* extField = dynamic_cast<qvvExtFieldWorkpiece*>(&workpiece))
    {
        const qvvToolTrace& trace = *list.GetMove(stop - 1)->GetTrace();
        extField->SetLastMoveFrames(trace.GetStartFrame(), trace.GetEndFrame());
    }
}

} // namespace Verifier
