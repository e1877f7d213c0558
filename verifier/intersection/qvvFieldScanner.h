#pragma once

#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/api/qvvCuttingResult.h"
#include "verifier/intersection/qvvCellSurfaces.h"
#include "verifier/intersection/qvvIntersectionTolerances.h"
#include "verifier/intersection/qvvScanSegments.h"
#include "verifier/intersection/qvvSolidPosition.h"
#include "verifier/intersection/qvvSpanList.h"
#include "verifier/intersection/qvvTDimensionalContainer2d.h"
#include "verifier/workpiece/qvvFieldCoordinateInterleavedScaling.h"
#include "verifier/workpiece/qvvNailGroupField.h"
#include "verifier/workpiece/qvvSolidIntersectorInterface.h"
#include "verifier/workpiece/qvvSurfaceElement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Verifier
{

namespace SI
{
class qvvConeDescription;
class qvvConeSurface;
} // namespace SI

// Scanning is clipped to a rectangle of cell indices, both ends included.
struct qvvFieldCoordinateScanBounding_AABB
{
    static constexpr int32_t kUnboundedLow = -2147483647;
    static constexpr int32_t kUnboundedHigh = 2147483646;

    int32_t m_colLo = kUnboundedLow;
    int32_t m_colHi = kUnboundedHigh;
    int32_t m_rowLo = kUnboundedLow;
    int32_t m_rowHi = kUnboundedHigh;

    void Reset() { *this = qvvFieldCoordinateScanBounding_AABB(); }
};

// Whether a nail setter sees the world mirrored in z (the high nails of a
// two-view pair): it is offered -z and its normals get their z negated.
template <class NailSetter> struct qvvNailSetterMirrorsZ
{
    static constexpr bool value = false;
};

// What the sweepers writing through one nail setter share.
template <class NailSetter> struct qvvFieldScanContext
{
    NailSetter* m_setter = nullptr;
    const qvvFieldScanContainer* m_container = nullptr;
    qvVeskanVerifier::FieldCoordinateScaling m_columns;
    qvvFieldCoordinateInterleavedScaling<qvVeskanVerifier::FieldCoordinateScaling> m_rows;
    qvvFieldCoordinateScanBounding_AABB m_bounding;

    qvvFieldScanContext() = default;
    qvvFieldScanContext(NailSetter* setter, const qvvFieldScanContainer* container)
        : m_setter(setter), m_container(container), m_columns(container->m_x.m_scaling),
          m_rows(container->m_y.m_scaling)
    {
    }
};

// Raises z to at least 1e-5; the vector is not normalised.
inline void WriteSurfaceNormal(float* slot, const cadcam::qvTPoint3d<float>& n, bool mirrored)
{
    slot[0] = n.x;
    slot[1] = n.y;
    const float z = n.z < SI::kNormalMinZ ? SI::kNormalMinZ : n.z;
    slot[2] = mirrored ? -z : z;
}

// Walks an outline's rows, clips each row's span list with the segments
// that reach it, and offers every covered nail the piece's z.
template <class NailSetter, class Container = qvvFieldScanContainer,
          class Bounding = qvvFieldCoordinateScanBounding_AABB>
class qvvTFieldCoordinateScanner_RangeAndBounding
{
public:
    explicit qvvTFieldCoordinateScanner_RangeAndBounding(qvvFieldScanContext<NailSetter>* context)
        : m_context(context)
    {
    }

    void ScanSphere(SI::FaceScanning::qvvSegmentCollection& collection,
                    const cadcam::qvTPoint3d<float>& centre, float r)
    {
        SI::qvvSphereSurface surface(centre, r);
        Scan(collection, surface);
    }

    // The plane through the position with its axis as normal; nothing for a
    // horizontal axis.
    void ScanPlane(SI::FaceScanning::qvvSegmentCollection& collection,
                   const qvvSolidPosition& position)
    {
        const qvvUnitVectorDirections& axis = position.GetOrientation();
        if (std::fabs(axis.Z()) <= SI::kHorizontalZ)
            return;
        SI::qvvPlaneSurface surface(position.GetPosition(), axis.GetVector());
        Scan(collection, surface);
    }

    void ScanPlaneWithNormal(SI::FaceScanning::qvvSegmentCollection& collection,
                             const cadcam::qvTPoint3d<float>& point,
                             const cadcam::qvTPoint3d<float>& normal)
    {
        const float length = normal.Length();
        if (!(length > SI::kDirectionZero))
            return;
        const cadcam::qvTPoint3d<float> n = normal * (1.0f / length);
        if (std::fabs(n.z) <= SI::kHorizontalZ)
            return;
        SI::qvvPlaneSurface surface(point, n);
        Scan(collection, surface);
    }

    // The circle of radius r around centre, with the orientation of the
    // directions as axis, swept along their move.
    void ScanSweptCircle(SI::FaceScanning::qvvSegmentCollection& collection,
                         const cadcam::qvTPoint3d<float>& centre,
                         const qvvSweepDirections& directions, float r)
    {
        if (directions.IsVerticalMove() || collection.IsRangeEmpty())
            return;
        const qvvUnitVectorDirections& axis = directions.GetOrientation();
        const cadcam::qvTPoint3d<float> t = directions.GetMove().GetUnit().GetVector();
        if (std::fabs(axis.GetVector().Dot(t)) <= SI::kCircleInPlane)
        {
            ScanPlane(collection, qvvSolidPosition(centre, axis));
            return;
        }
        if (directions.IsMoveAlongAxis())
        {
            SI::qvvSweptCircleSurface surface = SI::qvvSweptCircleSurface::AlongAxis(centre, t, r);
            Scan(collection, surface);
            return;
        }
        SI::qvvSweptCircleSurface surface =
            SI::qvvSweptCircleSurface::General(centre, axis, directions.GetMove().GetVector(), r);
        // The outline may reach a nail whose rim point lies before the start
        // or after the end.
        surface.LimitToMove();
        Scan(collection, surface);
    }

    // Defined with the cone surface.
    void ScanCone(SI::FaceScanning::qvvSegmentCollection& collection,
                  const SI::qvvConeDescription& cone);

    // The row loop over one outline with any surface.
    template <class Surface>
    void Scan(SI::FaceScanning::qvvSegmentCollection& collection, Surface& surface)
    {
        const int32_t lowest = collection.GetLowestRow();
        const int32_t highest = collection.GetHighestRow();
        if (lowest >= highest)
            return;
        const Bounding& b = m_context->m_bounding;
        const int32_t first = std::max(lowest, b.m_rowLo - 1) + 1;
        const int32_t last = std::min(highest, b.m_rowHi);
        const auto& rows = m_context->m_rows;
        const auto& columns = m_context->m_columns;
        const bool mirrored = qvvNailSetterMirrorsZ<NailSetter>::value;
        for (int32_t row = first; row <= last; ++row)
        {
            const float y = static_cast<float>(row * rows.m_divisionCount + rows.m_divisionNumber) *
                                rows.m_baseScaling.m_step +
                            rows.m_baseScaling.m_origin;
            m_spans.Reset();
            for (SI::FaceScanning::qvvSegment* segment : collection.GetSegments())
                if (segment->ContainsRow(row))
                    segment->ScanRow(m_spans, y, row);
            if (m_spans.IsUnbounded())
                continue;
            m_spans.ClipRight(b.m_colHi);
            m_spans.ClipLeft(b.m_colLo - 1);
            for (const qvvSpanList::Span& span : m_spans.GetSpans())
                for (int64_t j = int64_t(span.begin) + 1; j <= span.end; ++j)
                {
                    const int32_t column = static_cast<int32_t>(j);
                    const float x = static_cast<float>(column) * columns.m_step + columns.m_origin;
                    float z;
                    // Misses and values beyond the float range are never offered.
                    if (!surface.Evaluate(x, y, z) || !std::isfinite(z) ||
                        std::fabs(z) >= SI::kNoHit)
                        continue;
                    float* normal = m_context->m_setter->SetNail(column, row, mirrored ? -z : z);
                    if (normal)
                        WriteSurfaceNormal(normal, surface.GetNormal(), mirrored);
                }
        }
    }

    qvvFieldScanContext<NailSetter>* GetContext() const { return m_context; }

private:
    qvvFieldScanContext<NailSetter>* m_context;
    qvvSpanList m_spans;
};

// The nails of a height field are not swapped: column along x, row along y.
template <int Axis> struct qvvSwappingPolicyXY
{
};

// Lowers the height-field nails a scan reaches.
template <class Container, class SwappingPolicy> class qvvTFieldWorkpiece_NailSetAdapter
{
public:
    typedef qvvFieldCoordinateInterleavedScaling<qvVeskanVerifier::FieldCoordinateScaling>
        RowScaling;

    qvvTFieldWorkpiece_NailSetAdapter(qvvSurfaceElement* elements, qvvNailGroupField* groups,
                                      const qvVeskanVerifier::FieldCoordinateScaling& columns,
                                      const RowScaling& rows)
        : m_elements(elements), m_groups(groups), m_columns(columns), m_rows(rows)
    {
    }

    void SetCutMarker(const qvvCutMarker& marker) { m_marker = marker; }
    void SetCuttingResultContext(const qvvCuttingResultContext& context) { m_results = context; }
    // Column tiles leave the nails of other threads' columns alone, unread.
    void SetColumnTiles(const FieldInterleaving& interleaving)
    {
        m_tiled = interleaving.IsColumnTiled();
        m_tiles = interleaving.GetColumnTiles();
        m_tileNumber = interleaving.GetColumnTileNumber();
    }

    // Takes z when it lies below the nail; returns the nail's normal then.
    float* SetNail(int32_t column, int32_t row, float z)
    {
        ++m_calls;
        if (m_tiled && m_tiles.OwnerOf(column) != m_tileNumber)
            return nullptr;
        const int32_t globalRow = row * m_rows.m_divisionCount + m_rows.m_divisionNumber;
        qvvSurfaceElement& e =
            m_elements[static_cast<size_t>(column) +
                       static_cast<size_t>(globalRow) * static_cast<size_t>(m_columns.m_count)];
        if (!(e.m_height > z))
            return nullptr;
        ++m_hits;
        const float before = e.m_height;
        e.m_height = z;
        e.m_data.m_value = m_marker.m_value;
        e.m_data.m_marker = -2147483648.0f;
        e.m_data.m_flag =
            (m_marker.m_flag1 != 0 || (e.m_data.m_flag != 0 && m_marker.m_flag2 != 0)) ? 1 : 0;
        if (m_groups)
            m_groups->MarkGroupDirty(
                m_tiled ? static_cast<int32_t>(m_tiles.FloorOwnColumn(m_tileNumber, column))
                        : column,
                row);
        if (m_results.m_results)
        {
            qvvCuttingResultRecord record;
            record.m_column = column;
            record.m_row = globalRow;
            record.m_value = m_marker.m_value;
            record.m_firstHeight = before + m_results.m_axialShift;
            record.m_secondHeight = z + m_results.m_axialShift;
            record.m_kind = 0;
            m_results.m_results->push_back(record);
        }
        m_changed = true;
        return &e.m_data.m_normalX;
    }

    bool HasChanged() const { return m_changed; }
    int32_t GetCallCount() const { return m_calls; }
    int32_t GetHitCount() const { return m_hits; }
    void ResetChanged() { m_changed = false; }
    void ResetCounters() { m_calls = m_hits = 0; }

private:
    qvvSurfaceElement* m_elements;
    qvvNailGroupField* m_groups;
    qvVeskanVerifier::FieldCoordinateScaling m_columns;
    RowScaling m_rows;
    bool m_tiled = false;
    ColumnTiles m_tiles;
    int32_t m_tileNumber = 0;
    qvvCutMarker m_marker;
    qvvCuttingResultContext m_results;
    bool m_changed = false;
    int32_t m_calls = 0;
    int32_t m_hits = 0;
};

typedef qvvTFieldWorkpiece_NailSetAdapter<qvvFieldScanContainer, qvvSwappingPolicyXY<0>>
    qvvHeightFieldNailSetter;

} // namespace Verifier
