/*
 * Builds and tears down the working set for cutting one field, and works out how rapid moves are
 * treated. One constructor serves a list surface, the other a height field, which gets no pool and
 * a polygon map without a surface. Flushing and clearing are passed on to the two intersector
 * maps, and teardown runs against the order of construction. SplitRapidAccelerationTraces keeps
 * its running length per tool in the structure, so the length carries over from one call to the
 * next.
 */
#include "verifier/workpiece/qvvIntersectionStructure.h"

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvNailGroupField.h"

#include <cmath>
#include <string>

namespace Verifier
{

namespace
{

// A retract keeps its axis within this squared length...
constexpr float kRetractAxisChange2 = 1e-10f;
// ...and moves within this cosine of it.
constexpr float kRetractDirectionCosine = 0.9998f;

// Straight distance between the two frame positions: a trace that only rotates has length 0 and
// uses up none of the rapid allowance.
float TraceLength(const qvvGeneralLinearToolTrace& trace)
{
    const cadcam::qvTPoint3d<float> d =
        trace.GetEndFrame().m_position - trace.GetStartFrame().m_position;
    return std::sqrt(d.Dot(d));
}

} // namespace

size_t SplitRapidAccelerationTraces(bool rapid, std::vector<qvvGeneralLinearToolTrace>& traces,
                                    const qvvTool& tool, qvvIntersectionStructure& structure,
                                    float rapidAccelerationTolerance)
{
    // A reference into the structure's map, so what is written here is where the next call for
    // this tool starts.
    float& distance = structure.GetRapidDistance(&tool);
    if (!rapid)
    {
        distance = 0.0f;
        return 0;
    }
    if (distance >= rapidAccelerationTolerance)
        return 0;
    for (size_t i = 0; i < traces.size(); ++i)
    {
        const float length = TraceLength(traces[i]);
        if (distance + length < rapidAccelerationTolerance)
        {
            distance += length;
            continue;
        }
        // Only a trace with a positive length gets past the test above, so the division is
        // defined. With 4 travelled, a tolerance of 10 and a length of 8, t is 0.75: the first
        // three quarters stay ordinary motion and the rest becomes trace i + 1, the index
        // returned.
        const float t = (rapidAccelerationTolerance - distance) / length;
        distance = rapidAccelerationTolerance;
        // The trace ends right at the limit, so there is no remainder to split off.
        if (t >= 1.0f)
            return i + 1;
        // Copied out first, because traces[i] is overwritten before its old end frame is needed
        // for the second part.
        const MATH::Frame<float> start = traces[i].GetStartFrame();
        const MATH::Frame<float> end = traces[i].GetEndFrame();
        const MATH::Frame<float> split = traces[i].GetInterpolatedFrame(t);
        traces[i] = qvvGeneralLinearToolTrace(start, split);
        traces.insert(traces.begin() + static_cast<std::ptrdiff_t>(i + 1),
                      qvvGeneralLinearToolTrace(split, end));
        return i + 1;
    }
    return traces.size();
}

float ToolOffset(bool checkOnly, bool rapid, const qvvRevolvedLinearToolTrace& trace,
                 float collisionTolerance, float rapidTolerance)
{
    if (!rapid)
        return checkOnly ? -collisionTolerance : 0.0f;
    const cadcam::qvTPoint3d<float> axis = trace.GetStartAxis();
    const cadcam::qvTPoint3d<float> axisChange = trace.GetEndAxis() - axis;
    bool retract = axisChange.Dot(axisChange) <= kRetractAxisChange2;
    if (retract)
    {
        const cadcam::qvTPoint3d<float> move = trace.GetTranslation();
        const float length = std::sqrt(move.Dot(move));
        // The zero test must come first, as it guards the division; a rapid without translation
        // counts as a retract. The sign matters too: a move against the axis gives a negative
        // cosine and gets the rapid tolerance.
        retract = length == 0.0f || move.Dot(axis) / length > kRetractDirectionCosine;
    }
    return retract ? -collisionTolerance : -rapidTolerance;
}

qvvIntersectionStructure::qvvIntersectionStructure(qvvListSurface* surface,
                                                   const FieldInterleaving& interleaving)
    : m_interleaving(interleaving), m_surface(surface)
{
    if (surface == nullptr)
        misc::ThrowNullPointerAccess();
    // The groups are built before the pool because the pool's maker is handed their address.
    m_nailGroups.reset(
        new qvvNailGroupField(ComputeGroupLayout(*surface, GroupSize(FieldInterleaving()),
                                                 GroupSize(interleaving), interleaving),
                              *surface, surface->GetOrigin()[2]));
    m_pool.reset(
        qvvIntermediateFieldPoolInterface::Make(*surface, m_nailGroups.get(), interleaving));
    m_solidMap.reset(new qvvSolidIntersectorMap(surface, interleaving));
    m_polygonMap.reset(new qvvPolygonIntersectorMap(surface));
}

qvvIntersectionStructure::qvvIntersectionStructure(qvvFieldWorkpiece* workpiece,
                                                   const FieldInterleaving& interleaving)
    : m_interleaving(interleaving), m_workpiece(workpiece)
{
    if (workpiece == nullptr)
        misc::ThrowNullPointerAccess();
    m_nailGroups.reset(new qvvNailGroupField(
        ComputeGroupLayout(workpiece->GetXScaling(), workpiece->GetYScaling(),
                           GroupSize(FieldInterleaving()), GroupSize(interleaving), interleaving),
        workpiece->GetGrid().GetElements(), workpiece->GetGrid().GetBaseHeight()));
    m_solidMap.reset(new qvvSolidIntersectorMap(workpiece, interleaving));
    m_polygonMap.reset(new qvvPolygonIntersectorMap(nullptr));
}

qvvIntersectionStructure::~qvvIntersectionStructure()
{
    Destroy();
}

void qvvIntersectionStructure::Destroy()
{
    // The intersectors go first: while they are deleted they still write into
    // the pool's fields and mark the nail groups.
    m_polygonMap.reset();
    m_solidMap.reset();
    m_pool.reset();
    m_nailGroups.reset();
}

bool qvvIntersectionStructure::FlushAll()
{
    // Both results are taken before they are combined; a direct || would skip the polygon map
    // whenever the solid map had written something.
    const bool solid = m_solidMap->Flush();
    const bool polygon = m_polygonMap->Flush();
    return solid || polygon;
}

void qvvIntersectionStructure::ClearAll()
{
    m_solidMap->Clear();
    m_polygonMap->Clear();
}

void qvvIntersectionStructure::ClearAllAndFreeMemory()
{
    // Clearing comes first because the pool drops only buffers that no intersector holds.
    ClearAll();
    if (m_pool)
        m_pool->FreeAllMemory();
}

void qvvIntersectionStructure::SetRangeBounding(bool on)
{
    m_nailGroups->SetModeFlag(on ? 1 : 0);
}

} // namespace Verifier
