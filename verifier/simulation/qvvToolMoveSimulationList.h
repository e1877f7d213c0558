#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/api/qvvQuaternion.h"
#include "verifier/util/qvvFieldInterleaving.h"
// Complete: the list's tool entries own their tools, and every place that
// destroys an entry must run the tool's destructor.
#include "verifier/util/qvvTool.h"
#include "verifier/util/qvvTurningSpindleState.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// The archive code lives in its own source files; this header names only the
// access class it needs.
namespace boost
{
namespace serialization
{
class access;
} // namespace serialization
} // namespace boost

namespace Verifier
{

class qvvToolTrace;
class qvvWorkpiece;

// The engine's state when a move was cut.
struct qvvAdditionalMoveParameters
{
    // A loaded move gets its values from the file; these mark "not set".
    uint32_t m_sequenceNumber = 0xFFFFFFFFu;
    float m_moveId = 0.0f;
    std::string m_description;
    // Index into the list's tool entries.
    int32_t m_toolIndex = -1;
    uint32_t m_operation = 0xFFFFFFFFu;
    bool m_rapid = false;
};

// One simulated move; owns its trace.
class qvvToolMove
{
public:
    // Takes the trace over.
    qvvToolMove(qvvToolTrace* trace, const qvvAdditionalMoveParameters& parameters);
    ~qvvToolMove();
    qvvToolMove(const qvvToolMove&) = delete;
    qvvToolMove& operator=(const qvvToolMove&) = delete;

    // -1 until simulated; then 1 when the move collided, 0 when it touched
    // material only, -1 when neither. Not archived.
    int32_t GetCutState() const { return m_cutState; }
    void SetCutState(int32_t state) { m_cutState = state; }

    qvvToolTrace* GetTrace() const { return m_trace; }
    const qvvAdditionalMoveParameters& GetParameters() const { return m_parameters; }
    qvvAdditionalMoveParameters& GetParameters() { return m_parameters; }

private:
    friend class boost::serialization::access;
    template <class TArchive> void serialize(TArchive& archive, unsigned int version);

    int32_t m_cutState = -1;
    qvvToolTrace* m_trace;
    qvvAdditionalMoveParameters m_parameters;
};

// The simulated moves in order, the tools that were set, how far the list is
// simulated, the active tool, and the replay events: what the engine did
// between moves and a re-simulation has to repeat at the same move.
class qvvToolMoveSimulationList
{
public:
    struct ToolContainerEntry
    {
        misc::qvAutoPointer<qvvTool> m_tool;
        // The end of the last move cut with the tool.
        MATH::Frame<float> m_lastToolPosition;
    };
    typedef std::vector<ToolContainerEntry> ToolContainer;

    // What an event is applied to.
    struct ReplayContext
    {
        int32_t m_moveIndex = 0;
        qvvToolMoveSimulationList* m_list = nullptr;
        qvvWorkpiece* m_workpiece = nullptr;
        FieldInterleaving m_interleaving;
        // The zoom level is above 1.
        bool m_zoomed = false;
    };

    class Event;
    class ToolChangeEvent;
    class DeleteOrKeepChunksEvent;
    class ResetTurningSpindleModeEvent;

    // The event is shared on copy.
    struct IndexedReplayEvent
    {
        int32_t m_moveIndex = 0;
        misc::qvAutoPointer<Event> m_event;
    };
    struct IndexedReplayEventLess
    {
        bool operator()(const IndexedReplayEvent& a, const IndexedReplayEvent& b) const
        {
            return a.m_moveIndex < b.m_moveIndex;
        }
    };
    // Events of one index keep the order in which they were added.
    typedef std::multiset<IndexedReplayEvent, IndexedReplayEventLess> EventSet;

    qvvToolMoveSimulationList() = default;
    ~qvvToolMoveSimulationList();
    qvvToolMoveSimulationList(const qvvToolMoveSimulationList&) = delete;
    qvvToolMoveSimulationList& operator=(const qvvToolMoveSimulationList&) = delete;

    // Moves.
    qvvToolMove* AppendMove(qvvToolMove* move);
    // The pointer gives up ownership to the list.
    qvvToolMove* AppendMove(misc::qvAutoPointer<qvvToolMove>& move);
    qvvToolMove* GetMove(size_t index) const;
    size_t GetMoveCount() const { return m_moves.size(); }
    const std::vector<qvvToolMove*>& GetMoves() const { return m_moves; }
    // Returns the move count.
    size_t SetNextMoveToSimulate(uint32_t index);
    uint32_t GetNextMoveToSimulate() const { return m_nextMoveToSimulate; }
    bool AllMovesSimulated() const { return m_nextMoveToSimulate == m_moves.size(); }
    bool IsValidMovePosition(float position) const;
    uint32_t GetMoveIndex(float position) const;

