#include "verifier/simulation/qvvParallelMoveSimulator.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvOpenMPParams.h"
#include "foundation/tools/qvRevolvedTool.h"
#include "verifier/simulation/qvvToolMoveSimulationList.h"
#include "verifier/simulation/qvvToolTraceUtil.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvTool.h"
#include "verifier/util/qvvToolElement.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>

namespace Verifier
{

namespace
{

const char* const kSizeMismatchMessage =
    "Error in parallel simulation: Threads returned results with different list-sizes!";

// A chunk deletion or a spindle reset must not run on every thread at once.
bool IsSerialOnlyEvent(const qvvToolMoveSimulationList::Event& event)
{
    return dynamic_cast<const qvvToolMoveSimulationList::DeleteOrKeepChunksEvent*>(&event) !=
               nullptr ||
           dynamic_cast<const qvvToolMoveSimulationList::ResetTurningSpindleModeEvent*>(&event) !=
               nullptr;
}

bool IsParallelTool(qvvToolMoveSimulationList& list, const qvvToolMove& move)
{
    const misc::qvAutoPointer<qvvTool>& tool = list.GetToolEntry(move)->m_tool;
    if (tool.IsNull())
        misc::ThrowNullPointerAccess();
    const cadcam::qvConstToolPtr& cutter = tool->GetTool();
    if (cutter.IsNull())
        misc::ThrowNullPointerAccess();
    return cadcam::IsRevolvedTool(*cutter) || cadcam::IsWireTool(*cutter);
}

// Called inside the parallel region: a failing debug line must not escape.
void LogWorkerFailure(const char* prefix, const char* text) noexcept
{
    try
    {
        QVV_DEBUG_LOG(std::string(prefix) + text);
    }
    catch (...)
    {
    }
}

// How far beyond an element a move may touch nails: an element enlarged by a
// tolerance reaches that much further, and a cell more covers rounding at
// the tile edges.
float ReachMargin(const MoveSimulationContext& context,
                  const qvVeskanVerifier::FieldCoordinateScaling& x)
{
    return std::max({0.0f, context.m_collisionTolerance, context.m_rapidTolerance}) +
           std::fabs(x.m_step);
}

// The grid columns that the simulated elements of a straight revolved-tool
// move sweep, at whatever height.
MoveColumnRange FindColumns(const qvvToolMove& move, const qvvTool& tool,
                            const qvVeskanVerifier::FieldCoordinateScaling& x, float margin)
{
    MoveColumnRange range;
    const cadcam::qvConstToolPtr& cutter = tool.GetTool();
    if (cutter.IsNull() || !cadcam::IsRevolvedTool(*cutter) || !(x.m_step > 0.0f))
        return range;
    MoveElementBoxes boxes;
    if (!GetMoveElementBoxes(move, tool, margin, boxes))
        return range;
    float footprint[4] = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (int type = 0; type < MoveElementBoxes::kCount; ++type)
    {
        if (!boxes.m_counted[type])
            continue;
        footprint[0] = std::min(footprint[0], boxes.m_low[type][0]);
        footprint[1] = std::min(footprint[1], boxes.m_low[type][1]);
        footprint[2] = std::max(footprint[2], boxes.m_high[type][0]);
        footprint[3] = std::max(footprint[3], boxes.m_high[type][1]);
    }
    if (!(footprint[0] <= footprint[2]))
    {
        range.m_kind = MoveColumnRange::kNowhere;
        return range;
    }
    const double first = std::floor((double(footprint[0]) - x.m_origin) / x.m_step) - 1.0;
    const double last = std::ceil((double(footprint[2]) - x.m_origin) / x.m_step) + 1.0;
    if (!(first <= last))
        return range;
    if (last < 0.0 || first >= double(x.m_count))
    {
        range.m_kind = MoveColumnRange::kNowhere;
        return range;
    }
    // A tilted move's elements are tested by their own boxes.
    range.m_swept = !boxes.m_vertical;
    if (!range.m_swept)
        for (int k = 0; k < 3; ++k)
        {
            range.m_low[k] = boxes.m_tipLow[k];
            range.m_high[k] = boxes.m_tipHigh[k];
        }
    range.m_kind = MoveColumnRange::kColumns;
    range.m_first = static_cast<int32_t>(std::max(first, 0.0));
    range.m_last = static_cast<int32_t>(std::min(last, double(x.m_count - 1)));
    return range;
}

// One thread's column tiles of a height field. A straight move
// whose simulated elements sweep none of the thread's columns, or sweep them
// only where the thread's nail groups hold no material from each element's
// lowest point up, would find every element's box free of material there and
// report nothing: the thread leaves it out. What the move reports comes from
// the threads whose nails it reaches, each in move order on its own nails, so
// the merged results are those of the serial road.
class ColumnTileSkipTest : public MoveSkipTest
{
public:
    // `columns` holds the ranges of the moves from `first` on when all
    // threads share them, else they are found here.
    ColumnTileSkipTest(qvvFieldWorkpiece& field, const FieldInterleaving& interleaving,
                       const MoveSimulationContext& context,
                       const std::vector<MoveColumnRange>* columns, uint32_t first)
        : m_field(field), m_interleaving(interleaving), m_tiles(interleaving.GetColumnTiles()),
          m_thread(interleaving.GetDivisionNumber()), m_x(field.GetGrid().GetScalingX()),
          m_margin(ReachMargin(context, m_x)), m_columns(columns), m_first(first)
    {
    }

