// One move of a revolved tool: the move is split into linear pieces, the
// tool elements that take part are ordered, and each is handed to the solid
// intersectors of the workpiece's kind.
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"
#include "verifier/collision/kblSubtractSweptProfile.h"
#include "verifier/intersection/qvvSolidIntersectorFactory.h"
#include "verifier/simulation/qvvMoveSimulation.h"
#include "verifier/simulation/qvvToolMoveSimulationList.h"
#include "verifier/simulation/qvvToolTraceUtil.h"
#include "verifier/simulation/qvvViewTraces.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvTool.h"
#include "verifier/util/qvvToolElement.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvIntersectionStructure.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvSolidIntersectorInterface.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

namespace Verifier
{

namespace
{

typedef cadcam::qvTPoint3d<float> Point;

// Elements this thin or short sweep no volume.
constexpr float kMinimumElementSize = 1e-6f;

// Walk the elements tip first, or holder first.
constexpr int kTipFirst = 1;
constexpr int kHolderFirst = 2;

const char* const kNoHeightFieldIntersector =
    "Could not subtract with a general solid-intersector on a height-field!";

// What stays the same for all elements of one trace.
struct TraceCall
{
    // Not owned. It points at a trace local to one pass of the loop in SimulateRevolvedToolMove,
    // so it must be set again for every piece and never kept beyond that pass.
    const qvvRevolvedLinearToolTrace* m_trace = nullptr;
    // Not owned either. The height-field step points it at a changed local copy for its second
    // cut.
    const MoveSimulationOptions* m_options = nullptr;
    float m_moveNumber = 0.0f;
};

// Translates an intersector's answer into element flags. Real removal sets the first flag, the
// second needs removal by a colliding element, and the third is also set by work that is only
// reserved, buffered or left open. A result with just m_buffered set gives (false, false, true),
// the pattern ApplyBufferedListSurfaceCuts looks for later.
ElementResultFlags FlagsOf(const qvvSolidIntersectionResult& r, bool colliding)
{
    const bool other = r.m_reserved || r.m_buffered || r.m_sweepOpen;
    return ElementResultFlags(r.m_changed, r.m_changed && colliding, r.m_changed || other);
}

// Runs one intersector on one trace. The marker is a local whose address is passed on, so it is
// valid only while Intersect runs. The caller's mark goes into the first flag, the move's general
// setting into the second.
qvvSolidIntersectionResult Cut(qvvSolidIntersectorInterface& intersector,
                               const qvvRevolvedLinearToolTrace& trace, float moveNumber, bool mark,
                               const MoveSimulationOptions& options,
                               qvvSolidIntersectorSubtractionOptions& subtraction)
{
    qvvCutMarker marker;
    marker.m_value = moveNumber;
    marker.m_flag1 = mark ? 1 : 0;
    marker.m_flag2 = options.m_markCollidingElements ? 1 : 0;
    qvvSolidIntersectionResult result;
    return intersector.Intersect(result, trace, &marker, subtraction);
}

// The box that the element's cylinder covers at one tool position.
MoveCuttingResult::Box CylinderBox(const qvvToolElement& element, const Point& tip,
                                   const Point& axis)
{
    // The axis must have unit length and points from the tip towards the holder, so the two end
    // discs lie at the element's distance to the tip and one element height further on.
    const float radius = element.GetDiameter() * 0.5f;
    const Point low = tip + axis * element.GetDistanceToTip();
    const Point high = tip + axis * (element.GetDistanceToTip() + element.GetHeight());
    MoveCuttingResult::Box box;
    for (int k = 0; k < 3; ++k)
    {
        // A disc of radius r square to a unit axis reaches r * sqrt(1 - a * a) along a coordinate
        // whose axis component is a. With r = 5 and axis (0.6, 0, 0.8) that is 4 in x, 5 in y and
        // 3 in z. The max keeps rounding from putting a slightly negative number under the root,
        // which would give NaN.
        const float spread = radius * std::sqrt(std::max(0.0f, 1.0f - axis[k] * axis[k]));
        box.m_min[k] = std::min(low[k], high[k]) - spread;
        box.m_max[k] = std::max(low[k], high[k]) + spread;
    }
    return box;
}

// Joins the boxes at both ends of the trace. When the axis stays constant and the tip moves in a
// straight line, this also covers every position in between, because a box is convex.
MoveCuttingResult::Box SweptBox(const qvvToolElement& element,
                                const qvvRevolvedLinearToolTrace& trace)
{
    MoveCuttingResult::Box box = CylinderBox(element, trace.GetStartPoint(), trace.GetStartAxis());
    box.Widen(CylinderBox(element, trace.GetEndPoint(), trace.GetEndAxis()));
    return box;
}

// Step 1 and 2 of the element loop: the elements whose swept box may meet
// material, ordered by their distance to the tip.
void CollectBoxEntries(const std::vector<ToolElementEntry>& elements,
                       const qvvRevolvedLinearToolTrace& trace, bool rapid, qvvWorkpiece& workpiece,
                       const FieldInterleaving& interleaving, std::vector<ElementBoxEntry>& entries)
{
    // The list is scratch storage shared by all traces of a move, so entries of the previous trace
    // must go first.
    entries.clear();
    for (const ToolElementEntry& entry : elements)
    {
        if (entry.m_element == nullptr)
            misc::ThrowNullPointerAccess();
        const qvvToolElement& element = *entry.m_element;
        // Written as negated "greater than" so that a NaN diameter or height is skipped too; a
        // plain "less or equal" test would let it through.
        if (!(element.GetDiameter() > kMinimumElementSize) ||
            !(element.GetHeight() > kMinimumElementSize))
            continue;
        const MoveCuttingResult::Box box = SweptBox(element, trace);
        qvvFloatBox test;
        test.m_min = box.m_min;
        test.m_max = box.m_max;
        // A true answer means the element is left out of this trace: it gets no entry, is never
        // stepped and reports no flags.
        if (workpiece.TestBoxAgainstNailGroups(test, interleaving))
            continue;
        ElementBoxEntry boxEntry;
        boxEntry.m_element = entry.m_element;
        boxEntry.m_checkOnly = entry.m_checkOnly;
        // Rapid is a property of the trace, not of the element, so every entry of one call carries
        // the same value. Together with m_checkOnly it decides later whether contact counts as a
        // collision.
        boxEntry.m_rapid = rapid;
        boxEntry.m_box = box;
        entries.push_back(boxEntry);
    }
    // RunElements relies on this order to walk from the tip or, in reverse, from the holder. The
    // sort is stable, so elements at the same distance keep the order of the tool's list and the
    // result is repeatable.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ElementBoxEntry& a, const ElementBoxEntry& b)
                     { return a.m_element->GetDistanceToTip() < b.m_element->GetDistanceToTip(); });
}

// Steps 3 and 4 of the element loop.
template <class TStep>
MoveCuttingResult RunElements(const std::vector<ElementBoxEntry>& entries, int direction,
                              TStep step)
{
    MoveCuttingResult result;
    result.Reset();
    // Flags are filed under the element's type, not under the element itself. The box stored with
    // them is the one from CollectBoxEntries, not lowered to any field's base.
    const auto run = [&](const ElementBoxEntry& entry)
    { result.SetElementFlags(entry.m_element->GetType(), step(entry), entry.m_box); };
    // An empty list leaves the result as reset, but an unknown direction throws even then.
    if (direction == kTipFirst)
        std::for_each(entries.begin(), entries.end(), run);
    else if (direction == kHolderFirst)
        std::for_each(entries.rbegin(), entries.rend(), run);
    else
        throw misc::qvException(0, "Unknown simulation-direction for tool-elements!", nullptr);
    return result;
}

// Collects all that an intersector needs for one element. The entry's m_checkOnly and m_rapid go
// into the tool offset, so a caller that wants the true size passes a copy of the entry with both
// cleared.
qvvSolidIntersectorSubtractionOptions
MakeSubtractionOptions(const ElementBoxEntry& entry, const qvvRevolvedLinearToolTrace& trace,
                       const MoveSimulationOptions& options, bool threeAxis,
                       qvvCuttingResultCallbacks::ResultList* callback, float baseValue, bool apply,
                       const qvvExtFieldRenderUpdateProxy& proxy)
{
    qvvSolidIntersectorStaticOptions fixed;
    fixed.m_interleaving = options.m_interleaving;
    fixed.m_toolOffset = ToolOffset(entry.m_checkOnly, entry.m_rapid, trace,
                                    options.m_collisionTolerance, options.m_rapidTolerance);
    fixed.m_auxValue = options.m_precision;
    // A step length is given to cutting edges only; every other element type gets zero.
    fixed.m_stampStepLength =
        entry.m_element->GetType() == CuttingEdge ? options.m_targetTolerance : 0.0f;
    // Off for every caller at first. The second cut on list surfaces switches it on after this
    // function returns.
    fixed.m_alwaysApplyImmediately = 0;
    fixed.m_threeAxisMove = threeAxis ? 1 : 0;
    qvvCuttingResultContext results;
    // May be null, when no receiver was selected for the element.
    results.m_results = callback;
    // The nail writers report heights from the field's base; the host gets
    // them in world height.
    results.m_axialShift = baseValue;
    return qvvSolidIntersectorSubtractionOptions(fixed, apply, results, proxy);
}

// The debug line of a failed 3-axis attempt.
std::string ThreeAxisFailureText(const std::exception_ptr& error)
{
    const char* const head = "Could not use 3x-optimization: ";
    const char* const tail = ". Trying general intersectors!";
    try
    {
        // Rethrowing is the way to get at the type of a stored exception. The qvException handler
        // comes first, so its own message is used even where the general handler would match as
        // well.
        std::rethrow_exception(error);
    }
    catch (const misc::qvException& e)
    {
        return head + e.GetErrorMessage() + tail;
    }
    catch (const std::exception& e)
    {
        return head + std::string(e.what()) + tail;
    }
    catch (...)
    {
    }
    // Reached only for exceptions of other types. The head is made a string here because two
    // character pointers cannot be added.
    return std::string(head) + "unknown exception" + tail;
}

// The settings an element step reads, taken once from the current record
// without sharing it: a shared copy costs every thread the same contended
// count, once per element of every move.
struct ElementSettings
{
    // Makes the height-field step skip the 3-axis attempt and go straight to the general
    // intersectors.
    bool m_new5xOnly;
    // Asks for a second cut at true size: on height fields for rapid cutting edges only, on list
    // surfaces for every colliding element.
    bool m_cutWithFullElement;
    // Read by the list-surface step only; the height field decides by the caps option of the move.
    bool m_omitCaps;
};

ElementSettings ReadElementSettings()
{
    const qvvEngineDebug& debug = qvvEngineDebug::Current();
    // The values are matched to the fields by position, and all three are bool, so a changed order
    // on either side would compile without complaint and swap settings.
    return ElementSettings{debug.UseNew5xSolidsOnly, debug.CutWithFullCollisionElement,
                           debug.OmitSolidCaps3Plus2};
}

// --- height field -----------------------------------------------------------

ElementResultFlags HeightFieldElementStep(const ElementBoxEntry& entry, const TraceCall& call,
                                          qvvFieldWorkpiece& workpiece)
{
    // Nail heights count from the stock's base, so the trace is lowered by
    // it; x and y are placed by the grid's own origin.
    const float baseValue = workpiece.GetGrid().GetBaseHeight();
    // With a base height of 10, a tip at z = 25 is handed on at z = 15. MakeSubtractionOptions
    // gets the same base value, so that reported heights can be moved back up.
    const qvvRevolvedLinearToolTrace trace = ToolTraceUtil::ShiftZ(*call.m_trace, -baseValue);
    const MoveSimulationOptions& options = *call.m_options;
    const qvvToolElement& element = *entry.m_element;
    const bool colliding = entry.m_checkOnly || entry.m_rapid;
    const bool threeAxis = ToolTraceUtil::GetOrientationClass(trace).m_vertical;
    qvvCuttingResultCallbacks::ResultList* callback =
        workpiece.GetCuttingResultCallbacks().Select(element);
    // A colliding element on a tilted tool always applies at once. On a vertical tool it does so
    // only for rapid or purely axial moves; a check-only holder moving sideways gets false here
    // unless caps or a callback ask for it.
    const bool apply =
        options.m_caps != 0 ||
        (colliding && (!threeAxis || entry.m_rapid || ToolTraceUtil::IsAxialMove(trace))) ||
        callback != nullptr;
    qvvSolidIntersectorSubtractionOptions subtraction =
        MakeSubtractionOptions(entry, trace, options, threeAxis, callback, baseValue, apply,
                               qvvExtFieldRenderUpdateProxy());

    qvvFieldWorkpiece::IntersectionStructures& structures = workpiece.GetIntersectionStructures();
    // Each interleaving has its own structure with its own intersector map, so the flush below and
    // the lookup must use the same interleaving.
    qvvIntersectionStructure& structure = structures.Get(options.m_interleaving);
    // A colliding element must see what earlier elements removed.
    if (colliding &&
        (ToolTraceUtil::IsAxialMoveTowardsTip(trace) || element.GetType() == CuttingEdge))
        structures.Flush(options.m_interleaving);
    // The intersectors place the trace on the grid by the grid's own origin.
    qvvSolidIntersectorMap& map = structure.GetIntersectorMap();

    const ElementSettings settings = ReadElementSettings();
    ElementResultFlags flags;
    bool done = false;
    if (threeAxis && !settings.m_new5xOnly)
    {
        std::exception_ptr error;
        try
        {
            // The attempt works on a copy, because the options are handed on by non-const
            // reference. If it fails, the general intersector still starts from the untouched set.
            qvvSolidIntersectorSubtractionOptions threeAxisOptions = subtraction;
            qvvSolidIntersectorInterface* intersector = map.GetIntersector(
                element, true, options.m_collisionTolerance, options.m_rapidTolerance,
                threeAxisOptions, qvvSolidIntersectorFactory::Create3xIntersectors);
            if (intersector != nullptr)
            {
                flags = FlagsOf(
                    Cut(*intersector, trace, call.m_moveNumber, true, options, threeAxisOptions),
                    colliding);
                // Set only once the cut has returned. A null intersector or an exception leaves it
                // false, and the general path below then handles the element.
                done = true;
            }
        }
        catch (...)
        {
            // A failure here does not end the move; it is kept for the debug log, and the general
            // intersector takes over.
            error = std::current_exception();
        }
        if (error)
        {
            QVV_DEBUG_LOG(ThreeAxisFailureText(error));
        }
    }
    if (!done)
    {
        // The last resort for a height field: a null answer here throws and ends the simulation of
        // the move, unlike in the 3-axis attempt.
        qvvSolidIntersectorInterface* intersector = map.GetIntersector(
            element, false, options.m_collisionTolerance, options.m_rapidTolerance, subtraction,
            qvvSolidIntersectorFactory::CreateOneSidedIntersectors);
        if (intersector == nullptr)
            throw misc::qvException(0, kNoHeightFieldIntersector, nullptr);
        flags = FlagsOf(Cut(*intersector, trace, call.m_moveNumber, true, options, subtraction),
                        colliding);
    }

    // A rapid cutting edge also cuts with its true size.
    if (entry.m_rapid && element.GetType() == CuttingEdge && settings.m_cutWithFullElement)
    {
        // Clearing both flags gives the true size and also ends the recursion: the inner call sees
        // an entry that is not rapid and cannot get here again.
        ElementBoxEntry plain = entry;
        plain.m_checkOnly = false;
        plain.m_rapid = false;
        MoveSimulationOptions full = options;
        // Makes the inner call apply its cut at once, whatever the move's own caps option says.
        full.m_caps = 1;
        full.m_markCollidingElementsOnly = true;
        TraceCall second = call;
        // The copy lives on this stack frame, which is enough because the inner call finishes
        // before it goes away.
        second.m_options = &full;
        // The inner entry does not collide, so this can add removal to the flags but never a
        // collision.
        flags |= HeightFieldElementStep(plain, second, workpiece);
    }
    return flags;
}

MoveCuttingResult SimulateTraceOnHeightField(const std::vector<ElementBoxEntry>& entries,
                                             const TraceCall& call, qvvFieldWorkpiece& workpiece)
{
    const qvvRevolvedLinearToolTrace& trace = *call.m_trace;
    int direction = kTipFirst;
    // Away from a plunge towards the tip, the start axis decides. It points to the holder, so with
    // z at or above zero the holder is above or level with the tip and goes first: axis (0, 0, 1)
    // moving sideways runs holder first, axis (0, 0, -1) tip first.
    if (!ToolTraceUtil::IsAxialMoveTowardsTip(trace))
        direction = trace.GetStartAxis().z >= 0.0f ? kHolderFirst : kTipFirst;
    return RunElements(entries, direction,
                       [&](const ElementBoxEntry& entry)
                       { return HeightFieldElementStep(entry, call, workpiece); });
}

// --- list surfaces ------------------------------------------------------------

void RememberOtherChanges(const qvvSolidIntersectionResult& r, qvvSolidPositionCache& cache,
                          const qvvRevolvedLinearToolTrace& trace)
{
    // Material that was removed outright is not remembered; only work still reserved, buffered or
    // open is. ListSurfaceViewStep asks the cache before a colliding element to learn whether a
    // flush is needed.
    if (r.m_reserved || r.m_buffered || r.m_sweepOpen)
        cache.Remember(trace);
}

// Cuts one element in one view. All steps work in that view's coordinates, where the nails run
// along z.
ElementResultFlags ListSurfaceViewStep(const ElementBoxEntry& entry, const TraceCall& call,
                                       qvvExtFieldWorkpiece& workpiece, int view,
                                       const qvvExtFieldRenderUpdateProxy& proxy)
{
    const MoveSimulationOptions& options = *call.m_options;
    const qvvToolElement& element = *entry.m_element;
    qvvListSurface& surface = workpiece.GetView(qvvExtFieldWorkpiece::ViewIndex(view));
    // The view's heights count from its base along its nail axis.
    const float baseValue = surface.GetOrigin()[2];
    // The order matters: the base is measured along the view's nails, so the trace must be turned
    // into the view before it is lowered. Shifting first would move it along the world's z
    // instead.
    const qvvRevolvedLinearToolTrace trace =
        ToolTraceUtil::ShiftZ(InView(*call.m_trace, view), -baseValue);
    const bool colliding = entry.m_checkOnly || entry.m_rapid;
    // Judged on the turned trace, so the same move can be vertical in one view and not in another.
    const bool threeAxis = ToolTraceUtil::GetOrientationClass(trace).m_vertical;
    qvvCuttingResultCallbacks::ResultList* callback =
        workpiece.GetCuttingResultCallbacks(qvvExtFieldWorkpiece::ViewIndex(view)).Select(element);
    const ElementSettings settings = ReadElementSettings();
    // False only for an element that does not collide, has no callback and runs with caps omitted.
    const bool apply = colliding || callback != nullptr || !settings.m_omitCaps;
    qvvSolidIntersectorSubtractionOptions subtraction =
        MakeSubtractionOptions(entry, trace, options, threeAxis, callback, baseValue, apply, proxy);

    qvvListSurface::IntersectionStructures& structures = surface.GetIntersectionStructures();
    qvvIntersectionStructure& structure = structures.Get(options.m_interleaving);
    qvvSolidPositionCache& cache = structure.GetPositionCache();
    // A colliding element must be tested against the field as earlier cuts left it, so pending
    // work is written first. The cache is reset with it, which spares the following elements a
    // needless flush.
    if (colliding && cache.HasChanged(trace))
    {
        structures.Flush(options.m_interleaving);
        cache.Reset();
    }
    // Colliding elements are always marked; others only when marking is not limited to colliding
    // ones.
    const bool mark = colliding || !options.m_markCollidingElementsOnly;
    qvvSolidIntersectorMap& map = structure.GetIntersectorMap();
    // The 3-axis choice is never requested here, even for a vertical trace; the options merely
    // carry that fact along.
    qvvSolidIntersectorInterface* intersector =
        map.GetIntersector(element, false, options.m_collisionTolerance, options.m_rapidTolerance,
                           subtraction, qvvSolidIntersectorFactory::CreateTwoSidedIntersectors);
    if (intersector == nullptr)
        throw misc::qvException(0,
                                "Could not create a solid-intersector for a toolElement in "
                                "SimulateToolElement_OnListSurface()!",
                                nullptr);
    const qvvSolidIntersectionResult first =
        Cut(*intersector, trace, call.m_moveNumber, mark, options, subtraction);
    ElementResultFlags flags = FlagsOf(first, colliding);
    RememberOtherChanges(first, cache, trace);

    // The enlarged element reported the collision; the element of its true
    // size removes the material.
    if (colliding && settings.m_cutWithFullElement)
    {
        ElementBoxEntry plain = entry;
        plain.m_checkOnly = false;
        plain.m_rapid = false;
        // Worked out anew without the collision, which no longer counts for the true-size element.
        const bool plainApply = callback != nullptr || !settings.m_omitCaps;
        qvvSolidIntersectorSubtractionOptions second = MakeSubtractionOptions(
            plain, trace, options, threeAxis, callback, baseValue, plainApply, proxy);
        // Must follow MakeSubtractionOptions, which sets this to zero.
        second.m_alwaysApplyImmediately = 1;
        qvvSolidIntersectorInterface* full = map.GetIntersector(
            element, false, options.m_collisionTolerance, options.m_rapidTolerance, second,
            qvvSolidIntersectorFactory::CreateTwoSidedIntersectors);
        if (full == nullptr)
            throw misc::qvException(0,
                                    "Could not create a non-colliding solid-intersector for a "
                                    "toolElement in SimulateToolElement_OnListSurface()!",
                                    nullptr);
        const qvvSolidIntersectionResult r = Cut(
            *full, trace, call.m_moveNumber, !options.m_markCollidingElementsOnly, options, second);
        // Passing false keeps this removal from being reported as a collision; the enlarged
        // element has already answered that question.
        flags |= FlagsOf(r, false);
        RememberOtherChanges(r, cache, trace);
    }
    return flags;
}

// The discrete test: the element's revolved profile is swept through the
// nails of every view at once.
ElementResultFlags DiscreteElementStep(const ElementBoxEntry& entry, const TraceCall& call,
                                       qvvExtFieldWorkpiece& workpiece)
{
    const bool colliding = entry.m_checkOnly || entry.m_rapid;
    // The swept-profile cut takes the views with nails along z, x and y.
    const int views[3] = {qvvExtFieldWorkpiece::VIEW_XYZ, qvvExtFieldWorkpiece::VIEW_YZX,
                          qvvExtFieldWorkpiece::VIEW_ZXY};
    // The slots are tied to the nail directions. A view the workpiece does not have leaves its
    // slot null, and the others keep their places.
    qvvListSurface* fields[3] = {nullptr, nullptr, nullptr};
    Korbel::SweptProfileCut cut;
    cut.m_marker.m_value = call.m_moveNumber;
    cut.m_marker.m_flag1 = colliding ? 1 : 0;
    cut.m_marker.m_flag2 = call.m_options->m_markCollidingElements ? 1 : 0;
    for (int f = 0; f < 3; ++f)
    {
        if (views[f] >= workpiece.GetViewCount())
            continue;
        const qvvExtFieldWorkpiece::ViewIndex view = qvvExtFieldWorkpiece::ViewIndex(views[f]);
        fields[f] = &workpiece.GetView(view);
        cut.m_results[f].m_results =
            workpiece.GetCuttingResultCallbacks(view).Select(*entry.m_element);
        // The frames are passed in unshifted below, so each view's base travels separately with
        // its results.
        cut.m_results[f].m_axialShift = fields[f]->GetOrigin()[2];
        cut.m_renderUpdate[f] = MakeRenderProxy(workpiece, view, call.m_options->m_smoothAnimation);
    }
    const cadcam::qv3dBoundingBox<float> box(entry.m_box.m_min, entry.m_box.m_max);
    const bool hit =
        Korbel::SubtractSweptProfile(fields, call.m_trace->GetStartFrame(),
                                     call.m_trace->GetEndFrame(), *entry.m_element, box, cut);
    // One answer stands for all views. Cut and changed are therefore always equal here, and no
    // element comes back as changed but not cut.
    return ElementResultFlags(hit, hit && colliding, hit);
}

ElementResultFlags ListSurfaceElementStep(const ElementBoxEntry& entry, const TraceCall& call,
                                          qvvExtFieldWorkpiece& workpiece)
{
    if (qvvEngineDebug::Current().Discrete5x)
        return DiscreteElementStep(entry, call, workpiece);
    // The flags are joined over the views, so a cut or collision in a single view is enough to
    // report it for the element.
    ElementResultFlags flags;
    for (int view = 0; view < workpiece.GetViewCount(); ++view)
        flags |= ListSurfaceViewStep(
            entry, call, workpiece, view,
            MakeRenderProxy(workpiece, view, call.m_options->m_smoothAnimation));
    return flags;
}

MoveCuttingResult SimulateTraceOnListSurface(const std::vector<ElementBoxEntry>& entries,
                                             const TraceCall& call, qvvExtFieldWorkpiece& workpiece)
{
    const qvvRevolvedLinearToolTrace& trace = *call.m_trace;
    const int direction = ToolTraceUtil::IsNotMovingTowardsTip(trace) ? kHolderFirst : kTipFirst;
    return RunElements(entries, direction,
                       [&](const ElementBoxEntry& entry)
                       { return ListSurfaceElementStep(entry, call, workpiece); });
}

// The list surfaces keep a cutting element's sweep buffered, and the next
// move would write it and report it as its own cut. Writing it at the end
// of its own move gives every move its own cut flag; the elements that came
// back changed but not cut are the buffered ones.
void ApplyBufferedListSurfaceCuts(const std::vector<ToolElementEntry>& elements,
                                  const FieldInterleaving& interleaving,
                                  qvvExtFieldWorkpiece& workpiece, MoveCuttingResult& result)
{
    // Without any change in this move there is no buffered sweep of its own to write.
    if (!result.GetCombinedFlags().m_changed)
        return;
    bool written = false;
    for (int view = 0; view < workpiece.GetViewCount(); ++view)
    {
        qvvIntersectionStructure* structure =
            workpiece.GetView(qvvExtFieldWorkpiece::ViewIndex(view))
                .GetIntersectionStructures()
                .Find(interleaving);
        // Flush stands on the left so that it runs for every view; the other way round, the first
        // view that wrote something would stop the rest from being flushed.
        if (structure != nullptr)
            written = structure->GetIntersectorMap().Flush() || written;
    }
    if (!written)
        return;
    for (const ToolElementEntry& entry : elements)
    {
        if (entry.m_checkOnly)
            continue;
        // No null test is needed: a changed result means that CollectBoxEntries has walked this
        // list, and it throws on a null element.
        const int32_t type = entry.m_element->GetType();
        ElementResultFlags flags = result.GetElementFlags(type);
        if (!flags.m_changed || flags.m_cut)
            continue;
        flags.m_cut = true;
        result.SetElementFlags(type, flags, MoveCuttingResult::Box());
    }
}

} // namespace

