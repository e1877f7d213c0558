#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/api/qvvCuttingResult.h"
#include "verifier/intersection/qvvTDimensionalContainer2d.h"
#include "verifier/util/qvvSpreadCounter.h"
#include "verifier/workpiece/qvvExtFieldRenderUpdateProxy.h"
#include "verifier/workpiece/qvvFieldCoordinateInterleavedScaling.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace Verifier
{

class qvvListSurface;
class qvvNailGroupField;
// Defined with the field scanner; 0 keeps the axes, 1 exchanges them.
template <int Axis> struct qvvSwappingPolicyXY;

// Lets the owners of adapters of either axis order keep them side by side.
class qvvNailSetAdapterBase
{
public:
    virtual ~qvvNailSetAdapterBase() = default;
};

// What a new nail boundary carries besides its height and normal.
struct qvvNailElementData
{
    float m_value = -1.0f;
    uint8_t m_flag = 0;
};

typedef qvvFieldCoordinateInterleavedScaling<qvVeskanVerifier::FieldCoordinateScaling>
    qvvListSurfaceInterleavedScaling;
// A view's grid as one interleaving sees it: plain columns, interleaved rows.
typedef qvvTDimensionalContainer2d<qvVeskanVerifier::FieldCoordinateScaling,
                                   qvvListSurfaceInterleavedScaling>
    qvvListSurfaceGridXY;
// The same grid with the interleaved axis first.
typedef qvvTDimensionalContainer2d<qvvListSurfaceInterleavedScaling,
                                   qvVeskanVerifier::FieldCoordinateScaling>
    qvvListSurfaceGridYX;

// Removes material from the nails of one list-surface view, restricted to the
// rows of one field interleaving, and marks the nail groups it touched. Two
// instances exist: the plain one (first axis = columns) and the exchanged one
// (first axis = interleaved rows), see the typedefs below. The counters, the
// changed flag and the group marks may be updated from several workers at
// once; distinct workers must write distinct nails.
template <class C, class S> class qvvTListSurface_NailSetAdapter : public qvvNailSetAdapterBase
{
public:
    typedef C Container;

    // The nail origin is taken from the surface; neither the surface nor the
    // group field is owned.
    qvvTListSurface_NailSetAdapter(qvvListSurface& surface, qvvNailGroupField* groups,
                                   const C& container, float mergeTolerance);
    // The exchanged copy of an adapter of the other axis order: same surface
    // and groups, axes swapped, merge tolerance 0, fresh counters.
    template <class C2, class S2>
    explicit qvvTListSurface_NailSetAdapter(const qvvTListSurface_NailSetAdapter<C2, S2>& other);

    qvvTListSurface_NailSetAdapter(const qvvTListSurface_NailSetAdapter&) = delete;
    qvvTListSurface_NailSetAdapter& operator=(const qvvTListSurface_NailSetAdapter&) = delete;

    // Removes [from, to] (heights relative to the nail origin) from the nail
    // at the cell (first-axis index, second-axis index). Normals are given in
    // this adapter's axis order. True when the nail changed. A cell outside
    // the view throws an index-range error before anything is written.
    bool SubtractInterval(int32_t first, int32_t second, float from, float to,
                          const cadcam::qvTPoint3d<float>& normalFrom,
                          const cadcam::qvTPoint3d<float>& normalTo,
                          const qvvNailElementData& dataFrom, const qvvNailElementData& dataTo);

    const C& GetContainer() const { return m_container; }
    float GetNailOrigin() const { return m_nailOrigin; }
    qvvListSurface& GetListSurface() const { return *m_surface; }
    qvvNailGroupField* GetNailGroupField() const { return m_groups; }
    float GetMergeTolerance() const { return m_mergeTolerance; }

    // No handler is set by default; the column and row are filled per call.
    void SetCuttingResultContext(const qvvCuttingResultContext& record) { m_record = record; }
    const qvvCuttingResultContext& GetCuttingResultContext() const { return m_record; }

    // Element data a caller may keep here for its next cuts.
    float m_elementValue = -1.0f;
    uint8_t m_elementFlag = 0;
    uint8_t m_secondFlag = 0;

    bool HasChanged() const { return m_changed.load(std::memory_order_relaxed); }
    void ResetChanged() { m_changed.store(false, std::memory_order_relaxed); }
    uint32_t GetCallCount() const { return static_cast<uint32_t>(m_calls.Get()); }
    uint32_t GetChangeCount() const { return static_cast<uint32_t>(m_changes.Get()); }
    void ResetCounters()
    {
        m_calls.Reset();
        m_changes.Reset();
    }

private:
    template <class, class> friend class qvvTListSurface_NailSetAdapter;

    void MarkGroup(int32_t column, int32_t interleavedIndex);

    qvvCuttingResultContext m_record;
    std::atomic<bool> m_changed{false};
    // Every worker counts every nail it is handed.
    qvvSpreadCounter m_calls;
    qvvSpreadCounter m_changes;
    C m_container;
    float m_nailOrigin = 0.0f;
    qvvListSurface* m_surface;
    qvvNailGroupField* m_groups;
    float m_mergeTolerance = 0.0f;
    qvvExtFieldRenderUpdateProxy m_renderProxy;
    // The group records are plain bytes: their marks are serialised here.
    std::mutex m_groupMutex;
};

// Made by the turning intersector, one per view.
typedef qvvTListSurface_NailSetAdapter<qvvListSurfaceGridXY, qvvSwappingPolicyXY<0>>
    qvvListSurfaceNailSetAdapter;
// Made from a plain adapter when the axial axis of a view is its row axis.
typedef qvvTListSurface_NailSetAdapter<qvvListSurfaceGridYX, qvvSwappingPolicyXY<1>>
    qvvListSurfaceNailSetAdapterExchanged;

extern template class qvvTListSurface_NailSetAdapter<qvvListSurfaceGridXY, qvvSwappingPolicyXY<0>>;
extern template class qvvTListSurface_NailSetAdapter<qvvListSurfaceGridYX, qvvSwappingPolicyXY<1>>;

} // namespace Verifier