    bool Misses(uint32_t index, const qvvToolMove& move, const qvvTool& tool) const override
    {
        const MoveColumnRange range =
            m_columns != nullptr && index >= m_first && index - m_first < m_columns->size()
                ? (*m_columns)[index - m_first]
                : FindColumns(move, tool, m_x, m_margin);
        if (range.m_kind == MoveColumnRange::kSimulate)
            return false;
        if (range.m_kind == MoveColumnRange::kNowhere)
            return true;
        if (!m_tiles.OwnsAnyColumn(m_thread, range.m_first, range.m_last))
            return true;
        return !MayMeetOwnMaterial(range, move, tool);
    }

    // A move whose columns reach none of the thread's tiles, found when the
    // packet's ranges were, and that is not rapid: left out without reading
    // the move, the walk every thread makes over every move.
    bool LeftOutByIndex(uint32_t index) const override
    {
        if (m_columns == nullptr || index < m_first || index - m_first >= m_columns->size() ||
            m_thread < 0 || m_thread >= 64)
            return false;
        const MoveColumnRange& range = (*m_columns)[index - m_first];
        if (range.m_rapid || range.m_tool == nullptr || ((range.m_threads >> m_thread) & 1u) != 0)
            return false;
        ResetRapidDistance(*range.m_tool);
        return true;
    }

    // A left-out move that is not rapid only resets the tool's rapid travel;
    // the thread's structure and the tool's entry are looked up once.
    void LeaveOut(qvvToolMove& move, const qvvTool& tool, const MoveSimulationContext& context,
                  const FieldInterleaving& interleaving,
                  ElementSimulationScratch& scratch) const override
    {
        if (move.GetParameters().m_rapid)
        {
            LeaveOutMove(move, tool, context, interleaving, scratch);
            return;
        }
        ResetRapidDistance(tool);
    }

private:
    void ResetRapidDistance(const qvvTool& tool) const
    {
        if (&tool != m_lastTool)
        {
            m_lastDistance =
                &m_field.GetIntersectionStructures().Get(m_interleaving).GetRapidDistance(&tool);
            m_lastTool = &tool;
        }
        *m_lastDistance = 0.0f;
    }

