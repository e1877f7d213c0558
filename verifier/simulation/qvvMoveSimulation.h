#pragma once

#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/simulation/qvvMoveCuttingResult.h"
#include "verifier/util/qvvFieldInterleaving.h"
#include "verifier/util/qvvToolTrace.h"

#include <cstdint>
#include <vector>

namespace Verifier
{

class qvvEngagementHandling;
class qvvTool;
class qvvToolElement;
class qvvToolMove;
class qvvToolMoveSimulationList;
class qvvToolTrace;
class qvvWorkpiece;

// What the engine hands to every simulation call.
struct MoveSimulationContext
{
    qvvWorkpiece* m_workpiece = nullptr;
    int32_t m_turningRotaryAxis = qvVeskanVerifier::TRA_X;
    int32_t* m_turningSpindleMode = nullptr;
    float m_collisionTolerance = 0.0f;
    float m_rapidTolerance = 0.0f;
    float m_rapidAccelerationTolerance = 0.0f;
    float m_targetTolerance = 0.0f;
    bool m_markCollidingElements = true;
    bool m_markCollidingElementsOnly = false;
    bool m_smoothAnimation = false;
    bool m_zoomed = false;
};

// What the dispatcher builds for one move from the context.
struct MoveSimulationOptions
{
    float m_collisionTolerance = 0.0f;
    float m_rapidTolerance = 0.0f;
    float m_rapidAccelerationTolerance = 0.0f;
    FieldInterleaving m_interleaving;
    int32_t m_caps = 1;
    float m_precision = 0.0f;
    float m_targetTolerance = 0.0f;
    bool m_markCollidingElements = true;
    bool m_markCollidingElementsOnly = false;
    bool m_smoothAnimation = false;
    int32_t m_turningRotaryAxis = qvVeskanVerifier::TRA_X;
};

// One tool element chosen for a move; check-only elements are simulated for
// collisions although they do not cut.
struct ToolElementEntry
{
    qvvToolElement* m_element = nullptr;
    bool m_checkOnly = false;
};

// One element of the revolved simulation with the box it sweeps.
struct ElementBoxEntry
{
    qvvToolElement* m_element = nullptr;
    bool m_checkOnly = false;
    bool m_rapid = false;
    MoveCuttingResult::Box m_box;
};

// Per-thread working lists, cleared and refilled for every move.
struct ElementSimulationScratch
{
    std::vector<ToolElementEntry> m_elements;
    std::vector<ElementBoxEntry> m_boxEntries;
    std::vector<qvvGeneralLinearToolTrace> m_traces;
};

// Simulates one move of the list on the interleaved part of the grid.
MoveCuttingResult SimulateMove(qvvToolMove& move, qvvToolMoveSimulationList& list,
                               const MoveSimulationContext& context,
                               const FieldInterleaving& interleaving,
                               ElementSimulationScratch& scratch, qvvEngagementHandling* tracker);

// Tells one thread of a divided grid which moves cannot reach any nail of
// its part, so that it leaves them out before any set-up.
class MoveSkipTest
{
public:
    virtual ~MoveSkipTest() = default;
    virtual bool Misses(uint32_t index, const qvvToolMove& move, const qvvTool& tool) const = 0;
    // What a left-out move still changes; LeaveOutMove unless a test knows a
    // cheaper way to the same.
    virtual void LeaveOut(qvvToolMove& move, const qvvTool& tool,
                          const MoveSimulationContext& context,
                          const FieldInterleaving& interleaving,
                          ElementSimulationScratch& scratch) const;
    // Leaves out the move at `index`, its bookkeeping done, from what the
    // test knows already, before the move itself is read; false when it
    // cannot tell so: the move then takes Misses and LeaveOut.
    virtual bool LeftOutByIndex(uint32_t /*index*/) const { return false; }
};

// The serial move loop: applies the replay events that fall on each index
// and appends one result per move from `first` to `stop - 1`. A move that
// `skip` says misses the interleaving's nails gets an empty result and only
// the bookkeeping that later moves depend on (LeaveOutMove).
void IterateOverMoves(qvvToolMoveSimulationList& list, uint32_t first, uint32_t stop,
                      const MoveSimulationContext& context, const FieldInterleaving& interleaving,
                      ElementSimulationScratch& scratch, std::vector<MoveCuttingResult>& results,
                      qvvEngagementHandling* tracker, const MoveSkipTest* skip = nullptr);

// What simulating a revolved-tool move that touches no nail of the
// interleaving would still change: the tool's rapid travel on the
// interleaving, on which the rapid acceleration allowance of the next moves
// depends.
void LeaveOutMove(qvvToolMove& move, const qvvTool& tool, const MoveSimulationContext& context,
                  const FieldInterleaving& interleaving, ElementSimulationScratch& scratch);

// The world box each simulated element (cutter, shank, holder, arbor) of a
// revolved tool sweeps over a straight move, widened by margin. A tilted move
// whose axis turns by up to 60 degrees (along the great circle) gets the box
// of the element's axis segment and rim over the move.
// One entry per element type, CuttingEdge to Holder.
struct MoveElementBoxes
{
    static constexpr int kCount = 4;
    bool m_vertical = true;
    // The box of the tip's straight path.
    float m_tipLow[3] = {};
    float m_tipHigh[3] = {};
    bool m_counted[kCount] = {};
    float m_low[kCount][3] = {};
    float m_high[kCount][3] = {};
};
// False when the move has no cheap bound (a curved move, a wider turn).
bool GetMoveElementBoxes(const qvvToolMove& move, const qvvTool& tool, float margin,
                         MoveElementBoxes& boxes);

// The xy extent (world, {x0, y0, x1, y1}) of the element boxes that reach
// below stockTop; none left gives an inverted box. False when the move has
// no cheap bound: it must be simulated.
bool GetMoveFootprint(const qvvToolMove& move, const qvvTool& tool, float stockTop, float margin,
                      float footprint[4]);

void CollectElements(const qvvTool& tool, const qvvToolMove& move,
                     ElementSimulationScratch& scratch);
void CollectLatheElements(const qvvTool& tool, const qvvToolMove& move,
                          ElementSimulationScratch& scratch);
void MarkChangedRegion(qvvWorkpiece& workpiece, const MoveCuttingResult& result,
                       bool smoothAnimation);
void UpdateTurningSpindleMode(qvvWorkpiece& workpiece, const ElementResultFlags& combined,
                              const qvvTool& tool, const qvvToolTrace& trace);
void ResetTurningState(qvvWorkpiece& workpiece);
// The value a move leaves in the surface elements it cuts: its position in
// the simulation list (its sequence number), which selection, colouring and
// the gouge list turn back into the move. The host's move id may be any
// number and would name the wrong move.
float MoveNumberOf(const qvvToolMove& move);

MoveCuttingResult SimulateRevolvedToolMove(qvvToolMove& move, const qvvTool& tool,
                                           const std::vector<ToolElementEntry>& elements,
                                           const MoveSimulationOptions& options,
                                           qvvWorkpiece& workpiece,
                                           ElementSimulationScratch& scratch);
MoveCuttingResult SimulateWireMove(qvvToolMove& move, const qvvTool& tool,
                                   const MoveSimulationOptions& options, qvvWorkpiece& workpiece);

} // namespace Verifier
