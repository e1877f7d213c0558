/*
 * Simulates one lathe move on an extended-field workpiece, with cutting and collision passes for
 * the tool elements listed in the call record. SimulateOneMove checks the record, converts the
 * move's trace into linear traces and picks the solid, collision mode and offset for each element.
 * A helix thread move then goes to three polygon intersectors, one per view, and any other move to
 * a single turning intersector. The traces sit in the record's scratch and are shared by all
 * elements through ElementCall, together with the boundary that separates collision-free rapid
 * travel from the rest. Flags and boxes are gathered by element type, and the render cells are
 * marked once at the end.
 */
#include "verifier/simulation/qvvLatheToolSimulation.h"

#include "foundation/geometry/qv3dBoundingBox.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "verifier/simulation/qvvPolygonIntersector.h"
#include "verifier/simulation/qvvToolMoveSimulationList.h"
#include "verifier/simulation/qvvToolTraceUtil.h"
#include "verifier/simulation/qvvTurningIntersector.h"
#include "verifier/simulation/qvvViewTraces.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvTool.h"
#include "verifier/util/qvvToolElement.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvIntersectionStructure.h"
#include "verifier/workpiece/qvvIntersectorMaps.h"
#include "verifier/workpiece/qvvListSurface.h"

#include <algorithm>
#include <vector>

namespace Verifier
{

namespace
{

typedef cadcam::qvTPoint3d<float> Point;
typedef misc::qvAutoPointer<cadcam::qvSolidDefinition<double>> Definition;

// The views of an extended field in the order the thread path visits them.
const qvvExtFieldWorkpiece::ViewIndex kThreadViews[3] = {
    qvvExtFieldWorkpiece::VIEW_XYZ, qvvExtFieldWorkpiece::VIEW_ZXY, qvvExtFieldWorkpiece::VIEW_YZX};

// What stays the same for both calls of one element.
struct ElementCall
{
    // The pointers are borrowed: record, workpiece and traces have to outlive the element calls,
    // which they do inside SimulateOneMove.
    const qvvLatheCallRecord* m_record = nullptr;
    qvvExtFieldWorkpiece* m_workpiece = nullptr;
    const std::vector<qvvGeneralLinearToolTrace>* m_traces = nullptr;
    // Index of the first trace that runs with the element's own collision setting; the traces
    // before it run without collision. With boundary 2 of 5 traces, 0 and 1 are plain cuts and 2
    // to 4 may report a collision.
    size_t m_rapidBoundary = 0;
    float m_moveNumber = 0.0f;
};

// A frame rewritten in the coordinates of a view: the position's components
// permuted, the orientation turned by the same permutation (a rotation
// about the space diagonal).
MATH::Frame<float> FrameInView(const MATH::Frame<float>& frame, int view)
{
    // The point (1, 2, 3) becomes (2, 3, 1) in VIEW_YZX and (3, 1, 2) in VIEW_ZXY. A cyclic swap
    // of the axes is a turn of 120 degrees, in opposite senses for the two views, hence the
    // opposite signs in the quaternions. Position and orientation have to change together, or the
    // tool would be tilted against its path.
    const Point& p = frame.m_position;
    if (view == qvvExtFieldWorkpiece::VIEW_YZX)
        return MATH::Frame<float>(Point(p.y, p.z, p.x),
                                  MATH::Quaternion<float>(0.5f, -0.5f, -0.5f, -0.5f) *
                                      frame.m_orientation);
    if (view == qvvExtFieldWorkpiece::VIEW_ZXY)
        return MATH::Frame<float>(Point(p.z, p.x, p.y),
                                  MATH::Quaternion<float>(0.5f, 0.5f, 0.5f, 0.5f) *
                                      frame.m_orientation);
    return frame;
}

qvvGeneralLinearToolTrace TraceInView(const qvvGeneralLinearToolTrace& trace, int view)
{
    if (view == qvvExtFieldWorkpiece::VIEW_XYZ)
        return trace;
    return qvvGeneralLinearToolTrace(FrameInView(trace.GetStartFrame(), view),
                                     FrameInView(trace.GetEndFrame(), view));
}

MoveCuttingResult::Box TraceBox(const qvvGeneralLinearToolTrace& trace)
{
    // The corners are sorted per axis because a trace may run towards smaller coordinates. Only
    // the two frame positions enter the box, in workpiece coordinates and not in those of a view.
    const Point a = trace.GetStartFrame().m_position;
    const Point b = trace.GetEndFrame().m_position;
    return MoveCuttingResult::Box(
        Point(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)),
        Point(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)));
}