// Keeps the record of rapid travel going for a move that is not simulated. Nothing is cut, and
// workpieces other than height fields are left alone.
void LeaveOutMove(qvvToolMove& move, const qvvTool& tool, const MoveSimulationContext& context,
                  const FieldInterleaving& interleaving, ElementSimulationScratch& scratch)
{
    // The cast also yields null for a null workpiece, so that case returns early as well.
    qvvFieldWorkpiece* field = dynamic_cast<qvvFieldWorkpiece*>(context.m_workpiece);
    if (field == nullptr || move.GetTrace() == nullptr)
        return;
    qvvIntersectionStructure& structure = field->GetIntersectionStructures().Get(interleaving);
    const bool rapid = move.GetParameters().m_rapid;
    // Only a rapid move within the allowance needs its traces measured.
    if (rapid && structure.GetRapidDistance(&tool) < context.m_rapidAccelerationTolerance)
    {
        scratch.m_traces.clear();
        ToolTraceUtil::ConvertTrace(
            *move.GetTrace(), scratch.m_traces, field->GetBasePrecisionValue(),
            static_cast<qvVeskanVerifier::TurningRotaryAxis>(context.m_turningRotaryAxis));
    }
    else
    {
        scratch.m_traces.clear();
    }
    // The returned boundary is dropped because no elements run here; the call is made for its
    // effect on the structure, with an empty trace list when there was nothing to measure.
    SplitRapidAccelerationTraces(rapid, scratch.m_traces, tool, structure,
                                 context.m_rapidAccelerationTolerance);
}

