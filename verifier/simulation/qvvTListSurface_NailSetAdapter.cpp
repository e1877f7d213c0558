/*
 * Cuts height intervals out of the nails of a list surface, one grid cell per call, for callers
 * that number the cell by column and row or the other way round. A small axes policy turns the
 * caller's index pair and normals into the surface's own order, so the cutting code is written
 * once. A cut that changes its nail is then counted, its nail group is marked under a lock, and a
 * shared changed flag is raised. The counters are separate from the nails, which are reached
 * without a lock.
 */
#include "verifier/simulation/qvvTListSurface_NailSetAdapter.h"

#include "foundation/misc/qvRangeException.h"
#include "verifier/intersection/qvvFieldScanner.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvNailGroupField.h"

#include <utility>

namespace Verifier
{

namespace
{

// The boundary markers of a cut carry no chunk.
constexpr float kNoChunkMarker = -2147483648.0f;

// Which of the two grid indices runs over the interleaved axis, and whether
// normals arrive with their first two components exchanged.
template <class S> struct qvvAdapterAxes;

template <> struct qvvAdapterAxes<qvvSwappingPolicyXY<0>>
{
    static const qvvListSurfaceInterleavedScaling& Rows(const qvvListSurfaceGridXY& c)
    {
        return c.m_y;
    }
    static const qvVeskanVerifier::FieldCoordinateScaling& Columns(const qvvListSurfaceGridXY& c)
    {
        return c.m_x;
    }
    static int32_t Column(int32_t first, int32_t) { return first; }
    static int32_t Interleaved(int32_t, int32_t second) { return second; }
    static void ToSurfaceOrder(float (&)[3]) {}
};

// Here the first index runs over the interleaved rows and the second over the columns, so cell (2,
// 7) means column 7 of interleaved row 2.
template <> struct qvvAdapterAxes<qvvSwappingPolicyXY<1>>
{
    static const qvvListSurfaceInterleavedScaling& Rows(const qvvListSurfaceGridYX& c)
    {
        return c.m_x;
    }
    static const qvVeskanVerifier::FieldCoordinateScaling& Columns(const qvvListSurfaceGridYX& c)
    {
        return c.m_y;
    }
    static int32_t Column(int32_t, int32_t second) { return second; }
    static int32_t Interleaved(int32_t first, int32_t) { return first; }
    // The surface stores normals in x, y order, while this adapter's callers give y first. Without
    // the swap the boundary would be shaded as if mirrored across the diagonal.
    static void ToSurfaceOrder(float (&n)[3]) { std::swap(n[0], n[1]); }
};

// Only the two scalings trade places; their contents stay the same, so both adapters address the
// same nails.
qvvListSurfaceGridYX Exchanged(const qvvListSurfaceGridXY& c)
{
    qvvListSurfaceGridYX result;
    result.m_x = c.m_y;
    result.m_y = c.m_x;
    return result;
}

} // namespace

template <class C, class S>
qvvTListSurface_NailSetAdapter<C, S>::qvvTListSurface_NailSetAdapter(qvvListSurface& surface,
                                                                     qvvNailGroupField* groups,
                                                                     const C& container,
                                                                     float mergeTolerance)
    : m_container(container), m_nailOrigin(surface.GetOrigin()[2]), m_surface(&surface),
      m_groups(groups), m_mergeTolerance(mergeTolerance)
{
}

// The cutting result record and the render proxy are not taken over from the other adapter. They
// start at their defaults, so a record needed here has to be set again.
template <class C, class S>
template <class C2, class S2>
qvvTListSurface_NailSetAdapter<C, S>::qvvTListSurface_NailSetAdapter(
    const qvvTListSurface_NailSetAdapter<C2, S2>& other)
    : m_container(Exchanged(other.m_container)), m_nailOrigin(other.m_surface->GetOrigin()[2]),
      m_surface(other.m_surface), m_groups(other.m_groups), m_mergeTolerance(0.0f)
{
}

template <class C, class S>
bool qvvTListSurface_NailSetAdapter<C, S>::SubtractInterval(
    int32_t first, int32_t second, float from, float to,
    const cadcam::qvTPoint3d<float>& normalFrom, const cadcam::qvTPoint3d<float>& normalTo,
    const qvvNailElementData& dataFrom, const qvvNailElementData& dataTo)
{
    typedef qvvAdapterAxes<S> Axes;
    m_calls.Add();

    const qvvListSurfaceInterleavedScaling& rows = Axes::Rows(m_container);
    const qvVeskanVerifier::FieldCoordinateScaling& columns = Axes::Columns(m_container);
    const int32_t column = Axes::Column(first, second);
    const int32_t interleaved = Axes::Interleaved(first, second);
    // A column past the end would wrap into the next row's nail.
    if (column < 0 || column >= columns.m_count)
        throw misc::qvIdxRangeException<int32_t>(columns.m_count - 1, column);
    // This index counts within the interleaving, so it is checked against the interleaving's own
    // row count before it is mapped to a row of the whole view.
    if (interleaved < 0 || interleaved >= rows.m_count)
        throw misc::qvIdxRangeException<int32_t>(rows.m_count - 1, interleaved);
    const int32_t globalRow = rows.ToBaseIndex(interleaved);
    // Nails lie row by row: with 10 columns, column 4 of row 3 is nail 34. Both factors are
    // widened first so that the product cannot overflow 32 bits on a large grid.
    qvvSurfaceElementList* nail = m_surface->GetNailForWriteAt(
        static_cast<int64_t>(column) +
        static_cast<int64_t>(globalRow) * static_cast<int64_t>(columns.m_count));

    float n0[3] = {normalFrom.x, normalFrom.y, normalFrom.z};
    float n1[3] = {normalTo.x, normalTo.y, normalTo.z};
    Axes::ToSurfaceOrder(n0);
    Axes::ToSurfaceOrder(n1);
    // The lower vertex takes the data given for the start of the interval and the upper vertex the
    // data for its end.
    qvvVertexData lower;
    lower.m_normalX = n0[0];
    lower.m_normalY = n0[1];
    lower.m_normalZ = n0[2];
    lower.m_value = dataFrom.m_value;
    lower.m_marker = kNoChunkMarker;
    lower.m_flag = dataFrom.m_flag;
    qvvVertexData upper;
    upper.m_normalX = n1[0];
    upper.m_normalY = n1[1];
    upper.m_normalZ = n1[2];
    upper.m_value = dataTo.m_value;
    upper.m_marker = kNoChunkMarker;
    upper.m_flag = dataTo.m_flag;

    // The shared record is never written: each call reports its own cell.
    qvvCuttingResultContext record = m_record;
    record.m_column = column;
    record.m_row = globalRow;
    // An unchanged nail leaves here with only the call counted: no change count, no group mark and
    // no changed flag.
    if (!nail->SubtractInterval(from, to, lower, upper, record, m_renderProxy, m_mergeTolerance))
        return false;

    m_changes.Add();
    // The group field is addressed by the interleaved index, unlike the nail and the record, which
    // use the row of the whole view.
    MarkGroup(column, interleaved);
    // Read first: a store on every change would bounce the line between the
    // workers.
    if (!m_changed.load(std::memory_order_relaxed))
        m_changed.store(true, std::memory_order_relaxed);
    return true;
}

template <class C, class S>
void qvvTListSurface_NailSetAdapter<C, S>::MarkGroup(int32_t column, int32_t interleavedIndex)
{
    if (m_groups == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_groupMutex);
    m_groups->MarkGroupDirty(column, interleavedIndex);
}

// The member definitions live in this source file, so both instances must be generated here for
// the extern declarations in the header to link.
template class qvvTListSurface_NailSetAdapter<qvvListSurfaceGridXY, qvvSwappingPolicyXY<0>>;
template class qvvTListSurface_NailSetAdapter<qvvListSurfaceGridYX, qvvSwappingPolicyXY<1>>;
// Instantiating a class does not instantiate its member templates, so the converting constructor
// needs a line of its own.
template qvvTListSurface_NailSetAdapter<qvvListSurfaceGridYX, qvvSwappingPolicyXY<1>>::
    qvvTListSurface_NailSetAdapter(
        const qvvTListSurface_NailSetAdapter<qvvListSurfaceGridXY, qvvSwappingPolicyXY<0>>&);

} // namespace Verifier