qvvCutMarker MarkerOf(const ElementCall& call, bool collision)
{
    // The move number and the collision flag travel with the cut, so the two runs of an element
    // differ in their marker even where they use the same intersector.
    qvvCutMarker marker;
    marker.m_value = call.m_moveNumber;
    marker.m_flag1 = collision ? 1 : 0;
    marker.m_flag2 = 0;
    return marker;
}

ElementResultFlags SimulateThreadElement(const ElementCall& call, const Definition& definition,
                                         bool collision, float toolOffset, int32_t key,
                                         MoveCuttingResult::Box& box)
{
    const qvvLatheCallRecord& record = *call.m_record;
    qvvExtFieldWorkpiece& workpiece = *call.m_workpiece;
    // The pointers stay null when the workpiece does not have all its views, so the check after
    // the loop turns that case into an exception too.
    qvvPolygonIntersector* intersectors[3] = {nullptr, nullptr, nullptr};
    qvvExtFieldRenderUpdateProxy proxies[3];
    // A single-view field has no second and third view to cut.
    if (workpiece.GetViewCount() == qvvExtFieldWorkpiece::VIEW_COUNT)
        for (int v = 0; v < 3; ++v)
        {
            // Each view has its own surface and its own intersector map, so the same key is looked
            // up three times without the views getting in each other's way.
            qvvListSurface& surface = workpiece.GetView(kThreadViews[v]);
            proxies[v] = MakeRenderProxy(workpiece, kThreadViews[v], record.m_smoothAnimation);
            qvvPolygonIntersectorParameters parameters;
            parameters.m_definition = definition;
            parameters.m_view = &surface;
            parameters.m_interleaving = record.m_interleaving;
            intersectors[v] = surface.GetIntersectionStructures()
                                  .Get(record.m_interleaving)
                                  .GetPolygonIntersectorMap()
                                  .GetPolygonIntersector(key, parameters);
        }
    if (intersectors[0] == nullptr || intersectors[1] == nullptr || intersectors[2] == nullptr)
        throw misc::qvException(
            0, "Failed to get all PolygonIntersectors in qvvLatheToolSimulation::SimulateOneMove!",
            nullptr);

    qvvSolidIntersectorStaticOptions fixed;
    fixed.m_interleaving = record.m_interleaving;
    fixed.m_toolOffset = toolOffset;
    fixed.m_auxValue = 1.0f;
    fixed.m_stampStepLength = 1.0f;
    const bool omitCaps = qvvEngineDebug::Current().OmitSolidCaps3Plus2;

    const std::vector<qvvGeneralLinearToolTrace>& traces = *call.m_traces;
    // Runs the traces from first up to but not including stop, cutting all three views with one
    // trace before going on to the next. An empty range gives a result with nothing set.
    const auto run = [&](size_t first, size_t stop, bool runCollision)
    {
        qvvSolidIntersectionResult all;
        const qvvCutMarker marker = MarkerOf(call, runCollision);
        for (size_t t = first; t < stop; ++t)
        {
            for (int v = 0; v < 3; ++v)
            {
                qvvListSurface& surface = workpiece.GetView(kThreadViews[v]);
                // The shift comes after the change to view coordinates, so it acts along the
                // view's own z and the heights count from the surface's origin: an origin height
                // of -5 shifts the trace by +5.
                const float baseValue = surface.GetOrigin()[2];
                // The debug switch that omits caps acts only on runs without collision; a
                // collision run passes true whatever the switch says.
                const qvvSolidIntersectorSubtractionOptions options(
                    fixed, runCollision || !omitCaps, qvvCuttingResultContext(), proxies[v]);
                const qvvSolidIntersectionResult r = intersectors[v]->Intersect(
                    ToolTraceUtil::ShiftZ(TraceInView(traces[t], kThreadViews[v]), -baseValue),
                    marker, options);
                all.m_changed = all.m_changed || r.m_changed;
                all.m_reserved = all.m_reserved || r.m_reserved;
                all.m_buffered = all.m_buffered || r.m_buffered;
                all.m_skipped = all.m_skipped || r.m_skipped;
                all.m_sweepOpen = all.m_sweepOpen || r.m_sweepOpen;
            }
            // The box grows with each trace, whether or not the intersectors report a change.
            box.Widen(TraceBox(traces[t]));
        }
        return all;
    };
    // The two runs keep the order of travel. The first has collision off regardless of the
    // element, so material met before the boundary is cut but not reported as a collision.
    const qvvSolidIntersectionResult before = run(0, call.m_rapidBoundary, false);
    const qvvSolidIntersectionResult after = run(call.m_rapidBoundary, traces.size(), collision);
    // The third result flag is wider than the first: reserved, buffered or still open sweeps count
    // as well, while skipped alone does not.
    const auto changedOf = [](const qvvSolidIntersectionResult& r)
    { return r.m_changed || r.m_reserved || r.m_buffered || r.m_sweepOpen; };
    return ElementResultFlags(before.m_changed || after.m_changed, collision && after.m_changed,
                              changedOf(before) || changedOf(after));
}