    // Tools.
    void AppendTool(const misc::qvAutoPointer<qvvTool>& tool);
    // The number of entries means no tool; adds a tool change at the move
    // count.
    void SetActiveTool(uint32_t index);
    uint32_t GetActiveToolBaseIndex() const { return m_activeToolBaseIndex; }
    ToolContainer::iterator GetToolEntry(const qvvToolMove& move);
    misc::qvAutoPointer<qvvTool> GetTool(const qvvToolMove& move);
    // The end of the tool vector when no tool is active.
    ToolContainer::iterator GetActiveToolEntry();
    ToolContainer::iterator UpdateLastToolPosition(const qvvToolMove& move);
    const ToolContainer& GetTools() const { return m_tools; }
    ToolContainer& GetTools() { return m_tools; }

    // Events.
    void AddEvent(int32_t moveIndex, const misc::qvAutoPointer<Event>& event);
    // The smallest event index not below moveIndex, or -1.
    int32_t GetNextEventIndex(int32_t moveIndex) const;
    // The events of the context's move index not applied yet, in order.
    void ApplyEvents(const ReplayContext& context);
    void ResetEvents();
    const EventSet& GetEvents() const { return m_events; }

    void Clear();

    // A loaded list is used only when this passes: no null move or trace,
    // every tool index of a move names an entry with a tool, the two indices
    // in range, no null event and no event index out of range. Throws with
    // the reason.
    void CheckConsistency() const;

private:
    friend class boost::serialization::access;
    template <class TArchive> void save(TArchive& archive, unsigned int version) const;
    template <class TArchive> void load(TArchive& archive, unsigned int version);
    template <class TArchive> void serialize(TArchive& archive, unsigned int version);

    void DeleteMoves();

    std::vector<qvvToolMove*> m_moves;
    ToolContainer m_tools;
    uint32_t m_nextMoveToSimulate = 0;
    uint32_t m_activeToolBaseIndex = 0;
    EventSet m_events;
};

class qvvToolMoveSimulationList::Event
{
public:
    virtual ~Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    virtual void Apply(const ReplayContext& context) = 0;

    // The engine carried the event out itself when it made it.
    bool IsApplied() const { return m_applied; }
    void SetApplied(bool applied) { m_applied = applied; }

protected:
    Event() = default;

private:
    friend class boost::serialization::access;
    template <class TArchive> void serialize(TArchive& archive, unsigned int version);

    bool m_applied = false;
};

// Selects the tool of the move at the context's index (no tool past the last
// move) on the context's interleaving. Never marked applied: it applies each
// time its index is passed.
class qvvToolMoveSimulationList::ToolChangeEvent : public Event
{
public:
    ToolChangeEvent() = default;
    void Apply(const ReplayContext& context) override;

private:
    friend class boost::serialization::access;
    template <class TArchive> void serialize(TArchive& archive, unsigned int version);
};

// A chunk deletion by picks; stored with its construction data, so a loaded
// event repeats the deletion on the workpiece being simulated.
class qvvToolMoveSimulationList::DeleteOrKeepChunksEvent : public Event
{
public:
    DeleteOrKeepChunksEvent(const qvvTurningSpindleState& state,
                            qvVeskanVerifier::TurningRotaryAxis axis,
                            const std::vector<cadcam::qvTPoint3d<float>>& points, float distance,
                            bool keep);

    void Apply(const ReplayContext& context) override;

    const qvvTurningSpindleState& GetSpindleState() const { return m_state; }
    qvVeskanVerifier::TurningRotaryAxis GetAxis() const { return m_axis; }
    const std::vector<cadcam::qvTPoint3d<float>>& GetPoints() const { return m_points; }
    float GetDistance() const { return m_distance; }
    bool GetKeep() const { return m_keep; }

private:
    friend class boost::serialization::access;
    template <class TArchive> void serialize(TArchive& archive, unsigned int version);

    qvvTurningSpindleState m_state;
    qvVeskanVerifier::TurningRotaryAxis m_axis;
    std::vector<cadcam::qvTPoint3d<float>> m_points;
    float m_distance;
    bool m_keep;
};

// Clears the turning spindle flags of an extended-field workpiece; other
// workpieces are left alone.
class qvvToolMoveSimulationList::ResetTurningSpindleModeEvent : public Event
{
public:
    ResetTurningSpindleModeEvent() = default;
    void Apply(const ReplayContext& context) override;

private:
    friend class boost::serialization::access;
    template <class TArchive> void serialize(TArchive& archive, unsigned int version);
};

} // namespace Verifier