// Simulates one move piece by piece and merges the results of all pieces. A null trace or a
// workpiece that is neither a height field nor a list-surface one throws before anything is cut.
MoveCuttingResult SimulateRevolvedToolMove(qvvToolMove& move, const qvvTool& tool,
                                           const std::vector<ToolElementEntry>& elements,
                                           const MoveSimulationOptions& options,
                                           qvvWorkpiece& workpiece,
                                           ElementSimulationScratch& scratch)
{
    MoveCuttingResult result;
    result.Reset();
    if (move.GetTrace() == nullptr)
        misc::ThrowNullPointerAccess();
    qvvFieldWorkpiece* field = dynamic_cast<qvvFieldWorkpiece*>(&workpiece);
    // Tried only when the first cast failed, so after the check below exactly one of the two
    // pointers is set.
    qvvExtFieldWorkpiece* ext =
        field == nullptr ? dynamic_cast<qvvExtFieldWorkpiece*>(&workpiece) : nullptr;
    if (field == nullptr && ext == nullptr)
        throw misc::qvException(0, "Unknown workpiece-type in revolved-tool-simulation!", nullptr);

    scratch.m_traces.clear();
    ToolTraceUtil::ConvertTrace(
        *move.GetTrace(), scratch.m_traces, workpiece.GetBasePrecisionValue(),
        static_cast<qvVeskanVerifier::TurningRotaryAxis>(options.m_turningRotaryAxis));

    // A list-surface workpiece has a structure per view; the one of VIEW_XYZ stands for all of
    // them when rapid travel is measured.
    qvvIntersectionStructure& structure =
        field != nullptr ? field->GetIntersectionStructures().Get(options.m_interleaving)
                         : ext->GetView(qvvExtFieldWorkpiece::VIEW_XYZ)
                               .GetIntersectionStructures()
                               .Get(options.m_interleaving);
    const bool rapidMove = move.GetParameters().m_rapid;
    // Index of the first piece that counts as rapid. With three pieces and a boundary of 1, piece
    // 0 runs as ordinary motion and pieces 1 and 2 as rapid. The loop reads the number of pieces
    // only after this call, which gets the list itself.
    const size_t boundary = SplitRapidAccelerationTraces(
        rapidMove, scratch.m_traces, tool, structure, options.m_rapidAccelerationTolerance);

    TraceCall call;
    call.m_options = &options;
    call.m_moveNumber = MoveNumberOf(move);
    for (size_t i = 0; i < scratch.m_traces.size(); ++i)
    {
        // The first stretch of rapid travel counts as ordinary motion.
        const bool rapid = i >= boundary && rapidMove;
        const qvvRevolvedLinearToolTrace trace =
            ToolTraceUtil::ToRevolvedTrace(scratch.m_traces[i]);
        call.m_trace = &trace;
        CollectBoxEntries(elements, trace, rapid, workpiece, options.m_interleaving,
                          scratch.m_boxEntries);
        if (field != nullptr)
            result.Merge(SimulateTraceOnHeightField(scratch.m_boxEntries, call, *field));
        else
            result.Merge(SimulateTraceOnListSurface(scratch.m_boxEntries, call, *ext));
    }
    // Done once after the last piece, so sweeps may stay buffered from one piece to the next. The
    // discrete test is left out because it reports each removal directly.
    if (ext != nullptr && !qvvEngineDebug::Current().Discrete5x)
        ApplyBufferedListSurfaceCuts(elements, options.m_interleaving, *ext, result);
    return result;
}

} // namespace Verifier
