/*
 * Builds and owns what is needed to intersect one workpiece: a nail group field, an intersector
 * map for solids, one for polygons and, for a list surface only, a pool of intermediate fields.
 * Both constructors create the nail groups first and then what works on them; flushing and
 * clearing are passed on to the two maps. The maps are used untested because both constructors
 * create them, while the pool may be absent.
 */
#include "verifier/intersection/qvvIntersectionStructure.h"

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"
#include "verifier/intersection/qvvIntermediateFieldPool.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvNailGroupField.h"

#include <string>

namespace Verifier
{

qvvIntersectionStructure::qvvIntersectionStructure(qvvListSurface* surface,
                                                   const FieldInterleaving& interleaving)
    : m_interleaving(interleaving), m_surface(surface)
{
    if (surface == nullptr)
        misc::ThrowNullPointerAccess();
    m_nailGroups.reset(
        new qvvNailGroupField(ComputeGroupLayout(*surface, GroupSize(FieldInterleaving()),
                                                 GroupSize(interleaving), interleaving),
                              *surface, surface->GetOrigin()[2]));
    // The pool receives the raw pointer of the nail groups, so they must exist before it and
    // outlive it, which is the order Destroy keeps.
    m_pool.reset(new qvvIntermediateFieldPool(*surface, m_nailGroups.get(), interleaving));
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
    // The polygon map exists even without a surface, so FlushAll and ClearAll can call it
    // unchecked; m_pool stays null for a field workpiece.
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
    // Both results are taken before they are combined: in a single || expression a true result
    // from the solids would skip the polygon flush.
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
    // The intersectors let go of their work first, then the pool gives up the fields' memory.
    ClearAll();
    if (m_pool)
        m_pool->FreeAllMemory();
}

void qvvIntersectionStructure::SetRangeBounding(bool on)
{
    m_nailGroups->SetModeFlag(on ? 1 : 0);
}

} // namespace Verifier
