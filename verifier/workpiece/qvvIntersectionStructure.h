#pragma once

#include "verifier/util/qvvFieldInterleaving.h"
#include "verifier/workpiece/qvvIntermediateFieldPoolInterface.h"
#include "verifier/workpiece/qvvIntersectorMaps.h"
#include "verifier/workpiece/qvvSolidIntersectorMap.h"
#include "verifier/workpiece/qvvSolidPositionCache.h"

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

namespace Verifier
{

class qvvFieldWorkpiece;
class qvvIntermediateFieldPool;
class qvvListSurface;
class qvvNailGroupField;
class qvvGeneralLinearToolTrace;
class qvvRevolvedLinearToolTrace;
class qvvTool;

// Everything one thread needs to cut one field on its interleaved rows: the
// nail groups over its rows, the intermediate fields of the two-sided
// intersectors (a view of an extended field only), its intersectors and the
// position cache. Used by one thread at a time.
class qvvIntersectionStructure
{
public:
    // One view of an extended field.
    qvvIntersectionStructure(qvvListSurface* surface, const FieldInterleaving& interleaving);
    // A height field: no intermediate fields.
    qvvIntersectionStructure(qvvFieldWorkpiece* workpiece, const FieldInterleaving& interleaving);
    // Writes out what the intersectors still hold, then lets everything go;
    // never throws.
    ~qvvIntersectionStructure();
    qvvIntersectionStructure(const qvvIntersectionStructure&) = delete;
    qvvIntersectionStructure& operator=(const qvvIntersectionStructure&) = delete;

    // The solid map, then the polygon map; whether any intersector wrote.
    bool FlushAll();
    // Both maps, each intersector flushed before it is deleted.
    void ClearAll();
    void ClearAllAndFreeMemory();
    void SetRangeBounding(bool on);

    qvvNailGroupField& GetNailGroupField() { return *m_nailGroups; }
    // Null for a height field. The pool is the solid intersection's kind,
    // named where it is complete.
    template <class TPool = qvvIntermediateFieldPool> TPool* GetFieldPool()
    {
        return static_cast<TPool*>(m_pool.get());
    }
    qvvSolidIntersectorMap& GetIntersectorMap() { return *m_solidMap; }
    qvvSolidPositionCache& GetPositionCache() { return m_positionCache; }
    qvvPolygonIntersectorMap& GetPolygonIntersectorMap() { return *m_polygonMap; }
    const FieldInterleaving& GetInterleaving() const { return m_interleaving; }
    qvvListSurface* GetSurface() const { return m_surface; }
    qvvFieldWorkpiece* GetWorkpiece() const { return m_workpiece; }
    // The length a tool has travelled in rapid moves since its last
    // non-rapid move on this interleaving; 0 for a tool not seen yet.
    float& GetRapidDistance(const qvvTool* tool) { return m_rapidDistances[tool]; }

private:
    void Destroy();

    std::unique_ptr<qvvNailGroupField> m_nailGroups;
    std::unique_ptr<qvvIntermediateFieldPoolInterface> m_pool;
    std::unique_ptr<qvvSolidIntersectorMap> m_solidMap;
    qvvSolidPositionCache m_positionCache;
    std::unique_ptr<qvvPolygonIntersectorMap> m_polygonMap;
    FieldInterleaving m_interleaving;
    std::map<const qvvTool*, float> m_rapidDistances;
    qvvListSurface* m_surface = nullptr;
    qvvFieldWorkpiece* m_workpiece = nullptr;
};

// The first rapid-acceleration-tolerance length of a tool's rapid travel
// counts as ordinary motion: the trace in which that length is reached is
// split there. Returns the index of the first trace beyond the allowance (the
// end of the list when all of it stays within); a non-rapid move resets the
// tool's travelled length and returns 0.
size_t SplitRapidAccelerationTraces(bool rapid, std::vector<qvvGeneralLinearToolTrace>& traces,
                                    const qvvTool& tool, qvvIntersectionStructure& structure,
                                    float rapidAccelerationTolerance);

// The offset an intersector works with: 0 for a cutting element of a normal
// move, minus the collision tolerance for a check-only element, and for a
// rapid move minus the collision tolerance on a retract along the tool axis,
// else minus the rapid tolerance.
float ToolOffset(bool checkOnly, bool rapid, const qvvRevolvedLinearToolTrace& trace,
                 float collisionTolerance, float rapidTolerance);

// Rebuilding a set of structures writes out what they hold first.
inline void qvvFlushInterleavedStructure(qvvIntersectionStructure& structure)
{
    structure.FlushAll();
}

} // namespace Verifier
