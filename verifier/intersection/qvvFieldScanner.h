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

// Whether a nail setter can tell, before a height is computed, that a nail
// lies at or below a height (`KeepsAtOrBelow(column, row, z)`), and which
// runs of columns are its own (`OwnColumnsFrom(from, first, last)`).
template <class NailSetter> struct qvvNailSetterPeeks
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

    // The tube of radius r around the segment a-b: the nails whose lowest
    // point on the capsule around a-b lies between the two end balls, in
    // closed form and without an outline.
    void ScanTube(const cadcam::qvTPoint3d<float>& a, const cadcam::qvTPoint3d<float>& b, float r)
    {
        const SI::qvvTubeLowestZ tube(a, b, r);
        if (!tube.HasSides())
            return;
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, dz = double(b.z) - a.z;
        const double d2 = dx * dx + dy * dy, d = std::sqrt(d2);
        // The end circles stand across the move; their shadows reach this far
        // beyond the ends along it.
        const double reach = double(r) * std::fabs(dz) / std::sqrt(d2 + dz * dz);
        const double yLo = std::min(a.y, b.y), yHi = std::max(a.y, b.y);
        const double zLo = std::min(a.z, b.z);
        const Band band(dx, dy, d, reach, double(r));
        ScanRows(
            yLo - r, yHi + r,
            [&](double y, double& lo, double& hi)
            {
                lo = 1e300;
                hi = -1e300;
                band.Range(y - a.y, a.x, lo, hi);
                // No ball along the segment reaches lower over this row.
                const double e = y < yLo ? yLo - y : (y > yHi ? y - yHi : 0.0);
                return zLo - std::sqrt(std::max(0.0, double(r) * r - e * e));
            },
            [&](float x, float y, float& z, cadcam::qvTPoint3d<float>& n)
            { return tube.Evaluate(x, y, z, n); });
    }

    // The part of the ball of radius r around c whose lowest point over a
    // nail lies behind `back` (not on the tube of the move that ended here)
    // and before `front` (not on the tube of the move that starts here);
    // null directions bound nothing.
    void ScanBallCap(const cadcam::qvTPoint3d<float>& c, float r,
                     const cadcam::qvTPoint3d<float>* back, const cadcam::qvTPoint3d<float>* front)
    {
        const double r2 = double(r) * r;
        // The divisions are the scan's, done once for all rows.
        const double backInverse = back && back->x != 0.0f ? 1.0 / double(back->x) : 0.0;
        const double frontInverse = front && front->x != 0.0f ? 1.0 / double(front->x) : 0.0;
        ScanRows(
            double(c.y) - r, double(c.y) + r,
            [&](double y, double& lo, double& hi)
            {
                const double e = y - c.y, q = r2 - e * e;
                const double root = q >= 0.0 ? std::sqrt(q) : 0.0;
                lo = q >= 0.0 ? c.x - root : 1e300;
                hi = q >= 0.0 ? c.x + root : -1e300;
                // As 0 <= h <= r, the conditions below keep the nails
                // within a half plane each.
                if (back)
                    HalfPlane(back->x, backInverse, e * back->y, -r * std::max(0.0f, -back->z), c.x,
                              false, lo, hi);
                if (front)
                    HalfPlane(front->x, frontInverse, e * front->y, r * std::max(0.0f, front->z),
                              c.x, true, lo, hi);
                return double(c.z) - root;
            },
            [&](float x, float y, float& z, cadcam::qvTPoint3d<float>& n)
            {
                const double wx = double(x) - c.x, wy = double(y) - c.y;
                const double q = r2 - wx * wx - wy * wy;
                if (q < 0.0)
                    return false;
                const double h = std::sqrt(q);
                if (back && wx * back->x + wy * back->y - h * back->z < 0.0)
                    return false;
                if (front && wx * front->x + wy * front->y - h * front->z > 0.0)
                    return false;
                z = static_cast<float>(c.z - h);
                n = cadcam::qvTPoint3d<float>(float(-wx), float(-wy), float(h));
                return true;
            });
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
    // The x where the point (x, a.y + ey) lies within r of the line
    // a + s (dx, dy), with s from -reach / d to 1 + reach / d:
    // |dx ey - dy ex| <= r d and -reach d <= dx ex + dy ey <= d2 + reach d,
    // ex = x - ax. The divisions are the move's, done once for all rows (the
    // ranges are padded by a cell when scanned).
    class Band
    {
    public:
        Band(double dx, double dy, double d, double reach, double r)
            : m_dx(dx), m_dy(dy), m_across{-r * d, r * d}, m_along{-reach * d, d * d + reach * d},
              m_inverseDx(dx != 0.0 ? 1.0 / dx : 0.0), m_inverseDy(dy != 0.0 ? -1.0 / dy : 0.0)
        {
        }

        // Widens [lo, hi] by the band's x in the row ey.
        void Range(double ey, double ax, double& lo, double& hi) const
        {
            double l = -1e300, h = 1e300;
            Clip(m_dy == 0.0, m_inverseDy, m_dx * ey, m_across, l, h);
            Clip(m_dx == 0.0, m_inverseDx, m_dy * ey, m_along, l, h);
            if (l <= h)
            {
                lo = std::min(lo, ax + l);
                hi = std::max(hi, ax + h);
            }
        }

    private:
        static void Clip(bool none, double inverse, double offset, const double (&bounds)[2],
                         double& l, double& h)
        {
            if (none)
            {
                if (offset < bounds[0] || offset > bounds[1])
                    h = -1e300;
                return;
            }
            double p = (bounds[0] - offset) * inverse, q = (bounds[1] - offset) * inverse;
            if (p > q)
                std::swap(p, q);
            l = std::max(l, p);
            h = std::min(h, q);
        }

        double m_dx, m_dy;
        double m_across[2], m_along[2];
        double m_inverseDx, m_inverseDy;
    };

    // Narrows [lo, hi] to the x with coefficient (x - cx) + offset at most
    // (`below`) or at least the bound; inverse is 1 / coefficient (the
    // ranges are padded by a cell when scanned).
    static void HalfPlane(double coefficient, double inverse, double offset, double bound,
                          double cx, bool below, double& lo, double& hi)
    {
        if (coefficient == 0.0)
        {
            if (below ? offset > bound : offset < bound)
                hi = -1e300;
            return;
        }
        const double x = cx + (bound - offset) * inverse;
        if ((coefficient > 0.0) == below)
            hi = std::min(hi, x);
        else
            lo = std::max(lo, x);
    }

    // Offers every nail of the rows between yLo and yHi, inside the x range
    // each row gets, the height the evaluation gives. The row range returns
    // the lowest height the evaluation can give in its row: nails already at
    // or below it are passed over before anything is computed (most of a
    // raster's sweep lies in what its neighbours have cut).
    template <class RowRange, class Evaluation>
    void ScanRows(double yLo, double yHi, RowRange rowRange, Evaluation evaluate)
    {
        const auto& rows = m_context->m_rows;
        const auto& columns = m_context->m_columns;
        const Bounding& bound = m_context->m_bounding;
        const double step = rows.m_baseScaling.m_step;
        const int32_t k = std::max(rows.m_divisionCount, 1);
        if (!(step > 0.0) || !(columns.m_step > 0.0f))
            return;
        // Global rows g = n k + i of the local rows n.
        const double g0 = std::ceil((yLo - rows.m_baseScaling.m_origin) / step);
        const double g1 = std::floor((yHi - rows.m_baseScaling.m_origin) / step);
        const double n0 =
            std::max({std::ceil((g0 - rows.m_divisionNumber) / k), 0.0, double(bound.m_rowLo)});
        const double n1 = std::min({std::floor((g1 - rows.m_divisionNumber) / k),
                                    double(rows.m_count) - 1.0, double(bound.m_rowHi)});
        const double inverseColumnStep = 1.0 / double(columns.m_step);
        const double firstColumn = std::max(0.0, double(bound.m_colLo));
        const double lastColumn = std::min(double(columns.m_count) - 1.0, double(bound.m_colHi));
        const bool mirrored = qvvNailSetterMirrorsZ<NailSetter>::value;
        // The run of own columns [ownFirst, ownLast] is the first at or
        // after ownFrom: the rows of one scan mostly share it.
        int32_t ownFrom = 1, ownFirst = 0, ownLast = 0;
        for (double n = n0; n <= n1; ++n)
        {
            const int32_t row = static_cast<int32_t>(n);
            const float y = static_cast<float>(row * rows.m_divisionCount + rows.m_divisionNumber) *
                                rows.m_baseScaling.m_step +
                            rows.m_baseScaling.m_origin;
            double lo, hi;
            const double lowest = rowRange(double(y), lo, hi);
            if (!(lo <= hi))
                continue;
            // Below the float rounding of the evaluations.
            const float floor = static_cast<float>(
                lowest - SI::kScanFloorMargin * (1.0 + std::fabs(lowest) + std::fabs(double(y))));
            const double c0 =
                std::max(firstColumn, std::ceil((lo - columns.m_origin) * inverseColumnStep) - 1.0);
            const double c1 =
                std::min(lastColumn, std::floor((hi - columns.m_origin) * inverseColumnStep) + 1.0);
            if (!(c0 <= c1))
                continue;
            auto visit = [&](int32_t column)
            {
                const float x = static_cast<float>(column) * columns.m_step + columns.m_origin;
                float z;
                cadcam::qvTPoint3d<float> normal;
                if (!evaluate(x, y, z, normal) || !std::isfinite(z) || std::fabs(z) >= SI::kNoHit)
                    return;
                float* slot = m_context->m_setter->SetNail(column, row, mirrored ? -z : z);
                if (slot)
                    WriteSurfaceNormal(slot, normal, mirrored);
            };
            // The floor is in the world's z, not the mirrored one.
            if constexpr (qvvNailSetterPeeks<NailSetter>::value &&
                          !qvvNailSetterMirrorsZ<NailSetter>::value)
            {
                // Only this thread's columns, and of them only the nails above
                // the floor.
                const NailSetter& setter = *m_context->m_setter;
                const int32_t to = static_cast<int32_t>(c1);
                for (int32_t from = static_cast<int32_t>(c0); from <= to;)
                {
                    if (!(from >= ownFrom && from <= ownLast))
                    {
                        ownFrom = from;
                        setter.OwnColumnsFrom(from, ownFirst, ownLast);
                    }
                    const int32_t first = std::max(from, ownFirst);
                    if (first > to)
                        break;
                    const int32_t last = std::min(to, ownLast);
                    for (int32_t column = first; column <= last; ++column)
                        if (!setter.KeepsAtOrBelow(column, row, floor))
                            visit(column);
                    if (last >= to)
                        break;
                    from = last + 1;
                }
            }
            else
            {
                for (double c = c0; c <= c1; ++c)
                    visit(static_cast<int32_t>(c));
            }
        }
    }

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

    // The first run [first, last] of this thread's columns at or after
    // `from` (a whole tile, or all columns on).
    void OwnColumnsFrom(int32_t from, int32_t& first, int32_t& last) const
    {
        if (!m_tiled)
        {
            first = from;
            last = INT32_MAX;
            return;
        }
        const int64_t own =
            m_tiles.ToGridColumn(m_tileNumber, m_tiles.CeilOwnColumn(m_tileNumber, from));
        const int64_t width = m_tiles.m_width;
        const int64_t tileEnd =
            (own >= 0 ? own / width : -1 - (-1 - own) / width) * width + width - 1;
        first = static_cast<int32_t>(std::min<int64_t>(own, INT32_MAX));
        last = static_cast<int32_t>(std::min<int64_t>(tileEnd, INT32_MAX));
    }

    // Whether the nail would refuse every height above z.
    bool KeepsAtOrBelow(int32_t column, int32_t row, float z) const
    {
        const int32_t globalRow = row * m_rows.m_divisionCount + m_rows.m_divisionNumber;
        const qvvSurfaceElement& e =
            m_elements[static_cast<size_t>(column) +
                       static_cast<size_t>(globalRow) * static_cast<size_t>(m_columns.m_count)];
        return !(e.m_height > z);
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

template <class Container, class SwappingPolicy>
struct qvvNailSetterPeeks<qvvTFieldWorkpiece_NailSetAdapter<Container, SwappingPolicy>>
{
    static constexpr bool value = true;
};

typedef qvvTFieldWorkpiece_NailSetAdapter<qvvFieldScanContainer, qvvSwappingPolicyXY<0>>
    qvvHeightFieldNailSetter;

} // namespace Verifier
