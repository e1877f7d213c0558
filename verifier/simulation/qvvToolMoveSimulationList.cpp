/*
 * Keeps the moves of a simulation together with their tools and with the events a repeat run has
 * to carry out between moves. Moves refer to tools by index, and events refer to moves by index,
 * so the three containers must be changed in step. An index equal to a container's size is legal
 * for the next move, the active tool and an event, and stands for the place behind the last entry.
 * ApplyEvents hands a context to the events of one move index, and these act on the context's
 * workpiece. CheckConsistency tests the same index rules on a list that was filled from an
 * archive.
 */
#include "verifier/simulation/qvvToolMoveSimulationList.h"

#include "foundation/misc/qvException.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvFail.h"
#include "verifier/util/qvvTool.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/workpiece/qvvChunkOperations.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include <cmath>
#include <stdexcept>
#include <unordered_set>

namespace Verifier
{

namespace
{

// A move position may stand this far outside the list.
constexpr float kMovePositionTolerance = 1e-6f;

} // namespace

// Moves

qvvToolMove::qvvToolMove(qvvToolTrace* trace, const qvvAdditionalMoveParameters& parameters)
    : m_trace(trace), m_parameters(parameters)
{
}

// Defined here, where qvvToolTrace is a complete type; the header only declares it, and deleting
// an incomplete type would skip its destructor.
qvvToolMove::~qvvToolMove()
{
    delete m_trace;
}

// The list

qvvToolMoveSimulationList::~qvvToolMoveSimulationList()
{
    // Moves are held as raw pointers, so the vector alone would not free them; tools and events
    // are released by their own pointer members.
    DeleteMoves();
}

void qvvToolMoveSimulationList::DeleteMoves()
{
    // Each move must be stored once, or it would be deleted twice. Null entries, which a refused
    // archive can leave behind, are harmless to delete.
    for (qvvToolMove*& move : m_moves)
    {
        delete move;
        move = nullptr;
    }
    m_moves.clear();
}

// Takes ownership of the move. A tool index outside the tool list is only logged and the move is
// still stored, but GetToolEntry, UpdateLastToolPosition and CheckConsistency fail on it later.
qvvToolMove* qvvToolMoveSimulationList::AppendMove(qvvToolMove* move)
{
    if (move == nullptr)
        Fail("Cannot append zero toolMove-pointer in qvvToolMoveSimulationList::AppendMove!");
    const int32_t tool = move->GetParameters().m_toolIndex;
    if (tool < 0 || static_cast<size_t>(tool) >= m_tools.size())
        qvvDebugLog("qvvToolMoveSimulationList", 72,
                    "Warning: A move with non-existant tool-range was appended!");
    m_moves.push_back(move);
    return move;
}

qvvToolMove* qvvToolMoveSimulationList::AppendMove(misc::qvAutoPointer<qvvToolMove>& move)
{
    // The cast picks the raw pointer overload, so a null move fails with the same message
    // whichever way it is passed.
    if (move.IsNull())
        return AppendMove(static_cast<qvvToolMove*>(nullptr));
    // Ownership is given up before the pointer is replaced; otherwise the assignment would destroy
    // the move the list is about to store.
    move.GiveUpOwnership();
    qvvToolMove* raw = move.GetPointer();
    move = misc::qvAutoPointer<qvvToolMove>();
    return AppendMove(raw);
}

qvvToolMove* qvvToolMoveSimulationList::GetMove(size_t index) const
{
    if (index >= m_moves.size())
        throw std::out_of_range("invalid vector<T> subscript");
    return m_moves[index];
}

size_t qvvToolMoveSimulationList::SetNextMoveToSimulate(uint32_t index)
{
    // An index equal to the size is allowed and means that all moves are simulated, as
    // AllMovesSimulated tests it.
    if (index > m_moves.size())
        Fail("NextMoveToSimulate-index must not be greater than current vector-size!");
    m_nextMoveToSimulate = index;
    return m_moves.size();
}

// With 3 moves, positions from 0 to 3 are valid, each end widened by the tolerance. An empty list
// has no valid position, and NaN fails the comparisons.
bool qvvToolMoveSimulationList::IsValidMovePosition(float position) const
{
    return !m_moves.empty() && position >= -kMovePositionTolerance &&
           position <= static_cast<float>(m_moves.size()) + kMovePositionTolerance;
}

// Cuts the position down to a move index and holds it within the list: with 3 moves, 1.7 gives 1
// and 3.0 gives 2. An empty list gives 0 although no move 0 exists, so callers must check the
// count before using it with GetMove.
uint32_t qvvToolMoveSimulationList::GetMoveIndex(float position) const
{
    // Written as a negated comparison so that NaN ends here too, together with zero and negative
    // positions.
    if (m_moves.empty() || !(position > 0.0f))
        return 0;
    const double last = static_cast<double>(m_moves.size() - 1);
    const double index = std::trunc(static_cast<double>(position));
    // The limit is applied before the cast, because converting a value beyond the range of
    // uint32_t is undefined.
    return static_cast<uint32_t>(index < last ? index : last);
}

// Tools

void qvvToolMoveSimulationList::AppendTool(const misc::qvAutoPointer<qvvTool>& tool)
{
    if (tool.IsNull())
        Fail("Can't append null-pointer to tool-list!");
    ToolContainerEntry entry;
    entry.m_tool = tool;
    // The new tool's index is the former size. Growing the vector can invalidate iterators handed
    // out by GetToolEntry or GetActiveToolEntry.
    m_tools.push_back(entry);
}

void qvvToolMoveSimulationList::SetActiveTool(uint32_t index)
{
    if (index > m_tools.size())
        Fail("Active tool-base-index is out of range and can't be set!");
    m_activeToolBaseIndex = index;
    // The event sits at the index the next appended move will get: with 5 moves stored it is 5. It
    // does not record the tool index; Apply reads the tool from that move.
    AddEvent(static_cast<int32_t>(m_moves.size()),
             misc::qvAutoPointer<Event>(new ToolChangeEvent()));
}

qvvToolMoveSimulationList::ToolContainer::iterator
qvvToolMoveSimulationList::GetToolEntry(const qvvToolMove& move)
{
    const int32_t tool = move.GetParameters().m_toolIndex;
    if (tool < 0 || static_cast<size_t>(tool) >= m_tools.size())
        Fail("Could not get tool-entry from tool-list! Index is not valid!");
    return m_tools.begin() + tool;
}

misc::qvAutoPointer<qvvTool> qvvToolMoveSimulationList::GetTool(const qvvToolMove& move)
{
    // Unlike GetToolEntry, this also refuses an entry whose tool pointer is null.
    const misc::qvAutoPointer<qvvTool>& tool = GetToolEntry(move)->m_tool;
    if (tool.IsNull())
        misc::ThrowNullPointerAccess();
    return tool;
}

qvvToolMoveSimulationList::ToolContainer::iterator qvvToolMoveSimulationList::GetActiveToolEntry()
{
    if (m_activeToolBaseIndex >= m_tools.size())
        return m_tools.end();
    return m_tools.begin() + m_activeToolBaseIndex;
}

// Follows the tool named by the move, not the active tool. Both checks come before the write, so a
// failure leaves the stored position unchanged.
qvvToolMoveSimulationList::ToolContainer::iterator
qvvToolMoveSimulationList::UpdateLastToolPosition(const qvvToolMove& move)
{
    const int32_t tool = move.GetParameters().m_toolIndex;
    if (tool < 0 || static_cast<size_t>(tool) >= m_tools.size())
        Fail("Could not update last tool-position! Index is not valid!");
    if (move.GetTrace() == nullptr)
        misc::ThrowNullPointerAccess();
    ToolContainer::iterator entry = m_tools.begin() + tool;
    entry->m_lastToolPosition = move.GetTrace()->GetEndFrame();
    return entry;
}

// Events

void qvvToolMoveSimulationList::AddEvent(int32_t moveIndex, const misc::qvAutoPointer<Event>& event)
{
    // ApplyEvents and ResetEvents dereference events without a check, so null must be kept out
    // here.
    if (event.IsNull())
        Fail("Cannot attach null event in qvvToolMoveSimulationList::AddEvent!");
    IndexedReplayEvent indexed;
    indexed.m_moveIndex = moveIndex;
    indexed.m_event = event;
    // A multiset inserts behind the equal keys it holds.
    m_events.insert(indexed);
}

int32_t qvvToolMoveSimulationList::GetNextEventIndex(int32_t moveIndex) const
{
    // The ordering compares the move index alone, so a key without an event is enough. With events
    // at 2, 5 and 5, asking for 3 or 5 gives 5, and asking for 6 gives -1.
    IndexedReplayEvent key;
    key.m_moveIndex = moveIndex;
    EventSet::const_iterator next = m_events.lower_bound(key);
    return next == m_events.end() ? -1 : next->m_moveIndex;
}

void qvvToolMoveSimulationList::ApplyEvents(const ReplayContext& context)
{
    IndexedReplayEvent key;
    key.m_moveIndex = context.m_moveIndex;
    const auto range = m_events.equal_range(key);
    for (EventSet::const_iterator it = range.first; it != range.second; ++it)
    {
        Event& event = *it->m_event;
        // The flag is read but not set here, so an event left unmarked runs again each time its
        // index is replayed.
        if (!event.IsApplied())
            event.Apply(context);
    }
}

void qvvToolMoveSimulationList::ResetEvents()
{
    // Needed before a replay that must repeat events marked as applied, since ApplyEvents passes
    // over them.
    for (const IndexedReplayEvent& indexed : m_events)
        indexed.m_event->SetApplied(false);
}

void qvvToolMoveSimulationList::Clear()
{
    // Both indices return to 0, the one value that is in range for empty containers, so a cleared
    // list passes CheckConsistency.
    m_nextMoveToSimulate = 0;
    m_activeToolBaseIndex = 0;
    m_events.clear();
    DeleteMoves();
    m_tools.clear();
}

void qvvToolMoveSimulationList::CheckConsistency() const
{
    std::unordered_set<const void*> seen;
    for (const qvvToolMove* move : m_moves)
    {
        if (move == nullptr)
            Fail("Move list is corrupt: a move is missing.");
        if (move->GetTrace() == nullptr)
            Fail("Move list is corrupt: a move has no trace.");
        // Moves and traces share one set, because each is deleted by exactly one owner and a
        // repeated address would mean a double delete.
        if (!seen.insert(move).second || !seen.insert(move->GetTrace()).second)
            Fail("Move list is corrupt: a move or trace is stored twice.");
    }
    // The null test of the first loop lets this one dereference moves freely.
    for (const qvvToolMove* move : m_moves)
    {
        const int32_t tool = move->GetParameters().m_toolIndex;
        if (tool < 0 || static_cast<size_t>(tool) >= m_tools.size())
            Fail("Move list is corrupt: a move's tool index is not valid.");
    }
    for (const ToolContainerEntry& entry : m_tools)
        if (entry.m_tool.IsNull())
            Fail("Move list is corrupt: a tool is missing.");
    if (m_nextMoveToSimulate > m_moves.size())
        Fail("Move list is corrupt: the next move to simulate is out of range.");
    if (m_activeToolBaseIndex > m_tools.size())
        Fail("Move list is corrupt: the active tool index is out of range.");
    for (const IndexedReplayEvent& indexed : m_events)
    {
        if (indexed.m_event.IsNull())
            Fail("Move list is corrupt: an event is missing.");
        // An index equal to the move count is valid: with 4 moves, 4 is an event behind the last
        // move and 5 is refused.
        if (indexed.m_moveIndex < 0 || static_cast<size_t>(indexed.m_moveIndex) > m_moves.size())
            Fail("Move list is corrupt: an event's move index is out of range.");
    }
}

// Replay events

void qvvToolMoveSimulationList::ToolChangeEvent::Apply(const ReplayContext& context)
{
    if (context.m_list == nullptr || context.m_workpiece == nullptr)
        misc::ThrowNullPointerAccess();
    const qvvToolMoveSimulationList& list = *context.m_list;
    // The tool the next move cuts with; past the last move no tool.
    int32_t tool = static_cast<int32_t>(list.GetTools().size());
    // The tool comes from the move and not from the active index, which holds only the latest
    // choice. With 3 tools and 10 moves, index 10 passes 3, meaning no tool.
    if (context.m_moveIndex >= 0 && static_cast<size_t>(context.m_moveIndex) < list.GetMoveCount())
        tool = list.GetMove(static_cast<size_t>(context.m_moveIndex))->GetParameters().m_toolIndex;
    context.m_workpiece->OnToolChange(tool, context.m_interleaving);
}

// State and points are copied into the event, so it can be applied after the caller's objects are
// gone.
qvvToolMoveSimulationList::DeleteOrKeepChunksEvent::DeleteOrKeepChunksEvent(
    const qvvTurningSpindleState& state, qvVeskanVerifier::TurningRotaryAxis axis,
    const std::vector<cadcam::qvTPoint3d<float>>& points, float distance, bool keep)
    : m_state(state), m_axis(axis), m_points(points), m_distance(distance), m_keep(keep)
{
}

void qvvToolMoveSimulationList::DeleteOrKeepChunksEvent::Apply(const ReplayContext& context)
{
    // Uses the spindle state recorded with the event, not one taken from the workpiece at replay
    // time.
    qvvChunkOperations::DeleteOrKeepChunk(context.m_workpiece, &m_state, m_axis, m_points,
                                          m_distance, m_keep);
}

void qvvToolMoveSimulationList::ResetTurningSpindleModeEvent::Apply(const ReplayContext& context)
{
    // The cast gives null for another workpiece type and also for a null workpiece; both leave the
    // event without effect.
    qvvExtFieldWorkpiece* workpiece = dynamic_cast<qvvExtFieldWorkpiece*>(context.m_workpiece);
    if (workpiece != nullptr)
        workpiece->GetTurningSpindleState().Reset();
}

} // namespace Verifier