    // Each element's sweep widened by the margin, from its lowest point up
    // without end, against the thread's nail groups: a superset of the box
    // the simulation tests the element with.
    bool MayMeetOwnMaterial(const MoveColumnRange& range, const qvvToolMove& move,
                            const qvvTool& tool) const
    {
        const float* low = range.m_low;
        const float* high = range.m_high;
        if (range.m_swept)
            return MayMeetOwnMaterial(move, tool);
        for (int32_t type = CuttingEdge; type <= Holder; ++type)
        {
            const size_t index = static_cast<size_t>(type);
            if (!tool.GetCuttingPartFlags()[index] && !tool.GetMoveModeFlags()[index])
                continue;
            const misc::qvAutoPointer<qvvToolElement>& element = tool.GetElement(type);
            if (element.IsNull())
                return true;
            const float reach = element->GetDiameter() * 0.5f + m_margin;
            qvvFloatBox box;
            box.m_min = qvvPoint3f(low[0] - reach, low[1] - reach,
                                   low[2] + element->GetDistanceToTip() - m_margin);
            box.m_max = qvvPoint3f(high[0] + reach, high[1] + reach, FLT_MAX);
            if (!(reach >= 0.0f) || !m_field.TestBoxAgainstNailGroups(box, m_interleaving))
                return true;
        }
        return false;
    }

    // A tilted move: each element's box over the move, from its lowest
    // point up without end.
    bool MayMeetOwnMaterial(const qvvToolMove& move, const qvvTool& tool) const
    {
        MoveElementBoxes boxes;
        if (!GetMoveElementBoxes(move, tool, m_margin, boxes))
            return true;
        for (int type = 0; type < MoveElementBoxes::kCount; ++type)
        {
            if (!boxes.m_counted[type])
                continue;
            qvvFloatBox box;
            box.m_min =
                qvvPoint3f(boxes.m_low[type][0], boxes.m_low[type][1], boxes.m_low[type][2]);
            box.m_max = qvvPoint3f(boxes.m_high[type][0], boxes.m_high[type][1], FLT_MAX);
            if (!m_field.TestBoxAgainstNailGroups(box, m_interleaving))
                return true;
        }
        return false;
    }

