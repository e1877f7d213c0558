/*
 * Runs tool moves against a workpiece and hands back one cutting result per move. IterateOverMoves
 * walks a range of the move list, applies queued events before the move they belong to, and passes
 * on moves that are not left out to SimulateMove. That function lets the foundation tool's type
 * pick a Visit method of the dispatcher, which collects the tool elements where needed and calls
 * the matching simulation. Further functions bound the space a move can reach and carry a result
 * over to the workpiece's changed region and turning state.
 */
#include "verifier/simulation/qvvToolDispatcher.h"

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvRevolvedTool.h"
#include "verifier/simulation/qvvLatheToolSimulation.h"
#include "verifier/simulation/qvvToolMoveSimulationList.h"
#include "verifier/simulation/qvvToolTraceUtil.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvTool.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/workpiece/qvvEngagementHandling.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Verifier
{

namespace
{

// The context may hold no workpiece; callers that need one go through here and get an exception
// instead of a null reference.
qvvWorkpiece& ActiveWorkpiece(const MoveSimulationContext& context)
{
    if (context.m_workpiece == nullptr)
        misc::ThrowNullPointerAccess();
    return *context.m_workpiece;
}

const qvvToolTrace& TraceOf(const qvvToolMove& move)
{
    if (move.GetTrace() == nullptr)
        misc::ThrowNullPointerAccess();
    return *move.GetTrace();
}

// Appends the element when it cuts, or when it is only checked for
// collisions; elements that do neither are not simulated.
void CollectElement(const qvvTool& tool, int32_t type, ElementSimulationScratch& scratch)
{
    const misc::qvAutoPointer<qvvToolElement>& element = tool.GetElement(type);
    if (element.IsNull())
        misc::ThrowNullPointerAccess();
    const size_t index = static_cast<size_t>(type);
    // Cutting wins when both flags are set, so an element is entered at most once. The second
    // field of the entry is true for elements that are only checked for collisions.
    if (tool.GetCuttingPartFlags()[index])
        scratch.m_elements.push_back(ToolElementEntry{element.GetPointer(), false});
    else if (tool.GetMoveModeFlags()[index])
        scratch.m_elements.push_back(ToolElementEntry{element.GetPointer(), true});
}

} // namespace

// The outcome of a Visit goes into the caller's result, because a visitor method has no return
// value to carry it.
ToolDispatcher::ToolDispatcher(qvvToolMove& move, const qvvTool& tool,
                               const MoveSimulationContext& context,
                               const FieldInterleaving& interleaving,
                               ElementSimulationScratch& scratch, MoveCuttingResult& result)
    : m_move(move), m_tool(tool), m_context(context), m_interleaving(interleaving),
      m_scratch(scratch), m_result(result)
{
}

// Gathers what the wire and revolved simulations share. Only the caps value differs between the
// kinds of tool; the precision comes from the workpiece, so a missing workpiece throws here.
MoveSimulationOptions ToolDispatcher::MakeOptions(int32_t caps) const
{
    MoveSimulationOptions options;
    options.m_collisionTolerance = m_context.m_collisionTolerance;
    options.m_rapidTolerance = m_context.m_rapidTolerance;
    options.m_rapidAccelerationTolerance = m_context.m_rapidAccelerationTolerance;
    options.m_interleaving = m_interleaving;
    options.m_caps = caps;
    options.m_precision = ActiveWorkpiece(m_context).GetPrecision();
    options.m_targetTolerance = m_context.m_targetTolerance;
    options.m_markCollidingElements = m_context.m_markCollidingElements;
    options.m_markCollidingElementsOnly = m_context.m_markCollidingElementsOnly;
    options.m_smoothAnimation = m_context.m_smoothAnimation;
    options.m_turningRotaryAxis = m_context.m_turningRotaryAxis;
    return options;
}

// A wire has no element list to collect, and its caps value stays 1 whatever the debug settings
// say.
void ToolDispatcher::Visit(const cadcam::qvWireTool&)
{
    m_result = SimulateWireMove(m_move, m_tool, MakeOptions(1), ActiveWorkpiece(m_context));
}

void ToolDispatcher::Visit(const cadcam::qvLatheTool&)
{
    // The elements must be collected before the call, since the record only points to the list in
    // the scratch. The record itself is filled with pointers and is meant for this one call.
    CollectLatheElements(m_tool, m_move, m_scratch);
    qvvLatheCallRecord record;
    record.m_move = &m_move;
    record.m_tool = &m_tool;
    record.m_elements = &m_scratch.m_elements;
    record.m_turningRotaryAxis = m_context.m_turningRotaryAxis;
    record.m_turningSpindleMode = m_context.m_turningSpindleMode;
    record.m_interleaving = m_interleaving;
    record.m_workpiece = &ActiveWorkpiece(m_context);
    record.m_collisionTolerance = m_context.m_collisionTolerance;
    record.m_rapidTolerance = m_context.m_rapidTolerance;
    record.m_rapidAccelerationTolerance = m_context.m_rapidAccelerationTolerance;
    record.m_markCollidingElementsOnly = m_context.m_markCollidingElementsOnly;
    record.m_smoothAnimation = m_context.m_smoothAnimation;
    record.m_scratch = &m_scratch;
    m_result = qvvLatheToolSimulation::SimulateOneMove(record);
}

void ToolDispatcher::Visit(const cadcam::qvRevolvedTool&)
{
    // The debug setting OmitSolidCaps3Plus2 turns the caps value from 1 to 0 for revolved tools
    // only.
    const int32_t caps = qvvEngineDebug::Current().OmitSolidCaps3Plus2 ? 0 : 1;
    CollectElements(m_tool, m_move, m_scratch);
    m_result = SimulateRevolvedToolMove(m_move, m_tool, m_scratch.m_elements, MakeOptions(caps),
                                        ActiveWorkpiece(m_context), m_scratch);
}

// Takes the tools that none of the more specific overloads accept, so a new kind of tool fails
// loudly instead of leaving an empty result.
void ToolDispatcher::Visit(const cadcam::qvTool&)
{
    throw misc::qvException(0, "Unknown tool-type in move-simulation ToolDispatcher!", nullptr);
}

MoveCuttingResult SimulateMove(qvvToolMove& move, qvvToolMoveSimulationList& list,
                               const MoveSimulationContext& context,
                               const FieldInterleaving& interleaving,
                               ElementSimulationScratch& scratch, qvvEngagementHandling* tracker)
{
    // By reference: the tool list stays as it is while moves are simulated,
    // and a copy would write the pointer's shared count for every move on
    // every thread.
    const misc::qvAutoPointer<qvvTool>& tool = list.GetToolEntry(move)->m_tool;
    if (tool.IsNull())
        misc::ThrowNullPointerAccess();
    MoveCuttingResult result;
    result.Reset();
    if (tool->GetTool().IsNull())
        misc::ThrowNullPointerAccess();
    ToolDispatcher dispatcher(move, *tool, context, interleaving, scratch, result);
    // Double dispatch: the foundation tool calls back the Visit overload for its own type, which
    // fills result before this call returns. The cast names the visitor base that AcceptVisitor is
    // to receive.
    tool->GetTool()->AcceptVisitor(static_cast<cadcam::qvToolBranchVisitor&>(dispatcher));

    const qvvToolTrace& trace = TraceOf(move);
    if (tracker != nullptr && tracker->IsActive())
    {
        // Engagement tracking works only with an undivided field, so more than one division is
        // refused when a tracker is active.
        if (interleaving.GetDivisionCount() != 1)
            throw misc::qvException(
                0, "Cannot use parallelization together with engagement-infos yet!", nullptr);
        tracker->ProcessMove(trace.GetStartFrame(), trace.GetEndFrame());
    }
    // The cast yields null for other kinds of workpiece and for a missing one, and the frames are
    // then simply not recorded.
    if (qvvExtFieldWorkpiece* ext = dynamic_cast<qvvExtFieldWorkpiece*>(context.m_workpiece))
        ext->SetLastMoveFrames(trace.GetStartFrame(), trace.GetEndFrame());
    return result;
}

void MoveSkipTest::LeaveOut(qvvToolMove& move, const qvvTool& tool,
                            const MoveSimulationContext& context,
                            const FieldInterleaving& interleaving,
                            ElementSimulationScratch& scratch) const
{
    LeaveOutMove(move, tool, context, interleaving, scratch);
}

// Handles the moves from first up to but not including stop. A result is appended for each of
// them, left out or not, so the results stay in step with the move indices; results already in the
// vector are kept.
void IterateOverMoves(qvvToolMoveSimulationList& list, uint32_t first, uint32_t stop,
                      const MoveSimulationContext& context, const FieldInterleaving& interleaving,
                      ElementSimulationScratch& scratch, std::vector<MoveCuttingResult>& results,
                      qvvEngagementHandling* tracker, const MoveSkipTest* skip)
{
    // Also protects the unsigned subtraction below: first 5 and stop 3 would ask for more than
    // four billion results.
    if (stop < first)
        throw misc::qvException(0, "Invalid stop-index in IterateOverMoves!", nullptr);
    results.reserve(results.size() + (stop - first));

    qvvToolMoveSimulationList::ReplayContext replay;
    replay.m_list = &list;
    replay.m_workpiece = context.m_workpiece;
    replay.m_interleaving = interleaving;
    replay.m_zoomed = context.m_zoomed;
    const auto applyEvents = [&](uint32_t index)
    {
        replay.m_moveIndex = static_cast<int32_t>(index);
        list.ApplyEvents(replay);
    };

    // A negative index means that no further event is queued. Holding the next index saves asking
    // the list again at every move.
    int32_t nextEvent = list.GetNextEventIndex(static_cast<int32_t>(first));
    for (uint32_t index = first; index < stop; ++index)
    {
        // Events come before the skip tests, so they take effect even when the move at their index
        // is left out.
        if (nextEvent >= 0 && static_cast<uint32_t>(nextEvent) == index)
        {
            applyEvents(index);
            nextEvent = list.GetNextEventIndex(static_cast<int32_t>(index) + 1);
        }
        // A new result is reset already.
        if (skip != nullptr && skip->LeftOutByIndex(index))
        {
            results.emplace_back();
            continue;
        }
        // The test by index alone came first because it needs neither the move nor its tool.
        qvvToolMove* move = list.GetMove(index);
        if (move == nullptr)
            misc::ThrowNullPointerAccess();
        if (skip != nullptr)
        {
            const misc::qvAutoPointer<qvvTool>& tool = list.GetToolEntry(*move)->m_tool;
            // A move without a tool is not skipped here; it goes on to SimulateMove, which throws
            // for it. Unlike moves left out by index, a move found to miss is still passed to
            // LeaveOut.
            if (!tool.IsNull() && skip->Misses(index, *move, *tool))
            {
                skip->LeaveOut(*move, *tool, context, interleaving, scratch);
                results.emplace_back();
                continue;
            }
        }
        results.push_back(SimulateMove(*move, list, context, interleaving, scratch, tracker));
    }
    // Events queued behind the last move take effect as well.
    if (nextEvent >= 0 && static_cast<uint32_t>(nextEvent) == stop)
        applyEvents(stop);
}

void CollectElements(const qvvTool& tool, const qvvToolMove& move,
                     ElementSimulationScratch& scratch)
{
    (void)move;
    // The scratch is reused from move to move, so elements of the previous tool must go first.
    scratch.m_elements.clear();
    for (int32_t type = CuttingEdge; type <= Holder; ++type)
        CollectElement(tool, type, scratch);
}

namespace
{

// The largest turn between a move's end axes that gets a bound: the axis
// between them runs along the great circle, up to 1 / cos(turn / 2) longer
// than the chord, which grows without end towards half a turn.
constexpr double kBoundedTurnCos = 0.5;

// The box of an element over the move: its axis segment from distToTip to
// distToTip + height at each pose, the rims about it. Along the great circle
// the axis is s a0 + t a1 scaled by 1 to 1 / cos(turn / 2), so the offsets
// h * axis lie in the box of the eight corners h in the two heights, the
// axis in a0, a1 and both scaled. A rim of radius r across axis a reaches
// r sqrt(1 - a_k^2) along k; |a_k| is smallest at an end, or 0 where the
// ends' a_k differ in sign.
void SweptElementBox(const double p0[3], const double p1[3], const double a0[3], const double a1[3],
                     double stretch, double low, double high, double radius, double margin,
                     double boxLow[3], double boxHigh[3])
{
    for (int k = 0; k < 3; ++k)
    {
        // Taking the extremes of all eight products copes with negative heights and axis
        // components. For a component going from 0 to 0.5, a stretch of 1.1 and heights 10 and 20,
        // the offsets run from 0 to 11.
        double offsetLow = DBL_MAX, offsetHigh = -DBL_MAX;
        for (double h : {low, high})
            for (double a : {a0[k], a1[k], a0[k] * stretch, a1[k] * stretch})
            {
                offsetLow = std::min(offsetLow, h * a);
                offsetHigh = std::max(offsetHigh, h * a);
            }
        // A change of sign means the component passes through 0 on the way, where the rim reaches
        // its full radius.
        const double least =
            a0[k] * a1[k] <= 0.0 ? 0.0 : std::min(std::fabs(a0[k]), std::fabs(a1[k]));
        // With components 0.6 and 0.8 and radius 5, the least is 0.6 and the rim reaches 5 * 0.8 =
        // 4 before the margin. The inner max keeps rounding from putting a negative number under
        // the root.
        const double across = radius * std::sqrt(std::max(0.0, 1.0 - least * least)) + margin;
        boxLow[k] = std::min(p0[k], p1[k]) + offsetLow - across;
        boxHigh[k] = std::max(p0[k], p1[k]) + offsetHigh + across;
    }
}

} // namespace

static_assert(MoveElementBoxes::kCount == kToolElementCount, "one box per element type");

// Fills one box per element type that takes part in the move. False means that no bound can be
// given, and the boxes may then be only partly filled, so callers must not use them.
bool GetMoveElementBoxes(const qvvToolMove& move, const qvvTool& tool, float margin,
                         MoveElementBoxes& boxes)
{
    // Declared out here because trace may point to it until the function ends.
    qvvRevolvedLinearToolTrace converted;
    const qvvRevolvedLinearToolTrace* trace =
        dynamic_cast<const qvvRevolvedLinearToolTrace*>(move.GetTrace());
    if (trace == nullptr)
    {
        const qvvGeneralLinearToolTrace* general =
            dynamic_cast<const qvvGeneralLinearToolTrace*>(move.GetTrace());
        // Reached for a missing trace too, since the cast of a null pointer is null.
        if (general == nullptr)
            return false;
        converted = ToolTraceUtil::ToRevolvedTrace(*general);
        trace = &converted;
    }
    const cadcam::qvTPoint3d<float>& start = trace->GetStartPoint();
    const cadcam::qvTPoint3d<float>& end = trace->GetEndPoint();
    // Along +z an element covers a disc at every point of the straight path.
    boxes.m_vertical = true;
    // Both end axes must point exactly along +z, though they need not have unit length. The
    // negated comparison also turns a NaN component away.
    for (const cadcam::qvTPoint3d<float>* axis : {&trace->GetStartAxis(), &trace->GetEndAxis()})
        if ((*axis)[0] != 0.0f || (*axis)[1] != 0.0f || !((*axis)[2] > 0.0f))
            boxes.m_vertical = false;
    double p0[3], p1[3], a0[3], a1[3];
    double stretch = 1.0;
    if (!boxes.m_vertical)
    {
        const cadcam::qvTPoint3d<float>& s = trace->GetStartAxis();
        const cadcam::qvTPoint3d<float>& e = trace->GetEndAxis();
        const double sl =
            std::sqrt(double(s[0]) * s[0] + double(s[1]) * s[1] + double(s[2]) * s[2]);
        const double el =
            std::sqrt(double(e[0]) * e[0] + double(e[1]) * e[1] + double(e[2]) * e[2]);
        // The lengths are divisors below, so very short axes are refused. Written as negations,
        // the tests refuse NaN as well.
        if (!(sl > 0.5) || !(el > 0.5) || !std::isfinite(sl) || !std::isfinite(el))
            return false;
        for (int k = 0; k < 3; ++k)
        {
            p0[k] = start[k];
            p1[k] = end[k];
            a0[k] = s[k] / sl;
            a1[k] = e[k] / el;
        }
        // Both axes have unit length by now, so their dot product is the cosine of the turn; 0.5
        // allows turns of up to 60 degrees.
        const double cosine = a0[0] * a1[0] + a0[1] * a1[1] + a0[2] * a1[2];
        if (!(cosine >= kBoundedTurnCos))
            return false;
        // A hair more for the float poses the stamps are made of.
        stretch = 1.0 / std::sqrt(0.5 * (1.0 + cosine)) + 1e-6;
    }
    // These bounds cover the tip point alone, without radius, margin or distance to the tip.
    for (int k = 0; k < 3; ++k)
    {
        boxes.m_tipLow[k] = std::min(start[k], end[k]);
        boxes.m_tipHigh[k] = std::max(start[k], end[k]);
    }
    const float lowestTip = boxes.m_tipLow[2];
    for (int32_t type = CuttingEdge; type <= Holder; ++type)
    {
        const size_t index = static_cast<size_t>(type);
        // For an element that does not take part, low and high stay unset; readers have to look at
        // this flag first.
        boxes.m_counted[index] = false;
        // The same two flags decide in CollectElement, so the boxes cover the elements that
        // CollectElements would enter.
        if (!tool.GetCuttingPartFlags()[index] && !tool.GetMoveModeFlags()[index])
            continue;
        const misc::qvAutoPointer<qvvToolElement>& element = tool.GetElement(type);
        if (element.IsNull())
            misc::ThrowNullPointerAccess();
        // A diameter of 10 and a margin of 0.5 give a reach of 5.5. A negative or NaN reach gives
        // no usable box, so the whole move goes without a bound.
        const float reach = element->GetDiameter() * 0.5f + margin;
        if (!(reach >= 0.0f))
            return false;
        float* low = boxes.m_low[index];
        float* high = boxes.m_high[index];
        if (boxes.m_vertical)
        {
            // For tip heights 2 and 5, a distance to the tip of 3, a height of 10 and a margin of
            // 0.5, the box runs from 4.5 to 18.5 along z.
            low[0] = std::min(start[0], end[0]) - reach;
            low[1] = std::min(start[1], end[1]) - reach;
            low[2] = lowestTip + element->GetDistanceToTip() - margin;
            high[0] = std::max(start[0], end[0]) + reach;
            high[1] = std::max(start[1], end[1]) + reach;
            high[2] = std::max(start[2], end[2]) + element->GetDistanceToTip() +
                      std::max(0.0f, element->GetHeight()) + margin;
        }
        else
        {
            // A negative height counts as 0, which leaves a flat disc at the distance to the tip.
            const double from = element->GetDistanceToTip();
            const double to = from + std::max(0.0f, element->GetHeight());
            double boxLow[3], boxHigh[3];
            SweptElementBox(p0, p1, a0, a1, stretch, from, to, element->GetDiameter() * 0.5, margin,
                            boxLow, boxHigh);
            // Rounded outwards.
            for (int k = 0; k < 3; ++k)
            {
                // Converting to float can move a bound inwards; one float step away from the box
                // makes up for it, so the float box still encloses the double one.
                low[k] = std::nextafter(static_cast<float>(boxLow[k]), -FLT_MAX);
                high[k] = std::nextafter(static_cast<float>(boxHigh[k]), FLT_MAX);
                if (!std::isfinite(low[k]) || !std::isfinite(high[k]))
                    return false;
            }
        }
        boxes.m_counted[index] = true;
    }
    return true;
}

// Joins the boxes of the elements that reach below the stock top into one rectangle, stored as
// least x, least y, greatest x, greatest y. The footprint is left untouched when false is
// returned.
bool GetMoveFootprint(const qvvToolMove& move, const qvvTool& tool, float stockTop, float margin,
                      float footprint[4])
{
    MoveElementBoxes boxes;
    if (!GetMoveElementBoxes(move, tool, margin, boxes))
        return false;
    // Starts inside out, so the first box replaces all four values. If no element gets below the
    // stock top it stays that way, with the minimum above the maximum, and the function still
    // returns true.
    footprint[0] = footprint[1] = FLT_MAX;
    footprint[2] = footprint[3] = -FLT_MAX;
    for (int type = 0; type < MoveElementBoxes::kCount; ++type)
    {
        // An element whose lowest point is exactly at the stock top is left out, as the comparison
        // is strict.
        if (!boxes.m_counted[type] || !(boxes.m_low[type][2] < stockTop))
            continue;
        footprint[0] = std::min(footprint[0], boxes.m_low[type][0]);
        footprint[1] = std::min(footprint[1], boxes.m_low[type][1]);
        footprint[2] = std::max(footprint[2], boxes.m_high[type][0]);
        footprint[3] = std::max(footprint[3], boxes.m_high[type][1]);
    }
    return true;
}

// For a lathe tool only the cutting edge and the holder are considered; element types between them
// are passed over even when their flags are set.
void CollectLatheElements(const qvvTool& tool, const qvvToolMove& move,
                          ElementSimulationScratch& scratch)
{
    (void)move;
    scratch.m_elements.clear();
    CollectElement(tool, CuttingEdge, scratch);
    CollectElement(tool, Holder, scratch);
}

void MarkChangedRegion(qvvWorkpiece& workpiece, const MoveCuttingResult& result,
                       bool smoothAnimation)
{
    // Without a change the box holds nothing worth marking, so the workpiece is left alone.
    if (!result.GetCombinedFlags().m_changed)
        return;
    const MoveCuttingResult::Box& box = result.GetChangedBox();
    qvvFloatBox changed;
    changed.m_min = box.m_min;
    changed.m_max = box.m_max;
    // With smooth animation the intersectors' render proxies have marked
    // the render blocks already.
    workpiece.MarkChangedBox(changed, smoothAnimation);
}

void UpdateTurningSpindleMode(qvvWorkpiece& workpiece, const ElementResultFlags& combined,
                              const qvvTool& tool, const qvvToolTrace& trace)
{
    // A move that removed nothing leaves the turning state as the last effective cut set it.
    if (!combined.m_changed)
        return;
    qvvExtFieldWorkpiece* ext = dynamic_cast<qvvExtFieldWorkpiece*>(&workpiece);
    if (ext == nullptr)
        return;
    if (tool.GetTool().IsNull())
        misc::ThrowNullPointerAccess();
    // A helix thread cut is not counted as turning even when a lathe tool makes it.
    const bool turning =
        cadcam::IsLatheTool(*tool.GetTool()) && !ToolTraceUtil::IsHelixThreadCut(trace);
    ext->SetTurningCut(turning);
    // A cut that is not turning ends the rotational state and flags the ortho data as changed. A
    // turning cut leaves both as they are here.
    if (!turning)
    {
        ext->SetOrthoChanged(true);
        ext->SetRotational(false);
    }
}

// Clears both turning flags whatever was cut before. Unlike UpdateTurningSpindleMode it does not
// flag the ortho data as changed, and other kinds of workpiece are ignored.
void ResetTurningState(qvvWorkpiece& workpiece)
{
    qvvExtFieldWorkpiece* ext = dynamic_cast<qvvExtFieldWorkpiece*>(&workpiece);
    if (ext == nullptr)
        return;
    ext->SetTurningCut(false);
    ext->SetRotational(false);
}

float MoveNumberOf(const qvvToolMove& move)
{
    // A float holds whole numbers exactly up to 16777216; beyond that, neighbouring sequence
    // numbers can map to the same value.
    return static_cast<float>(move.GetParameters().m_sequenceNumber);
}

} // namespace Verifier