ElementResultFlags SimulateTurningElement(const ElementCall& call, const Definition& definition,
                                          bool collision, float toolOffset, int32_t key,
                                          MoveCuttingResult::Box& box)
{
    const qvvLatheCallRecord& record = *call.m_record;
    // One intersector serves the whole workpiece here, so the traces go in without a change to
    // view coordinates. The collision tolerance doubles as chord tolerance for cutting runs as
    // well.
    qvvTurningIntersectorParameters parameters;
    parameters.m_definition = definition;
    parameters.m_workpiece = call.m_workpiece;
    parameters.m_turningAxis = record.m_turningRotaryAxis;
    parameters.m_interleaving = record.m_interleaving;
    parameters.m_contourOffset = toolOffset;
    parameters.m_chordTolerance = record.m_collisionTolerance;
    qvvTurningIntersector* intersector = call.m_workpiece->GetExtIntersectorMaps()
                                             .Get(record.m_interleaving)
                                             .GetTurningIntersector(key, parameters);
    if (intersector == nullptr)
        throw misc::qvException(
            0, "Could not get lathe-tool-intersector while simulating lathe-tool!", nullptr);

    const std::vector<qvvGeneralLinearToolTrace>& traces = *call.m_traces;
    const qvvSolidIntersectorSubtractionOptions options;
    const auto run = [&](size_t first, size_t stop, bool runCollision)
    {
        qvvTurningIntersectionResult all;
        const qvvCutMarker marker = MarkerOf(call, runCollision);
        for (size_t t = first; t < stop; ++t)
            all.Merge(intersector->Intersect(traces[t], marker, options));
        return all;
    };
    const qvvTurningIntersectionResult before = run(0, call.m_rapidBoundary, false);
    const qvvTurningIntersectionResult after = run(call.m_rapidBoundary, traces.size(), collision);
    // Unlike in the thread path, the box comes from the extents the intersector reports, and a run
    // that reports none leaves it alone; widening by an empty result would bring in meaningless
    // limits.
    for (const qvvTurningIntersectionResult* r : {&before, &after})
        if (!r->IsEmpty())
            box.Widen(
                MoveCuttingResult::Box(Point(r->m_minimum[0], r->m_minimum[1], r->m_minimum[2]),
                                       Point(r->m_maximum[0], r->m_maximum[1], r->m_maximum[2])));
    // A turning cut has no buffered or open state to add, so the first and third flags are the
    // same.
    const bool cut = before.m_changed || after.m_changed;
    return ElementResultFlags(cut, collision && after.m_changed, cut);
}

ElementResultFlags SimulateLatheElement(const ElementCall& call, const qvvToolElement& element,
                                        const Definition& definition, bool collision,
                                        float toolOffset, MoveCuttingResult::Box& box)
{
    const qvvLatheCallRecord& record = *call.m_record;
    // The offset goes into the key because an intersector fetched by key is set up for one offset;
    // the enlarged and the true shape of an element must not be mixed up.
    const int32_t key = element.GetUniqueInstanceId(
        false, false, toolOffset, 0.0f, -record.m_collisionTolerance, -record.m_rapidTolerance);
    // The choice depends on the move's trace and not on the element, so insert and holder of one
    // move take the same path.
    if (ToolTraceUtil::IsHelixThreadCut(*record.m_move->GetTrace()))
        return SimulateThreadElement(call, definition, collision, toolOffset, key, box);
    return SimulateTurningElement(call, definition, collision, toolOffset, key, box);
}

} // namespace

