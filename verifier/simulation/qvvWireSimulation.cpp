/*
 * Simulates a wire move on an extended-field workpiece. The move's trace is converted into linear
 * pieces, and each piece is cut out of every view of the workpiece by a wire intersector taken
 * from that view's intersection structure. Before the cut, the stretch of the wire inside the
 * workpiece box is worked out for the start and end position. Change flags from all views and the
 * swept box from the XYZ view are gathered into one result for the cutting edge.
 */
#include "foundation/misc/qvException.h"
#include "verifier/intersection/qvvSolidIntersectorFactory.h"
#include "verifier/intersection/qvvWireIntersector.h"
#include "verifier/simulation/qvvMoveSimulation.h"
#include "verifier/simulation/qvvToolMoveSimulationList.h"
#include "verifier/simulation/qvvToolTraceUtil.h"
#include "verifier/simulation/qvvViewTraces.h"
#include "verifier/util/qvvTool.h"
#include "verifier/util/qvvToolElement.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvIntersectionStructure.h"
#include "verifier/workpiece/qvvListSurface.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Verifier
{

namespace
{

typedef cadcam::qvTPoint3d<float> Point;

// A box plane whose normal is this close to perpendicular to the wire is
// never crossed.
const float kParallelToPlane = 1e-6f;
const float kUnboundedParameter = 3e38f;

// The parameters t of the line position + t axis inside the box; an empty
// interval (minimum above maximum) when the line misses it.
void InsideBoxInterval(const Point& position, const Point& axis, const float* boxMin,
                       const float* boxSize, float& minimum, float& maximum)
{
    // Starts with the whole line and narrows it by one pair of box planes per axis; what is left
    // lies between all the pairs tested.
    minimum = -kUnboundedParameter;
    maximum = kUnboundedParameter;
    for (int k = 0; k < 3; ++k)
    {
        if (std::fabs(axis[k]) <= kParallelToPlane)
            continue;
        const float t1 = (boxMin[k] - position[k]) / axis[k];
        const float t2 = (boxMin[k] + boxSize[k] - position[k]) / axis[k];
        // The smaller parameter is the entry, whichever way the axis points. For a box from 0 to
        // 10 and position 4, axis 1 gives -4 and 6, axis -1 gives 4 and -6; sorted, these are [-4,
        // 6] and [-6, 4].
        minimum = std::max(minimum, std::min(t1, t2));
        maximum = std::min(maximum, std::max(t1, t2));
    }
}

} // namespace

MoveCuttingResult SimulateWireMove(qvvToolMove& move, const qvvTool& tool,
                                   const MoveSimulationOptions& options, qvvWorkpiece& workpiece)
{
    qvvExtFieldWorkpiece* ext = dynamic_cast<qvvExtFieldWorkpiece*>(&workpiece);
    if (ext == nullptr)
        throw misc::qvException(
            0, "Wire-simulation only supported for 5ax-mode. Please choose a 5ax-workpiece-model!",
            nullptr);
    const misc::qvAutoPointer<qvvToolElement>& elementPointer = tool.GetElement(CuttingEdge);
    // Both are checked before the element and the trace are dereferenced below.
    if (elementPointer.IsNull() || move.GetTrace() == nullptr)
        misc::ThrowNullPointerAccess();
    const qvvToolElement& element = *elementPointer;

    std::vector<qvvGeneralLinearToolTrace> traces;
    ToolTraceUtil::ConvertTrace(
        *move.GetTrace(), traces, workpiece.GetBasePrecisionValue(),
        static_cast<qvVeskanVerifier::TurningRotaryAxis>(options.m_turningRotaryAxis));

    const float* boxMin = workpiece.GetOrigin();
    const float* boxSize = workpiece.GetSize();
    const float moveNumber = MoveNumberOf(move);
    ElementResultFlags flags;
    MoveCuttingResult::Box box;
    for (const qvvGeneralLinearToolTrace& general : traces)
    {
        const qvvRevolvedLinearToolTrace trace = ToolTraceUtil::ToRevolvedTrace(general);
        // Entries 0 and 1 hold the interval at the start of the trace, 2 and 3 the one at its end.
        // They are computed once in world axes and hold for every view, because swapping axes and
        // shifting z move the wire and the box alike and leave the line parameter unchanged.
        float inside[4];
        InsideBoxInterval(trace.GetStartPoint(), trace.GetStartAxis(), boxMin, boxSize, inside[0],
                          inside[1]);
        InsideBoxInterval(trace.GetEndPoint(), trace.GetEndAxis(), boxMin, boxSize, inside[2],
                          inside[3]);

        for (int view = 0; view < ext->GetViewCount(); ++view)
        {
            const qvvExtFieldWorkpiece::ViewIndex index = qvvExtFieldWorkpiece::ViewIndex(view);
            qvvListSurface& surface = ext->GetView(index);
            // World height of the view's base along the view's own third axis; nail heights count
            // from it.
            const float baseValue = surface.GetOrigin()[2];
            const qvvExtFieldRenderUpdateProxy proxy =
                MakeRenderProxy(*ext, view, options.m_smoothAnimation);

            qvvSolidIntersectorStaticOptions fixed;
            fixed.m_interleaving = options.m_interleaving;
            fixed.m_toolOffset = 0.0f;
            fixed.m_auxValue = options.m_precision;
            fixed.m_stampStepLength = options.m_targetTolerance;
            qvvCuttingResultContext results;
            results.m_results = ext->GetCuttingResultCallbacks(index).Select(element);
            // The cut runs in heights above the base, so the callbacks are given the base to get
            // back to world heights.
            results.m_axialShift = baseValue;
            qvvSolidIntersectorSubtractionOptions subtraction(fixed, true, results, proxy);

            qvvIntersectionStructure& structure =
                surface.GetIntersectionStructures().Get(options.m_interleaving);
            // The map returns a general intersector, but the inside-box parameters exist only on
            // the wire class, hence the cast and the check of its result.
            qvvWireIntersector* wire =
                dynamic_cast<qvvWireIntersector*>(structure.GetIntersectorMap().GetIntersector(
                    element, false, options.m_collisionTolerance, options.m_rapidTolerance,
                    subtraction, qvvSolidIntersectorFactory::CreateWireIntersector));
            if (wire == nullptr)
                throw misc::qvException(
                    0, "Could not subtract with a general solid-intersector on a height-field!",
                    nullptr);
            // The intervals belong to this trace, so they have to be set before each Intersect
            // call.
            wire->SetInsideBoxParameters(inside[0], inside[1], inside[2], inside[3]);

            qvvCutMarker marker;
            marker.m_value = moveNumber;
            qvvSolidIntersectionResult cut;
            // The swap into the view comes first, since the base is measured along the view's z;
            // shifting first would move the wire along a world axis instead. With a base of -5, a
            // view height of 2 becomes 7.
            wire->Intersect(cut, ToolTraceUtil::ShiftZ(InView(trace, view), -baseValue), &marker,
                            subtraction);
            // Flags accumulate, so a change in a single view of a single trace is enough to mark
            // the move.
            flags |= ElementResultFlags(cut.m_changed, false, cut.m_changed);
            // The swept box is in the axes of the view that was cut. In the XYZ view these are the
            // world axes, so only the base has to be added back.
            if (view == qvvExtFieldWorkpiece::VIEW_XYZ)
            {
                const qvvSolidBox& swept = wire->GetSweptBox();
                // A minimum above the maximum means nothing was swept; such a box must not widen
                // the result.
                if (swept.m_min.x <= swept.m_max.x)
                {
                    const Point shift(0.0f, 0.0f, baseValue);
                    box.Widen(MoveCuttingResult::Box(swept.m_min + shift, swept.m_max + shift));
                }
            }
        }
    }

    MoveCuttingResult result;
    result.Reset();
    // If the trace yields no pieces, the flags and the box are still as constructed.
    result.SetElementFlags(CuttingEdge, flags, box);
    return result;
}

} // namespace Verifier