    qvvFieldWorkpiece& m_field;
    FieldInterleaving m_interleaving;
    ColumnTiles m_tiles;
    int32_t m_thread;
    qvVeskanVerifier::FieldCoordinateScaling m_x;
    float m_margin;
    const std::vector<MoveColumnRange>* m_columns;
    uint32_t m_first;
    mutable const qvvTool* m_lastTool = nullptr;
    mutable float* m_lastDistance = nullptr;
};

} // namespace

qvvParallelMoveSimulator::qvvParallelMoveSimulator(uint32_t threadCount)
    : m_threadCount(threadCount == 0 ? ResolveThreadCount(0) : threadCount),
      m_scratch(m_threadCount), m_results(m_threadCount), m_errors(m_threadCount)
{
    for (const ThreadSlot<std::vector<MoveCuttingResult>>& slot : m_results)
        m_resultLists.push_back(&slot.m_value);
    QVV_DEBUG_LOG("Starting parallel-simulator with " + std::to_string(m_threadCount) +
                  " main threads.");
}

uint32_t qvvParallelMoveSimulator::ResolveThreadCount(int32_t setting)
{
    if (setting > 0)
        return static_cast<uint32_t>(setting);
    const int32_t cores = misc::GetPhysicalCoreCount();
    const uint32_t count = cores > 0 ? static_cast<uint32_t>(cores) : 1u;
    return std::min(count, kMaxAutomaticThreadCount);
}

void qvvParallelMoveSimulator::SimulateRange(qvvToolMoveSimulationList& list, uint32_t stop,
                                             const MoveSimulationContext& context,
                                             std::vector<MoveCuttingResult>& results)
{
    const uint32_t first = list.GetNextMoveToSimulate();
    if (stop > list.GetMoveCount())
        throw misc::qvException(0, "Stopping index is out of range, can't simulate tool-moves!",
                                nullptr);
    if (stop <= first)
        return;
    results.reserve(results.size() + (stop - first));

    // A packet size below 1 would never get anywhere.
    const int32_t setting = qvvEngineDebug::GetInstance()->ParallelSolidMovePacketSize;
    const uint32_t packetSize = setting < 1 ? 1u : static_cast<uint32_t>(setting);
    for (uint32_t start = first; start < stop;)
    {
        const uint32_t end = stop - start > packetSize ? start + packetSize : stop;
        SimulatePacketParallel(list, start, end, context, results);
        start = end;
    }
}

bool qvvParallelMoveSimulator::MergeThreadResults(
    const std::vector<const std::vector<MoveCuttingResult>*>& threadResults, uint32_t thread,
    uint32_t threadCount, size_t first, size_t count, std::vector<MoveCuttingResult>& global)
{
    if (threadCount == 0 || first > global.size() || global.size() - first < count)
        return false;
    for (const std::vector<MoveCuttingResult>* list : threadResults)
        if (list == nullptr || list->size() != count)
            return false;
    for (size_t offset = thread; offset < count; offset += threadCount)
    {
        MoveCuttingResult& merged = global[first + offset];
        for (const std::vector<MoveCuttingResult>* list : threadResults)
            merged.Merge((*list)[offset]);
    }
    return true;
}

void qvvParallelMoveSimulator::SimulatePacket(qvvToolMoveSimulationList& list, uint32_t first,
                                              uint32_t stop, const MoveSimulationContext& context,
                                              const FieldInterleaving& interleaving,
                                              ElementSimulationScratch& scratch,
                                              std::vector<MoveCuttingResult>& results)
{
    qvvFieldWorkpiece* field = dynamic_cast<qvvFieldWorkpiece*>(context.m_workpiece);
    if (field == nullptr || !interleaving.IsColumnTiled() || interleaving.GetDivisionCount() < 2)
    {
        IterateOverMoves(list, first, stop, context, interleaving, scratch, results, nullptr);
        return;
    }
    const ColumnTileSkipTest skip(*field, interleaving, context,
                                  m_columns.size() == stop - first ? &m_columns : nullptr, first);
    IterateOverMoves(list, first, stop, context, interleaving, scratch, results, nullptr, &skip);
}

void qvvParallelMoveSimulator::SimulatePacketParallel(qvvToolMoveSimulationList& list,
                                                      uint32_t first, uint32_t stop,
                                                      const MoveSimulationContext& context,
                                                      std::vector<MoveCuttingResult>& results)
{
    const size_t count = stop - first;
    const int threads = static_cast<int>(m_threadCount);
    // A dynamic team could be smaller than the interleaving, leaving sub-grids uncut.
    omp_set_dynamic(0);
    ClearErrors();
    // Set only inside the region, before the barrier that follows the work,
    // and read after it.
    std::atomic<bool> failed(false);
    int given = 0;
    const bool tiled = PrepareMoveColumns(first, stop, context);
    // The room for the packet's results is made before the region, so the
    // threads merge straight after the barrier that ends the work; it is
    // taken back when the packet fails.
    const size_t globalFirst = results.size();
    results.resize(globalFirst + count);

#pragma omp parallel num_threads(threads) shared(failed, given)
    {
        const int team = omp_get_num_threads();
        const uint32_t thread = static_cast<uint32_t>(omp_get_thread_num());
        if (thread == 0)
            given = team;
        // Every thread sees the same team size, so all of them leave here or none.
        if (team == threads)
        {
            if (tiled)
            {
                FindMoveColumns(thread, list, first, stop, context);
#pragma omp barrier
            }
            if (!RunWorker(thread, list, first, stop, context))
                failed = true;
#pragma omp barrier
            // Every thread reads the same lists and so decides alike; the
            // merge writes nothing when a list has another size.
            if (!failed)
                MergeThreadResults(m_resultLists, thread, m_threadCount, globalFirst, count,
                                   results);
        }
    }

    if (given != threads)
    {
        results.resize(globalFirst);
        SimulatePacketInTurn(list, first, stop, context, results);
        return;
    }
    if (!failed)
    {
        for (uint32_t t = 0; t < m_threadCount; ++t)
        {
            if (m_results[t].m_value.size() != count)
            {
                StoreError(t, kSizeMismatchMessage);
                failed = true;
                break;
            }
        }
    }
    if (failed)
    {
        results.resize(globalFirst);
        ThrowFirstError();
    }
}

void qvvParallelMoveSimulator::SimulatePacketInTurn(qvvToolMoveSimulationList& list, uint32_t first,
                                                    uint32_t stop,
                                                    const MoveSimulationContext& context,
                                                    std::vector<MoveCuttingResult>& results)
{
    QVV_DEBUG_LOG("Parallel simulation got fewer threads than " + std::to_string(m_threadCount) +
                  "; the sub-grids are simulated in turn.");
    const size_t count = stop - first;
    ClearErrors();
    if (PrepareMoveColumns(first, stop, context))
        for (uint32_t thread = 0; thread < m_threadCount; ++thread)
            FindMoveColumns(thread, list, first, stop, context);
    bool failed = false;
    for (uint32_t thread = 0; thread < m_threadCount; ++thread)
        if (!RunWorker(thread, list, first, stop, context))
            failed = true;
    if (failed)
        ThrowFirstError();
    const size_t globalFirst = results.size();
    results.resize(globalFirst + count);
    for (uint32_t thread = 0; thread < m_threadCount; ++thread)
    {
        if (!MergeThreadResults(m_resultLists, thread, m_threadCount, globalFirst, count, results))
        {
            results.resize(globalFirst);
            throw misc::qvException(0, kSizeMismatchMessage, nullptr);
        }
    }
}

bool qvvParallelMoveSimulator::PrepareMoveColumns(uint32_t first, uint32_t stop,
                                                  const MoveSimulationContext& context)
{
    m_columns.clear();
    const qvvFieldWorkpiece* field = dynamic_cast<const qvvFieldWorkpiece*>(context.m_workpiece);
    if (field == nullptr ||
        !field->GetParallelDivision(static_cast<int32_t>(m_threadCount)).IsColumnTiled())
        return false;
    m_columns.resize(stop - first);
    return true;
}

void qvvParallelMoveSimulator::FindMoveColumns(uint32_t thread, qvvToolMoveSimulationList& list,
                                               uint32_t first, uint32_t stop,
                                               const MoveSimulationContext& context) noexcept
{
    const qvvFieldWorkpiece* field = dynamic_cast<const qvvFieldWorkpiece*>(context.m_workpiece);
    const size_t count = stop - first;
    if (field == nullptr || m_columns.size() != count)
        return;
    const qvVeskanVerifier::FieldCoordinateScaling& x = field->GetGrid().GetScalingX();
    const float margin = ReachMargin(context, x);
    const ColumnTiles tiles =
        field->GetParallelDivision(static_cast<int32_t>(m_threadCount)).GetColumnTiles();
    const size_t share = (count + m_threadCount - 1) / m_threadCount;
    const size_t begin = std::min(count, share * thread);
    const size_t end = std::min(count, begin + share);
    for (size_t i = begin; i < end; ++i)
    {
        MoveColumnRange& range = m_columns[i];
        range = MoveColumnRange();
        // A move that fails here fails again where its worker reports it.
        try
        {
            const qvvToolMove* move = list.GetMove(first + static_cast<uint32_t>(i));
            if (move == nullptr)
                continue;
            const misc::qvAutoPointer<qvvTool>& tool = list.GetToolEntry(*move)->m_tool;
            if (tool.IsNull())
                continue;
            range = FindColumns(*move, *tool, x, margin);
            range.m_tool = tool.GetPointer();
            range.m_rapid = move->GetParameters().m_rapid;
            if (range.m_kind == MoveColumnRange::kNowhere)
                range.m_threads = 0;
            else if (range.m_kind == MoveColumnRange::kColumns && m_threadCount <= 64)
            {
                range.m_threads = 0;
                for (uint32_t t = 0; t < m_threadCount; ++t)
                    if (tiles.OwnsAnyColumn(static_cast<int32_t>(t), range.m_first, range.m_last))
                        range.m_threads |= uint64_t(1) << t;
            }
        }
        catch (...)
        {
            range = MoveColumnRange();
        }
    }
}

bool qvvParallelMoveSimulator::RunWorker(uint32_t thread, qvvToolMoveSimulationList& list,
                                         uint32_t first, uint32_t stop,
                                         const MoveSimulationContext& context)
{
    std::vector<MoveCuttingResult>& results = m_results[thread].m_value;
    try
    {
        results.clear();
        const int32_t count = static_cast<int32_t>(m_threadCount);
        // The division the workpiece's structures were built for.
        FieldInterleaving interleaving = context.m_workpiece != nullptr
                                             ? context.m_workpiece->GetParallelDivision(count)
                                             : FieldInterleaving(count, 0);
        interleaving.SetDivisionNumber(static_cast<int32_t>(thread));
        SimulatePacket(list, first, stop, context, interleaving, m_scratch[thread].m_value,
                       results);
        return true;
    }
    catch (const misc::qvException& exception)
    {
        StoreError(thread, exception.GetErrorMessage().c_str());
        LogWorkerFailure("QV-Exception in a worker-thread: ", exception.GetErrorMessage().c_str());
    }
    catch (const std::exception& exception)
    {
        StoreError(thread, exception.what());
        LogWorkerFailure("Std-Exception in a worker-thread: ", exception.what());
    }
    catch (...)
    {
        StoreError(thread, "");
        LogWorkerFailure("Unknown exception in a worker-thread!", "");
    }
    return false;
}

void qvvParallelMoveSimulator::StoreError(uint32_t thread, const char* message) noexcept
{
    ErrorSlot& slot = m_errors[thread];
    const size_t length = strnlen(message, kErrorMessageLength);
    std::memcpy(slot.m_message.data(), message, length);
    slot.m_message[length] = '\0';
    slot.m_failed = true;
}

void qvvParallelMoveSimulator::ClearErrors()
{
    for (ErrorSlot& slot : m_errors)
    {
        slot.m_failed = false;
        slot.m_message[0] = '\0';
    }
}

void qvvParallelMoveSimulator::ThrowFirstError() const
{
    for (const ErrorSlot& slot : m_errors)
        if (slot.m_failed)
            throw misc::qvException(0, std::string(slot.m_message.data()), nullptr);
}

qvvParallelMoveSimulator&
GetParallelSimulator(misc::qvAutoPointer<qvvParallelMoveSimulator>& holder)
{
    const uint32_t wanted = qvvParallelMoveSimulator::ResolveThreadCount(
        qvvEngineDebug::GetInstance()->ParallelSolidThreadCount);
    if (holder.IsNull() || holder->GetThreadCount() != wanted)
        holder =
            misc::qvAutoPointer<qvvParallelMoveSimulator>(new qvvParallelMoveSimulator(wanted));
    return *holder;
}

uint32_t FindParallelRunEnd(qvvToolMoveSimulationList& list, uint32_t stop)
{
    const uint32_t first = list.GetNextMoveToSimulate();
    if (stop <= first)
        return stop;
    uint32_t end = stop;

    // The serial loop applies the events of every index it passes, the one at
    // its stop included; a run must not pass a serial-only event. Ending the
    // run one move early leaves that move to a serial run, which applies the
    // event once on the calling thread.
    const qvvToolMoveSimulationList::EventSet& events = list.GetEvents();
    qvvToolMoveSimulationList::IndexedReplayEvent key;
    key.m_moveIndex = static_cast<int32_t>(first);
    for (auto it = events.lower_bound(key);
         it != events.end() && it->m_moveIndex <= static_cast<int32_t>(stop); ++it)
    {
        if (!it->m_event.IsNull() && !it->m_event->IsApplied() && IsSerialOnlyEvent(*it->m_event))
        {
            const uint32_t index = static_cast<uint32_t>(it->m_moveIndex);
            end = index > first ? index - 1 : first;
            break;
        }
    }

    // Runs of moves share one tool entry: it is judged once per run.
    int32_t checkedTool = -1;
    for (uint32_t index = first; index < end; ++index)
    {
        const qvvToolMove* move = list.GetMove(index);
        if (move == nullptr)
            misc::ThrowNullPointerAccess();
        const int32_t tool = move->GetParameters().m_toolIndex;
        if (tool >= 0 && tool == checkedTool)
            continue;
        if (!IsParallelTool(list, *move))
            return index;
        checkedTool = tool;
    }
    return end;
}

} // namespace Verifier