MoveCuttingResult qvvLatheToolSimulation::SimulateOneMove(const qvvLatheCallRecord& record)
{
    // The cast gives null for a null workpiece as well as for another type, so both end in the
    // same exception.
    qvvExtFieldWorkpiece* workpiece = dynamic_cast<qvvExtFieldWorkpiece*>(record.m_workpiece);
    if (workpiece == nullptr)
        throw misc::qvException(
            0, "Lathe-tool-simulation not supported on this workpiece-type! Please use a 5x-field!",
            nullptr);
    if (record.m_interleaving.GetDivisionCount() != 1)
        throw misc::qvException(0, "Lathe-tool-simulation does not support multi-threading!",
                                nullptr);
    if (record.m_move == nullptr || record.m_move->GetTrace() == nullptr ||
        record.m_elements == nullptr || record.m_scratch == nullptr)
        misc::ThrowNullPointerAccess();
    const qvvToolMove& move = *record.m_move;

    // The list belongs to the record's scratch and is written here, so calls running at the same
    // time must not share a scratch.
    std::vector<qvvGeneralLinearToolTrace>& traces = record.m_scratch->m_traces;
    ToolTraceUtil::ConvertTrace(
        *move.GetTrace(), traces, workpiece->GetBasePrecisionValue(),
        static_cast<qvVeskanVerifier::TurningRotaryAxis>(record.m_turningRotaryAxis));
    MoveCuttingResult result;
    result.Reset();

    const bool rapid = move.GetParameters().m_rapid;
    ElementCall call;
    call.m_record = &record;
    call.m_workpiece = workpiece;
    call.m_traces = &traces;
    call.m_moveNumber = MoveNumberOf(move);
    bool split = false;

    for (const ToolElementEntry& entry : *record.m_elements)
    {
        if (entry.m_element == nullptr)
            misc::ThrowNullPointerAccess();
        const qvvToolElement& element = *entry.m_element;
        const qvvTool* owner = element.GetOwnerTool();
        if (owner == nullptr || owner->GetTool().IsNull())
            misc::ThrowNullPointerAccess();
        // The type check is made per element inside the loop, so an exception here or below can
        // come after earlier elements have already cut the workpiece.
        const cadcam::qvLatheTool* lathe =
            dynamic_cast<const cadcam::qvLatheTool*>(owner->GetTool().GetPointer());
        if (lathe == nullptr)
            throw misc::qvException(0,
                                    "Lathe definition does not contain lathe-tool at "
                                    "qvvLatheToolSimulator::SimulateOneMove!",
                                    nullptr);
        Definition definition;
        if (element.GetType() == CuttingEdge)
            definition = lathe->GetInsert().GetSolidDefinition();
        else if (element.GetType() == Holder)
            definition = lathe->GetHolder().GetSolidDefinition();
        else
            throw misc::qvException(0, "Unsupported tool-element in lathe-simulation!", nullptr);
        // The solid has to exist for the listed element type: a holder entry needs a tool with a
        // holder solid, even if it is only checked.
        if (definition.IsNull())
            misc::ThrowNullPointerAccess();

        // In a rapid move even the cutting edge counts as colliding. Rapid also wins over
        // check-only for the offset: with a rapid tolerance of 0.5 and a collision tolerance of
        // 0.2, a check-only holder gets -0.5. A tolerance of 0 leaves the offset at 0.
        const bool collision = entry.m_checkOnly || rapid;
        float toolOffset = 0.0f;
        if (rapid)
            toolOffset = -record.m_rapidTolerance;
        else if (entry.m_checkOnly)
            toolOffset = -record.m_collisionTolerance;

        // The split counts the move's rapid travel, so it runs once a move:
        // a second element would count the same travel again.
        if (!split)
        {
            qvvIntersectionStructure& structure = workpiece->GetView(qvvExtFieldWorkpiece::VIEW_XYZ)
                                                      .GetIntersectionStructures()
                                                      .Get(record.m_interleaving);
            // The boundary found with the first element's tool and the XYZ view stays in call and
            // holds for the elements after it.
            call.m_rapidBoundary = SplitRapidAccelerationTraces(
                rapid, traces, *owner, structure, record.m_rapidAccelerationTolerance);
            split = true;
        }

        // A fresh box for each element, widened by both runs when there are two. The collision run
        // has to come first: after the true cut, the material it should meet would already be
        // gone. With offset 0 the first run has the true shape and no second one follows.
        MoveCuttingResult::Box box;
        ElementResultFlags flags =
            SimulateLatheElement(call, element, definition, collision, toolOffset, box);
        // The enlarged element reports the collision, the true one removes
        // the material.
        if (collision && toolOffset != 0.0f)
            flags |= SimulateLatheElement(call, element, definition, false, 0.0f, box);
        result.SetElementFlags(element.GetType(), flags, box);
    }

    // Marking waits until all elements are done, so one combined box covers the whole move.
    // Without smooth animation, or without a change, no cell is marked here.
    if (result.GetCombinedFlags().m_changed && record.m_smoothAnimation)
    {
        const MoveCuttingResult::Box& box = result.GetChangedBox();
        const cadcam::qv3dBoundingBox<float> changed(box.m_min, box.m_max);
        // A workpiece without render cells returns null and is skipped; otherwise the 2d and 3d
        // sub-volumes are marked with the same box.
        if (qvvWorkpieceRenderCells* cells = workpiece->GetRenderCells())
        {
            cells->MarkChangedSubVolumes2d(changed);
            cells->MarkChangedSubVolumes3d(changed);
        }
    }
    return result;
}

} // namespace Verifier
